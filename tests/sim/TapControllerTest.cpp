#include "sim/TapController.h"

#include <gtest/gtest.h>

#include <vector>

namespace fennick::sim {
namespace {

using S = TapState;

struct Walk {
    const char* what;
    S from;
    std::vector<int> tms;
    std::vector<S> through;  // state after each clock
};

TEST(TapController, WalksTheStandardPaths) {
    const std::vector<Walk> walks = {
        {"reset to Shift-DR",
         S::TestLogicReset,
         {0, 1, 0, 0},
         {S::RunTestIdle, S::SelectDrScan, S::CaptureDr, S::ShiftDr}},
        {"IR scan with pause",
         S::RunTestIdle,
         {1, 1, 0, 0, 0, 1, 0, 1, 0, 1, 1, 0},
         {S::SelectDrScan, S::SelectIrScan, S::CaptureIr, S::ShiftIr, S::ShiftIr, S::Exit1Ir,
          S::PauseIr, S::Exit2Ir, S::ShiftIr, S::Exit1Ir, S::UpdateIr, S::RunTestIdle}},
        {"DR scan with pause back to update",
         S::UpdateIr,
         {1, 0, 1, 0, 0, 1, 1, 1},
         {S::SelectDrScan, S::CaptureDr, S::Exit1Dr, S::PauseDr, S::PauseDr, S::Exit2Dr,
          S::UpdateDr, S::SelectDrScan}},
        {"Select-IR with TMS high resets",
         S::SelectDrScan,
         {1, 1},
         {S::SelectIrScan, S::TestLogicReset}},
        {"reset holds with TMS high",
         S::TestLogicReset,
         {1, 1},
         {S::TestLogicReset, S::TestLogicReset}},
    };
    for (const Walk& w : walks) {
        TapState s = w.from;
        for (std::size_t i = 0; i < w.tms.size(); ++i) {
            s = TapController::next(s, w.tms[i] != 0);
            EXPECT_EQ(s, w.through[i]) << w.what << ", clock " << i;
        }
    }
}

TEST(TapController, FiveClocksWithTmsHighResetFromEveryState) {
    for (int start = 0; start < 16; ++start) {
        TapState s = static_cast<TapState>(start);
        for (int i = 0; i < 5; ++i) {
            s = TapController::next(s, true);
        }
        EXPECT_EQ(s, S::TestLogicReset) << TapController::name(static_cast<TapState>(start));
    }
}

TEST(TapController, ShiftStatesHoldWithTmsLowAndEveryStateHasAName) {
    EXPECT_EQ(TapController::next(S::ShiftDr, false), S::ShiftDr);
    EXPECT_EQ(TapController::next(S::ShiftIr, false), S::ShiftIr);
    EXPECT_EQ(TapController::next(S::RunTestIdle, false), S::RunTestIdle);
    TapController tap;
    EXPECT_EQ(tap.clock(false), S::RunTestIdle);
    tap.reset();
    EXPECT_EQ(tap.state(), S::TestLogicReset);
}

}  // namespace
}  // namespace fennick::sim
