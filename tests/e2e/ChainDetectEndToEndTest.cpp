// fennick-cli --detect against fennick-sim over real pseudo-terminals: three chains (one
// good, one with a device without IDCODE, one broken) each give their table or reason and
// exit status, and a gang of four simulators with four different chains gives one table
// per adapter and a summary.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "E2eFiles.h"
#include "SimProcess.h"
#include "support/ChildProcess.h"

namespace fennick::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCliTimeoutMs = 120000;
// A USB link's reply time, so the frames of a detection cost what they would.
const std::string kLatencyUs = "1000";

class ChainDetectEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(cliPath()) || !fs::exists(SimProcess::binaryPath())) {
            GTEST_SKIP() << "fennick-cli or fennick-sim is not built in this tree";
        }
    }

    // Starts one simulator per chain; answers their pty paths.
    std::vector<std::string> startSims(const std::vector<std::string>& chains) {
        std::vector<std::string> paths;
        for (const std::string& chain : chains) {
            sims_.push_back(std::make_unique<SimProcess>());
            std::string error;
            EXPECT_TRUE(sims_.back()->start({"--chain", chain, "--latency-us", kLatencyUs}, error))
                << chain << ": " << error;
            paths.push_back(sims_.back()->ptyPath());
        }
        return paths;
    }

    static ChildProcess::Result cli(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {cliPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess::Result r = ChildProcess::run(argv, kCliTimeoutMs);
        EXPECT_FALSE(r.timedOut) << "fennick-cli hung: " << r.out << r.err;
        return r;
    }

    std::vector<std::unique_ptr<SimProcess>> sims_;
};

TEST_F(ChainDetectEndToEnd, ThreeChainsGiveTheirTablesOrTheirReasons) {
    struct Case {
        const char* chain;
        int exitCode;
        const char* verdict;
        std::vector<const char*> out;  // lines of the table, as printed
    };
    const Case cases[] = {
        {"EP4CE22F17,XC2C64A",
         0,
         "OK: 2 devices found",
         {"Devices from TDI to TDO:",
          "1  0x020F30DD  Altera  Cyclone IV E / Cyclone III  EP4CE22 / EP3C25  version 0   IR 10",
          "2  0xF6E5F093  Xilinx  CoolRunner-II               XC2C64A           version 15  IR 8",
          "Total IR length: 18 bits (the parts' IR lengths add up to it)"}},
        {"EPM240,noid:ir=4,5M240Z",
         0,
         "OK: 3 devices found",
         {"Devices from TDI to TDO:", "1  0x020A10DD  Altera  MAX II  EPM240  version 0  IR 10",
          "2  no IDCODE (selects BYPASS after reset)         IR ?",
          "3  0x020A50DD  Altera  MAX V   5M240Z  version 0  IR 10", "Total IR length: 24 bits"}},
        {"EP4CE22F17,stuck0", 1, "FAILED: TDO is always 0: no power, or TDO not connected", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chain);
        const std::vector<std::string> ports = startSims({c.chain});
        const ChildProcess::Result r = cli({"--port", ports.front(), "--detect"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        std::string table;
        for (const char* line : c.out) {
            table += std::string(line) + "\n";
        }
        EXPECT_EQ(r.out, table);
        EXPECT_NE(r.err.find(std::string(c.verdict) + "\nResult: "), std::string::npos) << r.err;
        sims_.clear();
    }
}

TEST_F(ChainDetectEndToEnd, AGangOfFourShowsOneTablePerAdapter) {
    const std::vector<std::string> ports =
        startSims({"EP4CE22F17,XC2C64A", "xilinx,lattice,EP2C35F672", "stuck1", "noid"});
    std::vector<std::string> args;
    for (const std::string& port : ports) {
        args.insert(args.end(), {"--port", port});
    }
    args.push_back("--detect");
    const ChildProcess::Result r = cli(args);
    EXPECT_EQ(r.exitCode, 1) << "one adapter's chain is broken";

    // The tables come after every adapter has ended, each whole and in the order of the
    // ports, every line led by its port's name.
    const std::string out = r.out;
    std::vector<std::size_t> starts;
    for (const std::string& port : ports) {
        starts.push_back(out.find("[" + port + "] Devices from TDI to TDO:\n"));
    }
    EXPECT_NE(starts[0], std::string::npos) << out;
    EXPECT_NE(starts[1], std::string::npos) << out;
    EXPECT_EQ(starts[2], std::string::npos) << "a broken chain has no table";
    EXPECT_NE(starts[3], std::string::npos) << out;
    EXPECT_LT(starts[0], starts[1]);
    EXPECT_LT(starts[1], starts[3]);
    EXPECT_NE(out.find("[" + ports[0] + "] 2  0xF6E5F093  Xilinx"), std::string::npos) << out;
    EXPECT_NE(out.find("[" + ports[1] + "] 3  0x020B40DD  Altera"), std::string::npos) << out;
    EXPECT_NE(out.find("[" + ports[3] + "] 1  no IDCODE"), std::string::npos) << out;
    EXPECT_NE(out.find("[" + ports[1] + "] Total IR length: 30 bits"), std::string::npos) << out;

    const std::string& err = r.err;
    EXPECT_NE(err.find("[" + ports[0] + "] OK: 2 devices found"), std::string::npos) << err;
    EXPECT_NE(err.find("[" + ports[1] + "] OK: 3 devices found"), std::string::npos) << err;
    EXPECT_NE(err.find("[" + ports[2] + "] FAILED: TDO is always 1"), std::string::npos) << err;
    EXPECT_NE(err.find("[" + ports[3] + "] OK: 1 device found"), std::string::npos) << err;
    EXPECT_NE(err.find("3 of 4 adapters succeeded."), std::string::npos) << err;
}

}  // namespace
}  // namespace fennick::test
