/*
 * Answers two questions about a TAP state from one constant table: which state follows on a given
 * TMS level, and what the state is called. The state's numeric value is the row index, so the rows
 * must stay in the order of the enumeration's values, starting at 0. Neither lookup checks its
 * index or keeps any state.
 */
#include "sim/TapController.h"

#include <array>

namespace fennick::sim {

namespace {

struct Transition {
    TapState onLow;
    TapState onHigh;
    const char* name;
};

using S = TapState;

// Indexed by the state's number; the IEEE 1149.1 state diagram.
constexpr std::array<Transition, 16> kTransitions{{
    {S::RunTestIdle, S::TestLogicReset, "Test-Logic-Reset"},
    {S::RunTestIdle, S::SelectDrScan, "Run-Test/Idle"},
    {S::CaptureDr, S::SelectIrScan, "Select-DR-Scan"},
    {S::ShiftDr, S::Exit1Dr, "Capture-DR"},
    {S::ShiftDr, S::Exit1Dr, "Shift-DR"},
    {S::PauseDr, S::UpdateDr, "Exit1-DR"},
    {S::PauseDr, S::Exit2Dr, "Pause-DR"},
    {S::ShiftDr, S::UpdateDr, "Exit2-DR"},
    {S::RunTestIdle, S::SelectDrScan, "Update-DR"},
    {S::CaptureIr, S::TestLogicReset, "Select-IR-Scan"},
    {S::ShiftIr, S::Exit1Ir, "Capture-IR"},
    {S::ShiftIr, S::Exit1Ir, "Shift-IR"},
    {S::PauseIr, S::UpdateIr, "Exit1-IR"},
    {S::PauseIr, S::Exit2Ir, "Pause-IR"},
    {S::ShiftIr, S::UpdateIr, "Exit2-IR"},
    {S::RunTestIdle, S::SelectDrScan, "Update-IR"},
}};

}  // namespace

// From Shift-DR, TMS high gives Exit1-DR and another high gives Update-DR. Five highs in a row
// reach Test-Logic-Reset from every row.
TapState TapController::next(TapState state, bool tms) {
    const Transition& t = kTransitions[static_cast<std::size_t>(state)];
    return tms ? t.onHigh : t.onLow;
}

const char* TapController::name(TapState state) {
    return kTransitions[static_cast<std::size_t>(state)].name;
}

}  // namespace fennick::sim
