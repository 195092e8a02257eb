#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jtag/XsvfByteSource.h"

namespace fennick {

// An XSVF file held in memory (an owned copy).
class XsvfMemorySource : public XsvfByteSource {
  public:
    explicit XsvfMemorySource(std::vector<std::uint8_t> bytes);

    std::uint8_t readXsvfByte() override;
    bool pastEnd() const override { return pastEnd_; }

    // Bytes handed out so far, reads past the end included.
    std::uint64_t bytesRead() const { return bytesRead_; }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    std::uint64_t bytesRead_ = 0;
    bool pastEnd_ = false;
};

}  // namespace fennick
