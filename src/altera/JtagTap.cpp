#include "altera/JtagTap.h"

#include <array>

#include "altera/TextFormat.h"

namespace fennick {

namespace {

constexpr int kTapStateCount = 16;
constexpr int kResetSteps = 5;

// Next state for TMS = 0 and TMS = 1.
constexpr std::array<std::array<int, 2>, kTapStateCount> kTransitions = {{
    {kTapRunIdle, kTapReset},       // RESET
    {kTapRunIdle, kTapSelectDr},    // RUN/IDLE
    {kTapCaptureIr, kTapReset},     // SELECT_IR
    {kTapShiftIr, kTapExit1Ir},     // CAPTURE_IR
    {kTapShiftIr, kTapExit1Ir},     // SHIFT_IR
    {kTapPauseIr, kTapUpdateIr},    // EXIT1_IR
    {kTapPauseIr, kTapExit2Ir},     // PAUSE_IR
    {kTapShiftIr, kTapUpdateIr},    // EXIT2_IR
    {kTapRunIdle, kTapSelectDr},    // UPDATE_IR
    {kTapCaptureDr, kTapSelectIr},  // SELECT_DR
    {kTapShiftDr, kTapExit1Dr},     // CAPTURE_DR
    {kTapShiftDr, kTapExit1Dr},     // SHIFT_DR
    {kTapPauseDr, kTapUpdateDr},    // EXIT1_DR
    {kTapPauseDr, kTapExit2Dr},     // PAUSE_DR
    {kTapShiftDr, kTapUpdateDr},    // EXIT2_DR
    {kTapRunIdle, kTapSelectDr},    // UPDATE_DR
}};

constexpr std::array<const char*, kTapStateCount + 1> kStateNames = {
    "RESET",    "RUN/IDLE", "SELECT_IR", "CAPTURE_IR", "SHIFT_IR",   "EXIT1_IR",
    "PAUSE_IR", "EXIT2_IR", "UPDATE_IR", "SELECT_DR",  "CAPTURE_DR", "SHIFT_DR",
    "EXIT1_DR", "PAUSE_DR", "EXIT2_DR",  "UPDATE_DR",  "UNDEFINE"};
constexpr int kUndefinedStateName = kTapStateCount;

constexpr int kWordBits = 32;

}  // namespace

const char* JtagTap::stateName(int state) {
    if (state < 0 || state >= kTapStateCount) {
        return kStateNames[kUndefinedStateName];
    }
    return kStateNames[static_cast<std::size_t>(state)];
}

int JtagTap::nextState(int state, int tms) {
    if (state < 0 || state >= kTapStateCount) {
        return kTapReset;
    }
    return kTransitions[static_cast<std::size_t>(state)][tms != 0 ? 1 : 0];
}

void JtagTap::setPin(int signal, int level) {
    switch (signal) {
        case jtag::kTdi:
            link_.appendCommand(level != 0 ? pin::kTdiHigh : pin::kTdiLow);
            break;
        case jtag::kTms:
            link_.appendCommand(level != 0 ? pin::kTmsHigh : pin::kTmsLow);
            break;
        case jtag::kTck:
            link_.appendCommand(level != 0 ? pin::kTckHigh : pin::kTckLow);
            break;
        default:  // TDO is an input; anything else is no signal of ours
            break;
    }
}

void JtagTap::pulseTCK() {
    link_.appendCommand(pin::kTckHigh);
    link_.appendCommand(pin::kTckLow);
}

int JtagTap::tapStep(int tms) {
    setPin(jtag::kTms, tms);
    pulseTCK();
    state_ = nextState(state_, tms);
    return state_;
}

void JtagTap::steps(std::initializer_list<int> tmsLevels) {
    for (int tms : tmsLevels) {
        tapStep(tms);
    }
}

void JtagTap::tapReset() {
    for (int i = 0; i < kResetSteps; ++i) {
        tapStep(1);
    }
}

void JtagTap::tapGotoRunIdle() {
    if (state_ == kTapUpdateIr || state_ == kTapUpdateDr) {
        tapStep(0);
        return;
    }
    // From anywhere else, RUN/IDLE included, the sure way is through RESET.
    tapReset();
    tapStep(0);
}

int JtagTap::tapGotoShiftDr() {
    if (state_ == kTapUpdateDr || state_ == kTapUpdateIr) {
        steps({1, 0, 0});
        return 0;
    }
    if (state_ == kTapReset || state_ == kTapRunIdle) {
        steps({0, 0, 1, 0, 0});
        return 0;
    }
    return 1;
}

int JtagTap::tapExitShiftDr() {
    if (state_ != kTapShiftDr) {
        return 1;
    }
    steps({1, 1});
    return 0;
}

std::uint32_t JtagTap::shiftBits(int n, std::uint32_t value, bool exit) {
    const int k = exit ? n - 1 : n;
    std::uint32_t result = 0;
    for (int i = 0; i < k; ++i) {
        const int bit = i % kWordBits;
        const int tdo = link_.readTDOBit();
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
    if (state_ != kTapReset && state_ != kTapRunIdle) {
        tapGotoRunIdle();
    }
    steps({0, 1, 1, 0, 0});
}

int JtagTap::loadInstructionAll(std::uint32_t instruction, int deviceCount,
                                std::span<const std::int32_t> lengths) {
    enterShiftIr();
    for (int i = 0; i < deviceCount && static_cast<std::size_t>(i) < lengths.size(); ++i) {
        const std::uint32_t captured =
            shiftBits(lengths[static_cast<std::size_t>(i)], instruction, i == deviceCount - 1);
        if (captured != jtag::kIrCapture) {
            if (log_ != nullptr) {
                log_->writeInfo(
                    formatText("Error: JTAG chain broken! Bits unloaded: 0x%X", captured), true);
            }
            return 1;
        }
    }
    steps({1, 1});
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
    steps({1, 1});
}

void JtagTap::reportTapState() {
    if (log_ != nullptr) {
        log_->writeInfo(formatText("Info: JSM: %s", stateName(state_)), true);
    }
}

}  // namespace fennick
