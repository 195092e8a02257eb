/*
 * Pins exact strings and numbers for the log text functions and the progress arithmetic, then runs
 * a recording sink through a mixed sequence of calls. The text and progress checks call free
 * functions with tables of cases, so a failure names its inputs. The sink check depends on call
 * order, because later calls extend or clear what earlier ones recorded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "log/LogSink.h"
#include "log/RecordingSink.h"

namespace fennick {
namespace {

TEST(LogText, LinesCarryStampTextAndLineEnd) {
    struct Case {
        const char* text;
        bool asLine;
        const char* expected;
    };
    const Case cases[] = {
        {"Start download.", true, "S: Start download.\n"},
        {"", true, "\n"},  // only ends the line, no stamp
        {".", false, "."},
        {"", false, ""},
        {"[COM3]", false, "[COM3]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatLogText(c.text, c.asLine, "S: "), c.expected) << c.text;
    }
    // Info text gets no stamp, and asking for a line adds an end even when the text already has
    // one, hence two.
    EXPECT_EQ(formatInfoText("File Size:[12]\n", true), "File Size:[12]\n\n");
    EXPECT_EQ(formatInfoText("abc", false), "abc");
}

TEST(LogText, StampIsLocalDateAndTimeThenOneSpace) {
    std::string stamp = logStamp();
    // Must stop the test here: with fewer than two characters, size() - 2 below would wrap round
    // to a huge index.
    ASSERT_GE(stamp.size(), 2u);
    EXPECT_EQ(stamp.back(), ' ');
    EXPECT_NE(stamp[stamp.size() - 2], ' ');
    // "%c" in the C locale reads like "Tue Dec 15 11:25:34 2026".
    EXPECT_NE(stamp.find(':'), std::string::npos);
}

TEST(Progress, PositionOverRange500WithoutOverflow) {
    struct Case {
        std::int32_t range, done, total, expected;
    };
    // Expected values follow range * done / total, so 500 * 7 / 100 gives 35. For 16777216 the
    // product is 8,388,608,000, which a 32-bit intermediate could not hold.
    const Case cases[] = {
        {500, 250, 0, 250},  // total 0: the position is done itself
        {500, 1, 2, 250},
        {500, 4194304, 4194304, 500},    // 2,097,152,000 formed without overflow
        {500, 16777216, 16777216, 500},  // beyond 32 bits
        {500, 2, 3, 333},                // truncated
        {0, 1, 2, 250},                  // a range of 0 is restored to 500
        {500, 1000, 100, 5000},          // not clamped here
        {500, 7, 100, 35},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progressPosition(c.range, c.done, c.total), c.expected)
            << c.range << " " << c.done << "/" << c.total;
    }
}

TEST(RecordingSink, KeepsLogInfoAndProgressSeparately) {
    RecordingSink sink;
    sink.writeLog("Make Communication Port List.", true);
    sink.writeLog(".", false);
    sink.writeLog(".", false);
    sink.writeLog("", true);
    sink.writeInfo("a.bit is exist.  ", true);
    sink.showProgress(1, 2);
    sink.clearInfo();
    sink.writeInfo("after", false);
    // A fixed "<stamp>" replaces the clock time, so the whole text can be compared. The empty line
    // call ends the row of dots.
    EXPECT_EQ(sink.logText(), "<stamp> Make Communication Port List.\n..\n");
    EXPECT_EQ(sink.infoText(), "after");
    EXPECT_EQ(sink.allInfoText(), "a.bit is exist.  \nafter");
    EXPECT_EQ(sink.progressPositions(), std::vector<std::int32_t>{250});
}

}  // namespace
}  // namespace fennick
