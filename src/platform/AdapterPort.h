#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/DeviceSerialPort.h"
#include "platform/SerialPort.h"

namespace fennick {

// The port object the front ends own (the worker's port). A name opens a tty device
// through the system's serial port class, except names registered as virtual ports (the built-in
// simulated adapter registers "SIM"), which open a port object made by their factory.
// Engines see only SerialPort and cannot tell the two apart.
class AdapterPort : public SerialPort {
  public:
    using Factory = std::function<std::unique_ptr<SerialPort>()>;

    // Registers a virtual port under an exact name. Registration is process-wide and
    // meant for start-up (before any port is opened).
    static void registerVirtualPort(const std::string& name, Factory factory);
    static bool isVirtualPort(const std::string& name);

    bool open(const std::string& name) override;
    void close() override;
    bool isOpen() const override;
    std::size_t read(std::uint8_t* buffer, std::size_t count) override;
    std::size_t write(const std::uint8_t* data, std::size_t count) override;
    void pause(int milliseconds) override;
    void discardQueued() override;
    bool hungUp() const override;
    std::string openFailure() const override;

    // The port object in use (the device port or the virtual one), for diagnostics.
    SerialPort* active() { return active_; }

  private:
    DeviceSerialPort device_;
    std::unique_ptr<SerialPort> virtual_;
    SerialPort* active_ = &device_;
    std::string virtualFailure_;
};

}  // namespace fennick
