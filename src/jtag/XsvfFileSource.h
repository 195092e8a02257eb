#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "jtag/XsvfByteSource.h"
#include "log/LogSink.h"

namespace fennick {

// The XSVF file of a long-buffer job, read forwards through a small buffer. Every byte
// taken counts towards the gauge, which moves once per 500 bytes.
class XsvfFileSource : public XsvfByteSource {
  public:
    static constexpr std::int32_t kProgressEveryBytes = 500;

    // `file` is borrowed and stays open; `log` may be null. A file size of 0 leaves the
    // gauge alone.
    XsvfFileSource(std::FILE* file, std::uint64_t fileSize, LogSink* log);

    std::uint8_t readXsvfByte() override;
    bool pastEnd() const override { return pastEnd_; }

    std::int64_t bytesRead() const { return bytesRead_; }

  private:
    bool refill();

    std::FILE* file_;
    std::uint64_t fileSize_;
    LogSink* log_;
    std::array<std::uint8_t, 4096> buffer_{};
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    std::int64_t bytesRead_ = 0;
    bool endOfFile_ = false;
    bool pastEnd_ = false;
};

// The gauge position (range 500) for `done` of `total`, kept within the gauge and computed
// without overflow; total 0 gives 0.
std::int32_t xsvfGaugePosition(std::uint64_t done, std::uint64_t total);

}  // namespace fennick
