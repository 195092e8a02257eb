#include "link/XsvfStream.h"
#include "link/ReplyWait.h"

#include <array>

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

}  // namespace fennick
