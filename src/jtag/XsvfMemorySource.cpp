/*
 * Serves XSVF bytes from an owned vector, and sets pastEnd only when a read finds no byte left.
 */
#include "jtag/XsvfMemorySource.h"

#include <utility>

namespace fennick {

XsvfMemorySource::XsvfMemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

std::uint8_t XsvfMemorySource::readXsvfByte() {
    ++bytesRead_;
    if (position_ < bytes_.size()) {
        return bytes_[position_++];
    }
    pastEnd_ = true;
    return kPastEndByte;
}

}  // namespace fennick
