#pragma once

#include <cstdint>
#include <string>

#include "platform/SerialPort.h"
#include "sim/AdapterFirmware.h"

namespace fennick::sim {

// The simulated adapter as an in-memory port in virtual time: what the host writes goes
// straight to the firmware; a read takes the replies ready by its deadline and moves the
// clock on, so erase times and read time-outs cost no real time. Used where the pty is not
// the point (fast engine tests through the firmware).
class SimDirectPort : public SerialPort {
  public:
    explicit SimDirectPort(SimBoard& board);

    bool open(const std::string& name) override;
    void close() override;
    bool isOpen() const override { return open_ && !vanished_; }
    std::size_t read(std::uint8_t* buffer, std::size_t count) override;
    std::size_t write(const std::uint8_t* data, std::size_t count) override;
    void pause(int milliseconds) override;
    // Moves the simulated clock on by `micros` (a wire's own delay).
    void advance(std::int64_t micros) { now_ += micros > 0 ? micros : 0; }
    bool hungUp() const override { return vanished_; }

    AdapterFirmware& firmware() { return firmware_; }
    std::int64_t nowMicros() const { return now_; }

  private:
    SimBoard& board_;
    AdapterFirmware firmware_;
    std::int64_t now_ = 0;
    bool open_ = true;
    bool vanished_ = false;
};

}  // namespace fennick::sim
