// The command line's sink: the log and the information box on two streams, a progress
// line on a terminal, the quiet mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "cli/ConsoleSink.h"
#include "log/LogSink.h"

namespace fennick {
namespace {

// Rewinding first returns the whole file, wherever the last write left the position. Reading on to
// end of file matters to a test that lets the sink write again afterwards: C allows output to
// follow input on one stream only after a repositioning call or once the read has met end of file.
std::string readAll(std::FILE* f) {
    std::rewind(f);
    std::string out;
    char buf[256];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
    }
    return out;
}

TEST(ConsoleSink, LogToOneStreamInfoToTheOtherNoBarWhenNotATerminal) {
    std::FILE* log = std::tmpfile();
    std::FILE* info = std::tmpfile();
    ASSERT_NE(log, nullptr);
    ASSERT_NE(info, nullptr);
    {
        // The inner scope ends the sink before the streams are read, so text it writes while being
        // destroyed would count too. The streams stay the test's to close.
        ConsoleSink sink(log, info);
        sink.writeLog("hello", true);
        sink.showProgress(250, 500);
        sink.writeInfo("detail", true);
        sink.writeInfo("more", false);
    }
    std::string logged = readAll(log);
    EXPECT_EQ(logged.substr(logged.size() - 6), "hello\n");
    EXPECT_EQ(logged.find('['), std::string::npos);  // no progress bar into a file
    // The flag of writeInfo decides the line end: "detail" with true gets a newline, "more" with
    // false gets none, not even when the sink is destroyed.
    EXPECT_EQ(readAll(info), "detail\nmore");
    std::fclose(log);
    std::fclose(info);
}

TEST(ConsoleSink, ProgressDetailsGiveBytesRateAndTimeLeft) {
    struct Case {
        int percent;
        std::uint64_t done, total;
        double seconds;
        std::string text;
    };
    // Second row: 131072 bytes in 2 s is 64 KiB/s, so the other 128 KiB need 2 s more. Last row:
    // 300 bytes in 60 s is 5 B/s, and 29,999,700 bytes at that rate take 5,999,940 s, or
    // 1666:39:00. KiB are cut, not rounded: 50000 bytes are 48.8 KiB and show as 48. A complete
    // job has no time left to show.
    const Case cases[] = {
        {45, 0, 0, 1.0, " 45%"},  // a job without a file (an erase): the percentage alone
        {50, 131072, 262144, 2.0, " 50%  128 KiB of 256 KiB  64 KiB/s  0:02 left"},
        {100, 262144, 262144, 4.0, "100%  256 KiB of 256 KiB  64 KiB/s"},
        {10, 5000, 50000, 0.1, " 10%  5000 B of 48 KiB"},  // too early for a rate
        {1, 300, 30000000, 60.0, "  1%  300 B of 28.6 MiB  5 B/s  1666:39:00 left"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConsoleSink::progressDetails(c.percent, c.done, c.total, c.seconds), c.text);
    }
}

TEST(ConsoleSink, TerminalProgressLineRedrawsAndEndsWithANewline) {
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    {
        ConsoleSink sink(log, log);
        sink.setProgressBar(true);
        // Progress counted in steps is scaled to these bytes: 250 of 500 steps gives 500 B of 1000
        // B. The later call with 1024 of 4096 is shown in its own numbers instead.
        sink.setJobBytes(1000);
        sink.showProgress(250, 500);
        sink.showProgress(250, 500);  // no change, nothing drawn
        sink.showProgress(500, 500);
        sink.showProgress(1024, 4096);  // a new phase that counts its own bytes
        sink.writePlainLine("OK");
    }
    const std::string out = readAll(log);
    EXPECT_EQ(out.find("\r[###############...............]  50%  500 B of 1000 B"), 0u) << out;
    // One carriage return per drawing: four calls, of which the repeated one draws nothing.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\r'), 3);
    // ESC [K clears what a longer earlier line may have left. The finished line gets its newline,
    // so the next phase starts on a fresh row.
    EXPECT_NE(out.find("100%  1000 B of 1000 B\033[K\n\r["), std::string::npos) << out;
    // The bar stands at 25% when the plain line arrives, so its row must be closed first or "OK"
    // would run on behind it.
    const std::string end = " 25%  1024 B of 4096 B\033[K\nOK\n";
    ASSERT_GE(out.size(), end.size());
    EXPECT_EQ(out.substr(out.size() - end.size()), end) << out;
    std::fclose(log);
}

TEST(ConsoleSink, WithoutATerminalLongJobsGetAPlainLineEveryTenPercent) {
    for (const bool longJob : {true, false}) {
        std::FILE* log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        {
            ConsoleSink sink(log, log);
            sink.setProgressBar(false);
            // A limit of 0 makes the job long from the start, while the loop ends far sooner than
            // 60 s, so the second round must stay silent.
            sink.setLongJobAfter(std::chrono::milliseconds(longJob ? 0 : 60000));
            for (int done = 0; done <= 500; done += 25) {
                sink.showProgress(done, 500);
            }
        }
        const std::string out = readAll(log);
        if (longJob) {
            EXPECT_EQ(out.find("Progress:  10%\nProgress:  20%\n"), 0u) << out;
            // The 21 calls go from 0% to 100% in steps of 5%. Ten lines mean that 0% and the odd
            // fives print nothing.
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 10) << out;
            EXPECT_NE(out.find("Progress: 100%\n"), std::string::npos) << out;
        } else {
            EXPECT_EQ(out, "");
        }
        std::fclose(log);
    }
}

TEST(ConsoleSink, QuietHoldsTheLogBackUntilItIsReleased) {
    std::FILE* log = std::tmpfile();
    std::FILE* info = std::tmpfile();
    ASSERT_NE(log, nullptr);
    ASSERT_NE(info, nullptr);
    {
        ConsoleSink sink(log, info);
        sink.setVerbosity(ConsoleSink::Verbosity::Quiet);
        // The bar is switched on explicitly, so its absence below shows that quiet mode overrides
        // it.
        sink.setProgressBar(true);
        sink.writeLog("Start download.", true);
        sink.writeInfo("detail", true);
        sink.showProgress(250, 500);
        EXPECT_EQ(readAll(log), "");
        sink.releaseHeldLog();
        sink.writePlainLine("FAILED: no reply");
    }
    const std::string out = readAll(log);
    EXPECT_NE(out.find(" Start download.\nFAILED: no reply\n"), std::string::npos) << out;
    EXPECT_EQ(out.find('['), std::string::npos);
    // Information is dropped in quiet mode, not held: releasing the log does not bring "detail"
    // back.
    EXPECT_EQ(readAll(info), "");
    std::fclose(log);
    std::fclose(info);
}

TEST(ConsoleSink, ConsoleLinesShowOnlyWhenAskedFor) {
    for (bool shown : {false, true}) {
        std::FILE* log = std::tmpfile();
        std::FILE* info = std::tmpfile();
        ASSERT_NE(log, nullptr);
        ASSERT_NE(info, nullptr);
        {
            ConsoleSink sink(log, info);
            sink.setConsoleLines(shown);
            sink.writeInfo("box", true);
            sink.writeConsole("ERROR: readTDOBit timeout.", ConsoleSource::Link);
            sink.writeConsole("SUCCESS - Completed XSVF execution.", ConsoleSource::Player);
        }
        // The box text shows in both rounds. The console lines join it on the information stream
        // in the order written, with no mark of their source.
        EXPECT_EQ(readAll(info), shown ? "box\nERROR: readTDOBit timeout.\n"
                                         "SUCCESS - Completed XSVF execution.\n"
                                       : "box\n");
        EXPECT_EQ(readAll(log), "");
        std::fclose(log);
        std::fclose(info);
    }
}

}  // namespace
}  // namespace fennick
