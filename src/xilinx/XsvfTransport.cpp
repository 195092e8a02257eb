#include "xilinx/XsvfTransport.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

#include "jobs/JobCodes.h"
#include "jtag/ChainReport.h"
#include "jtag/IdcodeTable.h"
#include "link/BitBangLink.h"
#include "link/ReplyWait.h"
#include "platform/Host.h"
#include "xilinx/XsvfFileSource.h"
#include "xilinx/XsvfLinkPins.h"
#include "xilinx/XsvfPlayer.h"

namespace fennick {

namespace {

// Short-buffer messages ("E" stream).
constexpr std::uint8_t kStreamLetter = 0x45;     // "E"
constexpr std::size_t kStartMessageLength = 10;  // length, "E", eight zero bytes
constexpr std::size_t kReplyLength = 6;
constexpr std::uint8_t kReplyRequest = 0x74;  // "t": send the next piece
constexpr std::uint8_t kReplyEnd = 0x65;      // "e": finished, status in byte 4
constexpr std::size_t kReplyKindIndex = 1;
constexpr std::size_t kReplyStatusIndex = 4;
constexpr std::size_t kEchoFirst = 2;  // bytes 2-5 of a "t" reply travel back
constexpr std::size_t kEchoCount = 4;
constexpr std::size_t kPieceLength = 254;
constexpr std::uint8_t kPieceLetter = 0x54;  // "T"
constexpr std::size_t kPieceHeader = 6;
constexpr std::size_t kPieceData = kPieceLength - kPieceHeader;  // 248 file bytes
constexpr std::uint8_t kPieceFill = 0x20;                        // spaces after the end of the file
constexpr std::uint8_t kLastPieceMark = 0xFF;
constexpr int kMaxSilentReads = 10;  // more than this many reads: give up
constexpr int kSilentReadPauseMs = 5;
// Replies that neither ask for a piece nor end the stream are read past; an adapter that
// only ever sends such replies must still not keep the job waiting for ever.
constexpr int kMaxOtherReplies = 4096;

}  // namespace

int streamXsvfToAdapter(SerialPort* port, const XsvfStreamFill& fill,
                        const std::function<void(std::uint64_t bytesSent)>& pieceSent,
                        const StopFlag* stop) {
    std::array<std::uint8_t, kStartMessageLength> start{};
    start[0] = static_cast<std::uint8_t>(kStartMessageLength);
    start[1] = kStreamLetter;
    (void)port->write(start.data(), start.size());
    if (stopRequested(stop)) {
        return xsvf::kStreamAborted;
    }

    bool fileEnded = false;
    std::uint64_t piecesSent = 0;
    for (;;) {
        // Wait for the adapter to ask for a piece or to finish.
        std::array<std::uint8_t, kReplyLength> reply{};
        // After the specified reads the wait goes on up to the dead-adapter limit: a busy
        // host or hub may hold the request back that long. A port that hung up is gone.
        const long long limitMs = port->deadAdapterLimitMs();
        WaitClock clock;
        int reads = 0;
        int otherReplies = 0;
        for (;;) {
            const std::size_t got = clock.timedRead(
                reply.size(), [&] { return port->read(reply.data(), reply.size()); });
            ++reads;
            if (got < kReplyLength) {
                // A partial reply cannot be trusted any more than a missing one.
                if ((reads > kMaxSilentReads && clock.elapsedMs() >= limitMs) ||
                    stopRequested(stop) || port->hungUp()) {
                    return xsvf::kStreamAborted;
                }
                port->pause(kSilentReadPauseMs);
                clock.addPause(kSilentReadPauseMs);
                continue;
            }
            if (reads > kMaxSilentReads + 1) {
                port->noteLateReply(clock.elapsedMs());
            }
            if (reply[kReplyKindIndex] == kReplyEnd) {
                return reply[kReplyStatusIndex];
            }
            if (reply[kReplyKindIndex] == kReplyRequest) {
                break;
            }
            if (++otherReplies > kMaxOtherReplies) {
                return xsvf::kStreamAborted;
            }
        }
        if (fileEnded) {
            return xsvf::kStreamAborted;
        }

        std::array<std::uint8_t, kPieceLength> piece{};
        piece[0] = static_cast<std::uint8_t>(kPieceLength);
        piece[1] = kPieceLetter;
        const std::size_t got = fill(piece.data() + kPieceHeader, kPieceData);
        if (got < kPieceData) {
            fileEnded = true;
            for (std::size_t i = kPieceHeader + got; i < kPieceLength; ++i) {
                piece[i] = kPieceFill;
            }
            for (std::size_t i = 0; i < kEchoCount; ++i) {
                piece[kEchoFirst + i] = kLastPieceMark;
            }
        } else {
            for (std::size_t i = 0; i < kEchoCount; ++i) {
                piece[kEchoFirst + i] = reply[kEchoFirst + i];
            }
        }
        (void)port->write(piece.data(), piece.size());
        ++piecesSent;
        if (pieceSent) {
            pieceSent(piecesSent * kPieceData);
        }
        if (stopRequested(stop)) {
            return xsvf::kStreamAborted;
        }
    }
}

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
            XsvfLinkPins pins(link);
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
