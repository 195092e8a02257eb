#pragma once

#include <cstdint>
#include <span>

#include "link/BitBangLink.h"
#include "log/LogSink.h"

namespace fennick {

// TAP controller states of IEEE 1149.1.
enum TapState : int {
    kTapReset = 0,
    kTapRunIdle = 1,
    kTapSelectIr = 2,
    kTapCaptureIr = 3,
    kTapShiftIr = 4,
    kTapExit1Ir = 5,
    kTapPauseIr = 6,
    kTapExit2Ir = 7,
    kTapUpdateIr = 8,
    kTapSelectDr = 9,
    kTapCaptureDr = 10,
    kTapShiftDr = 11,
    kTapExit1Dr = 12,
    kTapPauseDr = 13,
    kTapExit2Dr = 14,
    kTapUpdateDr = 15,
};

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
    explicit JtagTap(BitBangLink& link, LogSink* log = nullptr) : link_(link), log_(log) {}

    void setLog(LogSink* log) { log_ = log; }

    void setPin(int signal, int level);
    void pulseTCK();
    int tapStep(int tms);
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

    int state() const { return state_; }
    // Only for a new run (the chain is reset first anyway) and for tests.
    void setState(int state) { state_ = state; }

    static const char* stateName(int state);
    static int nextState(int state, int tms);

  private:
    void steps(std::initializer_list<int> tmsLevels);
    void enterShiftIr();

    BitBangLink& link_;
    LogSink* log_;
    int state_ = kTapReset;
};

}  // namespace fennick
