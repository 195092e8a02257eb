#include "lattice/ispVME.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

#include "jtag/ChainReport.h"

namespace fennick {

namespace {

constexpr int kPauseAfterClearMs = 100;
constexpr int kSettleAfterRunMs = 1;
constexpr std::uint16_t kDelayMillisecondsFlag = 0x8000;
constexpr std::uint16_t kDelayMillisecondsMask = 0x7FFF;
constexpr std::uint16_t kMicrosecondsPerMillisecond = 1000;
constexpr const char* kExtension = ".vme";

constexpr const char* kResultTexts[] = {
    "pass",       "verification fail", "can't find the file",    "wrong file type",
    "file error", "option error",      "crc verification error",
};

}  // namespace

ispVME::ispVME() : link_(nullptr, nullptr, BitBangVariant::vme()) {}

ispVME::~ispVME() = default;

void ispVME::attach(SerialPort* port, LogSink* log) {
    port_ = port;
    log_ = log;
    link_.setPort(port);
    link_.setLog(log);
}

const char* ispVME::resultText(int result) {
    const int index = -result;
    if (index < 0 || index >= static_cast<int>(std::size(kResultTexts))) {
        return "unknown error";
    }
    return kResultTexts[index];
}

void ispVME::info(const std::string& text) {
    if (log_ != nullptr) {
        log_->writeInfo(text, false);
    }
}

void ispVME::pauseMs(int milliseconds) {
    link_.sendFrame();
    // DELAY 0xFFFF is 32 s; two of them in an 18-byte file would hold STOP off for a minute.
    if (port_ != nullptr && !link_.failed()) {
        (void)port_->pauseUnlessStopped(milliseconds, stop_);
    }
}

int ispVME::runVmeJob(SerialPort* port, const std::string& fileName, LogSink* log,
                      const StopFlag* stop) {
    attach(port, log);
    passed_ = false;
    stop_ = stop;
    link_.setStopFlag(stop);
    link_.clearFailure();
    // The box is cleared first, so that a start frame nobody answers leaves its message.
    if (log_ != nullptr) {
        log_->clearInfo();
    }
    link_.sendStartCode();
    if (port_ != nullptr && !link_.failed()) {
        (void)port_->pauseUnlessStopped(kPauseAfterClearMs, stop_);
    }
    checksum_ = 0;
    checksumBits_ = 0;

    info(std::string("Lattice Semiconductor VME file player\n") + "ispVME engine, version " +
         kEngineVersion + "\n");
    info("\nFor daisy chain programming of all in-system programmable devices\n\n");

    std::string lowerName = fileName;
    std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t extensionLength = std::char_traits<char>::length(kExtension);
    if (lowerName.size() < extensionLength ||
        lowerName.compare(lowerName.size() - extensionLength, extensionLength, kExtension) != 0) {
        info("Error: VME files must end with the extension *.vme\n\n");
        return 1;
    }
    info("Processing virtual machine file (" + lowerName + ")......\n");

    idcodeCheckFailed_ = false;
    int result = playVmeFile(fileName, stop);
    // The wrong part on the cable: detect which parts are there (frames of their own, after
    // everything the run sent, before the end code); the line follows the FAIL box.
    const std::string found = result == vme::kVerificationFail && idcodeCheckFailed_
                                  ? jtag::describeFoundChain(link_)
                                  : std::string();
    link_.sendEndCode();
    link_.leaveReadyAfterStop();
    // The end frame is part of the job: when the adapter does not take it, the device has
    // not been left as a finished run leaves it, and the box must not say PASS.
    if (link_.failed() && result >= 0) {
        result = vme::kFileError;
    }

    if (result < 0) {
        info(std::string("Failed due to ") + resultText(result) + "\n\n");
        info("+=======+\n");
        info("| FAIL! |\n");
        info("+=======+\n\n");
        if (!found.empty()) {
            info(found + "\n\n");
        }
        return result;
    }
    passed_ = true;
    info("+=======+\n");
    info("| PASS! |\n");
    info("+=======+\n\n");
    if (checksum_ != 0) {
        char line[32];
        std::snprintf(line, sizeof line, "Data Checksum: %.4X\n\n",
                      static_cast<unsigned>(checksum_ & 0xFFFF));
        info(line);
        checksum_ = 0;
    }
    return result;
}

int ispVME::playVmeFile(const std::string& fileName, const StopFlag* stop) {
    int result = openVmeFile(fileName);
    if (result != vme::kPass) {
        return result;
    }
    tapMove(jtag::TapState::Reset);
    result = runVmeProgram(stop);
    tapMove(jtag::TapState::Reset);
    pauseMs(kSettleAfterRunMs);
    closeVmeFile();
    freeBuffers();
    return checkVmeCrc(result);
}

void ispVME::freeBuffers() {
    for (std::vector<std::uint8_t>* buffer :
         {&hir_, &tir_, &hdr_, &tdr_, &tdi_, &tdo_, &mask_, &saveMask_, &body_, &retry_}) {
        std::vector<std::uint8_t>().swap(*buffer);
    }
    std::vector<Pair>().swap(pairs_);
    bodySize_ = bodyIndex_ = 0;
    retrySize_ = retryIndex_ = 0;
}

void ispVME::setVmePin(std::uint8_t pinBit, int level) {
    if (level != 0) {
        pins_ = static_cast<std::uint8_t>(pins_ | pinBit);
    } else {
        pins_ = static_cast<std::uint8_t>(pins_ & ~pinBit);
    }
    switch (pinBit) {
        case kPinTdi:
            jtagPins_.setTdi(level != 0);
            break;
        case kPinTck:
            jtagPins_.setTck(level != 0);
            break;
        case kPinTms:
            jtagPins_.setTms(level != 0);
            break;
        default:
            // ENABLE and TRST have no wire on the adapter; only the mirror follows them.
            break;
    }
}

void ispVME::pulseVmeTCK() {
    setVmePin(kPinTck, 1);
    setVmePin(kPinTck, 0);
}

int ispVME::readTDOBit() {
    return jtagPins_.readTdo() ? 1 : 0;
}

void ispVME::delayVme(std::uint16_t t) {
    int milliseconds = 0;
    if ((t & kDelayMillisecondsFlag) != 0) {
        milliseconds = t & kDelayMillisecondsMask;
    } else {
        milliseconds = std::max(1, t / kMicrosecondsPerMillisecond);
    }
    pauseMs(milliseconds);
}

}  // namespace fennick
