#pragma once

#include "jtag/TapState.h"

namespace fennick::sim {

// The TAP state machine shared by every device of a chain (they all see the same TMS and
// TCK, so they always agree on the state).
class TapController {
  public:
    jtag::TapState state() const { return state_; }
    // Moves on one rising TCK edge and answers the new state.
    jtag::TapState clock(bool tms) { return state_ = jtag::nextTapState(state_, tms); }
    void reset() { state_ = jtag::TapState::Reset; }

  private:
    jtag::TapState state_ = jtag::TapState::Reset;
};

}  // namespace fennick::sim
