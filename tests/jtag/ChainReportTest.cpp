// How a detected chain is told: the table's totals and warning, the one-line summary of
// the "found:" line, and the hook the engines call on their own link when a job failed on
// the chain.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jtag/ChainReport.h"
#include "sim/SimBoard.h"
#include "support/SimChainResponder.h"
#include "support/TestPort.h"

namespace fennick::jtag {
namespace {

using fennick::test::TestPort;

ChainScan found(std::vector<DetectedDevice> devices, int irTotal) {
    ChainScan scan;
    scan.outcome = DetectOutcome::Found;
    scan.devices = std::move(devices);
    scan.irTotal = irTotal;
    return scan;
}

TEST(ChainReport, ComparesTheMeasuredIrLengthWithTheParts) {
    // EP4CE22 (10) and XC2C64A (8) add up to 18.
    const std::vector<DetectedDevice> two = {{true, 0x020F30DD}, {true, 0xF6E5F093}};
    std::vector<std::string> lines = chainTable(found(two, 18));
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines.back(), "Total IR length: 18 bits (the parts' IR lengths add up to it)");

    lines = chainTable(found(two, 20));
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[3], "Total IR length: 20 bits");
    EXPECT_EQ(lines[4],
              "Warning: the parts' IR lengths add up to 18 bits, not 20: a part may be "
              "misnamed, or the chain is unstable");

    // A part of unknown IR length: nothing to compare with.
    lines = chainTable(found({{true, 0x020F30DD}, {false, 0}}, 20));
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines.back(), "Total IR length: 20 bits");

    ChainScan stuck;
    stuck.outcome = DetectOutcome::TdoStuckLow;
    EXPECT_TRUE(chainTable(stuck).empty());
}

TEST(ChainReport, SummarisesTheChainInOneLine) {
    EXPECT_EQ(chainSummary(found({{true, 0x020F30DD}, {true, 0xF6E5F093}}, 18)),
              "EP4CE22 / EP3C25 (0x020F30DD), XC2C64A (0xF6E5F093)");
    EXPECT_EQ(chainSummary(found({{false, 0}, {true, 0x0A001093}}, 15)),
              "a device without IDCODE, unknown Xilinx part (0x0A001093)");
    ChainScan stuck;
    stuck.outcome = DetectOutcome::TdoStuckHigh;
    EXPECT_EQ(chainSummary(stuck), "no device: TDO is always 1: no power, or TDO not connected");
    EXPECT_EQ(devicesFound(1), "1 device found");
    EXPECT_EQ(devicesFound(3), "3 devices found");
}

BitBangVariant quietVariant() {
    return {{"frame", MessageTarget::Console}, {"sample", MessageTarget::Console}, 0, false, false};
}

TEST(ChainReport, TheFoundLineComesFromTheJobsOwnLinkInItsSession) {
    sim::JtagChain chain;
    std::string error;
    ASSERT_TRUE(sim::SimBoard::buildChain("EP4CE22F17,XC2C64A", chain, error)) << error;
    TestPort port;
    port.setResponder(fennick::test::chainResponder(chain));
    BitBangLink link(&port, nullptr, quietVariant());
    link.appendCommand(pin::kTmsHigh);  // the failing run's last command, still pending

    EXPECT_EQ(describeFoundChain(link),
              "found: EP4CE22 / EP3C25 (0x020F30DD), XC2C64A (0xF6E5F093)");
    // The run's pending command went first; no start or end code of its own; everything
    // sent, the chain reset.
    const std::vector<std::uint8_t> commands = fennick::test::frameCommands(port);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), pin::kTmsHigh);
    EXPECT_EQ(fennick::test::commandCount(port, pin::kStartCode), 0U);
    EXPECT_EQ(fennick::test::commandCount(port, pin::kEndCode), 0U);
    EXPECT_EQ(link.pendingCount(), 0);
    EXPECT_EQ(chain.state(), TapState::Reset);
}

TEST(ChainReport, NothingIsSentOrSaidWhenTheLinkHasGivenUpOrTheJobWasStopped) {
    TestPort silent;  // never answers
    BitBangLink failed(&silent, nullptr, quietVariant());
    failed.appendCommand(pin::kTmsHigh);
    failed.sendFrame();
    ASSERT_TRUE(failed.failed());
    const std::size_t sent = silent.writes().size();
    EXPECT_EQ(describeFoundChain(failed), "");
    EXPECT_EQ(silent.writes().size(), sent);

    sim::JtagChain chain;
    std::string error;
    ASSERT_TRUE(sim::SimBoard::buildChain("EP4CE22F17", chain, error)) << error;
    TestPort port;
    port.setResponder(fennick::test::chainResponder(chain));
    BitBangLink link(&port, nullptr, quietVariant());
    StopFlag stop{1};
    link.setStopFlag(&stop);
    EXPECT_EQ(describeFoundChain(link), "");
    EXPECT_TRUE(port.writes().empty());
}

}  // namespace
}  // namespace fennick::jtag
