#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "sim/FlashModel.h"
#include "sim/JtagChain.h"
#include "sim/SerialConfigFpga.h"

namespace fennick::sim {

// How the simulated board is built and how its adapter behaves. The defaults give the
// board the examples are made for.
struct BoardOptions {
    static constexpr const char* kDefaultChain = "xilinx,lattice,EP2C35F672";
    static constexpr const char* kAutoFlash = "auto";

    // Devices from TDI to TDO, comma-separated; see SimBoard::describeChainSyntax.
    std::string chain = kDefaultChain;
    // The flash fitted for "I" and for "L": a part name, or "auto" for whatever part the
    // host names in its start frame.
    std::string spiFlash = kAutoFlash;
    std::string epcs = kAutoFlash;
    // Scale of the bulk-erase time (1: the 16 MiB part takes 3 s; 0: instant).
    double eraseScale = 1.0;
    // Delay of every reply, modelling the USB link.
    std::int64_t latencyMicros = 0;
    // Every lateEvery-th message (0: none) is answered lateMicros later than it would be:
    // a busy host or USB hub that holds replies back past the host's read time-out.
    std::int64_t lateEvery = 0;
    std::int64_t lateMicros = 0;
    // When 1-255: every streaming job (and XSVF run) ends with this status.
    int failStatus = 0;
    // The adapter reads everything and answers nothing.
    bool silent = false;
    // After this many messages the adapter vanishes (the server closes its side). 0: never.
    std::int64_t vanishAfterMessages = 0;
    // After every flash program or erase job the flash contents are written here.
    std::string flashDump;
    // Every message the host sends is appended here, one line of hex bytes per message.
    std::string messageLog;
};

// The simulated target board: the JTAG chain, the SPI and EPCS flashes and the two
// serially configured FPGAs. The flashes keep their contents from job to job.
class SimBoard {
  public:
    // Builds the board; on a bad option answers nullptr with `error` set.
    static std::unique_ptr<SimBoard> create(const BoardOptions& options, std::string& error);
    // Fills `chain` from a chain description such as "xilinx,lattice,EP2C35F672:conf=8192".
    static bool buildChain(const std::string& description, JtagChain& chain, std::string& error);
    static std::string describeChainSyntax();

    const BoardOptions& options() const { return options_; }
    JtagChain& chain() { return chain_; }
    SerialConfigFpga& slaveSerialFpga() { return slaveSerial_; }
    SerialConfigFpga& passiveSerialFpga() { return passiveSerial_; }

    // The flash of `family` for a job that names `typeByte`; nullptr with `status` set to
    // the failure code when the type is unknown or not the part fitted.
    FlashModel* flashFor(FlashFamily family, std::uint8_t typeByte, std::uint8_t& status);
    // The flash used last (nullptr before any flash job).
    FlashModel* lastFlash() { return lastFlash_; }

    // The board is shared by the server thread and whoever inspects it.
    std::mutex& mutex() { return mutex_; }

  private:
    explicit SimBoard(const BoardOptions& options);

    BoardOptions options_;
    JtagChain chain_;
    const FlashType* fixedSpi_ = nullptr;
    const FlashType* fixedEpcs_ = nullptr;
    std::unique_ptr<FlashModel> spi_;
    std::unique_ptr<FlashModel> epcs_;
    FlashModel* lastFlash_ = nullptr;
    SerialConfigFpga slaveSerial_{SerialConfigFpga::Mode::SlaveSerial};
    SerialConfigFpga passiveSerial_{SerialConfigFpga::Mode::PassiveSerial};
    std::mutex mutex_;
};

}  // namespace fennick::sim
