// fennick-cli programs every example into fennick-sim over a real pseudo-terminal, and the
// failures a user can meet (wrong IDCODE, CONF_DONE never rising, a silent adapter, a
// failure status, an adapter that vanishes mid-job) end with their message and a non-zero
// exit, never a hang.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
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

// Bounds one CLI run at 120 s; cli() turns an overrun into a test failure that shows the output.
constexpr int kCliTimeoutMs = 120000;
// Tests keep erases short; the default scale would make the largest part take 3 s.
const std::string kEraseScale = "0.01";

// GoogleTest builds a new fixture object for each test, so no simulator or dump file name is
// handed from one test to the next. Within a test, startSim() has to come before cli(), because
// cli() passes on the pty path that the started simulator printed.
class SimEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(cliPath()) || !fs::exists(SimProcess::binaryPath())) {
            GTEST_SKIP() << "fennick-cli or fennick-sim is not built in this tree";
        }
        // The process id keeps test processes that run at the same time on one machine from
        // sharing a dump file.
        dump_ = ::testing::TempDir() + "fennick_e2e_dump_" + std::to_string(::getpid()) + ".bin";
        fs::remove(dump_);
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp, when no simulator was started; stop() then
        // finds neither a process nor a descriptor and does nothing.
        sim_.stop();
        fs::remove(dump_);
    }

    void startSim(std::vector<std::string> options) {
        // Adds the dump path to the caller's options, so that a test can read the flash contents
        // back from dump_ after a job.
        options.insert(options.end(), {"--erase-scale", kEraseScale, "--flash-dump", dump_});
        std::string error;
        ASSERT_TRUE(sim_.start(options, error)) << error;
    }

    // Runs the CLI on the simulator's pty.
    ChildProcess::Result cli(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {cliPath(), "--port", sim_.ptyPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess::Result r = ChildProcess::run(argv, kCliTimeoutMs);
        // EXPECT and not ASSERT, since the fatal macros only compile in functions that return void
        // and this one returns the result.
        EXPECT_FALSE(r.timedOut) << "fennick-cli hung: " << r.out << r.err;
        return r;
    }

    SimProcess sim_;
    std::string dump_;
};

// One CLI job that must succeed. An empty flashDataFile turns off the flash comparison, leaving
// the exit code and the result line as the checks.
struct ExampleCase {
    const char* what;
    std::vector<std::string> args;  // method and options; the example file is last
    // For flash jobs: the bytes the flash must hold from address 0 (empty: no flash).
    std::string flashDataFile;
};

TEST_F(SimEndToEnd, EveryExampleProgramsTheDefaultBoard) {
    const std::vector<ExampleCase> cases = {
        {"XSVF, short buffer",
         {"--method", "xsvf", "--mode", "short", example("xilinx_jtag.xsvf")},
         ""},
        {"XSVF, long buffer",
         {"--method", "xsvf", "--mode", "long", example("xilinx_jtag.xsvf")},
         ""},
        {"SPI flash", {"--method", "spi", "--rom", "M25P05", example("xilinx_spi_flash.mcs")}, ""},
        {"slave serial", {"--method", "slave-serial", example("xilinx_slave_serial.bit")}, ""},
        {"JTAG configuration", {"--method", "jrunner", example("altera_jtag.cdf")}, ""},
        {"EPCS from .rpd",
         {"--method", "srunner", "--rom", "EPCS1", example("altera_epcs.rpd")},
         example("altera_epcs.rpd")},
        {"EPCS from .pof",
         {"--method", "srunner", "--rom", "EPCS4", example("altera_epcs.pof")},
         example("altera_epcs.rpd")},  // the .pof carries the .rpd's data
        {"passive serial", {"--method", "microblaster", example("altera_config.rbf")}, ""},
        {"VME", {"--method", "vme", example("lattice_jtag.vme")}, ""},
        {"SVF, short buffer",
         {"--method", "svf", "--mode", "short", example("jtag_example.svf")},
         ""},
        {"SVF, long buffer",
         {"--method", "svf", "--mode", "long", example("jtag_example.svf")},
         ""},
    };
    // One simulator serves all the cases, so each job also has to work on the board as the jobs
    // before it left it.
    startSim({});
    for (const ExampleCase& c : cases) {
        // The EPCS1 and EPCS4 cases expect the same bytes. Without this removal, the dump left by
        // the first could satisfy the second even if that job wrote nothing.
        fs::remove(dump_);
        const ChildProcess::Result r = cli(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("Result: 0"), std::string::npos) << c.what << "\n" << r.err;
        if (!c.flashDataFile.empty()) {
            const Bytes data = readFile(c.flashDataFile);
            const Bytes flash = readFile(dump_);
            // std::equal takes only the start of its second range, so a flash dump shorter than
            // the data must end the test here, before it is read past its end.
            ASSERT_GE(flash.size(), data.size()) << c.what;
            EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin())) << c.what;
            EXPECT_EQ(flash[data.size()], 0xFF) << c.what;
        }
    }
}

TEST_F(SimEndToEnd, SpiFlashDumpEqualsTheHexFilesData) {
    // The SPI flash example holds 8 KiB from address 0 as Intel HEX; the flash must hold
    // exactly those bytes, the rest erased. The generator's image is re-read from the HEX
    // text here, independently of the program's reader.
    std::ifstream in(example("xilinx_spi_flash.mcs"));
    Bytes data;
    std::string line;
    while (std::getline(in, line)) {
        // In an Intel HEX record, character 0 is the colon, 1-2 the byte count, 3-6 the address
        // and 7-8 the type, with 00 for data. A record without data has 11 characters, so only
        // longer ones matter. The address is not looked at: the bytes are joined in file order,
        // which fits a file whose records run on from address 0 without gaps.
        if (line.size() > 11 && line.compare(7, 2, "00") == 0) {
            const int count = std::stoi(line.substr(1, 2), nullptr, 16);
            for (int i = 0; i < count; ++i) {
                // Two hex digits make a byte and the data starts at character 9, so i = 0 reads
                // characters 9-10 and i = 1 reads 11-12.
                data.push_back(
                    static_cast<std::uint8_t>(std::stoi(line.substr(9 + 2 * i, 2), nullptr, 16)));
            }
        }
    }
    // Also catches an example file that could not be opened: data would be empty, and the
    // comparison below would pass without comparing a byte.
    ASSERT_EQ(data.size(), 8192U);
    startSim({"--spi-flash", "M25P05"});
    const ChildProcess::Result r =
        cli({"--method", "spi", "--rom", "M25P05", example("xilinx_spi_flash.mcs")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const Bytes flash = readFile(dump_);
    // 0x10000 is 65536 bytes, so after the 8192 bytes of data another 57344 must read 0xFF.
    ASSERT_EQ(flash.size(), 0x10000U);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin()));
    EXPECT_TRUE(
        std::all_of(flash.begin() + 8192, flash.end(), [](std::uint8_t b) { return b == 0xFF; }));
    // An erase job leaves the whole part erased.
    const ChildProcess::Result erased = cli({"--method", "spi", "--rom", "M25P05", "--erase"});
    EXPECT_EQ(erased.exitCode, 0) << erased.out << erased.err;
    // The same simulator still held the programmed image when the erase began, so an erase that
    // changed nothing would show the example's data here.
    const Bytes blank = readFile(dump_);
    EXPECT_TRUE(std::all_of(blank.begin(), blank.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// One job that must fail: simOptions put the fault into the simulator, and cliArgs is the job that
// runs into it.
struct FailureCase {
    const char* what;
    std::vector<std::string> simOptions;
    std::vector<std::string> cliArgs;
    std::string message;  // expected in the CLI's output (stdout or stderr)
};

TEST_F(SimEndToEnd, FailuresEndWithTheirMessageAndANonZeroExit) {
    // In the IDCODE cases a single device of the chain gets a wrong code and the others stay as
    // they are, so the job has to fail on the device it addresses. The message is searched as a
    // substring: "Result: -" accepts any negative result, while "Result: 42" ties the output to
    // the status given with --fail.
    const std::vector<FailureCase> cases = {
        {"wrong IDCODE (XSVF)",
         {"--chain", "xilinx:idcode=0x0A00F093,lattice,EP2C35F672"},
         {"--method", "xsvf", "--mode", "short", example("xilinx_jtag.xsvf")},
         "ERROR:2"},
        {"wrong IDCODE (JTAG configuration)",
         {"--chain", "xilinx,lattice,EP2C35F672:idcode=0x020B30DD"},
         {"--method", "jrunner", example("altera_jtag.cdf")},
         "Error: Expected 0x20B40DD but detected 0x20B30DD!"},
        {"wrong IDCODE (VME)",
         {"--chain", "xilinx,lattice:idcode=0x0A00F043,EP2C35F672"},
         {"--method", "vme", example("lattice_jtag.vme")},
         "FAIL"},
        {"wrong IDCODE (SVF, long buffer: the line)",
         {"--chain", "xilinx,lattice:idcode=0x0A00F043,EP2C35F672"},
         {"--method", "svf", "--mode", "long", example("jtag_example.svf")},
         "line 15: TDO mismatch in SDR 32 (+ 1 header, 1 trailer bits): expected 0A002043, "
         "captured 0A00F043, mask 0FFFFFFF"},
        {"wrong IDCODE (SVF, short buffer)",
         {"--chain", "xilinx,lattice:idcode=0x0A00F043,EP2C35F672"},
         {"--method", "svf", "--mode", "short", example("jtag_example.svf")},
         "FAILED: TDO did not match the expected value (the adapter plays the file"},
        {"CONF_DONE never rises",
         {"--chain", "xilinx,lattice,EP2C35F672:noconf"},
         {"--method", "jrunner", example("altera_jtag.cdf")},
         "Warning: Configuration of device #3 NOT successful!"},
        {"silent adapter",
         {"--silent"},
         {"--method", "slave-serial", example("xilinx_slave_serial.bit")},
         "Write command timeout."},
        {"failure status",
         {"--fail", "42"},
         {"--method", "microblaster", example("altera_config.rbf")},
         "Result: 42"},
        {"adapter vanishes mid-job",
         {"--vanish-after", "40"},
         {"--method", "spi", "--rom", "M25P05", example("xilinx_spi_flash.mcs")},
         "Result: -"},
    };
    for (const FailureCase& c : cases) {
        // The fault is fixed by the options at start-up, so each case needs a simulator of its
        // own; the stop() after the job makes room for the next one.
        startSim(c.simOptions);
        const ChildProcess::Result r = cli(c.cliArgs);
        sim_.stop();
        EXPECT_NE(r.exitCode, 0) << c.what << "\n" << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.message), std::string::npos)
            << c.what << ": expected \"" << c.message << "\" in\n"
            << r.out << r.err;
    }
}

TEST_F(SimEndToEnd, AnAdapterThatVanishesOrNeverAnswersFailsEveryMethodQuickly) {
    // Every method against an adapter unplugged a few messages into the job, and the
    // bit-bang methods against one that never answers: exit 1, a FAILED line that names the
    // adapter, no success text, within a few seconds. (A silent adapter during a flash
    // erase is given the erase's own wait, so the streaming methods are not in the silent
    // half of the table.)
    struct Case {
        const char* what;
        std::vector<std::string> cliArgs;
        // True adds a second run, against a silent adapter. Four of the ten methods set it, which
        // makes 14 runs in all.
        bool bitBang;
    };
    const std::vector<Case> cases = {
        {"XSVF long buffer",
         {"--method", "xsvf", "--mode", "long", example("xilinx_jtag.xsvf")},
         true},
        {"JTAG configuration", {"--method", "jrunner", example("altera_jtag.cdf")}, true},
        {"VME", {"--method", "vme", example("lattice_jtag.vme")}, true},
        {"SVF long buffer",
         {"--method", "svf", "--mode", "long", example("jtag_example.svf")},
         true},
        {"SVF short buffer",
         {"--method", "svf", "--mode", "short", example("jtag_example.svf")},
         false},
        {"XSVF short buffer",
         {"--method", "xsvf", "--mode", "short", example("xilinx_jtag.xsvf")},
         false},
        {"SPI flash",
         {"--method", "spi", "--rom", "M25P05", example("xilinx_spi_flash.mcs")},
         false},
        {"slave serial", {"--method", "slave-serial", example("xilinx_slave_serial.bit")}, false},
        {"EPCS", {"--method", "srunner", "--rom", "EPCS1", example("altera_epcs.rpd")}, false},
        {"passive serial", {"--method", "microblaster", example("altera_config.rbf")}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> adapters = {{"--vanish-after", "3"}};
        if (c.bitBang) {
            adapters.push_back({"--silent"});
        }
        for (const std::vector<std::string>& adapter : adapters) {
            SCOPED_TRACE(std::string(c.what) + " " + adapter[0]);
            startSim(adapter);
            // Taken after startSim() has returned, so the time the simulator needs to start does
            // not count towards the limit below.
            const auto started = std::chrono::steady_clock::now();
            const ChildProcess::Result r = cli(c.cliArgs);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            sim_.stop();
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            const std::string err = "\n" + r.err;  // every line starts after a line break
            const std::size_t failed = err.find("\nFAILED: ");
            // Has to be fatal: with npos, failed + 1 would wrap to 0 and the lines below would cut
            // out the wrong text.
            ASSERT_NE(failed, std::string::npos) << r.err;
            // Cuts out the line without its line breaks. For "\nFAILED: x\n", failed is 0 and the
            // next break is at 10, so 9 characters are taken from position 1. If no break follows,
            // the count becomes huge and substr stops at the end of the text.
            const std::string line =
                err.substr(failed + 1, err.find('\n', failed + 1) - failed - 1);
            EXPECT_NE(line.find("adapter"), std::string::npos) << line;
            EXPECT_EQ(err.find("\nOK: "), std::string::npos) << r.err;
            EXPECT_EQ((r.out + r.err).find("successful..."), std::string::npos);
            EXPECT_EQ((r.out + r.err).find("PASS!"), std::string::npos);
            // Far below the 120 s of kCliTimeoutMs, so a job that ends only after a long wait
            // fails here although cli() accepts it.
            EXPECT_LT(seconds, 5.0);
        }
    }
}

TEST_F(SimEndToEnd, BadSimulatorOptionsAreRefusedWithAMessage) {
    // An ordinary file at the place where the link should go: the simulator has to refuse it, and
    // the text written here must still be there at the end.
    const std::string occupied = ::testing::TempDir() + "fennick_e2e_not_a_link";
    { std::ofstream(occupied) << "keep me"; }
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--chain", "xilinx,nosuchpart"}, "unknown chain device"},
        {{"--fail", "0"}, "bad option or value"},
        {{"--latency-us", "-5"}, "bad option or value"},
        {{"--spi-flash", "EPCS4"}, "unknown SPI flash type"},
        {{"--bogus"}, "unknown option"},
        {{"--link", occupied}, "cannot make the link"},
    };
    for (const Case& c : cases) {
        // Runs the simulator directly and not through sim_, because it is expected to end by
        // itself, and its exit code and standard error are what is checked.
        std::vector<std::string> argv = {SimProcess::binaryPath()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const ChildProcess::Result r = ChildProcess::run(argv, 10000);
        EXPECT_NE(r.exitCode, 0) << c.options[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.options[0] << ": " << r.err;
    }
    std::ifstream kept(occupied);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me");
    fs::remove(occupied);
}

TEST_F(SimEndToEnd, BuiltInSimPortRunsTheSameBoard) {
    // The port name SIM takes the place of a pty, so no simulator process is started. cli() cannot
    // be used, as it would pass the path of one.
    std::vector<std::string> argv = {cliPath(),  "--port",       "SIM",
                                     "--method", "microblaster", example("altera_config.rbf")};
    const ChildProcess::Result r = ChildProcess::run(argv, kCliTimeoutMs);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("Result: 0"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace fennick::test
