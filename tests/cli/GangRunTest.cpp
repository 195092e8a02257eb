/*
 * Checks one job run on several adapters at once, from the command line down to the drawing of its
 * progress. The CliGang tests run the whole command and judge it by exit code, standard output and
 * the summary table, which summaryRows cuts out of standard error. The remaining tests call
 * gangPorts and GangConsole directly, one with a made-up sysfs tree and the others with plain
 * strings or temporary files, so they need neither a real adapter nor a terminal.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "cli/GangConsole.h"
#include "cli/GangRun.h"

namespace fennick::test {
namespace {

std::string example(const std::string& name) {
    return std::string(FENNICK_SOURCE_DIR) + "/examples/" + name;
}

// The rows of the summary table that ends standard error, and its closing count.
std::vector<std::string> summaryRows(const std::string& err) {
    std::vector<std::string> rows;
    // The last match counts, since log text before the table could hold the same words. Without a
    // heading the result is empty, and the callers' size checks then fail with the full error
    // text.
    const std::size_t heading = err.rfind("\nPort ");
    if (heading == std::string::npos) {
        return rows;
    }
    // The match begins on the newline before "Port", so the search starts one character later to
    // find the end of the heading row itself.
    std::size_t start = err.find('\n', heading + 1) + 1;
    // A row counts once its newline is there; text after the last newline is left out.
    for (std::size_t end = err.find('\n', start); end != std::string::npos;
         start = end + 1, end = err.find('\n', start)) {
        rows.push_back(err.substr(start, end - start));
    }
    return rows;
}

// ---------------------------------------------------------------- gangs of built-in adapters

using CliGang = CliFixture;

TEST_F(CliGang, BuiltInSimulatedAdaptersEachRunTheJobAndOnlyAllGoodIsSuccess) {
    const std::string file = example("altera_config.rbf");
    const std::string absent = (dir_ / "ttyACM99").string();
    struct Case {
        std::vector<std::string> ports;
        int exitCode;
        std::vector<std::string> verdicts;  // the start of each row's verdict
        std::string count;
    };
    // One failed adapter is enough for exit code 1, yet the good one still reports OK and is
    // counted.
    const Case cases[] = {
        {{"SIM", "SIM1", "SIM15"}, 0, {"OK: ", "OK: ", "OK: "}, "3 of 3 adapters succeeded."},
        // SIM15 is the last built-in adapter: SIM16 is a device name like any other.
        {{"SIM2", absent, "SIM16"},
         1,
         {"OK: ", "FAILED: the port did not open", "FAILED: the port did not open"},
         "1 of 3 adapters succeeded."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args;
        for (const std::string& port : c.ports) {
            args.insert(args.end(), {"--port", port});
        }
        args.insert(args.end(), {"--method", "microblaster", file});
        const ChildProcess::Result r = runCli(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        const std::vector<std::string> rows = summaryRows(r.err);
        // One row per port, plus the closing count, which summaryRows returns as the last row.
        ASSERT_EQ(rows.size(), c.ports.size() + 1) << r.err;
        for (std::size_t i = 0; i < c.ports.size(); ++i) {
            std::string port = c.ports[i];
            // A match at position 0 makes this a prefix test. The added space keeps "SIM" from
            // matching the row of "SIM1".
            EXPECT_EQ(rows[i].rfind(port + " ", 0), 0u) << rows[i];
            EXPECT_NE(rows[i].find("  " + c.verdicts[i]), std::string::npos) << rows[i];
        }
        EXPECT_EQ(rows.back(), c.count);
        // The file is checked once for the whole gang.
        EXPECT_EQ(r.out.rfind(file + " is exist.  \nFile Size:[", 0), 0u) << r.out;
        // The first and the last match are the same place, so the text occurs once although three
        // adapters ran.
        EXPECT_EQ(r.out.find(" is exist."), r.out.rfind(" is exist.")) << r.out;
    }
}

TEST_F(CliGang, MissingFileRefusesTheWholeGangAtOnce) {
    const std::string file = (dir_ / "absent.rbf").string();
    const ChildProcess::Result r =
        runCli({"--port", "SIM", "--port", adapter_.slavePath(), "--method", "microblaster", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, file + " is not found.\n\n");
    const std::vector<std::string> rows = summaryRows(r.err);
    ASSERT_EQ(rows.size(), 3u) << r.err;
    EXPECT_NE(rows[0].find("FAILED: file refused: file not found"), std::string::npos);
    EXPECT_NE(rows[1].find("FAILED: file refused: file not found"), std::string::npos);
    EXPECT_EQ(rows[2], "0 of 2 adapters succeeded.");
    // The second port is the fixture's own adapter, which records what it receives. No frame there
    // means the file was refused before the job talked to it.
    EXPECT_TRUE(adapter_.snapshot().frames().empty());
}

TEST(CliGangPorts, AutoAllTakesEveryAcmAdapterAndOtherwiseThePortsAsGiven) {
    std::string templ = (std::filesystem::temp_directory_path() / "fennick-tty-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the string's writable buffer, and templ
    // holds the real directory name from here on.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    // sysfs: a tty entry with a "device" link for a present device.
    std::filesystem::create_directories(std::filesystem::path(templ) / "ttyACM1" / "device");
    // Two near misses: ttyS0 has a device but the wrong kind of name, ttyACM7 has the right name
    // but no device behind it. That leaves ttyACM1 alone.
    std::filesystem::create_directories(std::filesystem::path(templ) / "ttyS0" / "device");
    std::filesystem::create_directories(std::filesystem::path(templ) / "ttyACM7");
    cli::CliRequest request;
    request.ports = {cli::kAllAdapters};
    EXPECT_EQ(cli::gangPorts(request, templ), std::vector<std::string>{"/dev/ttyACM1"});
    request.ports = {"SIM", "ttyACM4"};
    // Ports given by name come back unchanged and in order: ttyACM4 is kept although the tree has
    // no such entry, and gets no "/dev/" in front.
    EXPECT_EQ(cli::gangPorts(request, templ), (std::vector<std::string>{"SIM", "ttyACM4"}));
    std::filesystem::remove_all(templ);
}

// ---------------------------------------------------------------- the progress lines

TEST(GangConsole, ProgressLineShowsTheBarAndPerCentOrTheEndState) {
    struct Case {
        std::string name;
        std::int32_t position;
        std::string state;
        std::string line;
    };
    const std::string empty(40, '.');
    // Positions run to 500 and the bar has 40 cells: 250 fills 20 and reads 50%, 100 fills 8. A
    // position of 999 is held at 100%. An end state takes the place of the percentage.
    const Case cases[] = {
        {"SIM1", 0, "", "SIM1   [" + empty + "]   0%"},
        {"SIM1", 250, "", "SIM1   [" + std::string(20, '#') + std::string(20, '.') + "]  50%"},
        {"SIM1", 999, "", "SIM1   [" + std::string(40, '#') + "] 100%"},
        {"/dev/pts/12", 100, "FAILED",
         "/dev/pts/12 [" + std::string(8, '#') + std::string(32, '.') + "] FAILED"},
    };
    for (const Case& c : cases) {
        // The 6 is the width of the name column: "SIM1" is padded with two spaces, while a longer
        // name is printed whole.
        EXPECT_EQ(cli::GangConsole::progressLine(c.name, 6, c.position, c.state), c.line);
    }
}

TEST(GangConsole, TheBlockStaysUnderTheLogAndIsRedrawnInPlace) {
    std::FILE* log = std::tmpfile();
    std::FILE* info = std::tmpfile();
    ASSERT_NE(log, nullptr);
    ASSERT_NE(info, nullptr);
    {
        cli::GangConsole console({"A", "B"}, log, info);
        console.setProgressLines(true);
        console.writePlainLine("first");
        // 2 of 500 is 0.4%, which still reads 0%, so the expected text has no redraw for this
        // call.
        console.showPortProgress(1, 2);  // under 1 %: nothing to redraw
        console.showPortProgress(0, 250);
        console.showPortEnded(1, "OK");
        console.endProgress();
        console.writePlainLine("summary");
    }
    // Moves the cursor up one row and clears it. The block has one row per port, so two of these
    // remove it before it is drawn again.
    const std::string up = "\033[1A\033[2K";
    const std::string dots(40, '.');
    const std::string half = std::string(20, '#') + std::string(20, '.');
    // The block is drawn three times: under "first", after A reaches 50%, and after B ends. The
    // last pair of erasures takes it away for good, so "summary" lands directly below "first".
    const std::string expected = "first\nA [" + dots + "]   0%\nB [" + dots + "]   0%\n" + up + up +
                                 "A [" + half + "]  50%\nB [" + dots + "]   0%\n" + up + up +
                                 "A [" + half + "]  50%\nB [" + dots + "] OK\n" + up + up +
                                 "summary\n";
    std::rewind(log);
    std::string written;
    for (int c = std::fgetc(log); c != EOF; c = std::fgetc(log)) {
        written += static_cast<char>(c);
    }
    EXPECT_EQ(written, expected);
    std::fclose(log);
    std::fclose(info);
}

}  // namespace
}  // namespace fennick::test
