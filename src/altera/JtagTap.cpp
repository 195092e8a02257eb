#include "altera/JtagTap.h"

#include <array>

#include "altera/TextFormat.h"

namespace fennick {

namespace {

using S = jtag::TapState;

// The walks this driver takes, each as it is specified (not necessarily the shortest).
constexpr jtag::TmsRoute kWalks[] = {
    // To Run-Test/Idle from the Update states; from anywhere else it goes through Reset.
    {S::IrUpdate, S::Idle, "0"},
    {S::DrUpdate, S::Idle, "0"},
    // To Shift-DR: from Reset and Run-Test/Idle by way of Run-Test/Idle.
    {S::DrUpdate, S::DrShift, "100"},
    {S::IrUpdate, S::DrShift, "100"},
    {S::Reset, S::DrShift, "00100"},
    {S::Idle, S::DrShift, "00100"},
    // To Shift-IR (from anywhere else the driver goes to Run-Test/Idle first).
    {S::Reset, S::IrShift, "01100"},
    {S::Idle, S::IrShift, "01100"},
    // Out of a shift state to its Update; the first step clocks the bit left on TDI.
    {S::DrShift, S::DrUpdate, "11"},
    {S::IrShift, S::IrUpdate, "11"},
};
constexpr jtag::TmsPath kResetWalk = "11111";
constexpr jtag::TmsPath kIdleThroughReset = "111110";

// Indexed by the state's number.
constexpr std::array<const char*, jtag::kTapStateCount + 1> kStateNames = {
    "RESET",    "RUN/IDLE", "SELECT_DR", "CAPTURE_DR", "SHIFT_DR",   "EXIT1_DR",
    "PAUSE_DR", "EXIT2_DR", "UPDATE_DR", "SELECT_IR",  "CAPTURE_IR", "SHIFT_IR",
    "EXIT1_IR", "PAUSE_IR", "EXIT2_IR",  "UPDATE_IR",  "UNDEFINE"};
constexpr std::size_t kUndefinedStateName = jtag::kTapStateCount;

constexpr int kWordBits = 32;

const jtag::TmsPath* walkTo(S from, S to) {
    return jtag::findRoute(kWalks, from, to);
}

}  // namespace

const char* JtagTap::stateName(jtag::TapState state) {
    const auto index = static_cast<std::size_t>(state);
    return kStateNames[index < kUndefinedStateName ? index : kUndefinedStateName];
}

jtag::TapState JtagTap::tapStep(int tms) {
    setPin(jtag::kTms, tms);
    pulseTCK();
    state_ = jtag::nextTapState(state_, tms != 0);
    return state_;
}

void JtagTap::walk(const jtag::TmsPath& path) {
    for (std::size_t clock = 0; clock < path.size(); ++clock) {
        tapStep(path[clock] ? 1 : 0);
    }
}

void JtagTap::tapReset() {
    walk(kResetWalk);
}

void JtagTap::tapGotoRunIdle() {
    // From anywhere but an Update state, RUN/IDLE included, the sure way is through RESET.
    const jtag::TmsPath* path = walkTo(state_, S::Idle);
    walk(path != nullptr ? *path : kIdleThroughReset);
}

int JtagTap::tapGotoShiftDr() {
    const jtag::TmsPath* path = walkTo(state_, S::DrShift);
    if (path == nullptr) {
        return 1;
    }
    walk(*path);
    return 0;
}

int JtagTap::tapExitShiftDr() {
    const jtag::TmsPath* path = walkTo(state_, S::DrUpdate);
    if (path == nullptr) {
        return 1;
    }
    walk(*path);
    return 0;
}

std::uint32_t JtagTap::shiftBits(int n, std::uint32_t value, bool exit) {
    const int k = exit ? n - 1 : n;
    std::uint32_t result = 0;
    for (int i = 0; i < k; ++i) {
        const int bit = i % kWordBits;
        const int tdo = pins_.readTdo() ? 1 : 0;
        setPin(jtag::kTdi, static_cast<int>((value >> bit) & 1U));
        pulseTCK();
        if (tdo != 0) {
            result |= 1U << bit;
        } else {
            result &= ~(1U << bit);
        }
    }
    if (exit && n >= 1) {
        const int last = (n - 1) % kWordBits;
        setPin(jtag::kTdi, static_cast<int>((value >> last) & 1U));
    }
    return result;
}

void JtagTap::enterShiftIr() {
    if (walkTo(state_, S::IrShift) == nullptr) {
        tapGotoRunIdle();
    }
    walk(*walkTo(state_, S::IrShift));
}

int JtagTap::loadInstructionAll(std::uint32_t instruction, int deviceCount,
                                std::span<const std::int32_t> lengths) {
    enterShiftIr();
    for (int i = 0; i < deviceCount && static_cast<std::size_t>(i) < lengths.size(); ++i) {
        const std::uint32_t captured =
            shiftBits(lengths[static_cast<std::size_t>(i)], instruction, i == deviceCount - 1);
        if (link_.failed()) {
            return 1;  // nothing was read: the link has said why
        }
        if (captured != jtag::kIrCapture) {
            if (log_ != nullptr) {
                log_->writeInfo(
                    formatText("Error: JTAG chain broken! Bits unloaded: 0x%X", captured), true);
            }
            return 1;
        }
    }
    walk(*walkTo(state_, S::IrUpdate));
    return 0;
}

void JtagTap::loadInstructionOne(int deviceCount, int target, std::span<const std::int32_t> lengths,
                                 std::uint32_t instruction) {
    enterShiftIr();
    for (int d = deviceCount - 1; d >= 0; --d) {
        if (static_cast<std::size_t>(d) >= lengths.size()) {
            continue;
        }
        (void)shiftBits(lengths[static_cast<std::size_t>(d)],
                        d == target - 1 ? instruction : jtag::kBypass, d == 0);
    }
    walk(*walkTo(state_, S::IrUpdate));
}

void JtagTap::reportTapState() {
    if (log_ != nullptr) {
        log_->writeInfo(formatText("Info: JSM: %s", stateName(state_)), true);
    }
}

}  // namespace fennick
