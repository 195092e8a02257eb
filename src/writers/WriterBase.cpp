/*
 * Carries a programming job from file to adapter: a reader fills the image, acceptOutcome records
 * what it returned, and programRom streams the image through exchange_ and turns the result into
 * messages. The file reader and the transfer size are reached through virtual calls, so a derived
 * writer can replace either. Lengths and sizes pass from step to step in members, so a load has to
 * come before the refusal text or the programming that uses them.
 */
#include "writers/WriterBase.h"

#include <algorithm>
#include <cstdio>

#include "log/Numbers.h"
#include "writers/IntelHexReader.h"
#include "writers/RawImageReader.h"

namespace fennick {

namespace {
constexpr std::uint8_t kErasedByte = 0xFF;
constexpr std::int32_t kTransferGranule = 256;

std::uint8_t letterByte(int commandLetter) {
    return static_cast<std::uint8_t>(commandLetter);
}
}  // namespace

// A ROM of 8 MiB gives 8 MiB; one of 512 KiB still gives 2 MiB.
std::int32_t imageCapacityFor(RomType rom) {
    return std::max(kImageCapacity, rom.size());
}

// Whole multiples of 1,048,576 are given in MiB, so 8,388,608 becomes "8 MiB"; other sizes go
// through byteCount.
std::string imageSizeText(std::int64_t bytes) {
    constexpr std::int64_t kMebibyte = 1024 * 1024;
    if (bytes % kMebibyte == 0) {
        return std::to_string(bytes / kMebibyte) + " MiB";
    }
    return byteCount(bytes);
}

WriterBase::WriterBase() : image_(kImageCapacity, kErasedByte) {}

// Never shrinks: after a large ROM the image keeps its size for smaller ones. Growing may move the
// storage, so a span taken from image() earlier must not be used afterwards.
void WriterBase::growImageFor(RomType rom) {
    const auto wanted = static_cast<std::size_t>(imageCapacityFor(rom));
    if (image_.size() < wanted) {
        image_.resize(wanted, kErasedByte);
    }
}

void WriterBase::setPort(SerialPort* port) {
    port_ = port;
    exchange_.setPort(port);
}

void WriterBase::setLog(LogSink* log) {
    log_ = log;
    exchange_.setLog(log);
}

void WriterBase::logLine(const std::string& text) {
    if (log_ != nullptr) {
        log_->writeLog(text, true);
    }
}

void WriterBase::infoLine(const std::string& text) {
    if (log_ != nullptr) {
        log_->writeInfo(text, true);
    }
}

void WriterBase::setImageByte(std::int64_t position, std::uint8_t value) {
    if (position >= 0 && static_cast<std::uint64_t>(position) < image_.size()) {
        image_[static_cast<std::size_t>(position)] = value;
    }
}

std::uint8_t WriterBase::imageByte(std::int64_t position) const {
    if (position >= 0 && static_cast<std::uint64_t>(position) < image_.size()) {
        return image_[static_cast<std::size_t>(position)];
    }
    return kErasedByte;
}

std::int32_t WriterBase::transferSize() const {
    if (romSize_ <= 0) {
        return 0;
    }
    // Rounds up to a multiple of 256: for 1000, 1255 / 256 is 4, which gives 1024. The sum is made
    // in 64 bits so that it cannot overflow for sizes near the 32-bit limit.
    const std::int64_t rounded = (static_cast<std::int64_t>(romSize_) + kTransferGranule - 1) /
                                 kTransferGranule * kTransferGranule;
    return static_cast<std::int32_t>(rounded);
}

int WriterBase::acceptOutcome(const ReadOutcome& outcome) {
    // A refused file leaves length 0, so a programRom call after it ends at the empty-image check.
    dataLength_ = outcome.status < 0 ? 0 : outcome.dataLength;
    neededBytes_ = outcome.status == readstatus::kBeyondImage ? outcome.needed : 0;
    return outcome.status;
}

std::string WriterBase::adapterStatusLine(int status) {
    return "The adapter reported status " + std::to_string(status) + ".";
}

// Uses the neededBytes_ left by the last acceptOutcome, so it has to follow the load it explains.
void WriterBase::explainRefusal(int status) {
    if (status != readstatus::kBeyondImage) {
        return;
    }
    std::string why = "the image holds " + imageSizeText(capacity());
    if (capacity() > kImageCapacity) {
        why += " (the size of the ROM)";
    }
    if (neededBytes_ > 0) {
        why += "; this file has " + byteCount(neededBytes_);
    }
    logLine(why);
}

void WriterBase::writeSizeLine() {
    if (log_ == nullptr) {
        return;
    }
    char line[96];
    std::snprintf(line, sizeof line, "SIZE: DATA=%d/%08X, ROM=%d/%08X", dataLength_,
                  static_cast<unsigned>(dataLength_), romSize_, static_cast<unsigned>(romSize_));
    log_->writeInfo(line, true);
}

int WriterBase::loadFile(const std::string& fileName) {
    return readHexFile(fileName);
}

int WriterBase::readRawFile(const std::string& fileName) {
    const int status = acceptOutcome(RawImageReader::load(fileName, image_));
    if (status >= 0) {
        writeSizeLine();
    }
    return status;
}

int WriterBase::readHexFile(const std::string& fileName) {
    const int status = acceptOutcome(IntelHexReader::load(fileName, image_, stop_));
    if (status >= 0) {
        writeSizeLine();
    }
    return status;
}

int WriterBase::runJob(const std::string& fileName, int commandLetter, RomType rom, bool eraseOnly,
                       const StopFlag* stop) {
    // Set before the load because the size line prints it.
    romSize_ = rom.size();
    if (eraseOnly) {
        return eraseRom(commandLetter, rom, stop);
    }
    // A ROM larger than the image takes a file as large as itself.
    growImageFor(rom);
    // loadFile has no stop parameter, so the flag reaches readHexFile through this member. It is
    // cleared after the load so that a later direct read does not follow a pointer from a finished
    // job.
    stop_ = stop;
    const int status = loadFile(fileName);
    stop_ = nullptr;
    if (status == readstatus::kStopped) {
        return status;  // the user asked for it: nothing to explain
    }
    if (status < 0) {
        logLine("Invalid file format.");
        explainRefusal(status);
        return status;
    }
    return programRom(commandLetter, rom, stop);
}

int WriterBase::programRom(int commandLetter, RomType rom, const StopFlag* stop) {
    // Set here too for callers that do not come through runJob; transferSize() reads it, so it
    // must be set first.
    romSize_ = rom.size();
    transferSize_ = transferSize();
    if (dataLength_ <= 0) {
        infoLine("Data lenth is zero.");
        return writer::kEmptyImage;
    }
    if (!rom.isNone() && dataLength_ > romSize_) {
        infoLine("File size is bigger than ROM size.");
        logLine(rom.name() + " holds " + byteCount(romSize_) + "; this file has " +
                byteCount(dataLength_));
        return writer::kLargerThanRom;
    }
    logLine("Start programming.");
    const bool eraseWait = romSize_ > 0;
    const StreamResult result = exchange_.streamImage(
        image_, static_cast<std::uint32_t>(dataLength_), letterByte(commandLetter), rom.byte(),
        static_cast<std::uint32_t>(transferSize_), eraseWait ? romSize_ : 0, kWriterReplyDelayMs,
        stop);
    // These results return without a log line here. A requested stop is among them whatever the
    // code, so that it is not reported as a timeout.
    if (result.code == exchange::kOk || result.code == exchange::kAckAfterLastFrame ||
        result.code == exchange::kWriteRefused || stopRequested(stop)) {
        return result.code;
    }
    if (result.code > 0) {  // a final reply that carries the adapter's status
        logLine(adapterStatusLine(result.code));
    } else if (result.failedWait == FailedWait::First) {  // the erase wait
        logLine("No response after execute ROM erase command.");
    } else {
        logLine("Write command timeout.");
    }
    return result.code;
}

int WriterBase::eraseRom(int commandLetter, RomType rom, const StopFlag* stop) {
    romSize_ = rom.size();
    infoLine("Erase ROM:" + rom.name());
    const int result = exchange_.eraseExchange(letterByte(commandLetter), rom, stop);
    // A positive result is the adapter's own status; other results besides kOk are logged as a
    // missing reply.
    if (result > 0) {
        logLine(adapterStatusLine(result));
    } else if (result != exchange::kOk) {
        logLine("No response Erase ROM command.");
    }
    return result;
}

}  // namespace fennick
