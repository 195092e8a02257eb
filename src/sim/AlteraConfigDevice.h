#pragma once

#include <cstdint>

#include <vector>

#include "sim/JtagDevice.h"
#include "sim/PackedBits.h"

namespace fennick::sim {

// Configuration data of an Altera-style FPGA as the JTAG configuration needs it.
struct AlteraConfigProfile {
    // Size of the register CHECK_STATUS selects, in groups of three cells, and the group
    // that holds CONF_DONE (the numbers of the host's device table).
    int jseqMax = 0;
    int jseqConfDone = 0;
    // Configuration bits the device needs before CONF_DONE rises; with 0 it rises as soon
    // as a configuration has begun (PROGRAM loaded), whatever arrives.
    std::uint64_t configurationBits = 0;
    // A device that never raises CONF_DONE, to show a failed configuration.
    bool confDoneStuckLow = false;
    // CONF_DONE stays low for this many configurations before one can succeed, to show
    // how the host retries.
    int failingConfigurations = 0;
};

// An Altera-style FPGA on the JTAG chain. Besides IDCODE and BYPASS it knows:
//  - PROGRAM (0x002): a one-bit data register; while it is shifted the bits that enter
//    the device are its configuration stream. Leading ones are idle clocks and are not
//    counted (nor are zeros before them: they come from the bypass registers upstream);
//    from the first zero after the idle ones every bit counts, and CONF_DONE rises once
//    `configurationBits` bits have arrived. Loading PROGRAM starts a new configuration
//    (CONF_DONE low, nothing received); every bit of it is kept for inspection.
//  - CHECK_STATUS (0x004): a register of 3 x jseqMax cells, all zero except the CONF_DONE
//    cell, bit 3 x (jseqMax - jseqConfDone) + 1 counted from TDO.
//  - STARTUP (0x003): with CONF_DONE high, clocks in Run-Test/Idle start the user design.
class AlteraConfigDevice : public JtagDevice {
  public:
    static constexpr std::uint64_t kProgram = 0x002;
    static constexpr std::uint64_t kStartup = 0x003;
    static constexpr std::uint64_t kCheckStatus = 0x004;

    AlteraConfigDevice(JtagDeviceProfile profile, AlteraConfigProfile config);

    bool confDone() const;
    bool userMode() const { return userMode_; }
    std::uint64_t bitsReceived() const { return bitsReceived_; }
    const AlteraConfigProfile& config() const { return config_; }
    // Bit position of the CONF_DONE cell in the CHECK_STATUS register.
    std::size_t confDoneCell() const;
    // Every configuration so far (each load of PROGRAM): every bit that entered the device
    // while PROGRAM was selected, idle ones included, in arrival order.
    const std::vector<PackedBits>& configurations() const { return configurations_; }
    // Run-Test/Idle clocks while STARTUP was selected, CONF_DONE high or not.
    std::uint64_t startupClocks() const { return startupClocks_; }

    void idleClocks(std::uint64_t count) override;

  protected:
    ShiftRegister* selectRegister(std::uint64_t instruction) override;
    void instructionLoaded(std::uint64_t instruction) override;
    void beforeCapture(std::uint64_t instruction) override;
    void dataShiftedIn(bool in) override;

  private:
    AlteraConfigProfile config_;
    ShiftRegister program_{1};
    ShiftRegister status_;
    bool idleSeen_ = false;
    bool streamStarted_ = false;
    std::uint64_t bitsReceived_ = 0;
    bool userMode_ = false;
    std::vector<PackedBits> configurations_;
    std::uint64_t startupClocks_ = 0;
};

}  // namespace fennick::sim
