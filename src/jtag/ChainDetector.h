#pragma once

#include <cstdint>
#include <vector>

#include "jtag/JtagPins.h"
#include "jtag/TapState.h"

namespace fennick::jtag {

// One device a detection found: its IDCODE, or none (a device that selects BYPASS after
// reset shows a single 0 bit instead).
struct DetectedDevice {
    bool hasIdcode = false;
    std::uint32_t idcode = 0;
};

// How a chain detection ended.
enum class DetectOutcome {
    Found,           // devices listed, instruction registers measured
    NoDevice,        // TDO follows TDI: nothing in the chain
    TdoStuckLow,     // TDO read 0 whatever was shifted in
    TdoStuckHigh,    // TDO read 1 whatever was shifted in
    TooManyDevices,  // more than kMaxDevices data registers, or data that never ends
    IrMarkerLost,    // the marker never came back through the instruction registers
    IrTooShort,      // fewer instruction bits than the devices must have: the chain is unstable
    Halted,          // the pins halted: the link failed or the job was asked to stop (the
                     // caller knows which)
};

struct ChainScan {
    DetectOutcome outcome = DetectOutcome::Halted;
    // Device 1 nearest TDI, the last nearest TDO (the order of a chain description); empty
    // unless Found.
    std::vector<DetectedDevice> devices;
    // The measured total of the instruction-register lengths; -1 when not measured.
    int irTotal = -1;
    // TDO samples taken and round trips made (see JtagPins).
    std::uint64_t samples = 0;
    std::uint64_t exchanges = 0;

    bool found() const { return outcome == DetectOutcome::Found; }
};

// Finds the devices of the JTAG chain behind `pins`, knowing nothing of it beforehand:
//
//  1. Test-Logic-Reset (five clocks with TMS high) makes every device select its IDCODE
//     register, or BYPASS when it has none. In Shift-DR with TDI held high the chain
//     gives, from the device nearest TDO on, a 32-bit IDCODE (bit 0 is 1) or a single
//     0 bit per device, and then the ones shifted in: a "code" whose manufacturer bits
//     7..1 are all 1 (JEDEC's continuation code, no maker) marks the end of the chain.
//  2. Back through Test-Logic-Reset to Shift-IR: the instruction registers are filled
//     with ones, then a single 0 is clocked in and TDO is watched until it comes out;
//     the clocks it takes are the total instruction-register length.
//  3. Test-Logic-Reset again, so every device is left as a reset leaves it.
//
// Bounded: at most kMaxDevices devices and kMaxIrBitsPerDevice instruction bits each,
// so a chain that never ends (TDO stuck at 0) or never gives the marker back (TDO stuck
// at 1) costs a fixed number of clocks, never a hang. Every TDO sample is one round trip
// on the adapter, so only the bits that tell something are sampled; the fill and the
// resets stream without waiting.
//
// TCK rests low between clocks: TMS and TDI are set, then TCK rises (the devices take
// them) and falls (TDO moves on); TDO is sampled before the next rise. The final reset
// is left pending in the pins; the caller's end code or flush sends it.
class ChainDetector {
  public:
    static constexpr int kMaxDevices = 32;
    static constexpr int kMaxIrBitsPerDevice = 64;
    // IEEE 1149.1 asks for at least two instruction bits per device.
    static constexpr int kMinIrBitsPerDevice = 2;
    static constexpr int kIdcodeBits = 32;
    // Bits 0..7 of a "code" tell the ones behind the last device from an IDCODE.
    static constexpr int kEndMarkerBits = 8;
    static constexpr int kResetClocks = 5;

    explicit ChainDetector(JtagPins& pins) : pins_(pins) {}

    ChainScan detect();

  private:
    void step(bool tms);
    void pulse();
    void reset();
    // Samples TDO; false when the pins halted (the detection ends).
    bool sample(bool& level);
    DetectOutcome readDataRegisters(std::vector<DetectedDevice>& fromTdo);
    DetectOutcome measureInstructionRegisters(std::size_t devices, int& total);

    JtagPins& pins_;
    bool sawHigh_ = false;
    bool sawLow_ = false;
};

// Why a detection did not find the chain, as a user reads it ("TDO is always 0: no power,
// or TDO not connected"); empty for Found.
const char* detectFailureReason(DetectOutcome outcome);

}  // namespace fennick::jtag
