#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace fennick::test {

// A scripted stand-in for the adapter's firmware, fed with the bytes the host writes and
// answering the way the host relies on:
//  - bulk download: a start frame ("I", "H", "L", "M") is acknowledged with "t" (an erase
//    start frame gets the final reply at once); "T" data frames are acknowledged until the
//    announced size has arrived, then the final reply (the letter in lower case, status in
//    byte 4) follows;
//  - XSVF short buffer: "E" is answered with a "t" request, each piece with the next
//    request, the piece that ends the file with an "e" reply carrying the status;
//  - "J" frames: 3 bytes, plus 3 bytes with TDO in bit 2 when the frame ends with 0x40.
// Byte streams may arrive cut anywhere; whole frames are answered.
class ScriptedAdapter {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // Returns the reply bytes to everything the frames completed by `bytes` ask for.
    Bytes feed(const Bytes& bytes);

    // Status byte of final replies (bulk and XSVF): 0 = success.
    void setFinalStatus(std::uint8_t status) { finalStatus_ = status; }
    // No reply at all (a silent adapter).
    void setSilent(bool silent) { silent_ = silent; }
    void setTdo(std::function<int()> tdo) { tdo_ = std::move(tdo); }

    // Frames received so far, whole.
    const std::vector<Bytes>& frames() const { return frames_; }
    // Data bytes received in "T" data frames (bulk), in offset order as they came.
    const Bytes& data() const { return data_; }
    int startFrames() const { return startFrames_; }
    bool sawEraseStart() const { return sawErase_; }

  private:
    Bytes answer(const Bytes& frame);
    static Bytes reply(std::uint8_t kind, std::uint8_t status = 0);

    Bytes pending_;
    std::vector<Bytes> frames_;
    Bytes data_;
    std::uint8_t letter_ = 0;
    std::uint32_t announced_ = 0;
    std::uint32_t received_ = 0;
    bool xsvf_ = false;
    bool sawErase_ = false;
    int startFrames_ = 0;
    std::uint8_t finalStatus_ = 0;
    bool silent_ = false;
    std::function<int()> tdo_ = [] { return 0; };
};

}  // namespace fennick::test
