#pragma once

#include <cstdint>

namespace fennick::sim {

// The sixteen states of an IEEE 1149.1 TAP controller.
enum class TapState : std::uint8_t {
    TestLogicReset,
    RunTestIdle,
    SelectDrScan,
    CaptureDr,
    ShiftDr,
    Exit1Dr,
    PauseDr,
    Exit2Dr,
    UpdateDr,
    SelectIrScan,
    CaptureIr,
    ShiftIr,
    Exit1Ir,
    PauseIr,
    Exit2Ir,
    UpdateIr,
};

// The TAP state machine shared by every device of a chain (they all see the same TMS and
// TCK, so they always agree on the state).
class TapController {
  public:
    static TapState next(TapState state, bool tms);
    static const char* name(TapState state);

    TapState state() const { return state_; }
    // Moves on one rising TCK edge and answers the new state.
    TapState clock(bool tms) { return state_ = next(state_, tms); }
    void reset() { state_ = TapState::TestLogicReset; }

  private:
    TapState state_ = TapState::TestLogicReset;
};

}  // namespace fennick::sim
