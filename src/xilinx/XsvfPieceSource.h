#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "xilinx/XsvfByteSource.h"

namespace fennick {

// An XSVF file that arrives in pieces while it plays, as the adapter receives it in
// short-buffer mode. When the bytes at hand are used up the source calls `refill`, which
// fills the (cleared) piece with the next bytes, possibly none, and answers true while
// more may follow; false marks the end of the file (bytes it left in the piece are still
// played). The callback runs on the player's thread, inside readXsvfByte.
class XsvfPieceSource : public XsvfByteSource {
  public:
    using Refill = std::function<bool(std::vector<std::uint8_t>& piece)>;

    explicit XsvfPieceSource(Refill refill);

    std::uint8_t readXsvfByte() override;
    bool pastEnd() const override { return pastEnd_; }

    std::uint64_t bytesRead() const { return bytesRead_; }

  private:
    Refill refill_;
    std::vector<std::uint8_t> piece_;
    std::size_t position_ = 0;
    std::uint64_t bytesRead_ = 0;
    bool finished_ = false;
    bool pastEnd_ = false;
};

}  // namespace fennick
