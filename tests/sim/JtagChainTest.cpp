#include "sim/JtagChain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChainHost.h"
#include "sim/AlteraConfigDevice.h"
#include "sim/DeviceCatalog.h"
#include "sim/SimBoard.h"

namespace fennick::sim {
namespace {

using test::bitsOf;
using test::ChainHost;
using test::valueOf;

std::vector<int> concat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

class DefaultChain : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(SimBoard::buildChain(BoardOptions::kDefaultChain, chain, error)) << error;
        ASSERT_EQ(chain.size(), 3U);
    }
    AlteraConfigDevice& altera() { return dynamic_cast<AlteraConfigDevice&>(chain.device(2)); }

    JtagChain chain;
    ChainHost host{chain};
};

TEST_F(DefaultChain, ResetSelectsIdcodeInEveryDeviceAndTdoShowsThemNearestFirst) {
    host.reset();
    const std::vector<int> out = host.scanDr(std::vector<int>(96, 0));
    EXPECT_EQ(valueOf(out, 0, 32), 0x020B40DDU);  // EP2C35F672, nearest TDO
    EXPECT_EQ(valueOf(out, 32, 32), DeviceCatalog::kLatticeIdcode);
    EXPECT_EQ(valueOf(out, 64, 32), DeviceCatalog::kXilinxIdcode);
}

TEST_F(DefaultChain, InstructionRegistersCapture0x155AndBypassIsOneBitEach) {
    host.reset();
    const std::vector<int> captured = host.scanIr(std::vector<int>(30, 1));  // all BYPASS
    for (std::size_t d = 0; d < 3; ++d) {
        EXPECT_EQ(valueOf(captured, d * 10, 10), 0x155U) << "device " << d;
    }
    // Three bypass bits (captured 0) come out before the pattern.
    const std::vector<int> out = host.scanDr(concat({bitsOf(0x55, 8), std::vector<int>(3, 0)}));
    EXPECT_EQ(valueOf(out, 0, 3), 0U);
    EXPECT_EQ(valueOf(out, 3, 8), 0x55U);
}

TEST_F(DefaultChain, AlteraIdcodeInstructionAndUnknownCodesActAsBypass) {
    host.reset();
    // 0x006 into every device: the Altera part answers IDCODE, the others do not know it.
    host.scanIr(concat({bitsOf(0x006, 10), bitsOf(0x006, 10), bitsOf(0x006, 10)}));
    const std::vector<int> out = host.scanDr(std::vector<int>(34, 0));
    EXPECT_EQ(valueOf(out, 0, 32), 0x020B40DDU);
    EXPECT_EQ(valueOf(out, 32, 2), 0U);
}

TEST_F(DefaultChain, UserScanRegisterKeepsItsValue) {
    host.reset();
    // USER1 into the Xilinx-style device (nearest TDI: its field is shifted last).
    host.scanIr(concat(
        {bitsOf(0x3FF, 10), bitsOf(0x3FF, 10), bitsOf(DeviceCatalog::kXilinxUserOpcode, 10)}));
    // Two bits for the bypass registers downstream, then the value.
    host.scanDr(concat({{0, 0}, bitsOf(0xCAFEF00D, 32)}));
    // Reading it back writes what is shifted in: 0x12345678 replaces it.
    const std::vector<int> out = host.scanDr(concat({{0, 0}, bitsOf(0x12345678, 32)}));
    EXPECT_EQ(valueOf(out, 2, 32), 0xCAFEF00DU);
    host.reset();  // a reset selects IDCODE but keeps the register's contents
    const std::vector<std::uint8_t> held =
        chain.device(0).scanRegisterBits(DeviceCatalog::kXilinxUserOpcode);
    std::vector<int> heldBits(held.begin(), held.end());
    EXPECT_EQ(valueOf(heldBits, 0, 32), 0x12345678U);
}

// Loads `instruction` into the Altera part (nearest TDO) and BYPASS into the others.
void loadAltera(ChainHost& host, std::uint64_t instruction) {
    host.scanIr(concat({bitsOf(instruction, 10), bitsOf(0x3FF, 10), bitsOf(0x3FF, 10)}));
}

int readConfDone(ChainHost& host, AlteraConfigDevice& device) {
    loadAltera(host, AlteraConfigDevice::kCheckStatus);
    const std::vector<int> out = host.scanDr(std::vector<int>(device.confDoneCell() + 1, 0));
    return out.back();
}

TEST_F(DefaultChain, AlteraConfDoneRisesOnlyAfterACompleteStream) {
    host.reset();
    EXPECT_EQ(readConfDone(host, altera()), 0);
    const std::size_t needed = DeviceCatalog::kDefaultConfigurationBytes * 8;

    struct Case {
        const char* what;
        std::size_t dataBits;
        int confDone;
    };
    for (const Case& c : {Case{"one bit short", needed - 1, 0}, Case{"complete", needed, 1}}) {
        loadAltera(host, AlteraConfigDevice::kProgram);
        // 300 idle ones, a stream that starts with a zero, then trailing ones the device
        // must not count (it sees only as many bits as arrive before Exit1).
        std::vector<int> stream(300, 1);
        for (std::size_t i = 0; i < c.dataBits; ++i) {
            stream.push_back(i % 3 == 0 ? 0 : 1);
        }
        // Two bypass bits lie between TDI and the Altera part: the last two bits shifted do
        // not reach it.
        stream.push_back(0);
        stream.push_back(0);
        host.scanDr(stream);
        EXPECT_EQ(altera().bitsReceived(), c.dataBits) << c.what;
        EXPECT_EQ(readConfDone(host, altera()), c.confDone) << c.what;
    }
    // STARTUP and idle clocks put the configured device into user mode.
    loadAltera(host, AlteraConfigDevice::kStartup);
    host.step(0);
    host.step(0);
    EXPECT_TRUE(altera().userMode());
}

TEST(JtagChainDescription, AttributesAndErrors) {
    JtagChain chain;
    std::string error;
    ASSERT_TRUE(
        SimBoard::buildChain("ep2c5t144:idcode=12345678:conf=16:noconf, XC2C", chain, error))
        << error;
    ASSERT_EQ(chain.size(), 2U);
    EXPECT_EQ(chain.device(0).profile().idcode, 0x12345678U);
    EXPECT_EQ(chain.device(1).profile().irLength, 8U);
    auto& altera = dynamic_cast<AlteraConfigDevice&>(chain.device(0));
    EXPECT_TRUE(altera.config().confDoneStuckLow);
    EXPECT_EQ(altera.config().configurationBits, 128U);

    // Altera parts come from the host's device table, with its numbers.
    JtagChain tableParts;
    ASSERT_TRUE(SimBoard::buildChain("EP4CE22F17,EP3C16F484", tableParts, error)) << error;
    EXPECT_EQ(tableParts.device(0).profile().idcode, 0x020F30DDU);
    EXPECT_EQ(tableParts.device(1).profile().idcode, 0x020F20DDU);
    EXPECT_EQ(tableParts.device(0).profile().irLength, 10U);

    for (const char* bad :
         {"", "xilinx,,lattice", "nosuchpart", "xilinx:idcode=zz", "EP2C35F672:conf=-1",
          "xilinx:bogus", "xilinx:ir=6", "noid:ir=1", "noid:ir=33", "noid:ir=x", "stuck2"}) {
        JtagChain c;
        error.clear();
        EXPECT_FALSE(SimBoard::buildChain(bad, c, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(JtagChainDescription, DevicesWithoutIdcodeAndBrokenBoards) {
    JtagChain chain;
    std::string error;
    ASSERT_TRUE(SimBoard::buildChain("noid,NOID:ir=7,xilinx:idcode=0", chain, error)) << error;
    ASSERT_EQ(chain.size(), 3U);
    EXPECT_EQ(chain.device(0).profile().irLength, 5U);
    EXPECT_EQ(chain.device(1).profile().irLength, 7U);
    ChainHost host(chain);
    host.reset();
    host.toShiftDr();
    // After reset each of them holds BYPASS: three single zero bits, then TDI's ones.
    EXPECT_EQ(host.shift({1, 1, 1, 1, 1}), (std::vector<int>{0, 0, 0, 1, 1}));
    host.toShiftIr();
    // Their instruction registers capture the standard's 01.
    const std::vector<int> ir = host.shift(std::vector<int>(22, 1));
    EXPECT_EQ(ir[0], 1);
    EXPECT_EQ(ir[1], 0);

    // A stuck TDO holds its level whatever the chain does; the devices are still there.
    for (const char* stuck : {"stuck0", "Stuck1"}) {
        JtagChain broken;
        ASSERT_TRUE(SimBoard::buildChain(std::string("xilinx,") + stuck, broken, error)) << error;
        EXPECT_EQ(broken.size(), 1U);
        const bool level = std::string(stuck).back() == '1';
        ASSERT_TRUE(broken.stuckTdo().has_value());
        EXPECT_EQ(*broken.stuckTdo(), level);
        ChainHost brokenHost(broken);
        brokenHost.reset();
        brokenHost.toShiftDr();
        EXPECT_EQ(brokenHost.shift({0, 1, 0, 1}), std::vector<int>(4, level ? 1 : 0));
    }
}

TEST(JtagChainPins, CommandCodesDriveThePinsAndLongWaitsAreCounted) {
    JtagChain chain;
    std::string error;
    ASSERT_TRUE(SimBoard::buildChain("xilinx", chain, error));
    EXPECT_TRUE(chain.applyCommand(0x88));
    EXPECT_TRUE(chain.tck());
    EXPECT_TRUE(chain.applyCommand(0x80));
    EXPECT_FALSE(chain.tck());
    EXPECT_TRUE(chain.applyCommand(0x40));
    EXPECT_FALSE(chain.applyCommand(0x0F));
    EXPECT_FALSE(chain.applyCommand(0xFF));
    // TMS low: one pulse to Run-Test/Idle, then a wait of a million clocks in one step.
    chain.applyCommand(0x20);
    chain.pulseTck(1);
    EXPECT_EQ(chain.state(), jtag::TapState::Idle);
    chain.pulseTck(1000000);
    EXPECT_EQ(chain.state(), jtag::TapState::Idle);
    EXPECT_EQ(chain.risingEdges(), 1000002U);
}

}  // namespace
}  // namespace fennick::sim
