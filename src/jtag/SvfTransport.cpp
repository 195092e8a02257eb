/*
 * Checks an SVF file from end to end, then plays it on the adapter or writes it out as XSVF. An
 * SvfReader yields one operation at a time; the LONG path hands it to a pin player on the bit-bang
 * link, while the SHORT path and the converter pull bytes through XsvfStream, which feeds the same
 * operations to an SvfXsvfWriter. The check and the run read the same FILE, so it has to be
 * rewound between the two. A job's start code, playing, chain description and end code share one
 * link and must keep that order.
 */
#include "jtag/SvfTransport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "jtag/ChainReport.h"
#include "jtag/IdcodeTable.h"
#include "jtag/LinkJtagPins.h"
#include "jtag/SvfPinPlayer.h"
#include "jtag/SvfReader.h"
#include "jtag/SvfXsvfWriter.h"
#include "jtag/XsvfFileSource.h"
#include "link/BitBangLink.h"
#include "link/BufferMode.h"
#include "link/XsvfStream.h"
#include "platform/Host.h"

namespace fennick::jtag {

namespace {

// LONG mode moves the gauge at operations 256, 512 and so on, not at each one.
constexpr std::uint64_t kProgressEveryOperations = 256;
constexpr std::size_t kWriteChunk = 64 * 1024;

// unique_ptr skips its deleter for a null pointer, so fclose is not called for a file that failed
// to open.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Gives null for an empty name, a directory or a failed open. The directory test comes first
// because some platforms let a directory be opened for reading. It uses the error_code form, so a
// failed lookup does not throw but counts as "no directory" and leaves the verdict to openFile.
FilePtr openForReading(const std::string& name) {
    std::error_code error;
    if (name.empty() || std::filesystem::is_directory(pathFromUtf8(name), error)) {
        return nullptr;
    }
    return FilePtr(openFile(name, "rb"));
}

// The XSVF of an SVF file, made as it is asked for: only the commands of the statement at
// hand are ever held.
class XsvfStream {
  public:
    explicit XsvfStream(std::FILE* file) : reader_(file), writer_(buffer_) {}

    // Fills up to `count` bytes; fewer only at the end of the stream (or on an error).
    std::size_t fill(std::uint8_t* into, std::size_t count) {
        // size() - taken_ is what is made but not yet handed out. One operation may add far more
        // than `count` bytes; the surplus waits for the next call.
        while (buffer_.size() - taken_ < count && !ended_) {
            // Drops the consumed front only once it is at least half the buffer: with 100 bytes
            // and 60 taken, 40 are moved. Erasing on each call would shift the whole remainder
            // every time.
            if (taken_ > 0 && taken_ * 2 >= buffer_.size()) {
                buffer_.erase(buffer_.begin(),
                              buffer_.begin() + static_cast<std::ptrdiff_t>(taken_));
                taken_ = 0;
            }
            SvfOperation op;
            if (reader_.next(op)) {
                if (!writer_.add(op)) {
                    // Bytes made before the error are still handed out, so a caller must look at
                    // error() and not judge by the count alone.
                    error_ = writer_.error();
                    ended_ = true;
                }
            } else {
                if (reader_.failed()) {
                    error_ = reader_.error();
                } else {
                    // Only a clean end of the file gets the completing command; after an error the
                    // stream stops without it.
                    writer_.finish();
                }
                ended_ = true;
            }
        }
        const std::size_t n = std::min(count, buffer_.size() - taken_);
        std::memcpy(into, buffer_.data() + taken_, n);
        taken_ += n;
        return n;
    }

    const std::string& error() const { return error_; }
    std::uint64_t svfBytesRead() const { return reader_.bytesRead(); }

  private:
    // Must stay declared before writer_: members are built in declaration order, and the writer's
    // constructor already puts its opening commands into this buffer.
    std::vector<std::uint8_t> buffer_;
    std::size_t taken_ = 0;
    SvfReader reader_;
    SvfXsvfWriter writer_;
    bool ended_ = false;
    std::string error_;
};

void showSummary(LogSink* log, const SvfFileSummary& summary) {
    if (log == nullptr) {
        return;
    }
    for (const std::string& line : summary.comments) {
        log->writeInfo(line, true);
    }
    log->writeInfo(std::to_string(summary.scans) + " scans, " + std::to_string(summary.compares) +
                       " with a TDO check",
                   true);
}

// Whether a scan that failed its compare was an IDCODE check: a 32-bit SDR whose expected
// value and mask look like one (looksLikeIdcodeCheck).
bool isIdcodeCheck(const SvfOperation& scan) {
    constexpr std::size_t kIdcodeBits = 32;
    // The scan's bits begin with the header, so the data starts at headerBits: after a 1-bit
    // header the IDCODE sits in bits 1 to 32.
    return scan.kind == SvfOperation::Kind::Scan && !scan.ir && scan.dataBits == kIdcodeBits &&
           jtag::looksLikeIdcodeCheck(
               static_cast<std::uint32_t>(scan.expected.bitsAt(scan.headerBits, kIdcodeBits)),
               static_cast<std::uint32_t>(scan.mask.bitsAt(scan.headerBits, kIdcodeBits)));
}

// Plays the file operation by operation until it ends, a compare fails or the player halts. A halt
// leaves the result at kSuccess; the caller finds a broken link through link.failed().
int playLong(BitBangLink& link, std::FILE* file, std::uint64_t fileSize, LogSink* log,
             const StopFlag* stop, std::string& message, bool& idcodeMismatch) {
    LinkJtagPins pins(link);
    SvfPinPlayer player(pins, log, stop);
    SvfReader reader(file);
    player.begin();
    int result = svf::kSuccess;
    SvfOperation op;
    std::uint64_t count = 0;
    // halted() is asked first, so no further statement is read once the player has given up.
    while (!player.halted() && reader.next(op)) {
        if (!player.play(op)) {
            message = player.failure();
            result = svf::kTdoMismatch;
            // `op` still holds the failed scan here; another next() would overwrite it.
            idcodeMismatch = isIdcodeCheck(op);
            break;
        }
        // A fileSize of 0 means the size is unknown, and then no gauge is shown.
        if (++count % kProgressEveryOperations == 0 && log != nullptr && fileSize != 0) {
            log->showProgress(xsvfGaugePosition(reader.bytesRead(), fileSize), 0);
        }
    }
    if (reader.failed()) {
        // The file changed after it was checked.
        message = reader.error();
        result = svf::kFileError;
    }
    // The last partial group of 256 shows no progress of its own, so a run that reached the end
    // sets the gauge to full here.
    if (result == svf::kSuccess && !player.halted() && log != nullptr && fileSize != 0) {
        log->showProgress(xsvfGaugePosition(fileSize, fileSize), 0);
    }
    return result;
}

// The adapter's streaming routine pulls XSVF through the first callback, so conversion keeps pace
// with sending. Without a port nothing is pulled and the result stays kStreamAborted.
int playShort(SerialPort* port, std::FILE* file, std::uint64_t fileSize, LogSink* log,
              const StopFlag* stop, std::string& message) {
    XsvfStream stream(file);
    int result = svf::kStreamAborted;
    if (port != nullptr) {
        result = streamXsvfToAdapter(
            port,
            [&stream](std::uint8_t* into, std::size_t count) { return stream.fill(into, count); },
            [&](std::uint64_t) {
                // The XSVF's total length is not known in advance, so progress is measured in SVF
                // bytes read and the callback's own count is ignored.
                if (log != nullptr && fileSize != 0) {
                    log->showProgress(xsvfGaugePosition(stream.svfBytesRead(), fileSize), 0);
                }
            },
            stop);
    }
    // A conversion error cuts the stream short, so whatever status came back is replaced by the
    // real cause.
    if (!stream.error().empty()) {
        message = stream.error();
        result = svf::kFileError;
    }
    return result;
}

}  // namespace

// Leaves the file where reading stopped, so a caller has to rewind before playing. The counters
// are added to, not reset: pass a fresh summary.
bool checkSvfFile(std::FILE* file, bool forXsvf, SvfFileSummary& summary, std::string& error) {
    SvfReader reader(file);
    std::vector<std::uint8_t> scratch;
    SvfXsvfWriter writer(scratch);
    SvfOperation op;
    while (reader.next(op)) {
        ++summary.statements;
        if (op.kind == SvfOperation::Kind::Scan) {
            ++summary.scans;
            if (op.compare) {
                ++summary.compares;
                // The old count is compared, so only the first SIR with TDO sets the line.
                if (op.ir && summary.irCompares++ == 0) {
                    summary.firstIrCompareLine = op.line;
                }
            }
        }
        if (forXsvf) {
            // Keeps the dry run's memory to one operation. The writer appends at the vector's end
            // and keeps its state in its own members, so emptying the vector does not disturb it.
            scratch.clear();
            if (!writer.add(op)) {
                error = writer.error();
                return false;
            }
        }
    }
    summary.comments = reader.comments();
    if (reader.failed()) {
        error = reader.error();
        return false;
    }
    // This counts operations: a file with nothing but ENDIR or HDR statements is refused too, as
    // they produce none.
    if (summary.statements == 0) {
        error = "the file holds no SVF statement to play";
        return false;
    }
    return true;
}

int runSvfJob(SerialPort* port, const std::string& fileName, int mode, LogSink* log,
              const StopFlag* stop, std::string& message, SvfFileSummary* summaryOut,
              LinkFailure* failure) {
    FilePtr file = openForReading(fileName);
    if (!file) {
        message = "the SVF file could not be opened";
        return svf::kFileNotOpened;
    }
    std::error_code sizeError;
    std::uint64_t fileSize = std::filesystem::file_size(pathFromUtf8(fileName), sizeError);
    // An unknown size only switches the gauge off; the job goes on.
    if (sizeError) {
        fileSize = 0;
    }
    // Every mode value other than kLongBuffer runs as SHORT.
    const bool longMode = mode == job::kLongBuffer;
    SvfFileSummary summary;
    // XSVF limits are checked only for SHORT. LONG may therefore play a file that XSVF cannot
    // express, such as a very long SDR compared under a partial mask.
    if (!checkSvfFile(file.get(), !longMode, summary, message)) {
        if (log != nullptr) {
            log->writeLog("SVF file refused: " + message, true);
        }
        return svf::kFileError;
    }
    showSummary(log, summary);
    if (summaryOut != nullptr) {
        *summaryOut = summary;
    }
    if (!longMode && summary.irCompares != 0 && log != nullptr) {
        log->writeLog("line " + std::to_string(summary.firstIrCompareLine) + ": " +
                          std::to_string(summary.irCompares) +
                          " SIR compares are not checked in SHORT mode: XSVF cannot compare an "
                          "instruction scan (LONG mode checks them)",
                      true);
    }
    // The check has read to the end; rewind also clears the end-of-file mark.
    std::rewind(file.get());
    BitBangLink link(port, log, BitBangVariant::xsvf());
    link.setStopFlag(stop);
    // Sent in both modes. SHORT then streams through `port` directly, between this link's start
    // and end codes.
    link.sendStartCode();
    bool idcodeMismatch = false;
    int result = longMode ? playLong(link, file.get(), fileSize, log, stop, message, idcodeMismatch)
                          : playShort(port, file.get(), fileSize, log, stop, message);
    // The wrong part on the cable: say which parts are there (frames of their own, after
    // everything the run sent, before the end code).
    const std::string found = idcodeMismatch ? describeFoundChain(link) : std::string();
    // After a stop the end code is left out, but leaveReadyAfterStop() runs either way.
    if (!stopRequested(stop)) {
        link.sendEndCode();
    }
    link.leaveReadyAfterStop();
    // Only a success is overridden, so a mismatch or file error keeps its more specific result.
    if (link.failed() && result == svf::kSuccess) {
        result = svf::kLinkFailed;  // what the chain got is not what the file holds
    }
    if (failure != nullptr) {
        *failure = link.failure();
    }
    if (result != svf::kSuccess && log != nullptr && !message.empty()) {
        log->writeLog(message, true);
    }
    if (!found.empty() && log != nullptr) {
        log->writeLog(found, true);
    }
    return result;
}

bool convertSvfToXsvf(const std::string& svfPath, const std::string& xsvfPath, std::string& message,
                      SvfFileSummary* summaryOut) {
    FilePtr in = openForReading(svfPath);
    if (!in) {
        message = "cannot open " + svfPath;
        return false;
    }
    SvfFileSummary summary;
    if (!checkSvfFile(in.get(), true, summary, message)) {
        return false;
    }
    if (summaryOut != nullptr) {
        *summaryOut = summary;
    }
    std::rewind(in.get());
    // Opening with "wb" empties an existing file, so it waits until the SVF has passed the check.
    FilePtr out(openFile(xsvfPath, "wb"));
    if (!out) {
        message = "cannot write " + xsvfPath;
        return false;
    }
    XsvfStream stream(in.get());
    std::vector<std::uint8_t> chunk(kWriteChunk);
    bool written = true;
    for (;;) {
        const std::size_t n = stream.fill(chunk.data(), chunk.size());
        if (n > 0 && std::fwrite(chunk.data(), 1, n, out.get()) != n) {
            written = false;
            break;
        }
        // A short fill marks the end. If the XSVF is exactly 131072 bytes, two full chunks are
        // followed by one of 0 bytes, which ends the loop.
        if (n < chunk.size()) {
            break;
        }
    }
    // fflush stands first so that it runs even after a failed write; errors held back by stdio's
    // buffering show up here.
    written = std::fflush(out.get()) == 0 && written;
    if (!stream.error().empty()) {
        message = stream.error();
        return false;
    }
    if (!written) {
        message = "cannot write " + xsvfPath;
        return false;
    }
    return true;
}

}  // namespace fennick::jtag
