/*
 * Tests TmsPath, a TMS walk written as a text of 0 and 1 that can be built at compile time, and
 * the lookup in a table of such walks. The tests go from reading and comparing the levels, through
 * refused texts, to the state in which a walk ends and the search for a route by its two ends.
 */
#include "jtag/TmsPath.h"

#include <gtest/gtest.h>

#include <array>

namespace fennick::jtag {
namespace {

using S = TapState;

TEST(TmsPath, LevelsAreReadFirstClockFirst) {
    constexpr TmsPath path = "1101";
    static_assert(path.size() == 4);
    EXPECT_TRUE(path[0]);
    EXPECT_TRUE(path[1]);
    EXPECT_FALSE(path[2]);
    EXPECT_TRUE(path[3]);
    EXPECT_TRUE(TmsPath().empty());
    EXPECT_TRUE(TmsPath("").empty());
    EXPECT_EQ(TmsPath("0110"), TmsPath("0110"));
    EXPECT_NE(TmsPath("0110"), TmsPath("011"));
    // Both hold nothing but low levels, so a comparison that ignored the length would call them
    // equal.
    EXPECT_NE(TmsPath("0"), TmsPath("00"));
    EXPECT_EQ(TmsPath("11111111111111111111111111111111").size(), TmsPath::kMaxClocks);
}

TEST(TmsPath, RejectsAnythingButLevelsAndOverlongWalks) {
    const char* text =
        "10x";  // read at run time, so the check throws instead of failing to compile
    EXPECT_THROW(TmsPath{text}, std::invalid_argument);
    const char* overlong = "111111111111111111111111111111111";
    EXPECT_THROW(TmsPath{overlong}, std::invalid_argument);
}

TEST(TmsPath, WalksEndWhereTheStateDiagramLeads) {
    EXPECT_EQ(TmsPath("1010").endState(S::Idle), S::DrPause);
    EXPECT_EQ(TmsPath("11111").endState(S::DrShift), S::Reset);
    EXPECT_EQ(TmsPath("").endState(S::IrPause), S::IrPause);
    // From DrShift the three clocks lead through DrExit1 and DrUpdate to Idle.
    EXPECT_EQ(TmsPath("110").endState(S::DrShift), S::Idle);
}

TEST(TmsPath, RoutesAreFoundByBothEnds) {
    constexpr std::array<TmsRoute, 3> routes{{
        {S::Idle, S::DrShift, "100"},
        {S::Reset, S::DrShift, "0100"},
        {S::Idle, S::IrShift, "1100"},
    }};
    ASSERT_NE(findRoute(routes, S::Reset, S::DrShift), nullptr);
    EXPECT_EQ(*findRoute(routes, S::Reset, S::DrShift), TmsPath("0100"));
    EXPECT_EQ(*findRoute(routes, S::Idle, S::IrShift), TmsPath("1100"));
    // The lookup needs an entry with exactly these ends. It neither reverses a route nor joins
    // two, so Reset to IrShift is not found although Idle to IrShift is in the table.
    EXPECT_EQ(findRoute(routes, S::DrShift, S::Idle), nullptr);
    EXPECT_EQ(findRoute(routes, S::Reset, S::IrShift), nullptr);
}

}  // namespace
}  // namespace fennick::jtag
