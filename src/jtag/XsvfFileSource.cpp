#include "jtag/XsvfFileSource.h"

#include <algorithm>

namespace fennick {

std::int32_t xsvfGaugePosition(std::uint64_t done, std::uint64_t total) {
    if (total == 0) {
        return 0;
    }
    // Past the end of the file (or past it in whole pieces) the gauge stays full.
    const std::uint64_t clamped = std::min(done, total);
    // 128 bits: 500 * done must not wrap for any 64-bit size.
    const unsigned __int128 position =
        static_cast<unsigned __int128>(kProgressRange) * clamped / total;
    return static_cast<std::int32_t>(position);
}

XsvfFileSource::XsvfFileSource(std::FILE* file, std::uint64_t fileSize, LogSink* log)
    : file_(file), fileSize_(fileSize), log_(log) {}

bool XsvfFileSource::refill() {
    if (endOfFile_ || file_ == nullptr) {
        return false;
    }
    filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    position_ = 0;
    if (filled_ < buffer_.size()) {
        // A read error counts as the end of the file: the player then meets 0xFF.
        endOfFile_ = true;
    }
    return filled_ > 0;
}

std::uint8_t XsvfFileSource::readXsvfByte() {
    std::uint8_t byte = kPastEndByte;
    if (position_ < filled_ || refill()) {
        byte = buffer_[position_++];
    } else {
        pastEnd_ = true;
    }
    ++bytesRead_;
    if (bytesRead_ % kProgressEveryBytes == 0 && fileSize_ != 0 && log_ != nullptr) {
        log_->showProgress(xsvfGaugePosition(static_cast<std::uint64_t>(bytesRead_), fileSize_), 0);
    }
    return byte;
}

}  // namespace fennick
