#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/RomTypes.h"
#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick {

// Command letters of the streaming methods.
namespace letter {
inline constexpr std::uint8_t kSpiFlash = 'I';
inline constexpr std::uint8_t kSlaveSerial = 'H';
inline constexpr std::uint8_t kEpcs = 'L';
inline constexpr std::uint8_t kPassiveSerial = 'M';
inline constexpr std::uint8_t kData = 'T';
inline constexpr std::uint8_t kAck = 't';
inline constexpr std::uint8_t kFinal = 'i';
inline constexpr std::uint8_t kLowerCaseBit = 0x20;
}  // namespace letter

inline constexpr std::size_t kExchangeBufferSize = 256;
inline constexpr std::size_t kStartFrameSize = 10;
inline constexpr std::size_t kDataFrameHeader = 6;
inline constexpr std::size_t kDataPerFrame = 128;
inline constexpr std::size_t kFullDataFrameSize = kDataFrameHeader + kDataPerFrame;  // 134
inline constexpr std::size_t kReplySize = 6;
inline constexpr std::uint8_t kProgramFlag = 0x00;
inline constexpr std::uint8_t kEraseFlag = 0x01;

// Result codes of the exchanges (the adapter's own failure codes are 1-255).
namespace exchange {
inline constexpr int kOk = 0;
inline constexpr int kNoReply = -5;
inline constexpr int kAckAfterLastFrame = -6;
inline constexpr int kEarlyFinalOrStop = -7;
inline constexpr int kWriteRefused = -9;
}  // namespace exchange

// Timings of the waits.
inline constexpr int kEraseWaitDelayMs = 100;
inline constexpr std::int32_t kEraseBytesPerTry = 1024;
// The erase wait's attempts: one per KiB of the ROM. They are not cut to the one-minute
// budget of the other waits: a large flash (EPCS128: 16 MiB) takes minutes to erase.
constexpr int eraseWaitTries(std::int32_t romBytes) {
    return romBytes / kEraseBytesPerTry;
}
inline constexpr int kNormalWaitTries = 20;
inline constexpr int kWaitBudgetMs = 60000;
inline constexpr int kAttemptReadCostMs = 170;
inline constexpr std::uint32_t kProgressEveryBytes = 2560;
// Replies that are neither an acknowledgement nor a final status are skipped. A babbling
// adapter must still not keep a job waiting forever, so after this many skipped replies in
// one wait the wait ends as if nothing had answered.
inline constexpr int kMaxSkippedReplies = 4096;

// Which wait of a stream failed: the erase wait after the start frame (First) or any other
// wait (Later). A refused write is no wait (None).
enum class FailedWait { None, First, Later };

struct StreamResult {
    int code = exchange::kOk;
    FailedWait failedWait = FailedWait::None;
};

// The host side of the streaming download: start frame, 128-byte "T" data frames, one
// 6-byte reply per frame, erase of a ROM. Owned by a writer, which supplies the image.
class BulkExchange {
  public:
    BulkExchange(SerialPort* port = nullptr, LogSink* log = nullptr) : port_(port), log_(log) {}

    void setPort(SerialPort* port) { port_ = port; }
    void setLog(LogSink* log) { log_ = log; }

    // 0 = acknowledged, 1-255 = the adapter's failure status, -5 = no reply,
    // -7 = final status 0 or stop request. maxTries is cut so that the wait lasts about a
    // minute at most (counting kAttemptReadCostMs per attempt's read).
    int awaitReply(std::uint8_t commandLetter, int maxTries, int delayMs, const StopFlag* stop);
    // The wait while the adapter erases a ROM of `romBytes`: eraseWaitTries attempts of
    // kEraseWaitDelayMs, however long they take.
    int awaitEraseReply(std::uint8_t commandLetter, std::int32_t romBytes, const StopFlag* stop);

    // Streams the first `transferSize` positions of the image: positions below
    // `dataLength` carry image data, the rest 0xFF. `eraseRomSize` > 0 makes the first wait
    // the erase wait (awaitEraseReply).
    StreamResult streamImage(std::span<const std::uint8_t> image, std::uint32_t dataLength,
                             std::uint8_t commandLetter, std::uint8_t typeByte,
                             std::uint32_t transferSize, std::int32_t eraseRomSize, int delayMs,
                             const StopFlag* stop);

    int eraseExchange(std::uint8_t commandLetter, RomType rom, const StopFlag* stop);

    // Builds the data frame for image offset `offset` in the exchange buffer and returns
    // its length (7-134).
    std::size_t buildDataFrame(std::span<const std::uint8_t> image, std::uint32_t dataLength,
                               std::uint32_t transferSize, std::uint32_t offset);
    std::size_t buildStartFrame(std::uint8_t commandLetter, std::uint32_t size,
                                std::uint8_t typeByte, std::uint8_t flag);

    const std::array<std::uint8_t, kExchangeBufferSize>& buffer() const { return buffer_; }

  private:
    std::size_t writeBuffer(std::size_t length);
    // awaitReply without the one-minute cut. Once the attempts are used up the wait still
    // lasts until the port's dead-adapter limit has passed.
    int awaitReplyTries(std::uint8_t commandLetter, int maxTries, int delayMs,
                        const StopFlag* stop);

    SerialPort* port_;
    LogSink* log_;
    std::array<std::uint8_t, kExchangeBufferSize> buffer_{};
};

void putBigEndian32(std::uint8_t* out, std::uint32_t value);

}  // namespace fennick
