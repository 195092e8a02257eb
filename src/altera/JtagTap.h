#pragma once

#include <cstdint>
#include <span>

#include "jtag/LinkJtagPins.h"
#include "jtag/TapState.h"
#include "jtag/TmsPath.h"
#include "link/BitBangLink.h"
#include "log/LogSink.h"

namespace fennick {

// Signals by bit, as the engine numbers them.
namespace jtag {
inline constexpr int kTdi = 1;
inline constexpr int kTms = 2;
inline constexpr int kTdo = 4;
inline constexpr int kTck = 8;

// Instruction codes of the 10-bit instruction registers of the table's parts.
inline constexpr std::uint32_t kBypass = 0x3FF;
inline constexpr std::uint32_t kIdcode = 0x006;
inline constexpr std::uint32_t kProgram = 0x002;
inline constexpr std::uint32_t kCheckStatus = 0x004;
inline constexpr std::uint32_t kStartup = 0x003;

// What every device's instruction register captures; the chain check compares with it.
inline constexpr std::uint32_t kIrCapture = 0x155;
}  // namespace jtag

// The JTAG TAP driver: pin changes, single TAP steps, walks to a state and register
// shifts, as bit-bang commands over the link. Keeps the state the host has walked the
// chain to (nothing reads it back from the target).
class JtagTap {
  public:
    explicit JtagTap(BitBangLink& link, LogSink* log = nullptr)
        : link_(link), pins_(link), log_(log) {}

    void setLog(LogSink* log) { log_ = log; }

    // Inline, like the pin driver's calls: a configuration makes three of them per bit.
    void setPin(int signal, int level) {
        switch (signal) {
            case jtag::kTdi:
                pins_.setTdi(level != 0);
                break;
            case jtag::kTms:
                pins_.setTms(level != 0);
                break;
            case jtag::kTck:
                pins_.setTck(level != 0);
                break;
            default:  // TDO is an input; anything else is no signal of ours
                break;
        }
    }
    void pulseTCK() {
        pins_.setTck(true);
        pins_.setTck(false);
    }
    // Samples TDO (one round trip: the pending commands go with it).
    bool readTdo() { return pins_.readTdo(); }
    jtag::TapState tapStep(int tms);
    void tapReset();
    void tapGotoRunIdle();
    int tapGotoShiftDr();
    int tapExitShiftDr();
    // Shifts n bits of `value` (bit 0 first, bit i taken as bit i mod 32) through the
    // selected register, sampling TDO before each clock. With `exit`, the last bit is
    // only put on TDI: the caller's next tapStep(1) clocks it in. A count below 1 (below 0
    // without exit) shifts nothing.
    std::uint32_t shiftBits(int n, std::uint32_t value, bool exit);
    int loadInstructionAll(std::uint32_t instruction, int deviceCount,
                           std::span<const std::int32_t> lengths);
    void loadInstructionOne(int deviceCount, int target, std::span<const std::int32_t> lengths,
                            std::uint32_t instruction);
    void reportTapState();

    jtag::TapState state() const { return state_; }
    // Only for a new run (the chain is reset first anyway) and for tests.
    void setState(jtag::TapState state) { state_ = state; }

    // The state's name in this driver's reports ("RUN/IDLE", "SHIFT_DR", ...); "UNDEFINE"
    // for a value that is no state.
    static const char* stateName(jtag::TapState state);

  private:
    void walk(const jtag::TmsPath& path);
    void enterShiftIr();

    BitBangLink& link_;
    jtag::LinkJtagPins pins_;  // one link command per pin call
    LogSink* log_;
    jtag::TapState state_ = jtag::TapState::Reset;
};

}  // namespace fennick
