// fennick-cli against fennick-sim: a job's outcome is told the same way everywhere. A file
// that would be refused is refused before the port opens (nothing reaches the adapter), a
// chain that does not match its description or configures nothing ends failed with the
// reason, and the PASS box, "Result: N", the verdict line and the exit status agree
// wherever the adapter vanishes and whenever the user stops the job.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "E2eFiles.h"
#include "SimProcess.h"
#include "support/ChildProcess.h"

namespace fennick::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCliTimeoutMs = 120000;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The line of `text` that starts with `prefix` (empty when there is none).
std::string lineStarting(const std::string& text, const std::string& prefix) {
    const std::string all = "\n" + text;
    const std::size_t at = all.find("\n" + prefix);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t end = all.find('\n', at + 1);
    return all.substr(at + 1, (end == std::string::npos ? all.size() : end) - at - 1);
}

class OutcomeEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(cliPath()) || !fs::exists(SimProcess::binaryPath())) {
            GTEST_SKIP() << "fennick-cli or fennick-sim is not built in this tree";
        }
        dir_ = fs::path(::testing::TempDir()) / ("fennick_outcome_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        dump_ = (dir_ / "flash.bin").string();
    }
    void TearDown() override {
        sim_.stop();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    void startSim(std::vector<std::string> options) {
        sim_.stop();
        fs::remove(dump_);
        options.insert(options.end(), {"--erase-scale", "0", "--flash-dump", dump_});
        std::string error;
        ASSERT_TRUE(sim_.start(options, error)) << error;
    }

    ChildProcess::Result cli(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {cliPath(), "--port", sim_.ptyPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess::Result r = ChildProcess::run(argv, kCliTimeoutMs);
        EXPECT_FALSE(r.timedOut) << "fennick-cli hung: " << r.out << r.err;
        return r;
    }
    static ChildProcess::Result info(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {cliPath(), "--info"};
        argv.insert(argv.end(), args.begin(), args.end());
        return ChildProcess::run(argv, kCliTimeoutMs);
    }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The messages a healthy run of `args` sends the adapter: the job succeeds exactly
    // when the adapter vanishes after more messages than that.
    int messagesOfAHealthyRun(const std::vector<std::string>& args) {
        int low = 0;      // the adapter vanishing after `low` messages fails the job
        int high = 8192;  // ... after `high` it does not
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            startSim({"--vanish-after", std::to_string(middle)});
            const bool ok = cli(args).exitCode == 0;
            (ok ? high : low) = middle;
        }
        return low;
    }

    SimProcess sim_;
    fs::path dir_;
    std::string dump_;
};

// The verdict, the result line, the exit status and a PASS/FAIL box (if the method shows
// one) say the same thing.
void expectOneOutcome(const ChildProcess::Result& r, bool box) {
    const std::string verdict =
        lineStarting(r.err, "OK: ").empty()
            ? (lineStarting(r.err, "STOPPED: ").empty() ? "FAILED" : "STOPPED")
            : "OK";
    const std::string result = lineStarting(r.err, "Result: ");
    ASSERT_FALSE(result.empty()) << r.err;
    if (verdict == "OK") {
        EXPECT_EQ(r.exitCode, 0) << r.err;
    } else if (verdict == "STOPPED") {
        EXPECT_EQ(r.exitCode, 130) << r.err;
    } else {
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_FALSE(lineStarting(r.err, "FAILED: ").empty()) << r.err;
    }
    if (box) {
        const bool pass = r.out.find("| PASS! |") != std::string::npos;
        const bool fail = r.out.find("| FAIL! |") != std::string::npos;
        EXPECT_EQ(pass, verdict == "OK") << r.out << r.err;
        EXPECT_EQ(pass, result == "Result: 0") << r.out << r.err;
        EXPECT_FALSE(pass && fail);
    }
}

// ---------------------------------------------------------------- nothing configured

TEST_F(OutcomeEndToEnd, AChainThatDoesNotMatchOrConfiguresNothingEndsFailedWithTheReason) {
    fs::copy_file(example("altera_config.rbf"), dir_ / "altera_config.rbf");
    const std::string entryTail = " MfrSpec(OpMask(1));\n";
    const std::string alone =
        write("alone.cdf",
              "JedecChain;\n\tP ActionCode(Cfg)\n\t\tDevice PartName(EP2C35F672) Path(\"\") "
              "File(\"altera_config.sof\")" +
                  entryTail + "ChainEnd;\n");
    // The chain description Quartus writes for a MAX II: the .pof is for its own flash.
    const std::string cpld =
        write("cpld.cdf",
              "JedecChain;\n\tFileRevision(JESD32A);\n\tDefaultMfr(6E);\n\n\tP ActionCode(Cfg)\n"
              "\t\tDevice PartName(EPM240T100) Path(\"C:/design/output_files/\") "
              "File(\"button_led.pof\") MfrSpec(OpMask(1) SEC_Device(EPM240T100) "
              "Child_OpMask(2 1 1));\n\nChainEnd;\n");
    struct Case {
        const char* what;
        std::string cdf;
        std::string verdict;
        bool reachesTheAdapter;
    };
    const std::vector<Case> cases = {
        {"one device described, three in the chain", alone,
         "FAILED: the chain has 3 devices, the description names 1", true},
        {"a CPLD given its .pof", cpld,
         "FAILED: file refused: the description names no .rbf to configure: EPM240T100 is "
         "given a .pof",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An adapter that vanishes at its first message shows whether anything reached it.
        startSim(c.reachesTheAdapter ? std::vector<std::string>{}
                                     : std::vector<std::string>{"--vanish-after", "1"});
        const ChildProcess::Result r = cli({"--method", "jrunner", c.cdf});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_EQ(lineStarting(r.err, "FAILED: "), c.verdict) << r.err;
        EXPECT_EQ(r.err.find("\nOK: "), std::string::npos);
        EXPECT_EQ(r.out.find("successful..."), std::string::npos);
        if (c.reachesTheAdapter) {
            // The specified lines stay; the verdict adds the reason.
            EXPECT_NE(r.out.find("Error: JTAG chain broken or #device in chain unmatch!"),
                      std::string::npos)
                << r.out;
            EXPECT_EQ(lineStarting(r.err, "Result: "), "Result: -1");
        } else {
            EXPECT_FALSE(sim_.exited()) << "the refused job reached the adapter";
            // --info says the same and exits 1.
            const ChildProcess::Result described = info({c.cdf});
            EXPECT_EQ(described.exitCode, 1);
            EXPECT_NE(described.err.find("would be refused: " + c.verdict.substr(22)),
                      std::string::npos)
                << described.err;
        }
    }
}

// ---------------------------------------------------------------- file checks first

struct RefusedFile {
    const char* what;
    std::vector<std::string> args;  // method options; the file is last
    std::string reason;             // the verdict's reason after "FAILED: file refused: "
};

TEST_F(OutcomeEndToEnd, AFileThatWouldBeRefusedIsRefusedBeforeThePortOpens) {
    const std::string bit = readAll(example("xilinx_slave_serial.bit"));
    const std::size_t section3 =
        14 + 2 + (static_cast<unsigned char>(bit[14]) << 8) + static_cast<unsigned char>(bit[15]);
    std::string badKey = bit;
    badKey[section3] = 'B';
    std::string vme = readAll(example("lattice_jtag.vme"));
    vme[vme.size() / 2] ^= 0x10;
    const std::string xsvf = readAll(example("xilinx_jtag.xsvf"));
    const std::string pof = readAll(example("altera_epcs.pof"));
    std::string cpldPof = pof;
    cpldPof.replace(cpldPof.find("EPCS4"), 5, "EPM2X");  // tag 2 names another device
    const std::string folder = (dir_ / "folder.rbf").string();
    fs::create_directories(folder);
    const std::string fifo = (dir_ / "pipe.mcs").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const std::vector<RefusedFile> cases = {
        {"a .bit cut short",
         {"--method", "slave-serial", write("cut.bit", bit.substr(0, bit.size() - 100))},
         "the bitstream is cut short: its length field says "},
        {"a .bit with a wrong key",
         {"--method", "slave-serial", write("key.bit", badKey)},
         "section 3 at byte " + std::to_string(section3) + " has key 0x42, expected 'b'"},
        {"a VME file with a flipped bit",
         {"--method", "vme", write("flipped.vme", vme)},
         "the file's CRC does not match its contents"},
        {"an XSVF file cut inside a command",
         {"--method", "xsvf", "--mode", "short",
          write("cut.xsvf", xsvf.substr(0, xsvf.size() - 2))},
         "the file ends inside command #"},
        {"an empty XSVF file",
         {"--method", "xsvf", "--mode", "long", write("empty.xsvf", "")},
         "the file ends without XCOMPLETE"},
        {"an SVF file without a statement",
         {"--method", "svf", write("empty.svf", "! nothing but a comment\n")},
         "the file holds no SVF statement to play"},
        {"a .pof for another device",
         {"--method", "srunner", "--rom", "EPCS4", write("cpld.pof", cpldPof)},
         "the .pof is made for EPM2X, not for an EPCS serial configuration device"},
        {"a directory",
         {"--method", "microblaster", folder},
         folder + " is a directory, not a file"},
        {"a FIFO",
         {"--method", "spi", "--rom", "M25P05", fifo},
         fifo + " is a named pipe (FIFO), not a file"},
    };
    for (const RefusedFile& c : cases) {
        SCOPED_TRACE(c.what);
        startSim({"--vanish-after", "1"});
        const ChildProcess::Result r = cli(c.args);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        const std::string verdict = lineStarting(r.err, "FAILED: file refused: ");
        EXPECT_EQ(verdict.rfind("FAILED: file refused: " + c.reason, 0), 0u) << r.err;
        EXPECT_EQ(lineStarting(r.err, "Result: "), "Result: -1");
        // Not one message reached the adapter, and no flash was written.
        EXPECT_FALSE(sim_.exited()) << "the refused file reached the adapter";
        EXPECT_FALSE(fs::exists(dump_));
        // --info refuses it for the same reason.
        std::vector<std::string> infoArgs;
        for (std::size_t i = 0; i + 1 < c.args.size(); ++i) {
            if (c.args[i] == "--method" || c.args[i] == "--rom") {
                infoArgs.insert(infoArgs.end(), {c.args[i], c.args[i + 1]});
            }
        }
        infoArgs.push_back(c.args.back());
        const ChildProcess::Result described = info(infoArgs);
        EXPECT_EQ(described.exitCode, 1) << described.out << described.err;
        EXPECT_NE(described.err.find("would be refused: " + c.reason), std::string::npos)
            << described.err;
    }
    // The refused .bit keeps the reader's position/key line in the information text.
    startSim({});
    const ChildProcess::Result key = cli({"--method", "slave-serial", (dir_ / "key.bit").string()});
    EXPECT_NE(key.out.find("POS=" + std::string(section3 < 100 ? " " : "") +
                           std::to_string(section3) + " ID=42\nInvalid file format"),
              std::string::npos)
        << key.out;
}

TEST_F(OutcomeEndToEnd, InfoOnARawBinaryFileDescribesItForBothMethodsThatReadIt) {
    const ChildProcess::Result r = info({example("altera_config.rbf")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Method: microblaster (ALTERA MicroBlaster)\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Method: srunner (ALTERA SRunner)\n"), std::string::npos) << r.out;
    const ChildProcess::Result empty = info({write("empty.rbf", "")});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find("would be refused by microblaster: the file is empty"),
              std::string::npos)
        << empty.err;
}

// ---------------------------------------------------------------- no port, no job

TEST_F(OutcomeEndToEnd, AConsoleOrTerminalDeviceIsNoPortAndGetsNoByte) {
    struct Device {
        const char* path;
        unsigned major;
        const char* why;
    };
    int checked = 0;
    for (const Device& d : {Device{"/dev/tty0", 4, "not a serial port (a virtual console)"},
                            Device{"/dev/tty", 5,
                                   "not a serial port (the terminal or console "
                                   "device)"}}) {
        struct stat st {};
        if (::stat(d.path, &st) != 0 || !S_ISCHR(st.st_mode) || major(st.st_rdev) != d.major) {
            continue;
        }
        ++checked;
        const ChildProcess::Result r = ChildProcess::run(
            {cliPath(), "--port", d.path, "--method", "microblaster", example("altera_config.rbf")},
            kCliTimeoutMs);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(std::string("Port [") + d.path + "]: " + d.why), std::string::npos)
            << r.err;
        EXPECT_EQ(lineStarting(r.err, "FAILED: "), "FAILED: the port did not open");
    }
    if (checked == 0) {
        GTEST_SKIP() << "neither /dev/tty0 nor /dev/tty is a terminal device here";
    }
}

// ---------------------------------------------------------------- one outcome

// The adapter vanishes at every message near the end of a job (the end frame included)
// and at points inside it: whatever the point, box, result, verdict and exit agree, and a
// run whose adapter went away is never "done" or PASS.
TEST_F(OutcomeEndToEnd, WhereverTheAdapterVanishesTheOutcomeIsToldOneWay) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool box;
    };
    const std::vector<Case> cases = {
        {"VME", {"--method", "vme", example("lattice_jtag.vme")}, true},
        {"JTAG configuration", {"--method", "jrunner", example("altera_jtag.cdf")}, false},
        {"SPI flash",
         {"--method", "spi", "--rom", "M25P05", example("xilinx_spi_flash.mcs")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int messages = messagesOfAHealthyRun(c.args);
        ASSERT_GT(messages, 4);
        for (const int vanishAfter : {messages, messages - 1, messages - 2, messages / 2, 3}) {
            SCOPED_TRACE(vanishAfter);
            startSim({"--vanish-after", std::to_string(vanishAfter)});
            const ChildProcess::Result r = cli(c.args);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            expectOneOutcome(r, c.box);
            // The adapter went away, and the verdict says so.
            EXPECT_NE(lineStarting(r.err, "FAILED: ").find("disconnected"), std::string::npos)
                << r.err;
            if (vanishAfter == messages / 2) {
                // Half-way is inside the data: what the adapter did not take is not "done".
                EXPECT_EQ(r.out.find(" done\n"), std::string::npos) << r.out;
            }
        }
    }
}

// A stop at any moment of a job, its very end included, gives either OK and 0 or STOPPED
// and 130, never a mix; a PASS box only with OK.
TEST_F(OutcomeEndToEnd, AStopThatRacesTheEndOfAJobIsOkOrStoppedNeverBoth) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool box;
    };
    const std::vector<Case> cases = {
        {"VME", {"--method", "vme", example("lattice_jtag.vme")}, true},
        {"XSVF short buffer",
         {"--method", "xsvf", "--mode", "short", example("xilinx_jtag.xsvf")},
         false},
    };
    // Every reply 2 ms late: the jobs last long enough to be caught at many points.
    startSim({"--latency-us", "2000"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {cliPath(), "--port", sim_.ptyPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The job's length, from its first line (Ctrl-C is taken from there on) to its end.
        const auto jobLength = [&](ChildProcess& child) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (child.errSoFar(5).find("Start download.") == std::string::npos &&
                   std::chrono::steady_clock::now() < deadline) {
            }
            return std::chrono::steady_clock::now();
        };
        ChildProcess whole;
        ASSERT_TRUE(whole.start(argv));
        const auto begun = jobLength(whole);
        ASSERT_EQ(whole.finish(kCliTimeoutMs).exitCode, 0);
        const auto duration = std::chrono::steady_clock::now() - begun;
        constexpr int kStops = 12;
        for (int i = 0; i < kStops; ++i) {
            SCOPED_TRACE(i);
            ChildProcess child;
            ASSERT_TRUE(child.start(argv));
            (void)jobLength(child);
            // From the start of the job to past its end.
            std::this_thread::sleep_for(duration * i / (kStops - 2));
            child.signal(SIGINT);
            const ChildProcess::Result r = child.finish(kCliTimeoutMs);
            ASSERT_FALSE(r.timedOut);
            expectOneOutcome(r, c.box);
        }
    }
}

}  // namespace
}  // namespace fennick::test
