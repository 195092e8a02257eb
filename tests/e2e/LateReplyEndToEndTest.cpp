// fennick-cli against fennick-sim over a real pseudo-terminal, with replies held back past
// the read time-out (--late-every/--late-ms, a busy host or USB hub): within the
// dead-adapter limit the job succeeds and the simulator's log of what it received equals a
// healthy run's; beyond --reply-timeout it fails with its message; a gang of adapters with
// late replies succeeds everywhere. And an image larger than 2 MiB reaches a large flash
// whole. (How quickly a job gives up is measured by bench/late_replies.sh, not here.)

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "E2eFiles.h"
#include "SimProcess.h"
#include "support/ChildProcess.h"

namespace fennick::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kCliTimeoutMs = 240000;
const std::string kEraseScale = "0.01";

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class LateReplyEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(cliPath()) || !fs::exists(SimProcess::binaryPath())) {
            GTEST_SKIP() << "fennick-cli or fennick-sim is not built in this tree";
        }
        folder_ = fs::path(::testing::TempDir()) /
                  ("fennick_late_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        if (!folder_.empty()) {
            fs::remove_all(folder_);
        }
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // Runs one job on a simulator of its own; `log` receives what the simulator got.
    ChildProcess::Result runJob(const std::vector<std::string>& simOptions,
                                const std::vector<std::string>& cliArgs, const std::string& log) {
        std::vector<std::string> options = simOptions;
        options.insert(options.end(), {"--erase-scale", kEraseScale, "--message-log", log});
        SimProcess sim;
        std::string error;
        EXPECT_TRUE(sim.start(options, error)) << error;
        std::vector<std::string> argv = {cliPath(), "--port", sim.ptyPath()};
        argv.insert(argv.end(), cliArgs.begin(), cliArgs.end());
        ChildProcess::Result r = ChildProcess::run(argv, kCliTimeoutMs);
        EXPECT_FALSE(r.timedOut) << "fennick-cli hung: " << r.out << r.err;
        sim.stop();
        return r;
    }

    fs::path folder_;
};

TEST_F(LateReplyEndToEnd, LateRepliesLeaveTheWireAsInAHealthyRun) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* every;  // some replies late, a few per job
    } cases[] = {
        {"JTAG configuration", {"--method", "jrunner", example("altera_jtag.cdf")}, "400"},
        {"XSVF, long buffer",
         {"--method", "xsvf", "--mode", "long", example("xilinx_jtag.xsvf")},
         "40"},
        {"VME", {"--method", "vme", example("lattice_jtag.vme")}, "40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string healthyLog = path("healthy.log");
        const std::string lateLog = path("late.log");
        fs::remove(healthyLog);
        fs::remove(lateLog);
        const ChildProcess::Result healthy = runJob({}, c.args, healthyLog);
        ASSERT_EQ(healthy.exitCode, 0) << healthy.out << healthy.err;
        EXPECT_EQ(healthy.err.find("came late"), std::string::npos) << healthy.err;
        const ChildProcess::Result late =
            runJob({"--late-every", c.every, "--late-ms", "500"}, c.args, lateLog);
        EXPECT_EQ(late.exitCode, 0) << late.out << late.err;
        EXPECT_NE(late.err.find("Result: 0"), std::string::npos) << late.err;
        // "1 reply came late, after 502 ms" or "3 replies came late, the slowest after ...".
        EXPECT_NE(late.err.find(" came late, "), std::string::npos) << late.err;
        const std::string healthyMessages = readText(healthyLog);
        const std::string lateMessages = readText(lateLog);
        EXPECT_GT(lineCount(healthyMessages), 10u);
        EXPECT_EQ(lineCount(lateMessages), lineCount(healthyMessages));
        EXPECT_TRUE(lateMessages == healthyMessages) << "the late run's frames differ";
    }
}

TEST_F(LateReplyEndToEnd, BeyondTheReplyTimeoutTheJobFailsWithItsMessage) {
    const ChildProcess::Result r =
        runJob({"--late-every", "20", "--late-ms", "2500"},
               {"--reply-timeout", "1", "--method", "jrunner", example("altera_jtag.cdf")},
               path("messages.log"));
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("FAILED: the adapter stopped answering"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("ERROR: send command timeout."), std::string::npos) << r.out;
    // The frames stopped at the twentieth message, the one whose reply never came in time.
    EXPECT_EQ(lineCount(readText(path("messages.log"))), 20u);
}

TEST_F(LateReplyEndToEnd, AGangWithLateRepliesSucceedsOnEveryAdapter) {
    constexpr int kAdapters = 4;
    SimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.start({"--count", std::to_string(kAdapters), "--late-every", "300", "--late-ms",
                           "400", "--latency-us", "1000"},
                          error, kAdapters))
        << error;
    std::vector<std::string> argv = {cliPath()};
    for (const std::string& port : sim.ptyPaths()) {
        argv.insert(argv.end(), {"--port", port});
    }
    argv.insert(argv.end(), {"--method", "jrunner", example("altera_jtag.cdf")});
    const ChildProcess::Result r = ChildProcess::run(argv, kCliTimeoutMs);
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const std::string& port : sim.ptyPaths()) {
        EXPECT_NE(r.err.find("[" + port + "] Result: 0"), std::string::npos) << port << r.err;
        EXPECT_NE(r.err.find("[" + port + "] "), std::string::npos) << port;
    }
    EXPECT_NE(r.err.find(" replies came late, the slowest after "), std::string::npos) << r.err;
}

TEST_F(LateReplyEndToEnd, AThreeMiBImageIsProgrammedWholeIntoAnEpcs64) {
    Bytes data(3 * 1024 * 1024 + 1000);
    std::uint32_t x = 0x2545F491;
    for (std::uint8_t& b : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    const std::string rpd = path("big.rpd");
    {
        std::ofstream out(rpd, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
    }
    const std::string dump = path("flash.bin");
    const ChildProcess::Result r =
        runJob({"--epcs", "EPCS64", "--flash-dump", dump},
               {"--method", "srunner", "--rom", "EPCS64", rpd}, path("messages.log"));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("Result: 0"), std::string::npos) << r.err;
    const Bytes flash = readFile(dump);
    ASSERT_EQ(flash.size(), 8u * 1024 * 1024);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin()));
    EXPECT_TRUE(std::all_of(flash.begin() + static_cast<std::ptrdiff_t>(data.size()), flash.end(),
                            [](std::uint8_t b) { return b == 0xFF; }));

    // An EPCS16 holds 2 MiB: the same file is refused and the flash is not touched.
    const std::string untouched = path("untouched.bin");
    const ChildProcess::Result refused =
        runJob({"--epcs", "EPCS16", "--flash-dump", untouched},
               {"--method", "srunner", "--rom", "EPCS16", rpd}, path("refused.log"));
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_FALSE(fs::exists(untouched));
}

}  // namespace
}  // namespace fennick::test
