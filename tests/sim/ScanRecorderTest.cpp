#include "sim/ScanRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChainHost.h"
#include "sim/DeviceCatalog.h"
#include "sim/JtagChain.h"
#include "sim/SimBoard.h"

namespace fennick::sim {
namespace {

using jtag::TapState;
using test::bitsOf;
using test::ChainHost;
using Step = ScanRecorder::Step;

PackedBits packed(const std::vector<int>& bits) {
    PackedBits out;
    for (const int b : bits) {
        out.push_back(b != 0);
    }
    return out;
}

class RecordedChain : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(SimBoard::buildChain("xilinx,lattice", chain, error)) << error;
        chain.setRecorder(&recorder);
    }

    JtagChain chain;
    ScanRecorder recorder;
    ChainHost host{chain};
};

TEST_F(RecordedChain, ScansKeepKindTdiAndTdoInShiftOrder) {
    host.reset();
    // BYPASS into the Lattice device (nearest TDO), USER into the Xilinx one.
    std::vector<int> ir = bitsOf(0x3FF, 10);
    const std::vector<int> user = bitsOf(DeviceCatalog::kXilinxUserOpcode, 10);
    ir.insert(ir.end(), user.begin(), user.end());
    const std::vector<int> irOut = host.scanIr(ir);
    std::vector<int> dr = {0};  // the bypass bit
    const std::vector<int> value = bitsOf(0xCAFEF00D, 32);
    dr.insert(dr.end(), value.begin(), value.end());
    const std::vector<int> drOut = host.scanDr(dr);

    ASSERT_EQ(recorder.scans().size(), 2U);
    const ScanRecorder::Scan& irScan = recorder.scans()[0];
    EXPECT_EQ(irScan.kind, ScanKind::Ir);
    EXPECT_EQ(irScan.tdi, packed(ir));
    EXPECT_EQ(irScan.tdo, packed(irOut));
    EXPECT_EQ(irScan.tdo.value(0, 10), 0x155U);
    EXPECT_EQ(irScan.tdo.value(10, 10), 0x155U);
    const ScanRecorder::Scan& drScan = recorder.scans()[1];
    EXPECT_EQ(drScan.kind, ScanKind::Dr);
    EXPECT_EQ(drScan.tdi.size(), 33U);
    EXPECT_EQ(drScan.tdi.value(1, 32), 0xCAFEF00DU);
    EXPECT_EQ(drScan.tdo, packed(drOut));
    EXPECT_EQ(recorder.scans(ScanKind::Dr).size(), 1U);
    EXPECT_EQ(recorder.scans(ScanKind::Ir).front(), &irScan);
    EXPECT_FALSE(recorder.scanInProgress());
}

TEST_F(RecordedChain, APauseInsideAScanContinuesIt) {
    host.reset();
    host.toShiftDr();
    // Four bits, the last with TMS high into Exit1-DR; three clocks in Pause-DR; back to
    // Shift-DR through Exit2-DR and four more bits before Update.
    const std::vector<int> first = {1, 0, 1, 1};
    for (std::size_t i = 0; i < first.size(); ++i) {
        chain.setTdi(first[i] != 0);
        chain.setTms(i + 1 == first.size());
        host.pulse();
    }
    host.step(0);
    host.step(0);
    host.step(0);
    EXPECT_TRUE(recorder.scanInProgress());
    EXPECT_TRUE(recorder.scans().empty());
    host.step(1);  // Exit2-DR
    host.step(0);  // Shift-DR
    host.shift({0, 0, 1, 0});

    ASSERT_EQ(recorder.scans().size(), 1U);
    EXPECT_EQ(recorder.scans()[0].tdi.text(), "10110010");
    // Entering Pause-DR is not a clock in it; the two that stayed are.
    EXPECT_EQ(recorder.scans()[0].pauseClocks, 2U);
}

TEST_F(RecordedChain, WaitsBetweenScansAndResetEntriesAreSteps) {
    host.reset();  // the TAP starts in Reset: five clocks stay there, one leaves
    chain.setTms(false);
    chain.pulseTck(1000);  // the chain's one-step wait; it leaves TCK high
    chain.setTck(false);
    host.step(0);
    host.scanIr(bitsOf(0xFFFFF, 20));
    chain.setTms(false);
    chain.pulseTck(7);
    chain.setTck(false);
    for (int i = 0; i < 5; ++i) {
        host.step(1);
    }

    const std::vector<Step>& steps = recorder.steps();
    ASSERT_EQ(steps.size(), 6U);
    EXPECT_EQ(steps[0].kind, Step::Kind::Wait);
    EXPECT_EQ(steps[0].state, TapState::Reset);
    EXPECT_EQ(steps[0].clocks, 5U);
    EXPECT_EQ(steps[1].kind, Step::Kind::Wait);
    EXPECT_EQ(steps[1].state, TapState::Idle);
    EXPECT_EQ(steps[1].clocks, 1001U);
    EXPECT_EQ(steps[2].kind, Step::Kind::Scan);
    EXPECT_EQ(steps[2].scan, 0U);
    EXPECT_EQ(steps[3].kind, Step::Kind::Wait);
    EXPECT_EQ(steps[3].clocks, 7U);  // the clock from Update-IR is not spent in Run-Test/Idle
    EXPECT_EQ(steps[4].kind, Step::Kind::Reset);  // Select-IR-Scan with TMS high
    EXPECT_EQ(steps[5].kind, Step::Kind::Wait);
    EXPECT_EQ(steps[5].state, TapState::Reset);
    EXPECT_EQ(steps[5].clocks, 2U);
    EXPECT_EQ(recorder.clocksIn(TapState::Idle), 1008U);
    EXPECT_EQ(recorder.resets(), 1U);

    chain.powerOn();
    EXPECT_EQ(recorder.resets(), 2U);
    recorder.clear();
    EXPECT_TRUE(recorder.steps().empty());
    EXPECT_TRUE(recorder.scans().empty());
}

// Two hosts that walk the TAP differently but shift the same bits compare equal; a single
// flipped bit is found.
TEST(ScanRecorder, ComparesRunsByTheirScans) {
    auto run = [](bool throughPause, int flippedBit) {
        JtagChain chain;
        std::string error;
        EXPECT_TRUE(SimBoard::buildChain("xilinx", chain, error)) << error;
        auto recorder = std::make_unique<ScanRecorder>();
        chain.setRecorder(recorder.get());
        ChainHost host(chain);
        host.reset();
        if (throughPause) {
            // Idle -> Pause-DR -> Idle: a DR scan of no bits, then long idle.
            for (int tms : {1, 0, 1, 0, 1, 1, 0}) {
                host.step(tms);
            }
            host.step(0);
        } else {
            // Idle -> Capture-DR -> Exit1-DR -> Update-DR -> Idle.
            for (int tms : {1, 0, 1, 1, 0}) {
                host.step(tms);
            }
        }
        std::vector<int> bits = bitsOf(0x3C2, 10);
        if (flippedBit >= 0) {
            bits[static_cast<std::size_t>(flippedBit)] ^= 1;
        }
        host.scanIr(bits);
        return recorder;
    };
    const auto plain = run(false, -1);
    const auto paused = run(true, -1);
    EXPECT_EQ(plain->scanDifference(*paused), "");
    EXPECT_NE(plain->steps().size(), paused->steps().size()) << "the walks differ";
    EXPECT_EQ(plain->scanDifference(*run(false, 6)), "scan 1: IR TDI differs from bit 6");

    ScanRecorder empty;
    EXPECT_EQ(plain->scanDifference(empty), "2 scans against 0");
}

TEST(PackedBits, ValuesBytesAndSlices) {
    const PackedBits bits = PackedBits::fromValue(0xA5C3, 16);
    EXPECT_EQ(bits.size(), 16U);
    EXPECT_EQ(bits.value(), 0xA5C3U);
    EXPECT_EQ(bits.value(4, 8), 0x5CU);
    EXPECT_EQ(bits.text(), "1100001110100101");
    EXPECT_EQ(bits.bytesLsbFirst(), (std::vector<std::uint8_t>{0xC3, 0xA5}));
    EXPECT_EQ(bits.bytesMsbFirst(), (std::vector<std::uint8_t>{0xC3, 0xA5}));
    EXPECT_EQ(PackedBits::fromBytesMsbFirst({0x80, 0x01}, 16).text(), "1000000000000001");
    EXPECT_EQ(PackedBits::fromBytesLsbFirst({0x80, 0x01}, 12).text(), "000000011000");
    EXPECT_EQ(bits.slice(12, 10).text(), "0101");
    EXPECT_EQ(bits.countOnes(), 8U);

    // Equal bits compare equal however they were built, across word boundaries.
    PackedBits long1;
    PackedBits long2 = PackedBits::fromValue(~std::uint64_t{0}, 64);
    for (int i = 0; i < 70; ++i) {
        long1.push_back(i < 64);
    }
    long2.append(PackedBits::fromValue(0, 6));
    EXPECT_EQ(long1, long2);
    long2.push_back(false);
    EXPECT_NE(long1, long2);
    EXPECT_EQ(long1.value(60, 8), 0x0FU);
}

}  // namespace
}  // namespace fennick::sim
