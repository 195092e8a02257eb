/*
 * Models the adapter's protocol as a state machine over a byte stream. feed() gathers bytes until
 * a frame is whole, records it and passes it to answer(), which picks the reply from the command
 * letter, the frame size and whether an XSVF run is active. Start frames reset the download state
 * that later data frames advance.
 */
#include "support/ScriptedAdapter.h"

namespace fennick::test {

namespace {
constexpr std::uint8_t kJ = 'J';
constexpr std::uint8_t kData = 'T';
constexpr std::uint8_t kXsvf = 'E';
constexpr std::uint8_t kAck = 't';
constexpr std::uint8_t kXsvfEnd = 'e';
constexpr std::uint8_t kSample = 0x40;
constexpr std::uint8_t kLowerCase = 0x20;
constexpr std::size_t kStartFrameSize = 10;
constexpr std::size_t kHeader = 6;
constexpr std::size_t kEraseFlagAt = 7;
constexpr std::size_t kReplySize = 6;

std::uint32_t bigEndian(const ScriptedAdapter::Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

bool allFf(const ScriptedAdapter::Bytes& b, std::size_t at) {
    return b[at] == 0xFF && b[at + 1] == 0xFF && b[at + 2] == 0xFF && b[at + 3] == 0xFF;
}
}  // namespace

ScriptedAdapter::Bytes ScriptedAdapter::reply(std::uint8_t kind, std::uint8_t status) {
    Bytes r(kReplySize, 0);
    r[0] = kReplySize;
    r[1] = kind;
    r[4] = status;
    return r;
}

ScriptedAdapter::Bytes ScriptedAdapter::feed(const Bytes& bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    Bytes out;
    while (!pending_.empty()) {
        // The first byte counts the whole frame, itself included, so a frame needs at least 2 to
        // have a command.
        const std::size_t length = pending_[0];
        if (length < 2) {
            pending_.erase(pending_.begin());  // not a frame; resynchronise
            continue;
        }
        // The incomplete frame stays in pending_ until a later call brings the rest.
        if (pending_.size() < length) {
            break;
        }
        Bytes frame(pending_.begin(), pending_.begin() + static_cast<long>(length));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(length));
        frames_.push_back(frame);
        Bytes r = answer(frame);
        // Silence holds back only the reply; the frame is recorded and the state moves on as
        // usual.
        if (!silent_) {
            out.insert(out.end(), r.begin(), r.end());
        }
    }
    return out;
}

ScriptedAdapter::Bytes ScriptedAdapter::answer(const Bytes& frame) {
    const std::uint8_t command = frame[1];
    if (command == kJ) {
        Bytes r{0x00, 0x00, 0x00};
        if (frame.size() > 2 && frame.back() == kSample) {
            r.insert(r.end(), {0x00, 0x00, static_cast<std::uint8_t>(tdo_() ? 0x04 : 0x00)});
        }
        return r;
    }
    // Must come before the general start frame case, which an "E" frame of ten bytes would also
    // match.
    if (command == kXsvf && frame.size() == kStartFrameSize) {
        xsvf_ = true;
        ++startFrames_;
        Bytes r = reply(kAck);
        r[2] = 0x12;
        r[3] = 0x34;
        r[4] = 0x56;
        r[5] = 0x78;
        return r;
    }
    // Tested before the start frame size, because a data frame with four data bytes is ten bytes
    // long as well.
    if (command == kData && frame.size() > kHeader) {
        if (xsvf_) {
            // In XSVF mode four 0xFF bytes end the file; in a bulk download they mark a frame
            // without an offset.
            if (allFf(frame, 2)) {
                xsvf_ = false;
                return reply(kXsvfEnd, finalStatus_);
            }
            return reply(kAck);
        }
        data_.insert(data_.end(), frame.begin() + kHeader, frame.end());
        if (allFf(frame, 2)) {
            // With no offset to go by, progress advances by the data length alone.
            received_ += static_cast<std::uint32_t>(frame.size() - kHeader);
        } else if (frame[2] == 0xFF) {
            received_ = announced_;  // the final frame
        } else {
            // Progress follows the offset, not a running sum: offset 128 with 128 data bytes gives
            // 256, and a repeated frame is not counted twice.
            received_ = bigEndian(frame, 2) + static_cast<std::uint32_t>(frame.size() - kHeader);
        }
        if (received_ >= announced_) {
            return reply(letter_ | kLowerCase, finalStatus_);
        }
        return reply(kAck);
    }
    if (frame.size() == kStartFrameSize) {
        xsvf_ = false;
        ++startFrames_;
        letter_ = command;
        announced_ = bigEndian(frame, 2);
        received_ = 0;
        data_.clear();
        if (frame[kEraseFlagAt] != 0) {
            sawErase_ = true;
            // Setting bit 0x20 makes the letter lower case: "I" 0x49 becomes "i" 0x69.
            return reply(letter_ | kLowerCase, finalStatus_);
        }
        return reply(kAck);
    }
    return {};
}

}  // namespace fennick::test
