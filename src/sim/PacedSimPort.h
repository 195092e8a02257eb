#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/SerialPort.h"
#include "sim/SimBoard.h"
#include "sim/SimDirectPort.h"

namespace fennick::sim {

// The simulated adapter as an in-process port that keeps real time: the firmware answers
// as in SimDirectPort, and every call then waits until the clock has caught up with the
// simulated one, so reply latencies, erase times and read time-outs take as long as they
// would on the wire. Where there is no pseudo-terminal (Windows) the built-in "SIM" port is
// this one. Every exchange costs at least a USB round trip, as on a real adapter, so a job
// never runs faster than any wire could carry it.
class PacedSimPort : public SerialPort {
  public:
    static constexpr std::int64_t kRoundTripMicros = 125;  // one USB 2.0 micro-frame

    explicit PacedSimPort(std::shared_ptr<SimBoard> board);

    bool open(const std::string& name) override;
    void close() override;
    bool isOpen() const override { return direct_.isOpen(); }
    std::size_t read(std::uint8_t* buffer, std::size_t count) override;
    std::size_t write(const std::uint8_t* data, std::size_t count) override;
    void pause(int milliseconds) override;
    bool hungUp() const override { return direct_.hungUp(); }

  private:
    void keepPace();

    std::shared_ptr<SimBoard> board_;
    SimDirectPort direct_;
    std::chrono::steady_clock::time_point realStart_;
    std::int64_t simulatedStart_ = 0;
};

}  // namespace fennick::sim
