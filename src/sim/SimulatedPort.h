#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/PortNames.h"
#include "platform/PosixSerialPort.h"
#include "platform/SerialPort.h"
#include "sim/PtyServer.h"
#include "sim/SimBoard.h"

namespace fennick::sim {

// The built-in simulated adapter as a port: opening it starts a pty server for the board on
// a thread of its own and opens the pty's slave side like any serial device, so the real
// serial path is exercised. Closing it closes the port and stops the server.
class SimulatedPort : public SerialPort {
  public:
    explicit SimulatedPort(std::shared_ptr<SimBoard> board);
    ~SimulatedPort() override;
    SimulatedPort(const SimulatedPort&) = delete;
    SimulatedPort& operator=(const SimulatedPort&) = delete;

    bool open(const std::string& name) override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    std::size_t read(std::uint8_t* buffer, std::size_t count) override;
    std::size_t write(const std::uint8_t* data, std::size_t count) override;
    void discardQueued() override { port_.discardQueued(); }
    bool hungUp() const override { return port_.hungUp(); }

    const std::string& lastError() const { return error_; }

  private:
    void stopServer();

    std::shared_ptr<SimBoard> board_;
    std::unique_ptr<PtyServer> server_;
    std::thread thread_;
    PosixSerialPort port_;
    std::string error_;
};

// The port object the built-in adapter opens on this system: a SimulatedPort (over a
// pseudo-terminal) on POSIX, a PacedSimPort (in the program) on Windows.
std::unique_ptr<SerialPort> makeSimulatedPort(std::shared_ptr<SimBoard> board);

// How many simulated adapters a program has built in: "SIM", "SIM1" ... "SIM15".
inline constexpr int kSimulatedAdapters = 16;

// "SIM", "SIM1" ... "SIM15", in that order.
std::vector<std::string> simulatedPortNames();

// Registers "SIM" and "SIM1" ... "SIM15" as virtual ports of AdapterPort (see
// platform/AdapterPort.h). Each name is a board of its own, built from the same options;
// every open of one name serves the same board, so the flashes keep their contents from
// job to job. Adapters on different names share nothing and may run jobs side by side.
// Answers false with `error` when the options do not make a board. Front ends call it once
// at start-up.
bool registerSimulatedPort(const BoardOptions& options, std::string& error);
// The same with the default board.
void registerSimulatedPort();

}  // namespace fennick::sim
