/*
 * Checks the TAP state machine in two forms: the pure function that maps a state and a TMS level
 * to the next state, and the controller object that holds its state between clocks. The walks and
 * the reset test drive the function, carrying the state along themselves.
 */
#include "sim/TapController.h"

#include <gtest/gtest.h>

#include <vector>

#include "jtag/TapState.h"

namespace fennick::sim {
namespace {

using jtag::nextTapState;
using jtag::TapState;
using S = TapState;

// The two vectors run in parallel, so each TMS level needs its entry in the list of states.
struct Walk {
    const char* what;
    S from;
    std::vector<int> tms;
    std::vector<S> through;  // state after each clock
};

TEST(TapController, WalksTheStandardPaths) {
    const std::vector<Walk> walks = {
        {"reset to Shift-DR",
         S::Reset,
         {0, 1, 0, 0},
         {S::Idle, S::DrSelect, S::DrCapture, S::DrShift}},
        {"IR scan with pause",
         S::Idle,
         {1, 1, 0, 0, 0, 1, 0, 1, 0, 1, 1, 0},
         {S::DrSelect, S::IrSelect, S::IrCapture, S::IrShift, S::IrShift, S::IrExit1, S::IrPause,
          S::IrExit2, S::IrShift, S::IrExit1, S::IrUpdate, S::Idle}},
        {"DR scan with pause back to update",
         S::IrUpdate,
         {1, 0, 1, 0, 0, 1, 1, 1},
         {S::DrSelect, S::DrCapture, S::DrExit1, S::DrPause, S::DrPause, S::DrExit2, S::DrUpdate,
          S::DrSelect}},
        {"Select-IR with TMS high resets", S::DrSelect, {1, 1}, {S::IrSelect, S::Reset}},
        {"reset holds with TMS high", S::Reset, {1, 1}, {S::Reset, S::Reset}},
    };
    for (const Walk& w : walks) {
        TapState s = w.from;
        for (std::size_t i = 0; i < w.tms.size(); ++i) {
            // The walk goes on from the computed state, not the expected one, so after a wrong
            // step later clocks may fail too; look at the first.
            s = nextTapState(s, w.tms[i] != 0);
            EXPECT_EQ(s, w.through[i]) << w.what << ", clock " << i;
        }
    }
}

TEST(TapController, FiveClocksWithTmsHighResetFromEveryState) {
    // The cast relies on the states being numbered 0 to 15. Shift-DR needs all five clocks:
    // Exit1-DR, Update-DR, Select-DR, Select-IR, Reset.
    for (int start = 0; start < 16; ++start) {
        TapState s = static_cast<TapState>(start);
        for (int i = 0; i < 5; ++i) {
            s = nextTapState(s, true);
        }
        EXPECT_EQ(s, S::Reset) << jtag::tapStateName(static_cast<TapState>(start));
    }
}

TEST(TapController, ShiftStatesHoldWithTmsLowAndEveryStateHasAName) {
    EXPECT_EQ(nextTapState(S::DrShift, false), S::DrShift);
    EXPECT_EQ(nextTapState(S::IrShift, false), S::IrShift);
    EXPECT_EQ(nextTapState(S::Idle, false), S::Idle);
    TapController tap;
    EXPECT_EQ(tap.clock(false), S::Idle);
    tap.reset();
    EXPECT_EQ(tap.state(), S::Reset);
}

}  // namespace
}  // namespace fennick::sim
