#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick {

// Pin command codes of the "J" frames. The high nibble selects the signal, the low nibble
// carries the new level in the same bit position.
namespace pin {
inline constexpr std::uint8_t kTdiLow = 0x10;
inline constexpr std::uint8_t kTdiHigh = 0x11;
inline constexpr std::uint8_t kTmsLow = 0x20;
inline constexpr std::uint8_t kTmsHigh = 0x22;
inline constexpr std::uint8_t kTckLow = 0x80;
inline constexpr std::uint8_t kTckHigh = 0x88;
inline constexpr std::uint8_t kSampleTdo = 0x40;
inline constexpr std::uint8_t kStartCode = 0xFF;
inline constexpr std::uint8_t kEndCode = 0x0F;
}  // namespace pin

inline constexpr std::uint8_t kBitBangLetter = 0x4A;  // "J"
inline constexpr int kFrameBufferSize = 256;
inline constexpr int kFrameHeaderSize = 2;
inline constexpr int kMaxFrameLength = 255;
inline constexpr std::size_t kFrameReplySize = 3;
inline constexpr std::size_t kSampleReplySize = 3;
inline constexpr std::uint8_t kSampleTdoMask = 0x04;  // bit 2 of the sample reply's third byte

// Where a link message goes.
enum class MessageTarget {
    InfoLine,  // writeInfo(text, asLine = true)
    InfoText,  // writeInfo(text, asLine = false)
    Console,   // LogSink::writeConsole, as a frame-layer line (never shown by the window)
};

struct LinkMessage {
    std::string text;
    MessageTarget target;
};

// Why the link gave up. The first frame whose write the port refuses, or whose reply (or
// sample reply) does not come in time, ends the link's traffic: its message is reported as
// the engine's variant says, and from then on nothing more is written or read.
enum class LinkFailure {
    None,
    Disconnected,  // the port refused the frame or reported a hang-up
    NoReply,       // the port is there but the adapter did not answer in time
};

// "the adapter was disconnected", "the adapter stopped answering" (empty for None).
const char* linkFailureReason(LinkFailure failure);

// What differs between the three engines that bit-bang the JTAG pins.
struct BitBangVariant {
    LinkMessage frameTimeout;
    LinkMessage sampleTimeout;
    int levelOnSampleTimeout;
    bool startCodeSentAtOnce;  // alone in its own frame, or queued for the next frame
    bool endCodeAlone;         // pending commands go out first, then 0x0F in a frame of its own

    static BitBangVariant altera();
    static BitBangVariant xsvf();
    static BitBangVariant vme();
};

// The bit-bang frame layer: collects pin commands into "J" frames of at most 255 bytes,
// sends a frame when it is full, when TDO is sampled or on request, and waits for the
// adapter's 3-byte reply after each frame. A reply that misses the port's read time-out is
// waited for up to the port's dead-adapter limit (readReply) and, when it comes, used as if
// it had come in time; only then does the link fail.
// After a failure every operation returns at once: appendCommand and sendFrame drop the
// commands, readTDOBit answers the variant's time-out level without waiting.
class BitBangLink {
  public:
    // `port` and `log` are borrowed; `log` may be null (messages to the information box
    // are then dropped).
    BitBangLink(SerialPort* port, LogSink* log, BitBangVariant variant);

    // Inline: the engines call it once per pin change, millions of times in a configuration.
    void appendCommand(std::uint8_t code) {
        if (failed()) {
            return;
        }
        frame_[static_cast<std::size_t>(fill_)] = code;
        ++fill_;
        if (fill_ >= kMaxFrameLength) {
            sendFrame();
        }
    }
    void sendFrame();
    int readTDOBit();
    void sendStartCode();
    void sendEndCode();

    // Drops pending commands without sending them.
    void discardPending() { fill_ = kFrameHeaderSize; }
    int pendingCount() const { return fill_ - kFrameHeaderSize; }

    void setLog(LogSink* log) { log_ = log; }
    void setPort(SerialPort* port) { port_ = port; }
    // The job's stop flag (may be null). The link itself keeps sending after a stop (an
    // engine may still tidy up); halted() tells the engines' long loops to end.
    void setStopFlag(const StopFlag* stop) { stop_ = stop; }

    LinkFailure failure() const { return failure_; }
    bool failed() const { return failure_ != LinkFailure::None; }
    // The link failed or the job was asked to stop: whatever the engine is doing is over.
    bool halted() const { return failed() || stopRequested(stop_); }
    // Forgets an earlier failure (a new job on the same engine object).
    void clearFailure() { failure_ = LinkFailure::None; }

    // After a stop: drops the pending commands and, when the frames sent so far left TCK
    // high, sends one frame that brings it low. A stop can come between the two halves of
    // a clock pulse; with TCK left high the next job's first rising edge would be lost and
    // its TAP reset (five clocks with TMS high) would come one clock short. With TCK low
    // the next job's reset brings the TAP back from whatever state the stop left it in.
    // Does nothing when the job was not stopped or the link has failed (the adapter is
    // gone). Every engine calls it as its job ends.
    void leaveReadyAfterStop();
    bool tckHigh() const { return tckHigh_; }

    // Counts for progress and benchmarks.
    std::uint64_t framesSent() const { return framesSent_; }
    std::uint64_t frameTimeouts() const { return frameTimeouts_; }
    std::uint64_t sampleTimeouts() const { return sampleTimeouts_; }
    // Replies that missed the read time-out (those that came within the limit included).
    std::uint64_t lateReplies() const { return lateReplies_; }

  private:
    void report(const LinkMessage& message);
    // Waits for a reply; false when it did not come (the failure is then recorded and
    // reported with `timeout`), or when a stop request ended the wait.
    bool awaitReply(std::uint8_t* reply, std::size_t count, const LinkMessage& timeout,
                    std::uint64_t& timeouts);
    LinkFailure failureAfterShortRead() const;

    SerialPort* port_;
    LogSink* log_;
    BitBangVariant variant_;
    const StopFlag* stop_ = nullptr;
    LinkFailure failure_ = LinkFailure::None;
    std::array<std::uint8_t, kFrameBufferSize> frame_{};
    int fill_ = kFrameHeaderSize;
    std::uint64_t framesSent_ = 0;
    std::uint64_t frameTimeouts_ = 0;
    std::uint64_t sampleTimeouts_ = 0;
    std::uint64_t lateReplies_ = 0;
    bool tckHigh_ = false;  // the TCK level the frames sent so far left the adapter at
};

}  // namespace fennick
