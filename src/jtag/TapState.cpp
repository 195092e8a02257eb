/*
 * Holds the TAP state diagram as one constant table and answers questions about it: the next state
 * for a TMS level, state names in both directions, and the TMS levels that lead from one state to
 * another. The table row is picked by the numeric value of TapState, so the row order and the enum
 * numbering must change together. Single steps read a row directly, while shortestTmsPath searches
 * the diagram by repeated calls to nextTapState. Nothing here keeps the current state; callers
 * pass it in.
 */
#include "jtag/TapState.h"

#include <array>
#include <cctype>
#include <deque>

namespace fennick::jtag {

namespace {

using S = TapState;

struct StateRow {
    TapState onLow;
    TapState onHigh;
    const char* name;
    const char* svfName;
};

// Indexed by the state's number: the IEEE 1149.1 state diagram.
constexpr std::array<StateRow, kTapStateCount> kStates{{
    {S::Idle, S::Reset, "Test-Logic-Reset", "RESET"},
    {S::Idle, S::DrSelect, "Run-Test/Idle", "IDLE"},
    {S::DrCapture, S::IrSelect, "Select-DR-Scan", "DRSELECT"},
    {S::DrShift, S::DrExit1, "Capture-DR", "DRCAPTURE"},
    {S::DrShift, S::DrExit1, "Shift-DR", "DRSHIFT"},
    {S::DrPause, S::DrUpdate, "Exit1-DR", "DREXIT1"},
    {S::DrPause, S::DrExit2, "Pause-DR", "DRPAUSE"},
    {S::DrShift, S::DrUpdate, "Exit2-DR", "DREXIT2"},
    {S::Idle, S::DrSelect, "Update-DR", "DRUPDATE"},
    {S::IrCapture, S::Reset, "Select-IR-Scan", "IRSELECT"},
    {S::IrShift, S::IrExit1, "Capture-IR", "IRCAPTURE"},
    {S::IrShift, S::IrExit1, "Shift-IR", "IRSHIFT"},
    {S::IrPause, S::IrUpdate, "Exit1-IR", "IREXIT1"},
    {S::IrPause, S::IrExit2, "Pause-IR", "IRPAUSE"},
    {S::IrShift, S::IrUpdate, "Exit2-IR", "IREXIT2"},
    {S::Idle, S::DrSelect, "Update-IR", "IRUPDATE"},
}};

// Five high clocks reach Reset from the farthest states, for example Shift-DR, Exit1-DR,
// Update-DR, Select-DR-Scan, Select-IR-Scan, Test-Logic-Reset.
constexpr int kResetClocks = 5;

const StateRow& row(TapState state) {
    // The remainder keeps the index inside the table even for a value cast from outside the enum:
    // 17 would read the row of Idle.
    return kStates[static_cast<std::size_t>(state) % kStates.size()];
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // toupper is undefined for negative values other than EOF, so a plain char must go through
        // unsigned char first.
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

TapState nextTapState(TapState state, bool tms) {
    const StateRow& r = row(state);
    return tms ? r.onHigh : r.onLow;
}

const char* tapStateName(TapState state) {
    return row(state).name;
}

std::optional<TapState> tapStateFromXsvf(std::uint8_t code) {
    if (code >= kTapStateCount) {
        return std::nullopt;
    }
    return static_cast<TapState>(code);
}

const char* svfStateName(TapState state) {
    return row(state).svfName;
}

std::optional<TapState> tapStateFromSvfName(std::string_view name) {
    for (std::size_t i = 0; i < kStates.size(); ++i) {
        if (equalIgnoringCase(name, kStates[i].svfName)) {
            return static_cast<TapState>(i);
        }
    }
    return std::nullopt;
}

bool isStableState(TapState state) {
    return state == S::Reset || state == S::Idle || state == S::DrPause || state == S::IrPause;
}

bool tmsForStep(TapState from, TapState to, bool& tms) {
    const StateRow& r = row(from);
    // Reset -> Reset and Shift -> Shift are steps too; prefer TMS=0 where both lead there.
    if (r.onLow == to) {
        tms = false;
        return true;
    }
    if (r.onHigh == to) {
        tms = true;
        return true;
    }
    // No edge joins the two states, and `tms` keeps whatever the caller had in it.
    return false;
}

std::vector<bool> shortestTmsPath(TapState from, TapState to) {
    if (to == S::Reset) {
        return std::vector<bool>(kResetClocks, true);
    }
    if (from == to) {
        return {};
    }
    // Breadth-first over the sixteen states; ties go to TMS=0 first, which gives the
    // usual paths (Idle -> Pause-DR: 1,0,1,0).
    std::array<int, kTapStateCount> previous{};
    std::array<bool, kTapStateCount> level{};
    previous.fill(-1);
    const auto start = static_cast<std::size_t>(from);
    // The start is its own predecessor, which marks it as visited so the search never enters it
    // again.
    previous[start] = static_cast<int>(start);
    std::deque<TapState> queue{from};
    while (!queue.empty()) {
        const TapState current = queue.front();
        queue.pop_front();
        for (const bool tms : {false, true}) {
            const TapState next = nextTapState(current, tms);
            const auto index = static_cast<std::size_t>(next);
            if (previous[index] != -1) {
                continue;
            }
            previous[index] = static_cast<int>(current);
            level[index] = tms;
            queue.push_back(next);
        }
    }
    std::vector<bool> path;
    // Walks back from the target, so each level goes in at the front. Idle to Shift-IR collects 0,
    // 0, 1, 1 and returns 1, 1, 0, 0. Every state can be reached from every other, so no -1 is met
    // on the way.
    for (auto at = static_cast<std::size_t>(to); at != start;
         at = static_cast<std::size_t>(previous[at])) {
        path.insert(path.begin(), level[at]);
    }
    return path;
}

}  // namespace fennick::jtag
