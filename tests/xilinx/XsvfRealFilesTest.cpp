#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "XsvfTestPins.h"
#include "link/BufferMode.h"
#include "log/RecordingSink.h"
#include "support/RealFiles.h"
#include "support/SimChainResponder.h"
#include "support/TestPort.h"
#include "xilinx/XsvfPlayer.h"
#include "xilinx/XsvfTransport.h"

namespace fennick::xsvftest {
namespace {

const std::filesystem::path kXsvfDir = std::filesystem::path(FENNICK_REALDATA_DIR) / "xsvf";

// What the simulated device has to be for a file, and what the run must come to. Files not
// listed here still have to end with 0, 2 or 3 against a generic device.
struct KnownFile {
    std::string prefix;
    sim::JtagDeviceProfile device;
    int result;
    int failingCommand;  // for results 2 and 3
};

std::vector<KnownFile> knownFiles() {
    // A CoolRunner-II: the files erase and program it, then read the rows back; the device
    // keeps no array, so the first row read is the first mismatch.
    sim::JtagDeviceProfile coolRunner = xsvfTestDevice();
    coolRunner.idcodeOpcode = 0x01;
    coolRunner.idcode = 0xF6E5F093;
    for (std::uint64_t opcode : {0xED, 0xEA}) {
        addStatusRegister(coolRunner, opcode);
    }
    // An XC9500XL part: erase, program and verify report their status in the two bits
    // nearest TDO, and its verify compares the previous shift's bits, which the device's
    // keep-value registers give back, so these files play to XCOMPLETE.
    sim::JtagDeviceProfile xc9500 = xsvfTestDevice();
    xc9500.idcodeOpcode = 0xFE;
    xc9500.idcode = 0xF9604093;
    for (std::uint64_t opcode : {0xED, 0xEA, 0xEE}) {
        addStatusRegister(xc9500, opcode);
    }
    return {
        {"hackrf_", coolRunner, xsvf::kErrorTdoMismatch, 355},
        {"BLANK", xc9500, xsvf::kSuccess, 0},
        {"6BIT_RGB", xc9500, xsvf::kSuccess, 0},
        {"6-12_BIT_RGB", xc9500, xsvf::kSuccess, 0},
        {"ATOM_CPLD", xc9500, xsvf::kSuccess, 0},
    };
}

std::vector<std::string> realFiles() {
    return fennick::test::realFileNames(kXsvfDir, "");
}

class XsvfRealFile : public ::testing::TestWithParam<std::string> {};

TEST_P(XsvfRealFile, PlaysInLongBufferModeAgainstASimulatedDevice) {
    const std::string name = GetParam();
    if (name.empty()) {
        GTEST_SKIP() << "no real XSVF files in " << kXsvfDir;
    }
    const KnownFile* known = nullptr;
    const std::vector<KnownFile> table = knownFiles();
    for (const KnownFile& k : table) {
        if (name.starts_with(k.prefix)) {
            known = &k;
        }
    }
    XsvfChain device(known != nullptr ? known->device : xsvfTestDevice());

    // Check every frame as it goes by, keeping no record of them (the files make a few
    // hundred thousand frames).
    test::TestPort port;
    const auto adapter = test::chainResponder(device.chain);
    std::size_t frames = 0;
    bool framesWellFormed = true;
    std::uint8_t firstCommand = 0;
    std::uint8_t lastCommand = 0;
    port.setResponder([&](const test::TestPort::Bytes& frame, test::TestPort& p) {
        framesWellFormed = framesWellFormed && frame.size() >= 3 && frame.size() <= 255 &&
                           frame[0] == frame.size() && frame[1] == 0x4A &&
                           std::find(frame.begin() + 2, frame.end() - 1, 0x40) == frame.end() - 1;
        if (frames++ == 0) {
            firstCommand = frame[2];
        }
        lastCommand = frame.back();
        adapter(frame, p);
        p.clearRecord();
    });
    RecordingSink sink;
    const int result =
        runXsvfJob(&port, (kXsvfDir / name).string(), job::kLongBuffer, &sink, nullptr);

    EXPECT_TRUE(framesWellFormed);
    EXPECT_EQ(firstCommand, 0xFF);
    EXPECT_EQ(lastCommand, 0x0F);
    EXPECT_EQ(sink.allInfoText(), "") << "the adapter answered every frame";
    const std::vector<std::int32_t> gauge = sink.progressPositions();
    EXPECT_TRUE(std::is_sorted(gauge.begin(), gauge.end()));
    if (known == nullptr) {
        EXPECT_TRUE(result == xsvf::kSuccess || result == xsvf::kErrorTdoMismatch ||
                    result == xsvf::kErrorMaxRetries)
            << result << "\n"
            << sink.consoleText();
        return;
    }
    EXPECT_EQ(result, known->result) << sink.consoleText();
    if (known->result == xsvf::kSuccess) {
        EXPECT_EQ(sink.consoleText(), "SUCCESS - Completed XSVF execution.\n");
        if (!gauge.empty()) {
            EXPECT_GE(gauge.back(), 490);
        }
    } else {
        const std::string at = "#" + std::to_string(known->failingCommand) + ".";
        EXPECT_NE(sink.consoleText().find("ERROR at or near XSVF command " + at), std::string::npos)
            << sink.consoleText();
    }
}

INSTANTIATE_TEST_SUITE_P(RealData, XsvfRealFile, ::testing::ValuesIn(realFiles()),
                         fennick::test::realFileTestName);

}  // namespace
}  // namespace fennick::xsvftest
