/*
 * Feeds SVF text to SvfReader and checks the operations, comments and error messages that come
 * out. Helpers drain a reader into vectors: one returns everything it gave, the other keeps the
 * scans and expects no error. Tests then look at what carries over from statement to statement,
 * such as masks, headers, end states and the TAP state, so the order of statements inside each
 * text matters. Error texts are compared in full, including the line number, so rewording a
 * message in the reader means changing the tables here.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "jtag/SvfReader.h"

namespace fennick::jtag {
namespace {

// What one reader gave for a whole text. Operations read before an error stay in `ops`, so an
// empty `error` must be checked before relying on their count.
struct ReadAll {
    std::vector<SvfOperation> ops;
    std::string error;
    std::vector<std::string> comments;
};

ReadAll readAll(const std::string& text) {
    // The reader is given a pointer and a length, and it is used only while `text` is alive.
    SvfReader reader(text.data(), text.size());
    ReadAll out;
    SvfOperation op;
    // next() returns false both at the end of the text and on an error; only error(), read after
    // the loop, tells the two apart. The same `op` is reused for each call, so a copy is stored.
    while (reader.next(op)) {
        out.ops.push_back(op);
    }
    out.error = reader.error();
    out.comments = reader.comments();
    return out;
}

// The scans only.
std::vector<SvfOperation> scans(const std::string& text) {
    ReadAll all = readAll(text);
    // This is EXPECT because a GoogleTest ASSERT returns without a value and cannot be used in a
    // function that returns one. Callers therefore check the size themselves before indexing.
    EXPECT_EQ(all.error, "") << text;
    std::vector<SvfOperation> out;
    for (const SvfOperation& op : all.ops) {
        if (op.kind == SvfOperation::Kind::Scan) {
            out.push_back(op);
        }
    }
    return out;
}

TEST(SvfReader, TdiMaskAndSmaskStickPerScanKindWhileTheLengthStaysTdoNever) {
    const auto s = scans(
        "SDR 8 TDI (A5) MASK (0F) SMASK (F0);\n"
        "SIR 4 TDI (3);\n"
        "SDR 8 TDO (05);\n"  // TDI A5 and MASK 0F kept; SIR in between does not disturb SDR
        "SDR 8;\n"           // TDO is not sticky: no compare
        "SIR 4 TDO (1);\n");
    // Scans are numbered in text order with both kinds mixed: 0, 2 and 3 are SDR, 1 and 4 are SIR.
    ASSERT_EQ(s.size(), 5U);
    EXPECT_EQ(s[2].tdi.hex(), "A5");
    EXPECT_TRUE(s[2].compare);
    EXPECT_EQ(s[2].expected.hex(), "05");
    EXPECT_EQ(s[2].mask.hex(), "0F");
    EXPECT_EQ(s[3].tdi.hex(), "A5");
    EXPECT_FALSE(s[3].compare);
    // The sticky MASK 0F is not handed out with a scan that has no TDO; such a scan carries an
    // all-zero mask along with compare = false.
    EXPECT_FALSE(s[3].mask.any());
    EXPECT_TRUE(s[4].ir);
    EXPECT_EQ(s[4].tdi.hex(), "3");
    // No SIR gave a MASK, so it defaults to all ones over 4 bits. The 0F given to SDR does not
    // leak in.
    EXPECT_EQ(s[4].mask.hex(), "F");
}

TEST(SvfReader, ALengthChangeResetsTheMaskAndNeedsTdiAgain) {
    const auto s = scans("SDR 8 TDI (00) MASK (0F);\nSDR 16 TDI (1234) TDO (FFFF);\n");
    ASSERT_EQ(s.size(), 2U);
    // The old 0F is dropped rather than widened to 000F: the new length starts with every bit
    // compared.
    EXPECT_EQ(s[1].mask.hex(), "FFFF");

    EXPECT_EQ(readAll("STATE IDLE;\nSDR 8 TDI (00);\n\n\nSDR 32 TDO (F6E5F093);\n").error,
              "line 5: SDR 32 needs TDI after the length changed");
    // The first scan of a kind is treated like a length change, since there is no earlier TDI to
    // reuse.
    EXPECT_EQ(readAll("SIR 8 TDO (01);").error, "line 1: SIR 8 needs TDI after the length changed");
    // Length 0 needs no TDI.
    EXPECT_EQ(readAll("SDR 0; HDR 0; SIR 0;").error, "");
}

TEST(SvfReader, HexStringsOfAnyDigitCountAndExcessBits) {
    struct Case {
        const char* text;
        const char* tdi;  // hex of the scan's TDI, or nullptr for an error
        const char* error;
    };
    // A string may have more or fewer digits than the length needs; what counts is whether a bit
    // beyond the length is set. For 5 bits, 1F sets bits 0..4 and passes, while 3F also sets bit 5
    // and is refused. The same rule is tried on TDI, TDO, MASK and SMASK.
    const Case cases[] = {
        {"SDR 5 TDI (1F);", "1F", ""},
        {"SDR 12 TDI (F);", "00F", ""},                          // padded with zeros
        {"SDR 4 TDI (000000000000000000000000000A);", "A", ""},  // excess zeros are fine
        {"SDR 6 TDI (3\n F\t);", "3F", ""},                      // white space inside
        {"SDR 8 TDI (a5);", "A5", ""},
        {"SDR 5 TDI (3F);", nullptr, "line 1: TDI of SDR 5 has bits set beyond its 5 bits"},
        {"SDR 8 TDI (100);", nullptr, "line 1: TDI of SDR 8 has bits set beyond its 8 bits"},
        {"SDR 9 TDI (1FF) SMASK (1FF);", "1FF", ""},
        {"SDR 9 TDI (0) SMASK (3FF);", nullptr,
         "line 1: SMASK of SDR 9 has bits set beyond its 9 bits"},
        {"SDR 2 TDI (0) MASK (4);", nullptr,
         "line 1: MASK of SDR 2 has bits set beyond its 2 bits"},
        {"SDR 3 TDI (0) TDO (0F);", nullptr, "line 1: TDO of SDR 3 has bits set beyond its 3 bits"},
        {"\nSDR 8 TDI (0G);", nullptr, "line 2: 'G' inside a hex string"},
        {"SDR 8 TDI (00;", nullptr, "line 1: ';' inside a hex string"},
        {"SDR 8 TDI (00", nullptr, "line 1: a hex string is not closed (')' is missing)"},
        {"SDR 8 TDI 00;", nullptr, "line 1: TDI of SDR needs a hex string in parentheses"},
        {"SDR 8 TDI (00) TDI (01);", nullptr, "line 1: SDR gives TDI twice"},
    };
    for (const Case& c : cases) {
        const ReadAll all = readAll(c.text);
        EXPECT_EQ(all.error, c.error) << c.text;
        // Skips the operation check when the text failed, so a wrong error is reported above
        // without indexing an empty vector.
        if (c.tdi != nullptr && all.error.empty()) {
            ASSERT_EQ(all.ops.size(), 1U) << c.text;
            EXPECT_EQ(all.ops[0].tdi.hex(), c.tdi) << c.text;
        }
    }
}

TEST(SvfReader, ALongHexStringAcrossLinesAndReadBuffers) {
    // 1,200,000 bits over many lines: bigger than the file reader's buffer.
    const std::size_t bits = 1200000;
    std::string text = "// bitstream\nSDR " + std::to_string(bits) + " TDI (";
    for (std::size_t d = 0; d < bits / 4; ++d) {
        // The first digit written is the most significant. Of the 300,000 digits, the first two
        // are 0 and 1 and give the top byte; the last two are E and F and give the lowest.
        text += "0123456789ABCDEF"[d % 16];
        if (d % 64 == 63) {
            text += "\n";
        }
    }
    text += ");\nRUNTEST 5 TCK;\n";
    // This goes through the reader's FILE constructor, unlike the tests that pass text in memory.
    // The rewind is needed because writing leaves the position at the end of the file.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    SvfReader reader(file);
    SvfOperation op;
    ASSERT_TRUE(reader.next(op)) << reader.error();
    ASSERT_EQ(op.tdi.size(), bits);
    // Bit 0 is the last digit's bit 0: the last digit is (bits/4 - 1) % 16 = F.
    EXPECT_EQ(op.tdi.hex(0, 8), "EF");
    // The top byte came from the first digits read, so this also shows that the start of the
    // string was kept while later buffers were read.
    EXPECT_EQ(op.tdi.hex(bits - 8, 8), "01");
    ASSERT_TRUE(reader.next(op));
    EXPECT_EQ(op.kind, SvfOperation::Kind::Wait);
    EXPECT_EQ(op.line, 2 + bits / 4 / 64 + 1);
    EXPECT_FALSE(reader.next(op));
    EXPECT_EQ(reader.error(), "");
    // The count covers the whole file, including the comment, the line breaks and the newline
    // after the last statement.
    EXPECT_EQ(reader.bytesRead(), text.size());
    std::fclose(file);
}

TEST(SvfReader, HeaderAndTrailerFoldIntoEveryScanInShiftOrder) {
    // Three devices from TDI: A (IR 4), target (IR 8), C (IR 6). The header covers C, which
    // sits nearest TDO, and is shifted first.
    const auto s = scans(
        "HIR 6 TDI (3F) TDO (01) MASK (03);\n"
        "TIR 4 TDI (F);\n"
        "HDR 1 TDI (0);\n"
        "TDR 1 TDI (1);\n"
        "SIR 8 TDI (A5);\n"
        "SDR 4 TDI (6) TDO (9);\n"
        "HIR 0;\n"
        "SIR 8 TDI (A5);\n");
    // HIR, TIR, HDR and TDR only change what later scans are built from and give no scan of their
    // own.
    ASSERT_EQ(s.size(), 3U);
    // IR: 6 header bits 111111, then A5, then trailer 1111; bit 0 first.
    EXPECT_EQ(s[0].tdi.size(), 18U);
    EXPECT_EQ(s[0].headerBits, 6U);
    EXPECT_EQ(s[0].tdi.hex(), "3E97F");  // 1111 10100101 111111
    // The SIR itself has no TDO. Comparison is on only because HIR gave one, and the mask 00003
    // limits it to the two lowest header bits.
    EXPECT_TRUE(s[0].compare);           // the header's TDO applies
    EXPECT_EQ(s[0].expected.hex(), "00001");
    EXPECT_EQ(s[0].mask.hex(), "00003");
    // DR: header bit 0, data 0110, trailer bit 1; compares the data only.
    EXPECT_EQ(s[1].tdi.hex(), "2C");  // 1 0110 0
    // The one header bit moves the data up by one: TDO 9 (1001) becomes 10010 = 12, and the
    // default mask F becomes 1E. Header and trailer gave no TDO, so their mask bits stay 0.
    EXPECT_EQ(s[1].expected.hex(), "12");
    EXPECT_EQ(s[1].mask.hex(), "1E");
    // HIR 0 clears the header; the trailer stays.
    EXPECT_EQ(s[2].tdi.size(), 12U);
    // Without the header, A5 starts at bit 0 and the trailer F sits directly above it. The
    // header's TDO went away with it, so nothing is compared any more.
    EXPECT_EQ(s[2].tdi.hex(), "FA5");
    EXPECT_FALSE(s[2].compare);
}

TEST(SvfReader, EveryRuntestForm) {
    struct Case {
        const char* text;
        TapState run;
        std::uint64_t clocks;  // waitClocks
        TapState end;
    };
    using S = TapState;
    // Times turn into clocks at one per microsecond, so 1E-3 SEC is 1000 clocks. With both a count
    // and a time, the larger is used: 10 TCK with 1E-3 SEC gives 1000, 5000 TCK gives 5000. A
    // MAXIMUM of 1 SEC does not lengthen the wait, which stays at 1 clock. Without an ENDSTATE the
    // wait ends in the state it ran in.
    const Case cases[] = {
        {"RUNTEST 100 TCK;", S::Idle, 100, S::Idle},
        {"RUNTEST 5 SCK;", S::Idle, 5, S::Idle},
        {"RUNTEST DRPAUSE 20 TCK;", S::DrPause, 20, S::DrPause},
        {"RUNTEST 1.00E-03 SEC;", S::Idle, 1000, S::Idle},
        {"RUNTEST 10 TCK 1E-3 SEC;", S::Idle, 1000, S::Idle},    // the larger wins
        {"RUNTEST 5000 TCK 1E-3 SEC;", S::Idle, 5000, S::Idle},  // not added
        {"RUNTEST 2.5E-6 SEC;", S::Idle, 3, S::Idle},            // rounded up
        {"RUNTEST IDLE 4 TCK ENDSTATE IDLE;", S::Idle, 4, S::Idle},
        {"RUNTEST 1 TCK 1E-6 SEC MAXIMUM 1 SEC ENDSTATE DRPAUSE;", S::Idle, 1, S::DrPause},
        {"runtest reset 3 tck endstate irpause;", S::Reset, 3, S::IrPause},
    };
    for (const Case& c : cases) {
        const ReadAll all = readAll(c.text);
        ASSERT_EQ(all.error, "") << c.text;
        ASSERT_EQ(all.ops.size(), 1U);
        EXPECT_EQ(all.ops[0].kind, SvfOperation::Kind::Wait);
        EXPECT_EQ(all.ops[0].runState, c.run) << c.text;
        // The clock count is worked out by waitClocks from the operation, so this checks the
        // reader's parsing and that conversion together.
        EXPECT_EQ(waitClocks(all.ops[0]), c.clocks) << c.text;
        EXPECT_EQ(all.ops[0].endState, c.end) << c.text;
    }
}

TEST(SvfReader, RuntestRunAndEndStatesAreSticky) {
    const ReadAll all = readAll(
        "RUNTEST DRPAUSE 20 TCK;\n"  // end: its own run state (no ENDSTATE yet)
        "RUNTEST 5 TCK;\n"           // run state DRPAUSE again
        "RUNTEST IDLE 5 TCK ENDSTATE IRPAUSE;\n"
        "RUNTEST 7 TCK;\n"            // run IDLE, end IRPAUSE (both sticky)
        "RUNTEST DRPAUSE 7 TCK;\n");  // end still IRPAUSE
    ASSERT_EQ(all.error, "");
    ASSERT_EQ(all.ops.size(), 5U);
    EXPECT_EQ(all.ops[0].endState, TapState::DrPause);
    EXPECT_EQ(all.ops[1].runState, TapState::DrPause);
    // Until an ENDSTATE has been given, the end state follows the run state, here the DRPAUSE kept
    // from the first statement.
    EXPECT_EQ(all.ops[1].endState, TapState::DrPause);
    EXPECT_EQ(all.ops[3].runState, TapState::Idle);
    EXPECT_EQ(all.ops[3].endState, TapState::IrPause);
    EXPECT_EQ(all.ops[4].runState, TapState::DrPause);
    // Once an ENDSTATE has been given, naming a new run state no longer changes the end state: it
    // runs in DRPAUSE and still ends in IRPAUSE.
    EXPECT_EQ(all.ops[4].endState, TapState::IrPause);
}

TEST(SvfReader, StatePathsLegalAndIllegal) {
    {
        const ReadAll all = readAll(
            "STATE IDLE;\n"
            "STATE DRSELECT DRCAPTURE DREXIT1 DRPAUSE;\n"
            "STATE DREXIT2 DRUPDATE IDLE;\n"
            "STATE RESET;\n");
        ASSERT_EQ(all.error, "");
        ASSERT_EQ(all.ops.size(), 4U);
        // A single stable state gives only a destination and an empty path. A list of states gives
        // the exact path, with its last state included.
        EXPECT_TRUE(all.ops[0].path.empty());
        EXPECT_EQ(all.ops[0].endState, TapState::Idle);
        EXPECT_EQ(all.ops[1].path, (std::vector<TapState>{TapState::DrSelect, TapState::DrCapture,
                                                          TapState::DrExit1, TapState::DrPause}));
        // DREXIT2 is a legal first step here only because the statement before it left the TAP in
        // DRPAUSE.
        EXPECT_EQ(all.ops[2].endState, TapState::Idle);
        EXPECT_EQ(all.ops[3].endState, TapState::Reset);
    }
    struct Case {
        const char* text;
        const char* error;
    };
    // Each step of a listed path must be one TAP transition from the state before it, and the
    // first step starts where the previous statement ended. DRSELECT to DRSHIFT fails because
    // DRCAPTURE lies between them. An unstable state such as DRSHIFT may be passed through but
    // cannot be the last one.
    const Case cases[] = {
        {"STATE IDLE;\nSTATE DRSELECT DRSHIFT DREXIT1 DRPAUSE;",
         "line 2: STATE cannot go from DRSELECT to DRSHIFT in one clock"},
        {"STATE IDLE;\nSTATE DRPAUSE IDLE;",
         "line 2: STATE cannot go from IDLE to DRPAUSE in one clock"},
        {"STATE DRSHIFT;",
         "line 1: STATE must end in a stable state (RESET, IDLE, DRPAUSE, IRPAUSE), not DRSHIFT"},
        {"STATE NOWHERE;", "line 1: 'NOWHERE' is not a TAP state"},
        {"STATE;", "line 1: STATE needs a state"},
        // The TAP follows scans: after an SDR ending in DRPAUSE, DREXIT2 is one clock away.
        {"ENDDR DRPAUSE;\nSDR 1 TDI (0);\nSTATE DREXIT2 DRUPDATE IDLE;", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readAll(c.text).error, c.error) << c.text;
    }
}

TEST(SvfReader, CommentsStatementsAcrossLinesAndLineNumbers) {
    const ReadAll all = readAll(
        "// Created using a vendor tool\n"
        "! Device #1: EPM240\n"
        "//\n"
        "sir 8 tdi (01); sdr 32 // the IDCODE\n"
        "  TDI (00000000)\n"
        "  TDO (F6E5F093) ! mask next\n"
        "  MASK (0FFF8FFF);\n"
        "FREQUENCY 1E6 HZ; FREQUENCY;\n"
        "TRST OFF; TRST ABSENT; TRST Z; TRST ON;\n");
    ASSERT_EQ(all.error, "");
    EXPECT_EQ(all.comments,
              (std::vector<std::string>{"Created using a vendor tool", "Device #1: EPM240",
                                        "the IDCODE", "mask next"}));
    // Two scans, two FREQUENCY statements and one TRST: OFF, ABSENT and Z give no operation, only
    // ON does.
    ASSERT_EQ(all.ops.size(), 5U);
    EXPECT_EQ(all.ops[0].line, 4U);
    EXPECT_EQ(all.ops[1].line, 4U);
    EXPECT_EQ(all.ops[1].expected.hex(), "F6E5F093");
    EXPECT_EQ(all.ops[1].mask.hex(), "0FFF8FFF");
    EXPECT_EQ(all.ops[2].kind, SvfOperation::Kind::Frequency);
    EXPECT_DOUBLE_EQ(all.ops[2].hertz, 1e6);
    // FREQUENCY without a rate is passed on as 0 hertz, so code using the operation must read 0 as
    // "no rate given".
    EXPECT_EQ(all.ops[3].hertz, 0.0);
    EXPECT_EQ(all.ops[4].kind, SvfOperation::Kind::TrstReset);
    EXPECT_EQ(all.ops[4].line, 9U);
}

TEST(SvfReader, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Commands and keywords are matched and reported in upper case, which is why a lower-case x
    // comes back as 'X'. The limits are tried from just above or well above: 4294967296 TCK is one
    // more than a 32-bit count holds, and 5000 seconds at one clock per microsecond would be
    // 5,000,000,000 clocks.
    const Case cases[] = {
        {"STATE IDLE;\nPIOMAP (IN A OUT B);",
         "line 2: PIOMAP (parallel vectors) is not supported: the adapter has only the JTAG pins"},
        {"\n\nPIO (HL);",
         "line 3: PIO (parallel vectors) is not supported: the adapter has only the JTAG pins"},
        {"SDR 8 TDI (00)", "line 1: the file ends inside a statement (a ';' is missing)"},
        {"FOO 1;", "line 1: unknown command 'FOO'"},
        {"SDR x TDI (00);", "line 1: SDR needs a length in bits, not 'X'"},
        {"SDR 8 TDI (00) XYZ (01);", "line 1: SDR does not take 'XYZ'"},
        {"SDR 300000000 TDI (0);",
         "line 1: SDR 300000000 is longer than the 268435456 bits a scan may have"},
        {"ENDDR DRSHIFT;",
         "line 1: ENDDR needs a stable state (RESET, IDLE, DRPAUSE, IRPAUSE), not DRSHIFT"},
        {"ENDIR IDLE IRPAUSE;", "line 1: ENDIR takes one state"},
        {"RUNTEST;", "line 1: RUNTEST needs a clock count or a time"},
        {"RUNTEST DRSHIFT 4 TCK;",
         "line 1: RUNTEST needs a stable state (RESET, IDLE, DRPAUSE, IRPAUSE), not DRSHIFT"},
        {"RUNTEST 1.5 TCK;", "line 1: RUNTEST needs a whole number of clocks, not 1.5"},
        {"RUNTEST 5 TCK 6 TCK;", "line 1: RUNTEST does not take '6 TCK' here"},
        {"RUNTEST 4294967296 TCK;",
         "line 1: RUNTEST 4294967296 TCK is more than the 4294967295 clocks a wait may take"},
        {"RUNTEST 5000 SEC;",
         "line 1: RUNTEST 5000 SEC is longer than the 4294 seconds a wait may take"},
        {"RUNTEST 5 TCK MAXIMUM 1 SEC;", "line 1: RUNTEST does not take 'MAXIMUM' here"},
        {"FREQUENCY 5;", "line 1: FREQUENCY takes a rate in HZ, or nothing"},
        {"TRST MAYBE;", "line 1: TRST takes ON, OFF, Z or ABSENT"},
        {"STATE IDLE; / SDR 1 TDI (0);",
         "line 1: unexpected '/' (comments begin with '//' or '!')"},
        {"(01);", "line 1: a statement begins with a hex string"},
        {"SDR 8 TDI (00));", "line 1: ')' without '('"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readAll(c.text).error, c.error) << c.text;
    }
}

TEST(SvfReader, ALoweredScanLimitRefusesLongerScansNamingTheLimit) {
    // Reads to the end or the first error and drops the operations, since only the message
    // matters. The limit is set before the first next().
    const auto errorWithLimit = [](const std::string& text, std::size_t limit) {
        SvfReader reader(text.data(), text.size());
        reader.limitScanBits(limit);
        SvfOperation op;
        while (reader.next(op)) {
        }
        return reader.error();
    };
    // The limit is inclusive: 1000 bits pass and 1001 are refused.
    EXPECT_EQ(errorWithLimit("SDR 1000 TDI (0);", 1000), "");
    EXPECT_EQ(errorWithLimit("SDR 1001 TDI (0);", 1000),
              "line 1: SDR 1001 is longer than the 1000 bits a scan may have");
    // Neither part is over the limit alone, but 600 header bits and 401 data bits make a scan of
    // 1001. The error names the SDR line, where the parts are joined.
    EXPECT_EQ(errorWithLimit("HDR 600 TDI (0);\nSDR 401 TDI (0);", 1000),
              "line 2: SDR with its header and trailer is longer than the 1000 bits a scan may "
              "have");
    // The 300 digits hold 1200 bits, so the string is refused for its own length before the 8 bits
    // of the scan come into it. This bounds the string even when the declared length is small.
    EXPECT_EQ(errorWithLimit("SDR 8 TDI (" + std::string(300, '1') + ");", 1000),
              "line 1: a hex string is longer than the 1000 bits a scan may have");
    // It can only be lowered.
    EXPECT_EQ(errorWithLimit("SDR 300000000 TDI (0);", std::size_t{1} << 40),
              "line 1: SDR 300000000 is longer than the 268435456 bits a scan may have");
}

TEST(SvfReader, AStatementThatNeverEndsIsRefusedBeforeItFillsMemory) {
    std::string text = "STATE IDLE;\nSTATE";
    for (int i = 0; i < 5000; ++i) {
        text += " IDLE";
    }
    text += ";\n";
    EXPECT_EQ(readAll(text).error,
              "line 2: a statement of more than 4096 words (a ';' is missing?)");
}

TEST(SvfReader, EndStatesFollowEndirAndEnddr) {
    const auto s = scans(
        "ENDIR IRPAUSE; ENDDR DRPAUSE; SIR 2 TDI (1); SDR 2 TDI (1);"
        "ENDDR RESET; SDR 2 TDI (1);");
    ASSERT_EQ(s.size(), 3U);
    // Each scan takes the end state in force for its kind when it is read: IRPAUSE applies to SIR
    // only, and the later ENDDR RESET changes the last SDR but not the one before it.
    EXPECT_EQ(s[0].endState, TapState::IrPause);
    EXPECT_EQ(s[1].endState, TapState::DrPause);
    EXPECT_EQ(s[2].endState, TapState::Reset);
}

}  // namespace
}  // namespace fennick::jtag
