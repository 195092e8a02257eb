#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "SvfChainRun.h"
#include "log/RecordingSink.h"
#include "sim/ChainJtagPins.h"
#include "sim/XsvfOnChain.h"

namespace fennick::jtag::test {
namespace {

// Plays text in both transports' ways on fresh boards and checks they gave the chain the
// same scans. Answers the two outcomes (the XSVF one as the XSVF player's result).
struct BothWays {
    PlayOutcome longMode;
    int xsvfResult = -1;
    std::string xsvfError;
    std::string difference;
};

BothWays playBothWays(const std::string& text, const std::string& chain) {
    BothWays out;
    RecordedBoard pinByPin(chain);
    RecordedBoard viaXsvf(chain);
    EXPECT_TRUE(pinByPin.board && viaXsvf.board) << chain;
    out.longMode = playLong(text, pinByPin.chain());
    const std::vector<std::uint8_t> xsvf = toXsvf(text, out.xsvfError);
    if (!xsvf.empty()) {
        out.xsvfResult = sim::playXsvfOnChain(viaXsvf.chain(), xsvf);
    }
    out.difference = pinByPin.recorder.scanDifference(viaXsvf.recorder);
    return out;
}

// Device 0 takes TDI: an XC2C64A in the middle, a 10-bit part before it and an 8-bit part
// after it, so the header (8 bits, nearest TDO) and the trailer (10 bits) differ.
constexpr const char* kThreeChain = "xilinx,XC2C64A,lattice8";

TEST(SvfPinPlayer, HeaderReachesTheDeviceNearestTdoAndTheTargetAnswersItsIdcode) {
    const std::string svf =
        "HIR 8 TDI (FF);\nTIR 10 TDI (3FF);\nHDR 1 TDI (0);\nTDR 1 TDI (0);\n"
        "SIR 8 TDI (01);\n"
        "SDR 32 TDI (00000000) TDO (F6E5F093) MASK (0FFF8FFF);\n";
    RecordedBoard board(kThreeChain);
    const PlayOutcome out = playLong(svf, board.chain());
    EXPECT_TRUE(out.ok) << out.message;
    ASSERT_EQ(board.recorder.scans().size(), 2U);
    // The target holds IDCODE; the others BYPASS.
    const std::vector<std::uint64_t>& instructions = board.recorder.scans()[1].instructions;
    EXPECT_EQ(instructions, (std::vector<std::uint64_t>{0x3FF, 0x01, 0xFF}));
    EXPECT_EQ(board.recorder.scans()[1].tdi.size(), 34U);

    const BothWays both = playBothWays(svf, kThreeChain);
    EXPECT_EQ(both.xsvfResult, 0) << both.xsvfError;
    EXPECT_EQ(both.difference, "");

    // Header and trailer swapped: the IR bits land on the wrong devices.
    const std::string swapped =
        "HIR 10 TDI (3FF);\nTIR 8 TDI (FF);\nHDR 1 TDI (0);\nTDR 1 TDI (0);\n"
        "SIR 8 TDI (01);\n"
        "SDR 32 TDI (00000000) TDO (F6E5F093) MASK (0FFF8FFF);\n";
    RecordedBoard other(kThreeChain);
    const PlayOutcome bad = playLong(swapped, other.chain());
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.message.rfind("line 6: TDO mismatch in SDR 32 (+ 1 header, 1 trailer bits): "
                                "expected ",
                                0),
              0U)
        << bad.message;
    EXPECT_EQ(playBothWays(swapped, kThreeChain).xsvfResult, 2);
}

TEST(SvfPinPlayer, SamplesTdoOnlyForComparedBitsAndNamesTheLineOnAMismatch) {
    const std::string svf =
        "STATE RESET;\nSIR 8 TDI (01);\n"
        "SDR 32 TDI (00000000) TDO (F6E5F093) MASK (0FFF8FFF);\n"
        "SDR 32 TDI (00000000);\n";
    RecordedBoard good("XC2C64A");
    const PlayOutcome out = playLong(svf, good.chain());
    EXPECT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.samples, 25U);  // the ones of 0FFF8FFF

    RecordedBoard wrong("XC2C64A:idcode=F6E4F093");
    const PlayOutcome bad = playLong(svf, wrong.chain());
    EXPECT_FALSE(bad.ok);
    // Bits outside the mask are not sampled and show as 0.
    EXPECT_EQ(
        bad.message,
        "line 3: TDO mismatch in SDR 32: expected F6E5F093, captured 06E48093, mask 0FFF8FFF");
}

TEST(SvfPinPlayer, ALongScanShowsTheBitsAroundTheFirstMismatch) {
    // 300 bits through BYPASS, comparing only bit 200 (which reads TDI bit 199 = 0).
    std::string expected(75, '0');
    expected[75 - 1 - 200 / 4] = '1';
    const std::string svf =
        "SIR 10 TDI (3FF);\nSDR 300 TDI (0) TDO (" + expected + ") MASK (" + expected + ");\n";
    RecordedBoard board("xilinx");
    const PlayOutcome out = playLong(svf, board.chain());
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message,
              "line 2: TDO mismatch in SDR 300: expected 0000000000000100, captured "
              "0000000000000000, mask 0000000000000100 (bits 255..192 of 300)");
    EXPECT_EQ(out.samples, 1U);
}

TEST(SvfPinPlayer, AScanStartingInItsPauseStatePassesThroughCapture) {
    // Without a Capture the second read would shift out the first one's zeros.
    const std::string svf =
        "ENDDR DRPAUSE; ENDIR IRPAUSE;\nSIR 8 TDI (01);\nSIR 8 TDI (01);\n"
        "SDR 32 TDI (00000000) TDO (F6E5F093);\n"
        "SDR 32 TDI (00000000) TDO (F6E5F093);\n"
        "RUNTEST DRPAUSE 3 TCK;\n"
        "SDR 32 TDI (00000000) TDO (F6E5F093);\n";
    const BothWays both = playBothWays(svf, "XC2C64A");
    EXPECT_TRUE(both.longMode.ok) << both.longMode.message;
    EXPECT_EQ(both.xsvfResult, 0) << both.xsvfError;
    EXPECT_EQ(both.difference, "");
}

TEST(SvfPinPlayer, WaitsStatesAndResetsGiveTheSameChainBothWays) {
    const std::string svf =
        "TRST ON;\nSTATE IDLE;\nRUNTEST 1E-3 SEC;\n"
        "RUNTEST DRPAUSE 20 TCK ENDSTATE IDLE;\n"
        "STATE DRSELECT DRCAPTURE DREXIT1 DRPAUSE;\n"
        "STATE DREXIT2 DRUPDATE IDLE IDLE IDLE;\n"
        "ENDDR RESET;\nSIR 8 TDI (01);\nSDR 32 TDI (0) TDO (F6E5F093);\n"
        "SDR 0;\nSTATE RESET;\n";
    RecordedBoard board("XC2C64A");
    sim::ChainJtagPins pins(board.chain());
    RecordingSink log;
    SvfPinPlayer player(pins, &log);
    SvfReader reader(svf.data(), svf.size());
    player.begin();
    SvfOperation op;
    while (reader.next(op)) {
        ASSERT_TRUE(player.play(op)) << player.failure();
        EXPECT_EQ(player.state(), board.chain().state()) << "line " << op.line;
    }
    EXPECT_EQ(reader.error(), "");
    EXPECT_NE(log.logText().find("no TRST pin: using a TMS reset"), std::string::npos);
    // At least 1000 clocks for 1 ms, and the two stays of STATE ... IDLE IDLE IDLE.
    EXPECT_GE(board.recorder.clocksIn(TapState::Idle), 1002U);

    const BothWays both = playBothWays(svf, "XC2C64A");
    EXPECT_EQ(both.xsvfResult, 0) << both.xsvfError;
    EXPECT_EQ(both.difference, "");
}

TEST(SvfXsvfWriter, CutsLongDrScansIntoPiecesAndRefusesPartialMasksThere) {
    // 100,000 bits through BYPASS: TDO shows TDI one bit later.
    const std::size_t bits = 100000;
    SvfBits tdi(bits);
    SvfBits expected(bits);
    for (std::size_t i = 0; i < bits; ++i) {
        tdi.set(i, (i * 7 + i / 3) % 5 < 2);
    }
    for (std::size_t i = 1; i < bits; ++i) {
        expected.set(i, tdi[i - 1]);
    }
    const std::string svf = "SIR 10 TDI (3FF);\nSDR " + std::to_string(bits) + " TDI (" +
                            tdi.hex() + ") TDO (" + expected.hex() + ");\nSDR " +
                            std::to_string(bits) + " TDI (" + tdi.hex() + ");\n";
    const BothWays both = playBothWays(svf, "xilinx");
    EXPECT_TRUE(both.longMode.ok) << both.longMode.message;
    EXPECT_EQ(both.xsvfResult, 0) << both.xsvfError;
    EXPECT_EQ(both.difference, "");

    std::string error;
    const std::string partial = "SDR 60000 TDI (0) TDO (1) MASK (1);\n";
    EXPECT_TRUE(toXsvf(partial, error).empty());
    EXPECT_EQ(error,
              "line 1: SDR 60000 compares TDO under a partial mask and is longer than the 56000 "
              "bits an XSVF shift may have");
}

TEST(SvfXsvfWriter, AScanOfABitstreamsLengthFromAFewBytesIsReadAndCutIntoPieces) {
    // Kept from fuzzing: a few bytes asking for a 100-megabit scan with header and trailer
    // bits took seconds when the bits were copied one at a time. Here the header and trailer
    // put the data one bit off the words, and the pieces end at an odd place.
    const std::size_t dataBits = 100000281;
    const std::string svf =
        "HDR 1 TDI (1);\nTDR 2 TDI (3);\nSDR " + std::to_string(dataBits) + " TDI (5);\n";
    SvfReader reader(svf.data(), svf.size());
    SvfOperation op;
    ASSERT_TRUE(reader.next(op)) << reader.error();
    const std::size_t total = dataBits + 3;
    ASSERT_EQ(op.tdi.size(), total);
    // Header 1, the data's 101, zeros, trailer 11.
    EXPECT_EQ(op.tdi.hex(0, 4), "B");
    EXPECT_FALSE(op.tdi.anyIn(4, total - 6));
    EXPECT_TRUE(op.tdi.allIn(total - 2, 2));

    std::vector<std::uint8_t> xsvf;
    SvfXsvfWriter writer(xsvf);
    const std::size_t preamble = xsvf.size();
    ASSERT_TRUE(writer.add(op)) << writer.error();
    // XSDRSIZE 32768, XSDRB and 4096 bytes, XSDRC ..., then XSDRSIZE of the last piece
    // (25,116 bits) and XSDRE with its 3,140 bytes, most significant first.
    const std::size_t pieces = 3052;
    const std::size_t lastBytes = 3140;
    ASSERT_EQ(xsvf.size() - preamble, 5 + (pieces - 1) * 4097 + 5 + 1 + lastBytes);
    const std::uint8_t* first = xsvf.data() + preamble + 5;
    EXPECT_EQ(first[0], 12);       // XSDRB
    EXPECT_EQ(first[4096], 0x0B);  // its lowest byte
    EXPECT_EQ(first[4097], 13);    // XSDRC
    const std::uint8_t* last = xsvf.data() + xsvf.size() - lastBytes - 1;
    EXPECT_EQ(last[-5], 8);    // XSDRSIZE
    EXPECT_EQ(last[0], 14);    // XSDRE
    EXPECT_EQ(last[1], 0x0C);  // the trailer, bits 25115..25114
    EXPECT_EQ(std::count(last + 2, last + 1 + lastBytes, 0), static_cast<long>(lastBytes - 1));
}

TEST(SvfXsvfWriter, WritesTheCommandsOfAScan) {
    std::string error;
    const std::vector<std::uint8_t> xsvf =
        toXsvf("SIR 8 TDI (01) TDO (01);\nSDR 12 TDI (ABC) TDO (123) MASK (0FF);\n", error);
    const std::vector<std::uint8_t> expected = {
        7,  0,                       // XREPEAT 0
        4,  0,    0,    0,    0,     // XRUNTEST 0
        19, 0,    20,   0,           // XENDIR, XENDDR IDLE
        2,  8,    0x01,              // XSIR 8 (its TDO cannot be checked in XSVF)
        8,  0,    0,    0,    12,    // XSDRSIZE 12
        1,  0x00, 0xFF,              // XTDOMASK
        9,  0x0A, 0xBC, 0x01, 0x23,  // XSDRTDO
        0,                           // XCOMPLETE
    };
    EXPECT_EQ(xsvf, expected);
}

}  // namespace
}  // namespace fennick::jtag::test
