// An SVF job played pin by pin (LONG) that fails on the chain: an IDCODE check that does
// not match is followed by what is on the cable; any other mismatch is not.

#include <gtest/gtest.h>

#include <string>

#include "jtag/SvfTransport.h"
#include "link/BufferMode.h"
#include "log/RecordingSink.h"
#include "sim/SimBoard.h"
#include "support/ScratchFile.h"
#include "support/SimChainResponder.h"
#include "support/TestPort.h"

namespace fennick::jtag {
namespace {

struct SvfRun {
    int result = -1;
    std::string message;
    RecordingSink log;
    sim::JtagChain chain;
    fennick::test::TestPort port;

    SvfRun(const std::string& chainText, const std::string& svf) {
        std::string error;
        EXPECT_TRUE(sim::SimBoard::buildChain(chainText, chain, error)) << error;
        port.setResponder(fennick::test::chainResponder(chain));
        fennick::test::ScratchFile file("check.svf", svf);
        result = runSvfJob(&port, file.path(), job::kLongBuffer, &log, nullptr, message);
    }
};

TEST(SvfLongIdcodeCheck, AMismatchOfTheIdcodeSaysWhatIsOnTheCable) {
    // The XC2C64A files' check, on a board with a Cyclone IV E after reset (IDCODE selected).
    SvfRun idcode("EP4CE22F17", "SDR 32 TDI (00000000) TDO (F6E5F093) MASK (0FFF8FFF);\n");
    EXPECT_EQ(idcode.result, svf::kTdoMismatch);
    const std::string log = idcode.log.logText();
    const std::size_t mismatch = log.find("line 1: TDO mismatch in SDR 32");
    const std::size_t found = log.find("found: EP4CE22 / EP3C25 (0x020F30DD)\n");
    EXPECT_NE(mismatch, std::string::npos) << log;
    EXPECT_NE(found, std::string::npos) << log;
    EXPECT_LT(mismatch, found);
    // One session: one start code, one end code, the last command sent.
    EXPECT_EQ(fennick::test::commandCount(idcode.port, pin::kStartCode), 1U);
    EXPECT_EQ(fennick::test::commandCount(idcode.port, pin::kEndCode), 1U);
    EXPECT_EQ(fennick::test::frameCommands(idcode.port).back(), pin::kEndCode);

    // A data compare (the maker code not compared): no detection.
    SvfRun data("EP4CE22F17", "SDR 32 TDI (00000000) TDO (F6E5F093) MASK (0FFF800F);\n");
    EXPECT_EQ(data.result, svf::kTdoMismatch);
    EXPECT_EQ(data.log.logText().find("found:"), std::string::npos) << data.log.logText();
}

}  // namespace
}  // namespace fennick::jtag
