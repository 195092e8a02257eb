#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CliFixture.h"
#include "jobs/DownloadJob.h"
#include "jobs/JobCodes.h"

namespace fennick::test {
namespace {

constexpr int kUsageExit = 2;

std::string fileCheck(const std::string& path, std::size_t size) {
    return path + " is exist.  \nFile Size:[" + std::to_string(size) + "]\n\n";
}

// ---------------------------------------------------------------- usage, help, refusal

TEST(CliUsage, ErrorsGiveOneLineAndTheUsageWithStatus2) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{}, "missing --method"},
        {{"--port", "ttyACM0", "--method", "jtag", "a.bit"}, "unknown method 'jtag'"},
        {{"--port", "ttyACM0", "--method", "spi", "--speed", "9", "a.mcs"},
         "unknown option --speed"},
        {{"--port", "ttyACM0", "--method", "spi"}, "missing FILE"},
        {{"--method", "spi", "a.mcs"}, "missing --port"},
        {{"--port", "ttyACM0", "--method", "spi", "--rom", "EPCS4", "a.mcs"},
         "ROM 'EPCS4' is not one of method spi: "
         "M25P05|M25P10|M25P20|M25P40|M25P80|M25P16|M25P32"},
        {{"--port", "ttyACM0", "--method", "srunner", "--rom", "M25P80", "a.pof"},
         "ROM 'M25P80' is not one of method srunner: EPCS1|EPCS4|EPCS16|EPCS64|EPCS128"},
        {{"--port", "ttyACM0", "--method", "vme", "--rom", "EPCS4", "a.vme"},
         "--rom applies to --method spi and srunner only"},
        {{"--port", "ttyACM0", "--method", "spi", "--mode", "long", "a.mcs"},
         "--mode applies to --method xsvf only"},
        {{"--port", "ttyACM0", "--method", "xsvf", "--mode", "medium", "a.xsvf"},
         "unknown mode 'medium' (short or long)"},
        {{"--port", "ttyACM0", "--method", "slave-serial", "--erase"},
         "--erase applies to --method spi and srunner only"},
        {{"--port", "ttyACM0", "--method", "spi", "--erase", "a.mcs"}, "--erase takes no FILE"},
        {{"--port", "ttyACM0", "--method", "spi", "a.mcs", "b.mcs"}, "more than one FILE given"},
        {{"--port", "a", "--port", "b", "--method", "spi", "a.mcs"}, "option --port given twice"},
        {{"--port"}, "option --port needs a value"},
        {{"--list-ports", "--port", "ttyACM0"}, "--list-ports takes no other option or file"},
        {{"--list-ports", "--check-port", "x"}, "--list-ports and --check-port cannot be combined"},
        {{"--erase=yes", "--port", "x", "--method", "spi"}, "option --erase takes no value"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{cliPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ChildProcess::Result r = ChildProcess::run(argv);
        EXPECT_EQ(r.exitCode, kUsageExit) << c.message;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("fennick-cli: ") + c.message);
        EXPECT_NE(r.err.find("Usage: fennick-cli --port PORT --method METHOD"), std::string::npos)
            << c.message;
        EXPECT_EQ(r.out, "") << c.message;
    }
}

TEST(CliUsage, HelpNamesEveryMethodEveryRomAndAnExamplePerMethod) {
    const ChildProcess::Result r = ChildProcess::run({cliPath(), "--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* method :
         {"xsvf", "spi", "slave-serial", "jrunner", "srunner", "microblaster", "vme"}) {
        EXPECT_NE(r.out.find(std::string("fennick-cli --port ttyACM0 --method ") + method + " "),
                  std::string::npos)
            << "no example for " << method;
    }
    for (const char* rom : {"M25P05", "M25P10", "M25P20", "M25P40", "M25P80", "M25P16", "M25P32",
                            "EPCS1", "EPCS4", "EPCS16", "EPCS64", "EPCS128"}) {
        EXPECT_NE(r.out.find(rom), std::string::npos) << rom;
    }
    EXPECT_NE(r.out.find("--erase"), std::string::npos);

    const ChildProcess::Result v = ChildProcess::run({cliPath(), "--version"});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_EQ(v.out.rfind("fennick-cli ", 0), 0u) << v.out;
}

TEST(CliUsage, MethodsWithoutAnEngineAreRefusedBeforeAnythingRuns) {
    const struct {
        const char* name;
        int method;
    } methods[] = {{"xsvf", job::kXsvf},
                   {"spi", job::kSpiFlash},
                   {"slave-serial", job::kSlaveSerial},
                   {"jrunner", job::kJtagConfiguration},
                   {"srunner", job::kEpcs},
                   {"microblaster", job::kPassiveSerial},
                   {"vme", job::kVme}};
    for (const auto& m : methods) {
        if (DownloadJob::hasEngine(m.method)) {
            continue;
        }
        const ChildProcess::Result r =
            ChildProcess::run({cliPath(), "--port", "/dev/null", "--method", m.name, "/dev/null"});
        EXPECT_EQ(r.exitCode, 1) << m.name;
        EXPECT_NE(r.err.find(std::string("fennick-cli: method ") + m.name +
                             " is not available: this build has no engine for "),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("Start download."), std::string::npos) << m.name;
        EXPECT_EQ(r.out, "");
    }
}

// ---------------------------------------------------------------- downloads on a pty

using CliDownload = CliFixture;

TEST_F(CliDownload, SpiFlashProgramsTheWholeRomAndSucceeds) {
    const std::vector<std::uint8_t> data = pattern(300);
    const std::string file = writeText("design.mcs", intelHex(data));
    const auto size = std::filesystem::file_size(file);
    const ChildProcess::Result r =
        runCli({"--port", adapter_.slavePath(), "--method", "spi", "--rom", "M25P05", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, fileCheck(file, size) + "SIZE: DATA=300/0000012C, ROM=65536/00010000\n");
    EXPECT_EQ(withoutStamps(r.err), "<stamp> Start download. [XILINX:SPI Direct]\n<stamp> " + file +
                                        "\n<stamp> Start programming.\nResult: 0\n");
    const ScriptedAdapter seen = adapter_.snapshot();
    ASSERT_EQ(seen.data().size(), 65536u);  // the whole M25P05, past the data 0xFF
    EXPECT_TRUE(std::equal(data.begin(), data.end(), seen.data().begin()));
    EXPECT_EQ(seen.data()[300], 0xFF);
}

}  // namespace
}  // namespace fennick::test
