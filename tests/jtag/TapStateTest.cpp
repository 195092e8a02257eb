/*
 * Checks the TAP state functions against the JTAG state diagram and against each other. A small
 * walk helper replays TMS levels through nextTapState, so the paths from shortestTmsPath are
 * judged by where they lead as well as by their exact levels. Further tests cover the SVF and XSVF
 * names of the states, which must convert back to the same state, and the single-step function.
 */
#include "jtag/TapState.h"

#include <gtest/gtest.h>

#include <vector>

namespace fennick::jtag {
namespace {

using S = TapState;

// Walks `path` from `from` with the transition function.
TapState walk(TapState from, const std::vector<bool>& path) {
    // Each level is one clock, applied in order, and an empty path returns the start state
    // unchanged.
    for (const bool tms : path) {
        from = nextTapState(from, tms);
    }
    return from;
}

TEST(TapState, FiveTmsHighClocksReachResetFromEveryState) {
    // The cast relies on the enumerators running from 0 to kTapStateCount - 1 without gaps.
    for (int i = 0; i < kTapStateCount; ++i) {
        const auto state = static_cast<TapState>(i);
        EXPECT_EQ(walk(state, {true, true, true, true, true}), S::Reset) << tapStateName(state);
    }
}

TEST(TapState, StateDiagramEdges) {
    struct Edge {
        TapState from;
        bool tms;
        TapState to;
    };
    // This is a selection of edges, not the full table; the path tests below cross many of the
    // others.
    const Edge edges[] = {
        {S::Reset, false, S::Idle},       {S::Idle, true, S::DrSelect},
        {S::DrSelect, true, S::IrSelect}, {S::IrSelect, true, S::Reset},
        {S::DrCapture, true, S::DrExit1}, {S::DrExit1, false, S::DrPause},
        {S::DrPause, true, S::DrExit2},   {S::DrExit2, false, S::DrShift},
        {S::DrExit2, true, S::DrUpdate},  {S::IrExit1, true, S::IrUpdate},
        {S::IrUpdate, false, S::Idle},    {S::IrUpdate, true, S::DrSelect},
        {S::IrShift, false, S::IrShift},  {S::IrCapture, false, S::IrShift},
    };
    for (const Edge& e : edges) {
        EXPECT_EQ(nextTapState(e.from, e.tms), e.to) << tapStateName(e.from) << " tms " << e.tms;
    }
}

TEST(TapState, ShortestPathsBetweenStableStates) {
    struct Case {
        TapState from;
        TapState to;
        std::vector<bool> path;
    };
    // Idle to DrPause goes through DrSelect, DrCapture and DrExit1, so 1010 passes by the shift
    // state and moves no data. A path to Reset is five high clocks even from Idle, where three
    // would do, and even from Reset itself, because five work from an unknown state too. Other
    // paths from a state to itself, such as Idle to Idle, are empty.
    const Case cases[] = {
        {S::Idle, S::DrPause, {true, false, true, false}},
        {S::Idle, S::IrPause, {true, true, false, true, false}},
        {S::Reset, S::Idle, {false}},
        {S::Idle, S::Idle, {}},
        {S::DrPause, S::Idle, {true, true, false}},
        {S::IrPause, S::DrPause, {true, true, true, false, true, false}},
        {S::Idle, S::DrShift, {true, false, false}},
        {S::Idle, S::Reset, {true, true, true, true, true}},
        {S::Reset, S::Reset, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        const std::vector<bool> path = shortestTmsPath(c.from, c.to);
        EXPECT_EQ(path, c.path) << tapStateName(c.from) << " -> " << tapStateName(c.to);
        // The walk also checks the table above: a mistyped path that happened to match would still
        // have to end in the right state.
        EXPECT_EQ(walk(c.from, path), c.to);
    }
}

TEST(TapState, EveryPairIsReachedByItsPath) {
    for (int a = 0; a < kTapStateCount; ++a) {
        for (int b = 0; b < kTapStateCount; ++b) {
            const auto from = static_cast<TapState>(a);
            const auto to = static_cast<TapState>(b);
            const std::vector<bool> path = shortestTmsPath(from, to);
            EXPECT_EQ(walk(from, path), to) << tapStateName(from) << " -> " << tapStateName(to);
            // Eight clocks reach any state from any other (Shift-DR -> Exit2-IR is the longest).
            EXPECT_LE(path.size(), 8u) << tapStateName(from) << " -> " << tapStateName(to);
        }
    }
}

TEST(TapState, NamesAndCodes) {
    EXPECT_EQ(tapStateFromSvfName("drpause"), S::DrPause);
    EXPECT_EQ(tapStateFromSvfName("IRPAUSE"), S::IrPause);
    EXPECT_EQ(tapStateFromSvfName("IDLE"), S::Idle);
    EXPECT_FALSE(tapStateFromSvfName("RUNIDLE").has_value());
    EXPECT_FALSE(tapStateFromSvfName("").has_value());
    for (int i = 0; i < kTapStateCount; ++i) {
        const auto state = static_cast<TapState>(i);
        // The round trip catches two states that share a name or a code, since the lookup could
        // return just one of them.
        EXPECT_EQ(tapStateFromSvfName(svfStateName(state)), state);
        EXPECT_EQ(tapStateFromXsvf(xsvfCode(state)), state);
    }
    EXPECT_FALSE(tapStateFromXsvf(16).has_value());
    EXPECT_STREQ(tapStateName(S::Idle), "Run-Test/Idle");
}

TEST(TapState, StableStatesAndSingleSteps) {
    int stable = 0;
    for (int i = 0; i < kTapStateCount; ++i) {
        stable += isStableState(static_cast<TapState>(i)) ? 1 : 0;
    }
    EXPECT_EQ(stable, 4);
    EXPECT_TRUE(isStableState(S::DrPause));
    EXPECT_FALSE(isStableState(S::DrShift));

    // Starting from false, the first step shows that the function writes true and the second that
    // it writes false again.
    bool tms = false;
    EXPECT_TRUE(tmsForStep(S::Idle, S::DrSelect, tms));
    EXPECT_TRUE(tms);
    EXPECT_TRUE(tmsForStep(S::DrSelect, S::DrCapture, tms));
    EXPECT_FALSE(tms);
    // Both pairs are refused because they need more than one clock: Idle to DrShift takes three,
    // and DrPause to DrShift takes two, by way of DrExit2.
    EXPECT_FALSE(tmsForStep(S::Idle, S::DrShift, tms));
    EXPECT_FALSE(tmsForStep(S::DrPause, S::DrShift, tms));
}

}  // namespace
}  // namespace fennick::jtag
