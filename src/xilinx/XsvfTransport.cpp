#include "xilinx/XsvfTransport.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

#include "jtag/ChainReport.h"
#include "jtag/IdcodeTable.h"
#include "jtag/LinkJtagPins.h"
#include "jtag/XsvfFileSource.h"
#include "link/BitBangLink.h"
#include "link/BufferMode.h"
#include "platform/Host.h"
#include "xilinx/XsvfPlayer.h"

namespace fennick {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Whether the compare a run failed on was an IDCODE check: a 32-bit data scan whose
// expected value and mask look like one (jtag::looksLikeIdcodeCheck).
bool failedOnIdcodeCheck(int result, const SXsvfInfo& info) {
    constexpr int kIdcodeBits = 32;
    constexpr int kIdcodeBytes = 4;
    if ((result != xsvf::kErrorTdoMismatch && result != xsvf::kErrorMaxRetries) ||
        info.shiftLengthBits != kIdcodeBits || info.tdoExpected.length != kIdcodeBytes) {
        return false;
    }
    // XSDR and XSDRTDO compare under the TDO mask; the XSDRTDO B/C/E forms compare all.
    const bool masked = info.command == xsvf::XSDR || info.command == xsvf::XSDRTDO;
    const bool unmasked = info.command == xsvf::XSDRTDOB || info.command == xsvf::XSDRTDOC ||
                          info.command == xsvf::XSDRTDOE;
    if (!masked && !unmasked) {
        return false;
    }
    std::uint32_t expected = 0;
    std::uint32_t compared = 0;
    for (std::size_t i = 0; i < kIdcodeBytes; ++i) {
        expected = (expected << 8) | info.tdoExpected.bytes[i];
        compared = (compared << 8) | (masked ? info.tdoMask.bytes[i] : 0xFFU);
    }
    return jtag::looksLikeIdcodeCheck(expected, compared);
}

}  // namespace

int runXsvfJob(SerialPort* port, const std::string& fileName, int mode, LogSink* log,
               const StopFlag* stop, LinkFailure* failure, std::string* mismatch) {
    std::error_code error;
    const std::filesystem::path path = pathFromUtf8(fileName);
    std::uint64_t fileSize = std::filesystem::file_size(path, error);
    if (error) {
        fileSize = 0;
    }

    BitBangLink link(port, log, BitBangVariant::xsvf());
    link.setStopFlag(stop);
    link.sendStartCode();

    int result = xsvf::kFileNotOpened;
    bool idcodeMismatch = false;
    std::unique_ptr<std::FILE, FileCloser> file;
    // A directory opens on some systems but reads nothing: treat it as unopenable.
    if (!fileName.empty() && !std::filesystem::is_directory(path, error)) {
        file.reset(openFile(fileName, "rb"));
    }
    if (file) {
        if (mode == job::kLongBuffer) {
            link.appendCommand(pin::kTmsHigh);
            jtag::LinkJtagPins pins(link);
            XsvfFileSource source(file.get(), fileSize, log);
            auto player = std::make_unique<XsvfPlayer>(pins, source, log);
            result = player->playXsvf(stop);
            idcodeMismatch = failedOnIdcodeCheck(result, player->info());
            const std::string& detail = player->mismatch();
            if (!detail.empty()) {
                if (log != nullptr) {
                    log->writeLog(detail, true);
                }
                if (mismatch != nullptr) {
                    *mismatch = detail;
                }
            }
        } else if (port != nullptr) {
            std::FILE* f = file.get();
            result = streamXsvfToAdapter(
                port,
                [f](std::uint8_t* into, std::size_t count) {
                    return std::fread(into, 1, count, f);
                },
                [log, fileSize](std::uint64_t bytesSent) {
                    if (log != nullptr && fileSize != 0) {
                        // While the adapter plays the piece the gauge keeps this value.
                        log->showProgress(xsvfGaugePosition(bytesSent, fileSize), 0);
                    }
                },
                stop);
        } else {
            result = xsvf::kStreamAborted;
        }
        file.reset();
    }

    // The wrong part on the cable: say which parts are there (frames of their own, after
    // everything the run sent, before the end code).
    const std::string found = idcodeMismatch ? jtag::describeFoundChain(link) : std::string();
    if (!stopRequested(stop)) {
        link.sendEndCode();
    }
    link.leaveReadyAfterStop();
    if (link.failed() && result == xsvf::kSuccess) {
        result = xsvf::kErrorUnknown;  // what the board got is not what the file holds
    }
    if (!found.empty() && log != nullptr) {
        log->writeInfo(found, true);
    }
    if (failure != nullptr) {
        *failure = link.failure();
    }
    return result;
}

}  // namespace fennick
