// The ispVM engine against the simulator's chain: TAP paths, pads, shifts, compare,
// display and checksum modes, USERCODE, vendor-3 retries, delays and malformed programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VmeProgram.h"
#include "jtag/TapState.h"
#include "lattice/VmeCodes.h"
#include "support/SimChainResponder.h"

namespace fennick {
namespace {

using namespace vme;
using test::VmeProgram;
using test::VmeRun;
using Bytes = std::vector<std::uint8_t>;
using Field = VmeProgram::Field;

// Builds small VME programs byte by byte, plays them against a simulated JTAG chain and checks
// what the engine sent, paused for, read and reported. A test fills a VmeProgram, closes it with
// end() unless a missing end is the point, and hands it to VmeRun, whose port, chain, recorder and
// sink then hold the evidence. Pin changes gather in the engine until something such as a DELAY
// sends them, so most checks join the frames' commands before comparing. Byte expectations are
// assembled with the operator below, in the order the engine should emit them.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Six TMS ones, one more than IEEE 1149.1 needs to reach Test-Logic-Reset from any state. The
// engine sends them at the start of a run and for a move from RESET to RESET.
const std::string kResetPath = "111111";

// SIR that loads `instruction` into the default 8-bit-IR device.
VmeProgram& loadInstruction(VmeProgram& program, std::uint8_t instruction) {
    return program.shift(op::kSir, 8, {{field::kTdi, test::shiftBytes(instruction, 8)}});
}

TEST(VmeEngine, FirstAndLastMovesAndFrames) {
    VmeRun run;
    VmeProgram program;
    program.end();
    EXPECT_EQ(run.play(program), 0);
    const auto& writes = run.port.writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0], (Bytes{0x03, 0x4A, 0xFF}));
    // The opening reset and the closing one share a frame because nothing between them forces the
    // pending moves out. The closing one is six ones too, as the TAP is still in RESET.
    const Bytes moves = test::tmsPathCommands(kResetPath) + test::tmsPathCommands(kResetPath);
    // The leading length byte counts itself and the 0x4A after it, hence the plus 2; a frame with
    // one command therefore starts with 0x03. The cast is required because braces do not allow
    // narrowing from size_t.
    EXPECT_EQ(writes[1], (Bytes{static_cast<std::uint8_t>(moves.size() + 2), 0x4A} + moves));
    EXPECT_EQ(writes[2], (Bytes{0x03, 0x4A, 0x0F}));
    EXPECT_EQ(run.port.pauses(), (std::vector<int>{100, 1}));
}

TEST(VmeEngine, StateMovesFollowTheirPaths) {
    struct Case {
        const char* name;
        Bytes states;
        std::string tms;    // between the first reset and the final one
        // Its length tells which state the engine believes it is in: six ones from RESET, three
        // from IDLE, five from DRPAUSE or IRPAUSE.
        std::string final;  // the final move to RESET
    };
    // IDLE to IRSHIFT has no path in the table: no TMS is sent, yet IRSHIFT is recorded, so the
    // next move to IDLE uses 110 (Exit1, Update, Idle). State 9 is out of range and is not
    // recorded either: the following IDLE adds nothing and the final move is still 111.
    const Case cases[] = {
        {"idle_twice_moves_once", {state::kIdle, state::kIdle}, "0", "111"},
        {"reset_to_reset_repeats", {state::kReset, state::kReset}, "111111111111", "111111"},
        {"idle_drpause_irpause_reset",
         {state::kIdle, state::kDrPause, state::kIrPause, state::kReset},
         "0"
         "1010"
         "1111010"
         "11111",
         "111111"},
        {"missing_pair_records_state",
         {state::kIdle, state::kIrShift, state::kIdle},
         "0"
         ""
         "110",
         "111"},
        {"drpause_drshift_drpause",
         {state::kDrPause, state::kDrShift, state::kDrPause},
         "01010"
         "10"
         "10",
         "11111"},
        {"drcapture_from_idle",
         {state::kIdle, state::kDrCapture, state::kDrPause},
         "0"
         "10"
         "10",
         "11111"},
        {"state_out_of_range",
         {state::kIdle, 9, state::kIdle},
         "0"
         ""
         "",
         "111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VmeRun run;
        VmeProgram program;
        for (std::uint8_t s : c.states) {
            program.op(op::kState, {s});
        }
        program.end();
        EXPECT_EQ(run.play(program), 0);
        // Only TMS values at clock pulses are compared, over all frames joined, so neither the
        // split into frames nor the start and end codes matter here.
        EXPECT_EQ(test::clockedTms(test::frameCommands(run.port)), kResetPath + c.tms + c.final);
    }
}

// Each path of the table ends where the simulator's IEEE 1149.1 state machine says.
TEST(VmeEngine, PathTableAgreesWithTheTapStateMachine) {
    using S = jtag::TapState;
    // Indexed by the program's state number, so the order must stay in step with route below: 2 is
    // IRPAUSE and 3 is DRPAUSE, 4 is IRSHIFT and 5 is DRSHIFT.
    const S tapState[] = {S::Reset,   S::Idle,    S::IrPause,  S::DrPause,
                          S::IrShift, S::DrShift, S::DrCapture};
    // How to reach each state from RESET through paths of the table.
    const std::vector<Bytes> route = {{state::kReset},
                                      {state::kIdle},
                                      {state::kIrPause},
                                      {state::kDrPause},
                                      {state::kIrPause, state::kIrShift},
                                      {state::kDrPause, state::kDrShift},
                                      {state::kIdle, state::kDrCapture}};
    // Each pair is {from, to} in state numbers. A pair without a path, such as {1, 4}, does not
    // belong here: the engine would send nothing and the simulated TAP would stay where it was.
    const std::pair<int, int> pairs[] = {{0, 0}, {0, 1}, {0, 3}, {0, 2}, {1, 0}, {1, 3},
                                         {1, 2}, {1, 6}, {3, 0}, {3, 1}, {3, 2}, {3, 5},
                                         {3, 6}, {2, 0}, {2, 1}, {2, 3}, {2, 5}, {2, 4},
                                         {2, 6}, {5, 3}, {5, 1}, {4, 2}, {4, 1}, {6, 3}};
    for (const auto& [from, to] : pairs) {
        SCOPED_TRACE(std::to_string(from) + "->" + std::to_string(to));
        VmeRun run;
        std::vector<S> after;
        // The chain handles the frame before its state is recorded, so after[i] is the state that
        // frame i left behind. In the other order each entry would lag one frame.
        run.port.setResponder([&run, &after, responder = test::chainResponder(run.chain)](
                                  const test::TestPort::Bytes& written, test::TestPort& port) {
            responder(written, port);
            after.push_back(run.chain.state());
        });
        VmeProgram program;
        for (std::uint8_t s : route[static_cast<std::size_t>(from)]) {
            program.op(op::kState, {s});
        }
        program.op(op::kState, {static_cast<std::uint8_t>(to)});
        program.op(op::kDelay).number(0x8000 | 1);  // sends the frame
        program.end();
        EXPECT_EQ(run.play(program), 0);
        ASSERT_GE(after.size(), 2u);
        // Entry 0 belongs to the start frame and entry 1 to the frame that DELAY sent, with the
        // opening reset, the route and the tested move. Without that DELAY the final reset would
        // join the same frame and hide the result.
        EXPECT_EQ(after[1], tapState[to]);
    }
}

// SDR of 8 bits with one head and two tail pad bits, from IDLE. SDR_ALT behaves alike, and
// in a compressed program the pads stay uncompressed.
TEST(VmeEngine, DataShiftWithHeadAndTailPads) {
    for (bool compressed : {false, true}) {
        for (std::uint8_t opcode : {op::kSdr, op::kSdrAlt}) {
            SCOPED_TRACE(::testing::Message()
                         << "compressed " << compressed << " opcode " << int{opcode});
            VmeRun run;
            VmeProgram program(compressed);
            // Pad bits go out from bit 7 down: 0x80 with length 1 is a single one, and 0x40 with
            // length 2 is a zero followed by a one.
            program.pad(op::kHdr, 1, {0x80});
            program.pad(op::kTdr, 2, {0x40});
            program.op(op::kState, {state::kIdle});
            // In a compressed program a data field starts with a method byte, here the plain one.
            // The pads above have no such byte in either mode.
            program.shift(opcode, 8,
                          {{field::kTdi, compressed ? Bytes{kMethodPlain, 0xA5} : Bytes{0xA5}}});
            program.end();
            EXPECT_EQ(run.play(program), 0);

            Bytes expected = test::tmsPathCommands(kResetPath) + test::tmsPathCommands("0");
            // The shift first goes from IDLE to DRPAUSE with 1010 and only then to DRSHIFT with
            // 10.
            expected = expected + test::tmsPathCommands("1010") + test::tmsPathCommands("10");
            expected =
                expected + Bytes{0x11} + test::pulseCommands();  // head pad: TDI only, then a pulse
            // The first seven bits of 0xA5, from bit 7 down, are 1 0 1 0 0 1 0. The eighth, a one,
            // is handled apart because TDI is set without its own pulse.
            for (int i = 0; i < 7; ++i) {
                expected = expected + test::tdiBitWithPulse(((0xA5 >> (7 - i)) & 1) != 0);
            }
            expected = expected + Bytes{0x11};            // last data bit, not clocked
            expected = expected + test::pulseCommands();  // clocks it
            expected = expected + test::tdiBitWithPulse(false) + Bytes{0x11};  // tail pad 0, 1
            // In Shift-DR the clock edge that leaves with TMS high still shifts one bit. The final
            // pad bit therefore waits on TDI for this move; a pulse of its own would shift it
            // twice.
            expected =
                expected + test::tmsPathCommands("10");  // to DRPAUSE clocks the last pad bit
            // Five ones, since the shift ended in DRPAUSE.
            expected = expected + test::tmsPathCommands("11111");  // final reset
            expected = expected + Bytes{0x0F};
            EXPECT_EQ(test::frameCommands(run.port), Bytes{0xFF} + expected);

            const auto scans = run.dataScans();
            // One scan shows that pads and data passed through a single visit. Packed from bit 7,
            // the 11 bits are 11010010 101, which gives 0xD2 and then 0xA0 with five unused low
            // bits.
            ASSERT_EQ(scans.size(), 1u);
            // 1 | 10100101 | 0 1  -> 11 bits
            EXPECT_EQ(scans[0], (Bytes{0xD2, 0xA0}));
        }
    }
}

// The target sits nearest TDI; a second device with a 4-bit IR, nearer TDO, is held in
// BYPASS by the head pads: instruction pads go to its IR, data pads to its bypass bit.
TEST(VmeEngine, TwoDeviceChainWithHeadPads) {
    sim::JtagDeviceProfile other = test::bareDevice();
    other.irLength = 4;
    other.idcodeOpcode = 0x1;
    VmeRun run({test::defaultDevice(), other});
    VmeProgram program;
    // Head pads leave first and so travel to the device nearest TDO. Four ones fill its 4-bit IR,
    // and all ones is BYPASS in IEEE 1149.1.
    program.pad(op::kHir, 4, {0xF0});
    program.pad(op::kHdr, 1, {0x00});
    loadInstruction(program, 0x3C);
    // The other device's bypass bit comes out before the target's data and must not be compared.
    // Counted as data, that captured zero would turn 0,0,1,1,1,1,0,0 into 0,0,0,1,1,1,1,0, which
    // is 0x1E instead of 0x3C.
    program.shift(op::kSdr, 8,
                  {{field::kTdi, {0x00}}, {field::kTdo, {0x3C}}, {field::kMask, {0xFF}}});
    // The text reaches the sink only if the run got past the compare above.
    program.op(op::kMessage).number(2).raw({'o', 'k'});
    program.end();
    EXPECT_EQ(run.play(program), 0) << run.sink.infoText();
    EXPECT_NE(run.sink.infoText().find("ok\n"), std::string::npos);
    EXPECT_EQ(run.chain.device(0).instruction(), 0xE0u) << "the final reset selects IDCODE again";
    const auto& scans = run.recorder.scans();
    ASSERT_GE(scans.size(), 2u);
    EXPECT_EQ(scans[0].kind, sim::ScanKind::Ir);
    // 4 head pad bits plus 8 instruction bits; the data scan below is 1 bypass bit plus 8 data
    // bits.
    EXPECT_EQ(scans[0].tdi.size(), 12u);
    EXPECT_EQ(scans[1].tdi.size(), 9u);
}

TEST(VmeEngine, CompareUnderMask) {
    struct Case {
        const char* name;
        Bytes tdo;
        Bytes mask;  // empty: no MASK field
        int result;
    };
    // The device returns 0x3C. Expected 0x3D differs in bit 0 only, which mask 0xFE leaves out, so
    // that case passes. Expected 0xBC differs in bit 7 only, the one bit that mask 0x80 keeps, so
    // it fails.
    const Case cases[] = {
        {"match", {0x3C}, {}, 0},
        {"mismatch", {0x3D}, {}, -1},
        {"mismatch_masked_out", {0x3D}, {0xFE}, 0},
        {"mismatch_under_mask", {0xBC}, {0x80}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VmeRun run;
        VmeProgram program;
        loadInstruction(program, 0x3C);
        std::vector<Field> fields = {{field::kTdi, {0x00}}, {field::kTdo, c.tdo}};
        // Without a MASK field all bits count, which is why the single wrong bit in "mismatch" is
        // enough to fail.
        if (!c.mask.empty()) {
            fields.push_back({field::kMask, c.mask});
        }
        program.shift(op::kSdr, 8, fields).end();
        EXPECT_EQ(run.play(program), c.result);
        // TDO is sampled for the 8 data bits and not for the SIR, which has no TDO field. The
        // count also shows that a failed compare is not retried here.
        EXPECT_EQ(run.chain.tdoSamples(), 8u);
        EXPECT_EQ(run.sink.infoText().find("verification fail") != std::string::npos,
                  c.result == -1);
    }
}

TEST(VmeEngine, AllZeroMaskDisplaysTheReadData) {
    struct Case {
        std::uint8_t instruction;
        int bits;
        const char* text;
    };
    // The value is printed in whole bytes, so 12 bits of 0x12345678 give the low 0x678 shown as
    // 0x0678, and 12 bits of 0x21111043 give 0x0043. One bit shows bit 0 alone: 0x00 for the first
    // value, 0x01 for the second.
    for (const Case& c :
         {Case{0x3C, 8, "Display Data: 0x3C\n\n"}, Case{0x16, 32, "Display Data: 0x12345678\n\n"},
          Case{0x16, 1, "Display Data: 0x00\n\n"}, Case{0x16, 12, "Display Data: 0x0678\n\n"},
          Case{0xE0, 1, "Display Data: 0x01\n\n"}, Case{0xE0, 12, "Display Data: 0x0043\n\n"},
          Case{0xE0, 32, "Display Data: 0x21111043\n\n"}}) {
        SCOPED_TRACE(c.text);
        VmeRun run;
        VmeProgram program;
        loadInstruction(program, c.instruction);
        // Rounded up to whole bytes: 1 bit takes one byte, 12 bits take two.
        const Bytes zeros(static_cast<std::size_t>((c.bits + 7) / 8), 0);
        // All ones match none of the values read, so result 0 proves that the zero mask switched
        // the compare off.
        Bytes wrongTdo(zeros.size(), 0xFF);
        program.shift(op::kSdr, static_cast<std::uint32_t>(c.bits),
                      {{field::kTdo, wrongTdo}, {field::kMask, zeros}});
        program.end();
        EXPECT_EQ(run.play(program), 0);
        EXPECT_NE(run.sink.infoText().find(c.text), std::string::npos) << run.sink.infoText();
    }
}

TEST(VmeEngine, UsercodeCheck) {
    for (bool matches : {true, false}) {
        SCOPED_TRACE(matches);
        VmeRun run;
        VmeProgram program;
        // Arms the check for the data compare that follows, so it has to come before that shift.
        program.op(op::kUsercodeCheck);
        loadInstruction(program, 0x16);
        program.shift(op::kSdr, 32,
                      {{field::kTdi, Bytes(4, 0)},
                       {field::kTdo, test::shiftBytes(matches ? 0x12345678 : 0x12345679, 32)}});
        // A marker after the check: its text in the sink tells whether the rest of the program was
        // played.
        program.op(op::kMessage).number(4).raw({'m', 'o', 'r', 'e'});
        program.end();
        const int result = run.play(program);
        const std::string info = run.sink.infoText();
        if (matches) {
            // A match stops the run early with 1 instead of 0, and the PASS box is still printed.
            EXPECT_EQ(result, 1);
            EXPECT_NE(info.find("USERCODE verification passed.  Programming aborted. \n\n"),
                      std::string::npos);
            EXPECT_EQ(info.find("more\n"), std::string::npos) << "the run went on";
        } else {
            // A mismatch is no failure here: it means the part still needs programming, so the run
            // goes on and ends with 0.
            EXPECT_EQ(result, 0);
            EXPECT_NE(info.find("USERCODE verification failed.  Continue programming......\n\n"),
                      std::string::npos);
            EXPECT_NE(info.find("more\n"), std::string::npos);
        }
        EXPECT_NE(info.find("+=======+\n| PASS! |\n+=======+\n\n"), std::string::npos);
        // The flag is cleared on both outcomes.
        EXPECT_EQ(run.engine->flowFlags() & flow::kUsercodeArmed, 0);
    }
}

TEST(VmeEngine, Vendor3RetriesFailedReads) {
    for (std::uint8_t vendor : {1, 3}) {
        SCOPED_TRACE(static_cast<int>(vendor));
        VmeRun run;
        VmeProgram program;
        program.op(op::kVendorId, {vendor});
        loadInstruction(program, 0x16);
        // The USERCODE register never holds 0xAAAAAAAA, so every attempt fails and the retry limit
        // is reached.
        program.shift(op::kSdr, 32, {{field::kTdi, Bytes(4, 0)}, {field::kTdo, Bytes(4, 0xAA)}});
        program.end();
        EXPECT_EQ(run.play(program), -1);
        // Vendor 3 gets the first read plus 30 retries; vendor 1 gets the first read alone.
        const int reads = vendor == 3 ? 31 : 1;
        // 31 reads of 32 bits make 992 samples, so the recovery between two reads takes none
        // itself.
        EXPECT_EQ(run.chain.tdoSamples(), static_cast<std::uint64_t>(reads * 32));
        const auto& pauses = run.port.pauses();
        // 100 ms after clearing the box, one 1 ms pause per recovery, 1 ms after the run.
        EXPECT_EQ(pauses.size(), static_cast<std::size_t>(2 + reads - 1));
        // For vendor 3 that is 30 recoveries plus the pause after the run, 31 in all, which
        // happens to equal the number of reads. For vendor 1 only the closing pause is left.
        EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 1), reads);
    }
}

TEST(VmeEngine, DelayValues) {
    struct Case {
        std::uint32_t t;
        int ms;
    };
    // With bit 15 set, the low 15 bits are milliseconds: 0x8005 is 5 and 0xFFFF is 32767.
    // Otherwise the value is divided by 1000 with 1 as the floor: 2500 gives 2, while 10 and 0
    // give 1. Bits above 15 are dropped, so 0x18005 acts as 0x8005.
    for (const Case& c : {Case{0x8005, 5}, Case{2500, 2}, Case{10, 1}, Case{0, 1}, Case{0x8000, 0},
                          Case{0xFFFF, 32767}, Case{0x18005, 5}}) {
        SCOPED_TRACE(c.t);
        VmeRun run;
        VmeProgram program;
        program.op(op::kState, {state::kIdle});
        program.op(op::kDelay).number(c.t).end();
        EXPECT_EQ(run.play(program), 0);
        EXPECT_EQ(run.port.pauses(), (std::vector<int>{100, c.ms, 1}));
        // The pending moves went out before the pause.
        ASSERT_GE(run.port.writes().size(), 3u);
        EXPECT_EQ(test::clockedTms(run.port.writes()[1]), kResetPath + "0");
    }
}

TEST(VmeEngine, ClocksPulseTck) {
    VmeRun run;
    VmeProgram program;
    program.op(op::kState, {state::kIdle}).op(op::kClocks).number(300).end();
    EXPECT_EQ(run.play(program), 0);
    // The 300 pulses keep TMS low, so the TAP stays in IDLE and the final reset needs only three
    // ones.
    EXPECT_EQ(test::clockedTms(test::frameCommands(run.port)),
              kResetPath + "0" + std::string(300, '0') + "111");
}

TEST(VmeEngine, ChecksumOfReadData) {
    VmeRun run;
    VmeProgram program;
    program.op(op::kEndDr, {state::kIdle});  // every data shift captures afresh
    loadInstruction(program, 0x3C);
    // 0x3C is read as 0,0,1,1,1,1,0,0: bits 2..5 set -> 4 + 8 + 16 + 32.
    const std::vector<Field> fields = {
        {field::kTdi, {0x00}}, {field::kTdo, {0xFF}}, {field::kChecksumMask, {0xFF}}};
    // Each shift adds 60, so two give 120, printed as 0078.
    program.shift(op::kSdr, 8, fields).shift(op::kSdr, 8, fields).end();
    EXPECT_EQ(run.play(program), 0) << "checksum shifts do not compare";
    const std::string tail = "+=======+\n| PASS! |\n+=======+\n\nData Checksum: 0078\n\n";
    const std::string info = run.sink.infoText();
    ASSERT_GE(info.size(), tail.size());
    EXPECT_EQ(info.substr(info.size() - tail.size()), tail);
}

TEST(VmeEngine, DisplayShowsAndClearsTheChecksum) {
    VmeRun run;
    VmeProgram program;
    program.op(op::kEndDr, {state::kIdle});
    loadInstruction(program, 0x3C);
    program.shift(op::kSdr, 8,
                  {{field::kTdi, {0x00}}, {field::kTdo, {0x00}}, {field::kChecksumMask, {0xFF}}});
    // The zero mask makes this a display shift, which also prints the sum so far, 003C from the
    // one shift before it, and resets it.
    program.shift(op::kSdr, 8, {{field::kTdo, {0x00}}, {field::kMask, {0x00}}});
    program.end();
    EXPECT_EQ(run.play(program), 0);
    const std::string info = run.sink.infoText();
    EXPECT_NE(info.find("Display Data: 0x3C\n\nData Checksum: 003C\n\n"), std::string::npos);
    // Searching from the PASS box onward shows that no second checksum line follows at the end of
    // the run, since the sum was already cleared.
    EXPECT_EQ(info.find("Data Checksum", info.find("PASS")), std::string::npos);
}

// TDO_AGAIN compares against what the previous data shift sent: a register that keeps
// its value passes, one that captures something else fails.
TEST(VmeEngine, TdoAgainComparesWithThePreviousTdi) {
    for (std::uint8_t instruction : {0x33, 0x3C}) {
        SCOPED_TRACE(static_cast<int>(instruction));
        VmeRun run;
        VmeProgram program;
        loadInstruction(program, instruction);
        program.shift(op::kSdr, 16, {{field::kTdi, {0xC5, 0xA3}}});
        // TDO_AGAIN carries no bytes of its own. This shift sends zeros, so the passing case shows
        // that the expected value is the earlier C5 A3 and not this shift's own TDI.
        program.shift(op::kSdr, 16, {{field::kTdi, {0x00, 0x00}}, {field::kTdoAgain, {}}});
        program.end();
        EXPECT_EQ(run.play(program), instruction == 0x33 ? 0 : -1);
    }
}

TEST(VmeEngine, CascadeStaysInShift) {
    VmeRun run;
    VmeProgram program;
    // The flag has to be set before the first shift of the series, as it decides how that shift
    // ends.
    program.op(op::kFlowSet).number(flow::kCascade);
    program.op(op::kState, {state::kDrPause});
    program.shift(op::kSdr, 8, {{field::kTdi, {0xF0}}});
    program.shift(op::kSdr, 8, {{field::kTdi, {0x0F}}});
    // The last shift of the series is an ordinary one: it stays in the scan and leaves it.
    program.op(op::kFlowClear).number(flow::kCascade);
    program.shift(op::kSdr, 8, {{field::kTdi, {0xAA}}});
    program.end();
    EXPECT_EQ(run.play(program), 0);
    const auto scans = run.dataScans();
    ASSERT_EQ(scans.size(), 1u);
    // All 24 bits sit in one scan, in the order sent; leaving and capturing again between the
    // shifts would have split them.
    EXPECT_EQ(scans[0], (Bytes{0xF0, 0x0F, 0xAA}));
}

TEST(VmeEngine, EnableAndTrstOnlyMoveTheMirror) {
    VmeRun run;
    VmeProgram program;
    program.op(op::kEnable, {0x1F}).op(op::kTrst, {0x01}).end();
    EXPECT_EQ(run.play(program), 0);
    EXPECT_EQ(run.engine->pinMirror() & (ispVME::kPinEnable | ispVME::kPinTrst),
              ispVME::kPinEnable | ispVME::kPinTrst);
    // The same commands as for an empty program: neither pin produces anything for the adapter.
    EXPECT_EQ(test::frameCommands(run.port), Bytes{0xFF} + test::tmsPathCommands(kResetPath) +
                                                 test::tmsPathCommands(kResetPath) + Bytes{0x0F});
    // Each of the two opcodes adds a 1 ms pause between the opening 100 ms and the closing 1 ms.
    EXPECT_EQ(run.port.pauses(), (std::vector<int>{100, 1, 1, 1}));

    VmeRun off;
    VmeProgram program2;
    // ENABLE with 0x02 turns the pin off again although the operand is not zero.
    program2.op(op::kEnable, {0x1F}).op(op::kEnable, {0x02}).op(op::kTrst, {0x00}).end();
    EXPECT_EQ(off.play(program2), 0);
    EXPECT_EQ(off.engine->pinMirror() & (ispVME::kPinEnable | ispVME::kPinTrst), 0);
}

TEST(VmeEngine, MessagesAndSkips) {
    VmeRun run;
    VmeProgram program;
    program.op(op::kMessage).number(5).raw({'H', 'e', 'l', 'l', 'o'});
    // The three bytes must be stepped over unread as opcodes, or the run would not get to the
    // commands after them.
    program.op(op::kSkip).number(3).raw({0x7F, 0x7F, 0x7F});
    program.op(op::kFrequency).number(1000000).op(op::kMaxSize).number(64);
    program.end();
    EXPECT_EQ(run.play(program), 0);
    EXPECT_NE(run.sink.infoText().find("Hello\n"), std::string::npos);
}

TEST(VmeEngine, MalformedProgramsEndWithFileError) {
    struct Case {
        const char* name;
        Bytes program;  // after the data-mode byte
    };
    // Several cases simply run out of bytes. 0x88 and 0x80 have bit 7 set, so their numbers want
    // another byte. A length of 0x40 is 64 bits, or 8 bytes, with one present. The message
    // announces 0x20 characters and has one.
    const Case cases[] = {
        {"missing_end_program", {op::kState, state::kIdle}},
        {"empty_program", {}},
        {"unknown_opcode", {0x01}},
        {"opcode_with_bit7", {0x90}},
        {"pad_without_terminator", {op::kHir, 0x08, 0x13, 0xFF, 0x71, op::kEndProgram}},
        {"unknown_field_code", {op::kSdr, 0x08, 0x17, 0x00, 0x70, op::kEndProgram}},
        {"field_code_with_bit7", {op::kSdr, 0x08, 0x93, 0x00, 0x70, op::kEndProgram}},
        {"shift_length_runs_out", {op::kSdr, 0x88}},
        {"field_runs_out", {op::kSdr, 0x40, 0x13, 0x00}},
        {"delay_number_runs_out", {op::kDelay, 0x80}},
        {"flow_number_runs_out", {op::kFlowSet, 0xFF}},
        {"message_runs_out", {op::kMessage, 0x20, 'a'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VmeRun run;
        VmeProgram program;
        // No end() is added here, so a case that should fail for another reason than a missing end
        // carries END_PROGRAM itself.
        program.raw(c.program);
        EXPECT_EQ(run.play(program), -4);
        EXPECT_NE(run.sink.infoText().find("Failed due to file error\n\n+=======+\n| FAIL! |\n"),
                  std::string::npos);
    }
    VmeRun badMode;
    // Written by hand because VmeProgram supplies the data-mode byte itself. 0xF3 is refused as a
    // mode even though a valid END_PROGRAM follows.
    std::vector<std::uint8_t> bytes = {'_', '_', 'V', 'M',  'E',
                                       '3', '.', '0', 0xF3, op::kEndProgram};
    EXPECT_EQ(badMode.playFile(test::writeFile("mode.vme", bytes)), -4);
}

TEST(VmeEngine, StopRequestEndsTheRunBetweenOpcodes) {
    VmeRun run;
    int frames = 0;
    run.port.setResponder([&run, &frames, responder = test::chainResponder(run.chain)](
                              const test::TestPort::Bytes& written, test::TestPort& port) {
        responder(written, port);
        // The start frame is number 1, so the third is the one sent by the DELAY after "b". It is
        // answered before the flag is raised, and so completes normally.
        if (++frames == 3) {
            run.stop.store(1);
        }
    });
    VmeProgram program;
    for (int i = 0; i < 20; ++i) {
        // Each DELAY sends the moves before it: frame 2 after "a", frame 3 after "b".
        program.op(op::kMessage).number(1).raw({static_cast<std::uint8_t>('a' + i)});
        // The states alternate so that each DELAY has a move to send. Repeating IDLE would leave
        // nothing pending, no frame would go out and the count would stall.
        program.op(op::kState, {i % 2 == 0 ? state::kIdle : state::kDrPause});
        program.op(op::kDelay).number(0x8001);
    }
    program.end();
    // A stopped run returns the same result as a file error and gets the same text.
    EXPECT_EQ(run.play(program), -4);
    const std::string info = run.sink.infoText();
    EXPECT_NE(info.find("b\n"), std::string::npos);
    EXPECT_EQ(info.find("c\n"), std::string::npos);
    EXPECT_NE(info.find("Failed due to file error"), std::string::npos);
}

}  // namespace
}  // namespace fennick
