#pragma once

#include <cstddef>
#include <cstdint>

namespace fennick::sim {

// An FPGA configured through its serial configuration pins by the adapter's firmware.
//  - Xilinx slave serial: DONE rises at the end of the stream when the stream held the
//    sync word (AA 99 55 66, or the 16-bit AA 99 that opens a Spartan-3A-style stream).
//  - Altera passive serial: the stream must open with its preamble: any number of 0xFF
//    bytes, then 0x6A. DONE rises at the end of such a stream.
class SerialConfigFpga {
  public:
    enum class Mode { SlaveSerial, PassiveSerial };

    explicit SerialConfigFpga(Mode mode) : mode_(mode) {}

    Mode mode() const { return mode_; }
    // nCONFIG pulse: forget everything received.
    void beginConfiguration();
    void receive(const std::uint8_t* data, std::size_t count);
    // End of the stream: answers whether DONE is high.
    bool finishConfiguration();

    bool done() const { return done_; }
    std::uint64_t bytesReceived() const { return bytesReceived_; }

  private:
    Mode mode_;
    std::uint64_t bytesReceived_ = 0;
    std::uint32_t window_ = 0;  // the last four bytes, for the sync search
    bool syncSeen_ = false;
    bool preambleDecided_ = false;
    bool preambleOk_ = false;
    bool done_ = false;
};

}  // namespace fennick::sim
