// fennick-cli runs one job on eight simulated adapters at once, each fennick-sim adapter on
// its own pseudo-terminal with a 1 ms reply latency: every flash ends up holding the file,
// an adapter that vanishes and one that stays silent fail with their own messages while
// the others finish, and the summary names every adapter.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "E2eFiles.h"
#include "SimProcess.h"
#include "support/ChildProcess.h"

namespace fennick::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The silent adapter is given up only after the erase wait's whole budget (about a
// minute); everything else ends long before.
constexpr int kCliTimeoutMs = 240000;
const std::string kLatency = "1000";  // µs: a USB link's reply time
constexpr std::size_t kImageSize = 256 * 1024;

// Bytes that differ from address to address and from erased flash.
Bytes image(std::size_t size) {
    Bytes bytes(size);
    std::uint32_t x = 0x2545F491;
    for (std::uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return bytes;
}

// Intel HEX with extended linear address records every 64 KiB.
std::string intelHex(const Bytes& data) {
    std::string text;
    auto record = [&text](std::uint16_t address, std::uint8_t type, const std::uint8_t* bytes,
                          std::size_t count) {
        std::uint8_t sum = static_cast<std::uint8_t>(count + (address >> 8) + address + type);
        char head[16];
        std::snprintf(head, sizeof head, ":%02X%04X%02X", static_cast<unsigned>(count), address,
                      type);
        text += head;
        for (std::size_t i = 0; i < count; ++i) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
            text += hex;
            sum = static_cast<std::uint8_t>(sum + bytes[i]);
        }
        char tail[4];
        std::snprintf(tail, sizeof tail, "%02X\n", static_cast<std::uint8_t>(-sum) & 0xFF);
        text += tail;
    };
    for (std::size_t at = 0; at < data.size(); at += 16) {
        if (at % 0x10000 == 0) {
            const std::uint8_t upper[2] = {static_cast<std::uint8_t>(at >> 24),
                                           static_cast<std::uint8_t>(at >> 16)};
            record(0, 4, upper, 2);
        }
        record(static_cast<std::uint16_t>(at), 0, data.data() + at,
               std::min<std::size_t>(16, data.size() - at));
    }
    text += ":00000001FF\n";
    return text;
}

// The summary table: the rows after the "Port" heading, and the closing count line.
struct Summary {
    std::vector<std::string> rows;
    std::string count;
};

Summary summaryOf(const std::string& err) {
    Summary summary;
    const std::size_t heading = err.rfind("\nPort ");
    if (heading == std::string::npos) {
        return summary;
    }
    std::size_t start = err.find('\n', heading + 1) + 1;
    for (std::size_t end = err.find('\n', start); end != std::string::npos;
         start = end + 1, end = err.find('\n', start)) {
        summary.rows.push_back(err.substr(start, end - start));
    }
    if (!summary.rows.empty()) {
        summary.count = summary.rows.back();
        summary.rows.pop_back();
    }
    return summary;
}

class GangEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(cliPath()) || !fs::exists(SimProcess::binaryPath())) {
            GTEST_SKIP() << "fennick-cli or fennick-sim is not built in this tree";
        }
        dir_ = fs::path(::testing::TempDir()) / ("fennick_gang_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        for (SimProcess& sim : sims_) {
            sim.stop();
        }
        fs::remove_all(dir_);
    }

    // Starts one fennick-sim serving `count` adapters; answers their pty paths.
    std::vector<std::string> startSim(std::vector<std::string> options, std::size_t count = 1) {
        options.insert(options.end(), {"--count", std::to_string(count), "--latency-us", kLatency,
                                       "--erase-scale", "0.01"});
        std::string error;
        SimProcess& sim = sims_.emplace_back();
        EXPECT_TRUE(sim.start(options, error, count)) << error;
        return sim.ptyPaths();
    }

    static std::vector<std::string> withPorts(const std::vector<std::string>& ports,
                                              const std::vector<std::string>& args) {
        std::vector<std::string> argv = {cliPath()};
        for (const std::string& port : ports) {
            argv.insert(argv.end(), {"--port", port});
        }
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    fs::path dir_;
    std::deque<SimProcess> sims_;
};

TEST_F(GangEndToEnd, EightAdaptersProgramTheSpiImageWhileOneVanishesAndOneIsSilent) {
    const Bytes data = image(kImageSize);
    const std::string file = (dir_ / "design.mcs").string();
    std::ofstream(file) << intelHex(data);
    const std::string dump = (dir_ / "flash.bin").string();

    const std::vector<std::string> good = startSim({"--flash-dump", dump}, 6);
    // 300 messages: the vanishing adapter takes the start of the stream, then is gone.
    const std::string vanishing = startSim({"--vanish-after", "300"}).at(0);
    const std::string silent = startSim({"--silent"}).at(0);
    ASSERT_EQ(good.size(), 6u);
    const std::vector<std::string> ports = {good[0], good[1], vanishing, good[2],
                                            good[3], silent,  good[4],   good[5]};

    const ChildProcess::Result r = ChildProcess::run(
        withPorts(ports, {"--method", "spi", "--rom", "M25P20", file}), kCliTimeoutMs);
    ASSERT_FALSE(r.timedOut) << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.err;

    // Every adapter that finished holds exactly the file's data (M25P20: 256 KiB, all of
    // it the image), each in its own flash.
    for (int number = 1; number <= 6; ++number) {
        const Bytes flash = readFile(dump + "." + std::to_string(number));
        EXPECT_TRUE(flash == data) << "flash of adapter " << number << " differs from the file ("
                                   << flash.size() << " bytes)";
    }

    // Each failure in its own words, on its own port's lines.
    EXPECT_NE(r.err.find("[" + vanishing + "] Write command timeout."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[" + silent + "] No response after execute ROM erase command."),
              std::string::npos)
        << r.err;
    for (const std::string& port : ports) {
        EXPECT_NE(r.err.find("[" + port + "] Start download. [XILINX:SPI Direct]"),
                  std::string::npos)
            << port;
    }
    // The silent adapter held up nobody: every good adapter was done before it gave up.
    const std::size_t silentEnd = r.err.find("[" + silent + "] Result: -5");
    ASSERT_NE(silentEnd, std::string::npos) << r.err;
    for (const std::string& port : good) {
        const std::size_t done = r.err.find("[" + port + "] Result: 0");
        ASSERT_NE(done, std::string::npos) << port << "\n" << r.err;
        EXPECT_LT(done, silentEnd) << port;
    }

    const Summary summary = summaryOf(r.err);
    ASSERT_EQ(summary.rows.size(), ports.size()) << r.err;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const std::string& row = summary.rows[i];
        EXPECT_EQ(row.rfind(ports[i] + " ", 0), 0u) << row;
        if (ports[i] == vanishing || ports[i] == silent) {
            // An adapter that went away is told from one that is there and says nothing.
            EXPECT_NE(row.find(ports[i] == vanishing ? "FAILED: the adapter was disconnected"
                                                     : "FAILED: the adapter stopped answering"),
                      std::string::npos)
                << row;
            EXPECT_EQ(row.substr(row.size() - 2), " 0") << row;
        } else {
            EXPECT_NE(row.find("OK: 262,144 bytes written to M25P20"), std::string::npos) << row;
            EXPECT_EQ(row.substr(row.size() - 7), " 262144") << row;
        }
    }
    EXPECT_EQ(summary.count, "6 of 8 adapters succeeded.");
}

TEST_F(GangEndToEnd, EightAdaptersConfigureTheJtagChain) {
    const std::vector<std::string> ports = startSim({}, 8);
    ASSERT_EQ(ports.size(), 8u);
    const ChildProcess::Result r = ChildProcess::run(
        withPorts(ports, {"--method", "jrunner", example("altera_jtag.cdf")}), kCliTimeoutMs);
    ASSERT_FALSE(r.timedOut) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const Summary summary = summaryOf(r.err);
    ASSERT_EQ(summary.rows.size(), ports.size()) << r.err;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(summary.rows[i].rfind(ports[i] + " ", 0), 0u) << summary.rows[i];
        EXPECT_NE(summary.rows[i].find("OK: 1 device configured"), std::string::npos)
            << summary.rows[i];
    }
    EXPECT_EQ(summary.count, "8 of 8 adapters succeeded.");
}

TEST_F(GangEndToEnd, InterruptStopsEveryAdapterAndTheSummarySaysWhereEachWasLeft) {
    const std::string file = (dir_ / "design.mcs").string();
    std::ofstream(file) << intelHex(image(kImageSize));
    const std::vector<std::string> ports = startSim({}, 3);
    ChildProcess child;
    ASSERT_TRUE(child.start(withPorts(ports, {"--method", "spi", "--rom", "M25P20", file})));
    // Interrupt once every adapter is streaming.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto streaming = [&] {
        const std::string& err = child.errSoFar(50);
        return std::all_of(ports.begin(), ports.end(), [&](const std::string& port) {
            return err.find("[" + port + "] Start programming.") != std::string::npos;
        });
    };
    while (!streaming() && std::chrono::steady_clock::now() < deadline) {
    }
    child.signal(SIGINT);
    const ChildProcess::Result r = child.finish(30000);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    const Summary summary = summaryOf(r.err);
    ASSERT_EQ(summary.rows.size(), ports.size()) << r.err;
    for (const std::string& row : summary.rows) {
        EXPECT_NE(row.find("STOPPED: flash partly written: erase or program again"),
                  std::string::npos)
            << row;
    }
    EXPECT_EQ(summary.count, "0 of 3 adapters succeeded.");
}

}  // namespace
}  // namespace fennick::test
