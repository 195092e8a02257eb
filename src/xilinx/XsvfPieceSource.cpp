#include "xilinx/XsvfPieceSource.h"

#include <utility>

namespace fennick {

XsvfPieceSource::XsvfPieceSource(Refill refill) : refill_(std::move(refill)) {}

std::uint8_t XsvfPieceSource::readXsvfByte() {
    ++bytesRead_;
    // Empty pieces are allowed, so keep asking until bytes arrive or the stream ends.
    while (position_ >= piece_.size() && !finished_) {
        piece_.clear();
        position_ = 0;
        if (!refill_ || !refill_(piece_)) {
            finished_ = true;
        }
    }
    if (position_ < piece_.size()) {
        return piece_[position_++];
    }
    pastEnd_ = true;
    return kPastEndByte;
}

}  // namespace fennick
