#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/ShiftRegister.h"

namespace fennick::sim {

// A user scan register of a device: an instruction that selects a data register of the
// given length whose value is kept between scans (written at Update-DR, read back at the
// next Capture-DR).
struct ScanRegisterLayout {
    std::uint64_t opcode = 0;
    std::size_t length = 0;
};

// Everything that tells one modelled device from another.
struct JtagDeviceProfile {
    std::string name;
    std::string maker;  // "Xilinx", "Altera", "Lattice": for listings only
    std::size_t irLength = 10;
    std::uint64_t irCapture = 0x155;  // what the instruction register captures
    std::uint32_t idcode = 0;
    std::uint64_t idcodeOpcode = 0x006;
    std::vector<ScanRegisterLayout> scanRegisters;
};

// One device of a JTAG chain: an IEEE 1149.1 TAP with an instruction register, BYPASS,
// IDCODE and user scan registers. The chain drives it: it calls the capture, shift and
// update steps as the shared TAP controller passes through the states. An instruction
// the device does not know selects BYPASS, as the standard asks; BYPASS itself is the
// all-ones code.
class JtagDevice {
  public:
    explicit JtagDevice(JtagDeviceProfile profile);
    virtual ~JtagDevice() = default;
    JtagDevice(const JtagDevice&) = delete;
    JtagDevice& operator=(const JtagDevice&) = delete;

    const JtagDeviceProfile& profile() const { return profile_; }
    std::uint64_t instruction() const { return instruction_; }
    std::uint64_t bypassOpcode() const;

    // Test-Logic-Reset: the IDCODE instruction is selected (BYPASS when there is no IDCODE).
    virtual void reset();
    void captureIr() { ir_.load(profile_.irCapture); }
    bool shiftIr(bool in) { return ir_.shift(in); }
    bool tdoIr() const { return ir_.tdo(); }
    void updateIr();

    void captureDr();
    bool shiftDr(bool in);
    bool tdoDr() const { return dr_->tdo(); }
    void updateDr();
    // `count` rising TCK edges in Run-Test/Idle.
    virtual void idleClocks(std::uint64_t count) { (void)count; }

    // The value a scan register holds (empty when the device has no such register).
    std::vector<std::uint8_t> scanRegisterBits(std::uint64_t opcode) const;

  protected:
    // Instruction hooks for the configuration models. selectRegister answers the data
    // register of an instruction, or nullptr when the base device should choose.
    virtual ShiftRegister* selectRegister(std::uint64_t instruction) {
        (void)instruction;
        return nullptr;
    }
    virtual void instructionLoaded(std::uint64_t instruction) { (void)instruction; }
    virtual void beforeCapture(std::uint64_t instruction) { (void)instruction; }
    virtual void dataShiftedIn(bool in) { (void)in; }

  private:
    struct ScanRegister {
        ShiftRegister shifter;
        std::vector<std::uint8_t> held;
    };

    void select(std::uint64_t instruction);

    JtagDeviceProfile profile_;
    ShiftRegister ir_;
    std::uint64_t instruction_ = 0;
    ShiftRegister bypass_{1};
    ShiftRegister idcode_{32};
    std::map<std::uint64_t, ScanRegister> scans_;
    ShiftRegister* dr_ = &bypass_;
    ScanRegister* selectedScan_ = nullptr;
};

}  // namespace fennick::sim
