#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace fennick::jtag {

// The sixteen states of an IEEE 1149.1 TAP controller. The numbering is the one XSVF
// files use for XSTATE, XENDIR and XENDDR, so a state converts to and from its XSVF code
// by value.
enum class TapState : std::uint8_t {
    Reset = 0,
    Idle = 1,
    DrSelect = 2,
    DrCapture = 3,
    DrShift = 4,
    DrExit1 = 5,
    DrPause = 6,
    DrExit2 = 7,
    DrUpdate = 8,
    IrSelect = 9,
    IrCapture = 10,
    IrShift = 11,
    IrExit1 = 12,
    IrPause = 13,
    IrExit2 = 14,
    IrUpdate = 15,
};

inline constexpr int kTapStateCount = 16;

// The state after one rising TCK edge with TMS at `tms`.
TapState nextTapState(TapState state, bool tms);

// The state diagram's names: "Test-Logic-Reset", "Run-Test/Idle", "Shift-DR", ...
const char* tapStateName(TapState state);

// The state of an XSVF state code 0-15; nothing for other codes.
std::optional<TapState> tapStateFromXsvf(std::uint8_t code);
inline std::uint8_t xsvfCode(TapState state) {
    return static_cast<std::uint8_t>(state);
}

// SVF state names: RESET, IDLE, DRSELECT, DRCAPTURE, DRSHIFT, DREXIT1, DRPAUSE, DREXIT2,
// DRUPDATE, IRSELECT, ... (upper case; lookups ignore case).
const char* svfStateName(TapState state);
std::optional<TapState> tapStateFromSvfName(std::string_view name);

// RESET, IDLE, DRPAUSE and IRPAUSE: the states a TAP may rest in with TCK running.
bool isStableState(TapState state);

// True when the state can follow `from` on one TCK edge; the TMS level it takes is
// written to `tms`.
bool tmsForStep(TapState from, TapState to, bool& tms);

// The TMS levels of the shortest walk from `from` to `to` (empty when they are the
// same). A walk to Reset is always five TMS=1 clocks, whatever the starting state, so it
// also works when the host's idea of the state is wrong.
std::vector<bool> shortestTmsPath(TapState from, TapState to);

}  // namespace fennick::jtag
