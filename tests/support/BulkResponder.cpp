/*
 * Plays the adapter's side of a bulk download on a TestPort and records the traffic for later
 * checks. attach() installs a lambda that sorts each write into start frame, data frame or
 * neither, stores it, then queues an acknowledgement, a final reply or nothing, as the script
 * says. The lambda and the object share one State, so the counting methods and receivedImage() see
 * frames as they arrive.
 */
#include "support/BulkResponder.h"

namespace fennick::test {

namespace {
constexpr std::uint8_t kStartLength = 10;
constexpr std::uint8_t kData = 'T';
constexpr std::uint8_t kAck = 't';
constexpr std::uint8_t kLowerCase = 0x20;
constexpr std::size_t kHeader = 6;
constexpr std::uint64_t kPerFrame = 128;
}  // namespace

bool BulkResponder::Frame::filler() const {
    return bytes.size() >= kHeader && bytes[2] == 0xFF && bytes[3] == 0xFF && bytes[4] == 0xFF &&
           bytes[5] == 0xFF;
}

// Only the top offset byte is 0xFF here; with all four at 0xFF the frame is filler instead, so the
// two kinds exclude each other.
bool BulkResponder::Frame::final() const {
    return bytes.size() >= kHeader && bytes[2] == 0xFF && !filler();
}

// In a final frame the top byte is a marker, so it counts as zero: FF 00 01 00 gives offset 256.
std::uint32_t BulkResponder::Frame::offset() const {
    const std::uint32_t top = final() ? 0 : bytes[2];
    return top << 24 | static_cast<std::uint32_t>(bytes[3]) << 16 |
           static_cast<std::uint32_t>(bytes[4]) << 8 | bytes[5];
}

TestPort::Bytes BulkResponder::reply(std::uint8_t kind, std::uint8_t status) {
    return {0x00, kind, 0x00, 0x00, status, 0x00};
}

void BulkResponder::attach(TestPort& port) {
    // The lambda holds its own shared_ptr copy, so the record stays valid even if the port
    // outlives this object.
    std::shared_ptr<State> state = state_;
    port.setResponder([state](const Bytes& written, TestPort& p) {
        const Script& script = state->script;
        // A data frame with four data bytes is also ten bytes long, so the letter must be tested
        // too.
        if (written.size() == kStartLength && written[0] == kStartLength && written[1] != kData) {
            state->starts.push_back(written);
            state->letter = written[1];
            const std::uint64_t size = static_cast<std::uint64_t>(written[2]) << 24 |
                                       static_cast<std::uint64_t>(written[3]) << 16 |
                                       static_cast<std::uint64_t>(written[4]) << 8 | written[5];
            // Rounds up to whole frames: 300 bytes give 427 / 128 = 3. The 64-bit type keeps the
            // addition from wrapping for sizes near 4 GiB.
            state->expectedFrames = (size + kPerFrame - 1) / kPerFrame;
            if (script.silentAfterStart) {
                return;
            }
            const bool erase = written[7] == 0x01;
            const std::uint8_t kind =
                script.finalKind != 0 ? script.finalKind : (state->letter | kLowerCase);
            p.queueReply(erase && script.finalAfterErase ? reply(kind, script.finalStatus)
                                                         : reply(kAck, 0));
            return;
        }
        if (written.size() < kHeader || written[1] != kData) {
            return;
        }
        // Recorded before the silence check, so an unanswered frame still shows up in
        // dataFrames().
        state->frames.push_back(Frame{written});
        const std::uint64_t n = state->frames.size();
        if (script.silentAfterFrame != 0 &&
            n == static_cast<std::uint64_t>(script.silentAfterFrame)) {
            return;
        }
        if (n >= state->expectedFrames && !script.ackAfterLast) {
            const std::uint8_t kind =
                script.finalKind != 0 ? script.finalKind : (state->letter | kLowerCase);
            p.queueReply(reply(kind, script.finalStatus));
        } else {
            p.queueReply(reply(kAck, 0));
        }
    });
}

int BulkResponder::finalFrames() const {
    int n = 0;
    for (const Frame& f : state_->frames) {
        n += f.final() ? 1 : 0;
    }
    return n;
}

int BulkResponder::fillerFrames() const {
    int n = 0;
    for (const Frame& f : state_->frames) {
        n += f.filler() ? 1 : 0;
    }
    return n;
}

TestPort::Bytes BulkResponder::receivedImage() const {
    Bytes image;
    for (const Frame& f : state_->frames) {
        if (f.filler()) {
            continue;
        }
        const std::size_t at = f.offset();
        const std::size_t count = f.bytes.size() - kHeader;
        // Frames may come in any order; the image only grows, and gaps no frame has filled read
        // 0xFF.
        if (image.size() < at + count) {
            image.resize(at + count, 0xFF);
        }
        std::copy(f.bytes.begin() + kHeader, f.bytes.end(), image.begin() + at);
    }
    return image;
}

}  // namespace fennick::test
