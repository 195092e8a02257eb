/*
 * Decides whether a configuration stream would raise DONE, without storing the stream.
 * beginConfiguration() clears the state, receive() may then be called with pieces of any size, and
 * finishConfiguration() turns what was noticed into the result.
 */
#include "sim/SerialConfigFpga.h"

namespace fennick::sim {

namespace {
constexpr std::uint32_t kSyncWord = 0xAA995566;
constexpr std::uint32_t kShortSyncWord = 0xAA99;
constexpr std::uint8_t kIdleByte = 0xFF;
constexpr std::uint8_t kPreamble = 0x6A;
}  // namespace

void SerialConfigFpga::beginConfiguration() {
    bytesReceived_ = 0;
    window_ = 0;
    syncSeen_ = false;
    preambleDecided_ = false;
    preambleOk_ = false;
    done_ = false;
}

void SerialConfigFpga::receive(const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = data[i];
        ++bytesReceived_;
        // The window survives between calls, so a sync word split as AA at the end of one piece
        // and 99 at the start of the next is still found.
        window_ = (window_ << 8) | b;
        if (mode_ == Mode::SlaveSerial) {
            if (window_ == kSyncWord || (window_ & 0xFFFF) == kShortSyncWord) {
                syncSeen_ = true;
            }
        } else if (!preambleDecided_ && b != kIdleByte) {
            // The first byte other than 0xFF settles it: FF FF 6A passes, while FF 00 6A fails at
            // the 00.
            preambleDecided_ = true;
            preambleOk_ = b == kPreamble;
        }
    }
}

bool SerialConfigFpga::finishConfiguration() {
    done_ = mode_ == Mode::SlaveSerial ? syncSeen_ : preambleOk_;
    return done_;
}

}  // namespace fennick::sim
