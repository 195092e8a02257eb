#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "support/TestPort.h"

namespace fennick::test {

// How the scripted adapter behaves.
struct BulkScript {
    std::uint8_t finalStatus = 0;
    // Say nothing after the start frame (a silent adapter or a failed erase).
    bool silentAfterStart = false;
    // Say nothing after this data frame (1-based); 0 = never.
    int silentAfterFrame = 0;
    // Acknowledge the last frame with "t" instead of sending the final reply.
    bool ackAfterLast = false;
    // Answer the start frame of an erase with a final reply instead of "t".
    bool finalAfterErase = true;
    // Reply kind of the final reply; 0 = the command letter in lower case.
    std::uint8_t finalKind = 0;
};

// A scripted adapter for the streaming download: it answers the start frame and every data
// frame the way the firmware does ("t" to go on, a final reply with a status after the
// number of frames the start frame announced), and keeps what it received so that tests
// can count frames and compare bytes.
class BulkResponder {
  public:
    using Bytes = TestPort::Bytes;

    using Script = BulkScript;

    struct Frame {
        Bytes bytes;
        bool filler() const;
        bool final() const;
        std::uint32_t offset() const;  // of a data frame that is not a filler frame
    };

    explicit BulkResponder(Script script = {}) : state_(std::make_shared<State>(script)) {}

    // Installs the responder on the port. The responder shares its record with this object.
    void attach(TestPort& port);

    const std::vector<Bytes>& startFrames() const { return state_->starts; }
    const std::vector<Frame>& dataFrames() const { return state_->frames; }
    int finalFrames() const;
    int fillerFrames() const;
    // The data of the frames that are not filler frames, placed at their offsets.
    Bytes receivedImage() const;

    static Bytes reply(std::uint8_t kind, std::uint8_t status);

  private:
    struct State {
        explicit State(Script s) : script(s) {}
        Script script;
        std::vector<Bytes> starts;
        std::vector<Frame> frames;
        std::uint64_t expectedFrames = 0;
        std::uint8_t letter = 0;
    };
    std::shared_ptr<State> state_;
};

}  // namespace fennick::test
