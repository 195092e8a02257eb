#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/ShiftRegister.h"

namespace fennick::sim {

// A user scan register of a device: an instruction that selects a data register whose
// value is kept between scans (written at Update-DR, read back at the next Capture-DR).
struct ScanRegisterLayout {
    std::uint64_t opcode = 0;
    // Bits of the register. 0 makes it as long as each scan: it keeps every bit the last
    // scan shifted in and shifts out ones past them, as an erased part reads.
    std::size_t length = 0;
    // Values Capture-DR loads instead, at successive captures (the last one repeats): a
    // register that reports rather than keeps.
    std::vector<std::uint64_t> captures;
    // Capture-DR sets the two bits nearest TDO to 1, 0 over what the register holds: a
    // status register reporting a finished operation.
    bool reportsDone = false;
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
    // Instructions without a register of their own select BYPASS, as the standard asks.
    // A part whose programming instructions all select long data registers is modelled
    // by giving each of them a register of any length that keeps its value.
    bool otherInstructionsKeep = false;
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
    void captureIr() { ir_.load(irCaptureValue()); }
    bool shiftIr(bool in) { return ir_.shift(in); }
    bool tdoIr() const { return ir_.tdo(); }
    void updateIr();

    void captureDr();
    bool shiftDr(bool in);
    bool tdoDr() const;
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
    // Update-DR with `instruction` selected, before the base device keeps the value.
    virtual void dataUpdated(std::uint64_t instruction) { (void)instruction; }
    // What Capture-IR loads (a status that changes, for some parts).
    virtual std::uint64_t irCaptureValue() const { return profile_.irCapture; }

  private:
    struct ScanRegister {
        ScanRegisterLayout layout;
        ShiftRegister shifter;  // the fixed-length register
        std::vector<std::uint8_t> held;
        std::size_t captureCount = 0;
        // A register of any length: what Capture-DR loaded and what this scan shifted in.
        std::vector<std::uint8_t> loaded;
        std::vector<std::uint8_t> shiftedIn;

        bool anyLength() const { return layout.length == 0; }
    };

    void select(std::uint64_t instruction);
    static ScanRegister makeScanRegister(const ScanRegisterLayout& layout);
    static void capture(ScanRegister& reg);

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
