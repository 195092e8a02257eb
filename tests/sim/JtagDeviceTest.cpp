#include "sim/JtagDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ChainHost.h"
#include "sim/AlteraConfigDevice.h"
#include "sim/JtagChain.h"

namespace fennick::sim {
namespace {

using test::bitsOf;
using test::ChainHost;
using test::valueOf;

// One 8-bit-IR device (capture 0x01, IDCODE at 0x01) with the registers of a test.
struct OneDevice {
    explicit OneDevice(JtagDeviceProfile profile) {
        profile.irLength = 8;
        profile.irCapture = 0x01;
        profile.idcode = 0x0A5A5093;
        profile.idcodeOpcode = 0x01;
        chain.addDevice(std::make_unique<JtagDevice>(std::move(profile)));
        host.reset();
    }
    std::vector<int> scanDr(std::uint64_t instruction, const std::vector<int>& bits) {
        host.scanIr(bitsOf(instruction, 8));
        return host.scanDr(bits);
    }

    JtagChain chain;
    ChainHost host{chain};
};

TEST(JtagDeviceRegisters, AnyLengthRegistersKeepWhatTheLastScanShiftedIn) {
    JtagDeviceProfile profile;
    profile.otherInstructionsKeep = true;
    OneDevice d(profile);
    // Never written: reads as ones, like an erased part.
    EXPECT_EQ(d.scanDr(0x10, bitsOf(0xABC, 12)), std::vector<int>(12, 1));
    // Gives back the twelve bits, then ones past them.
    EXPECT_EQ(d.scanDr(0x10, std::vector<int>(16, 0)), [] {
        std::vector<int> out = bitsOf(0xABC, 12);
        out.insert(out.end(), 4, 1);
        return out;
    }());
    // Each instruction has its own register; BYPASS and IDCODE stay what they are.
    EXPECT_EQ(d.scanDr(0x20, std::vector<int>(3, 0)), std::vector<int>(3, 1));
    EXPECT_EQ(valueOf(d.scanDr(0x01, std::vector<int>(32, 0))), 0x0A5A5093U);
    EXPECT_EQ(d.scanDr(0xFF, {1, 1}), (std::vector<int>{0, 1}));
    EXPECT_EQ(d.chain.device(0).scanRegisterBits(0x10), std::vector<std::uint8_t>(16, 0));
}

TEST(JtagDeviceRegisters, ScriptedCapturesAndStatusRegisters) {
    JtagDeviceProfile profile;
    ScanRegisterLayout reporting;
    reporting.opcode = 0x3C;
    reporting.length = 8;
    reporting.captures = {0x11, 0x22};
    ScanRegisterLayout status;
    status.opcode = 0xED;
    status.reportsDone = true;  // of any length
    ScanRegisterLayout fixedStatus;
    fixedStatus.opcode = 0xEE;
    fixedStatus.length = 4;
    fixedStatus.reportsDone = true;
    profile.scanRegisters = {reporting, status, fixedStatus};
    OneDevice d(profile);

    // Successive captures, the last repeating; what is shifted in is not read back.
    EXPECT_EQ(valueOf(d.scanDr(0x3C, bitsOf(0xFF, 8))), 0x11U);
    EXPECT_EQ(valueOf(d.scanDr(0x3C, bitsOf(0xFF, 8))), 0x22U);
    EXPECT_EQ(valueOf(d.scanDr(0x3C, bitsOf(0xFF, 8))), 0x22U);
    // Status: 1, 0 nearest TDO over the held bits (ones past them for any length).
    EXPECT_EQ(d.scanDr(0xED, {0, 0, 0, 1}), (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(d.scanDr(0xED, {0, 0, 0}), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(d.scanDr(0xED, {0}), (std::vector<int>{1}));
    EXPECT_EQ(d.scanDr(0xEE, {1, 1, 1, 1}), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(d.scanDr(0xEE, {0, 0, 0, 0}), (std::vector<int>{1, 0, 1, 1}));
}

TEST(AlteraConfigDeviceRecord, KeepsEveryConfigurationAndTheStartupClocks) {
    JtagDeviceProfile profile;
    profile.irLength = 10;
    profile.idcode = 0x020F20DD;
    AlteraConfigProfile config;
    config.jseqMax = 4;
    config.jseqConfDone = 2;
    config.configurationBits = 4;
    config.failingConfigurations = 1;
    JtagChain chain;
    chain.addDevice(std::make_unique<AlteraConfigDevice>(profile, config));
    auto& device = dynamic_cast<AlteraConfigDevice&>(chain.device(0));
    ChainHost host(chain);
    host.reset();

    const std::vector<int> stream = {1, 1, 0, 1, 0, 0, 1};
    for (int attempt = 0; attempt < 2; ++attempt) {
        host.scanIr(bitsOf(AlteraConfigDevice::kProgram, 10));
        host.scanDr(stream);
        host.scanIr(bitsOf(AlteraConfigDevice::kCheckStatus, 10));
        const std::vector<int> status = host.scanDr(std::vector<int>(12, 0));
        EXPECT_EQ(status[device.confDoneCell()], attempt == 0 ? 0 : 1) << "attempt " << attempt;
    }
    ASSERT_EQ(device.configurations().size(), 2U);
    EXPECT_EQ(device.configurations()[1].text(), "1101001");

    host.scanIr(bitsOf(AlteraConfigDevice::kStartup, 10));
    EXPECT_EQ(device.startupClocks(), 0U);  // the clock out of Update-IR is not in Idle
    chain.setTms(false);
    chain.pulseTck(200);
    EXPECT_EQ(device.startupClocks(), 200U);
    EXPECT_TRUE(device.userMode());
}

TEST(JtagChainFrames, PlayingAFrameSamplesTdoWhereTheSampleCodesStand) {
    JtagDeviceProfile profile;
    OneDevice d(profile);
    ScanRecorder recorder;
    d.chain.setRecorder(&recorder);
    // Idle -> Shift-IR, then sample, clock TDI high, sample, leave with TMS high.
    const std::vector<std::uint8_t> frame = {0x22, 0x80, 0x88, 0x22, 0x80, 0x88, 0x20, 0x80,
                                             0x88, 0x20, 0x80, 0x88, 0x40, 0x11, 0x80, 0x88,
                                             0x40, 0x22, 0x80, 0x88, 0x80, 0x88};
    std::vector<std::uint8_t> levels(frame.size());
    EXPECT_EQ(d.chain.playCommands(frame.data(), frame.size(), levels.data()), 2U);
    EXPECT_EQ(levels[0], 1);  // the IR captured 0x01
    EXPECT_EQ(levels[1], 0);
    EXPECT_EQ(d.chain.tdoSamples(), 2U);
    ASSERT_EQ(recorder.scans().size(), 1U);
    const ScanRecorder::Scan& scan = recorder.scans()[0];
    EXPECT_EQ(scan.tdi.text(), "11");
    EXPECT_EQ(scan.sampled.text(), "11");
    EXPECT_EQ(scan.instructions, (std::vector<std::uint64_t>{0x01}));
    EXPECT_EQ(d.chain.state(), jtag::TapState::IrUpdate);
    EXPECT_TRUE(recorder.visited(jtag::TapState::IrExit1));
    EXPECT_FALSE(recorder.visited(jtag::TapState::IrPause));
}

}  // namespace
}  // namespace fennick::sim
