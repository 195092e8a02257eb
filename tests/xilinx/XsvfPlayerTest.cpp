/*
 * Plays small XSVF files, built byte by byte, through the player into a simulated JTAG device and
 * checks three views of the result: the pin trace, the state of the device and the player's own
 * info. PlayerRun wires these parts together for one playback; a test builds a file with
 * XsvfBytes, calls play and only then looks at trace, waits, console text or captured bits. Since
 * every run starts with the same reset, traces are compared after that prefix. The groups cover
 * TAP moves, shifts and their retries, length limits, XSDRINC, and the remaining commands
 * including end of file and stop requests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "XsvfTestPins.h"
#include "jtag/XsvfMemorySource.h"
#include "xilinx/XsvfPlayer.h"

namespace fennick::xsvftest {
namespace {

using namespace fennick::xsvf;
using S = jtag::TapState;

// TMS high and one clock, then five more clocks: the reset that starts every run.
const std::string kResetTrace = "McCcCcCcCcCcC";

// Writes TMS levels in the notation of the pin trace: M or m for TMS high or low, then c and C for
// the clock going low and high. "01" becomes "mcCMcC", one full clock per level.
std::string transitions(const std::string& tmsLevels) {
    std::string trace;
    for (char level : tmsLevels) {
        trace += level == '1' ? "McC" : "mcC";
    }
    return trace;
}

// Device, pins, source and player for one playback. A test that needs to compare two playbacks
// makes two of these, so that neither the device state nor the trace of the first leaks into the
// second.
struct PlayerRun {
    explicit PlayerRun(sim::JtagDeviceProfile profile = xsvfTestDevice())
        : device(std::move(profile)) {}

    // The player refers to the source, so both are kept as members; tests can then ask the source
    // how many bytes were consumed after the run has ended. info() and player are usable only
    // after this call, since player is null before it.
    int play(const XsvfBytes& file, const StopFlag* stop = nullptr) {
        source = std::make_unique<XsvfMemorySource>(file.bytes);
        player = std::make_unique<XsvfPlayer>(pins, *source, console.sink());
        return player->playXsvf(stop);
    }
    // A trace shorter than the reset is reported by the EXPECT and then yields an empty string,
    // because substr with a start past the end would throw and hide the real failure.
    std::string traceAfterReset() const {
        EXPECT_EQ(pins.trace.substr(0, kResetTrace.size()), kResetTrace);
        return pins.trace.size() >= kResetTrace.size() ? pins.trace.substr(kResetTrace.size())
                                                       : std::string();
    }
    const SXsvfInfo& info() const { return player->info(); }

    // Declaration order matters: pins is built from device.chain, so device has to come first.
    // Destruction runs the other way round, so the player goes before the source, the console and
    // the pins it works with.
    XsvfChain device;
    TracePins pins{device.chain};
    ConsoleCapture console;
    std::unique_ptr<XsvfMemorySource> source;
    std::unique_ptr<XsvfPlayer> player;
};

// XSTATE commands that reach `state` from anywhere (the Exit2 states only via Pause).
XsvfBytes& reach(XsvfBytes& file, S state) {
    // Exit2 can be entered only from the Pause state of the same column, so that state is put in
    // front as a command of its own. This adds one to the command count.
    if (state == S::DrExit2) {
        file.op(XSTATE).state(S::DrPause);
    } else if (state == S::IrExit2) {
        file.op(XSTATE).state(S::IrPause);
    }
    return file.op(XSTATE).state(state);
}

// Lists the bits in the order they are shifted, lowest first, to match what the device records.
// bitsOf(0x0ABC, 12) gives 0,0,1,1, 1,1,0,1, 0,1,0,1. The count may not exceed 32, the width of
// the value.
std::vector<std::uint8_t> bitsOf(std::uint32_t value, int count) {
    std::vector<std::uint8_t> bits;
    for (int i = 0; i < count; ++i) {
        bits.push_back(static_cast<std::uint8_t>((value >> i) & 1u));
    }
    return bits;
}

const char* kSuccessLine = "SUCCESS - Completed XSVF execution.\n";

// ---- TAP moves -----------------------------------------------------------------------

TEST(XsvfPlayerTap, EveryLegalMoveLandsTheDeviceInTheTargetState) {
    // With 16 states there are 256 pairs. Each Exit2 target is ruled out for 14 starting states,
    // so 28 pairs are skipped and 228 are played, each on a new device.
    for (int f = 0; f < jtag::kTapStateCount; ++f) {
        for (int t = 0; t < jtag::kTapStateCount; ++t) {
            const auto from = static_cast<S>(f);
            const auto to = static_cast<S>(t);
            // Exit2 to itself is not counted as illegal here, since reach already arrives there
            // and no second command is added for equal states.
            const bool illegal = (to == S::DrExit2 && from != S::DrPause && from != S::DrExit2) ||
                                 (to == S::IrExit2 && from != S::IrPause && from != S::IrExit2);
            if (illegal) {
                continue;
            }
            PlayerRun run;
            XsvfBytes file;
            reach(file, from);
            // Equal states get no second XSTATE: repeating the command can cause a real loop
            // through the TAP, which the next test checks on its own.
            if (to != from) {
                file.op(XSTATE).state(to);
            }
            file.op(XCOMPLETE);
            ASSERT_EQ(run.play(file), kSuccess) << f << " -> " << t;
            EXPECT_EQ(run.device.state(), to) << f << " -> " << t;
            // The player keeps its own idea of the TAP state and never reads it back from the
            // device, so both are compared; if they drifted apart, later moves would start from
            // the wrong place.
            EXPECT_EQ(run.info().tapState, to) << f << " -> " << t;
        }
    }
}

TEST(XsvfPlayerTap, MovesToTheStateOneIsInFollowTheirExactPaths) {
    struct Case {
        S state;
        std::string tmsAfterArrival;  // TMS levels of the second XSTATE's transitions
    };
    const Case cases[] = {
        {S::DrPause, "111010"},   // Exit2, Update, Select, Capture, Exit1, Pause
        {S::IrPause, "1111010"},  // Exit2, Update, DR-Select, IR-Select, Capture, Exit1, Pause
        {S::Idle, ""},
        {S::DrShift, ""},
    };
    // The same prefix is played twice, first alone and then with the second XSTATE added. The
    // length of the first trace tells where the second command's transitions begin in the longer
    // one.
    for (const Case& c : cases) {
        PlayerRun run;
        XsvfBytes file;
        file.op(XSTATE).state(c.state);
        // XCOMPLETE goes onto a copy, so that file stays open for the second XSTATE below.
        ASSERT_EQ(run.play(XsvfBytes(file).op(XCOMPLETE)), kSuccess);
        const std::size_t firstMove = run.pins.trace.size();

        PlayerRun twice;
        file.op(XSTATE).state(c.state).op(XCOMPLETE);
        ASSERT_EQ(twice.play(file), kSuccess);
        // Repeating a Pause state makes a full loop out through Update and back, while repeating
        // Idle or DR-Shift clocks nothing at all.
        EXPECT_EQ(twice.pins.trace.substr(firstMove), transitions(c.tmsAfterArrival))
            << jtag::tapStateName(c.state);
        EXPECT_EQ(twice.device.state(), c.state);
    }
}

TEST(XsvfPlayerTap, ResetAlwaysClocksSixTimesWithTmsHigh) {
    PlayerRun run;
    // Already in RESET after the start: the move is still made.
    ASSERT_EQ(run.play(XsvfBytes().op(XSTATE).state(S::Reset).op(XCOMPLETE)), kSuccess);
    // The second copy of the reset trace comes from the XSTATE command. A reset is not skipped for
    // being in RESET already, unlike a repeated Idle.
    EXPECT_EQ(run.pins.trace, kResetTrace + kResetTrace);

    PlayerRun fromShift;
    ASSERT_EQ(
        fromShift.play(
            XsvfBytes().op(XSTATE).state(S::IrShift).op(XSTATE).state(S::Reset).op(XCOMPLETE)),
        kSuccess);
    EXPECT_EQ(fromShift.device.state(), S::Reset);
    EXPECT_TRUE(fromShift.pins.trace.ends_with(kResetTrace));
}

TEST(XsvfPlayerTap, ImpossibleStatesGiveCodeFiveWithoutTouchingThePins) {
    struct Case {
        S before;
        std::uint8_t target;  // as the file has it
    };
    // Two kinds of bad target are mixed: real states that cannot be entered from where the device
    // is, such as DR-Exit2 from IR-Pause, and the bytes 16 and 0xFF, which lie beyond the 16 state
    // codes.
    const std::uint8_t drExit2 = jtag::xsvfCode(S::DrExit2);
    const std::uint8_t irExit2 = jtag::xsvfCode(S::IrExit2);
    const Case cases[] = {{S::Idle, drExit2},    {S::DrShift, drExit2}, {S::IrPause, drExit2},
                          {S::DrPause, irExit2}, {S::Reset, irExit2},   {S::Idle, 16},
                          {S::DrPause, 0xFF}};
    for (const Case& c : cases) {
        PlayerRun run;
        XsvfBytes file;
        file.op(XSTATE).state(c.before);
        ASSERT_EQ(run.play(XsvfBytes(file).op(XCOMPLETE)), kSuccess);
        const std::string before = run.pins.trace;

        PlayerRun bad;
        // The target is written as a raw byte because 16 and 0xFF have no state to name them.
        file.op(XSTATE).u8(c.target).op(XCOMPLETE);
        EXPECT_EQ(bad.play(file), kErrorIllegalState)
            << jtag::tapStateName(c.before) << " -> " << int(c.target);
        // An identical trace shows that the target is judged before the first clock. A move that
        // was begun and then given up would leave the device somewhere in between.
        EXPECT_EQ(bad.pins.trace, before);
        EXPECT_EQ(bad.device.state(), c.before);
        EXPECT_EQ(bad.console.text(),
                  "ERROR:  Illegal state specification\n"
                  "ERROR at or near XSVF command #2.  See line #2 in the XSVF ASCII file.\n");
    }
}

TEST(XsvfPlayerTap, EndStatesAcceptOnlyZeroAndOne) {
    for (std::uint8_t command : {XENDIR, XENDDR}) {
        for (int value = 0; value < 4; ++value) {
            PlayerRun run;
            const int result = run.play(
                XsvfBytes().op(command).u8(static_cast<std::uint8_t>(value)).op(XCOMPLETE));
            // The operand is a choice, not a state code: 0 stands for Idle and 1 for the Pause
            // state of the column. 2 and 3 are refused with the illegal-state error.
            EXPECT_EQ(result, value <= 1 ? kSuccess : kErrorIllegalState)
                << int(command) << " " << value;
        }
    }
    PlayerRun run;
    ASSERT_EQ(run.play(XsvfBytes().op(XENDIR).u8(1).op(XENDDR).u8(1).op(XCOMPLETE)), kSuccess);
    EXPECT_EQ(run.info().endIrState, S::IrPause);
    EXPECT_EQ(run.info().endDrState, S::DrPause);
}

// ---- shifts --------------------------------------------------------------------------

TEST(XsvfPlayerShift, InstructionBitsGoOutLeastSignificantFirstAndEndWhereAsked) {
    sim::JtagDeviceProfile device = xsvfTestDevice();
    // A register length that is no multiple of 8 shows which bits of the first byte count. Of 0x02
    // just the two lowest bits are shifted, after the eight of 0x5A.
    device.irLength = 10;
    PlayerRun run(device);
    // 10 bits, two bytes: 0x02 0x5A -> 10 0101 1010
    ASSERT_EQ(run.play(XsvfBytes().op(XSIR).u8(10).u8(0x02).u8(0x5A).op(XCOMPLETE)), kSuccess);
    EXPECT_EQ(run.device.instruction(), 0x25Au);
    EXPECT_EQ(run.device.state(), S::Idle);

    PlayerRun paused(device);
    // With XENDIR 1 the shift stops in IR-Pause. The value sent is 0x100, so it would be noticed
    // had it taken effect.
    ASSERT_EQ(
        paused.play(XsvfBytes().op(XENDIR).u8(1).op(XSIR).u8(10).u8(0x01).u8(0x00).op(XCOMPLETE)),
        kSuccess);
    EXPECT_EQ(paused.device.state(), S::IrPause);
    // Pause-IR is reached without Update-IR: the old instruction still holds.
    EXPECT_EQ(paused.device.instruction(), xsvfTestDevice().idcodeOpcode);
}

TEST(XsvfPlayerShift, ShiftSetsTmsHighOnlyWithTheLastBit) {
    PlayerRun run;
    // 0x05 goes out as 1, 0, 1. TMS is already low from the last transition, so the first two bits
    // set only TDI; the M before the third bit both sends it and leaves IR-Shift for Exit1.
    ASSERT_EQ(run.play(XsvfBytes().op(XSIR).u8(3).u8(0x05).op(XCOMPLETE)), kSuccess);
    // Reset -> Idle -> DR-Select -> IR-Select -> IR-Capture -> IR-Shift, three bits (the last
    // with TMS high), Exit1 -> Update -> Idle.
    EXPECT_EQ(run.traceAfterReset(),
              transitions("01100") + "DcC" + "dcC" + "MDcC" + transitions("10"));
}

TEST(XsvfPlayerShift, DataBitsLeaveTheLastByteFirstAndCaptureTdo) {
    PlayerRun run;
    // A 12-bit register behind instruction 0x10, written and read back.
    const XsvfBytes file = XsvfBytes()
                               .op(XSIR)
                               .u8(8)
                               .u8(0x10)
                               .op(XSDRSIZE)
                               .u32(12)
                               .op(XSDR)
                               .u16(0x0ABC)
                               .op(XSDRTDO)
                               .u16(0x0000)
                               .u16(0x0ABC)
                               .op(XCOMPLETE);
    // No XTDOMASK is set, so the XSDRTDO would pass whatever came back. The proof that the
    // register returned 0x0ABC is the captured value checked further down, not this result.
    ASSERT_EQ(run.play(file), kSuccess) << run.console.text();
    ASSERT_EQ(run.device.drUpdates().size(), 2u);
    EXPECT_EQ(run.device.drUpdates()[0], bitsOf(0x0ABC, 12));
    EXPECT_EQ(run.device.drUpdates()[1], bitsOf(0, 12));
    // 12 bits take two whole bytes, with the upper four bits of the first one unused.
    EXPECT_EQ(run.info().tdoCaptured.length, 2);
    EXPECT_EQ(run.info().tdoCaptured.value(), 0x0ABCu);
    EXPECT_EQ(run.console.text(), kSuccessLine);
}

TEST(XsvfPlayerShift, ComparesOnlyTheBitsTheMaskSelects) {
    struct Case {
        std::uint32_t expected;
        std::uint32_t mask;
        int result;
    };
    // The cases flip single parts of the IDCODE and vary the mask. A wrong top nibble fails under
    // a full mask and passes once 0x0FFFFFFF leaves it out, while a wrong bit 0 still fails under
    // that same mask.
    const std::uint32_t idcode = xsvfTestDevice().idcode;
    const Case cases[] = {
        {idcode, 0xFFFFFFFFu, kSuccess},
        {idcode ^ 0xF0000000u, 0xFFFFFFFFu, kErrorTdoMismatch},
        {idcode ^ 0xF0000000u, 0x0FFFFFFFu, kSuccess},
        {idcode ^ 0x00000001u, 0x0FFFFFFFu, kErrorTdoMismatch},
        {idcode ^ 0x00800000u, 0xFF7FFFFFu, kSuccess},
        {0x12345678u, 0x00000000u, kSuccess},
    };
    // The mask command follows XSDRSIZE because the current shift length decides how many mask
    // bytes are read from the file.
    for (const Case& c : cases) {
        PlayerRun run;
        const XsvfBytes file = XsvfBytes()
                                   .op(XSDRSIZE)
                                   .u32(32)
                                   .op(XTDOMASK)
                                   .u32(c.mask)
                                   .op(XSDRTDO)
                                   .u32(0)
                                   .u32(c.expected)
                                   .op(XCOMPLETE);
        EXPECT_EQ(run.play(file), c.result) << std::hex << c.expected << " " << c.mask;
    }
}

// The buffers start empty: an unset expected value compares nothing, and an unset TDO mask
// masks every bit, so files set XTDOMASK before they compare.
TEST(XsvfPlayerShift, XsdrBeforeAnyExpectedValueAlwaysMatches) {
    PlayerRun run;
    // Forcing TDO to 1 makes the captured byte 0xFF, which would differ from a zero expectation.
    // The eight reads show that TDO is sampled for each bit even when nothing is compared.
    run.pins.forcedTdo = 1;
    ASSERT_EQ(run.play(XsvfBytes().op(XSDRSIZE).u32(8).op(XSDR).u8(0x00).op(XCOMPLETE)), kSuccess);
    EXPECT_EQ(run.pins.reads, 8);

    PlayerRun unmasked;
    // Here an expected value of 0 is given and 0xFF is captured. It still matches, because with
    // the empty mask no bit takes part.
    unmasked.pins.forcedTdo = 1;
    EXPECT_EQ(unmasked.play(XsvfBytes().op(XSDRSIZE).u32(8).op(XSDRTDO).u8(0).u8(0).op(XCOMPLETE)),
              kSuccess);
}

TEST(XsvfPlayerShift, ZeroBitsShiftNothingButStillWaitWhenARunTestTimeIsSet) {
    // Without a run test time a shift of zero bits leaves no mark on the pins: the player does not
    // even pass through DR-Shift, and stays in RESET.
    PlayerRun quiet;
    ASSERT_EQ(quiet.play(XsvfBytes().op(XSDRSIZE).u32(0).op(XSDR).op(XCOMPLETE)), kSuccess);
    EXPECT_EQ(quiet.traceAfterReset(), "");

    PlayerRun waiting;
    ASSERT_EQ(
        waiting.play(XsvfBytes().op(XRUNTEST).u32(7).op(XSDRSIZE).u32(0).op(XSDR).op(XCOMPLETE)),
        kSuccess);
    // One transition leads from RESET to Idle, then the 7 requested units show up as 7 clocks with
    // TMS left low. The wait happens although no bit was shifted.
    EXPECT_EQ(waiting.traceAfterReset(), transitions("0") + "cCcCcCcCcCcCcC");
    EXPECT_EQ(waiting.pins.waits, (std::vector<std::int64_t>{7}));

    // XSIR with a length of 0 behaves the same way: it takes no data bytes and waits once.
    PlayerRun instruction;
    ASSERT_EQ(instruction.play(XsvfBytes().op(XRUNTEST).u32(3).op(XSIR).u8(0).op(XCOMPLETE)),
              kSuccess);
    EXPECT_EQ(instruction.pins.waits, (std::vector<std::int64_t>{3}));
}

TEST(XsvfPlayerShift, RunTestTimeIsWaitedInIdleAfterEachShift) {
    PlayerRun run;
    ASSERT_EQ(run.play(XsvfBytes()
                           .op(XRUNTEST)
                           .u32(100)
                           .op(XSIR)
                           .u8(8)
                           .u8(0x10)
                           .op(XSDRSIZE)
                           .u32(8)
                           .op(XSDR)
                           .u8(0x55)
                           .op(XCOMPLETE)),
              kSuccess);
    // One wait belongs to the XSIR and one to the XSDR. XRUNTEST sets a time that holds for all
    // later shifts and does not wait by itself.
    EXPECT_EQ(run.pins.waits, (std::vector<std::int64_t>{100, 100}));
    EXPECT_EQ(run.device.state(), S::Idle);
}

TEST(XsvfPlayerShift, RetriesFollowTheRepeatCountAndGrowTheWait) {
    struct Case {
        int repeat;
        std::uint32_t runTest;
        int result;
        int attempts;
        std::vector<std::int64_t> waits;
        bool throughPause;
    };
    // The repeat count is the number of extra attempts, so 2 means three scans. Each failed
    // attempt with one still to come raises the wait by a quarter, fraction dropped: 1000 to 1250,
    // then 1250 to 1562. The last attempt raises nothing, which is why 1562 appears twice. With a
    // repeat count of 0 the time stays at 1000 and the error is a plain mismatch instead of the
    // retry error.
    const Case cases[] = {
        {0, 0, kErrorTdoMismatch, 1, {}, false},
        {3, 0, kErrorMaxRetries, 4, {}, false},
        {0, 1000, kErrorTdoMismatch, 1, {1000}, false},
        {2, 1000, kErrorMaxRetries, 3, {1250, 1562, 1562}, true},
    };
    for (const Case& c : cases) {
        PlayerRun run;
        // 0xDEADBEEF can never match the test device's IDCODE under a full mask, so each case uses
        // up all its attempts.
        const XsvfBytes file = XsvfBytes()
                                   .op(XREPEAT)
                                   .u8(static_cast<std::uint8_t>(c.repeat))
                                   .op(XRUNTEST)
                                   .u32(c.runTest)
                                   .op(XSDRSIZE)
                                   .u32(32)
                                   .op(XTDOMASK)
                                   .u32(0xFFFFFFFF)
                                   .op(XSDRTDO)
                                   .u32(0)
                                   .u32(0xDEADBEEF)
                                   .op(XCOMPLETE);
        EXPECT_EQ(run.play(file), c.result) << c.repeat << "/" << c.runTest;
        // 32 TDO reads make one attempt, so this counts the scans directly.
        EXPECT_EQ(run.pins.reads, 32 * c.attempts) << c.repeat << "/" << c.runTest;
        EXPECT_EQ(run.pins.waits, c.waits) << c.repeat << "/" << c.runTest;
        // The detour through DR-Pause belongs to retries that have a wait. Retries with a run test
        // time of 0 go without it, as the second case shows.
        EXPECT_EQ(run.device.recorder.visited(S::DrPause), c.throughPause);
        // The longer waits apply to the one shift; the stored run test time must stay as the file
        // set it, or later commands would wait too long.
        EXPECT_EQ(run.info().runTestTime, static_cast<std::int32_t>(c.runTest));
    }
}

TEST(XsvfPlayerShift, ARetryThatMatchesEndsTheShiftSuccessfully) {
    PlayerRun run;
    // Forced levels apply to the first 32 reads, exactly one scan, and the device answers
    // afterwards.
    run.pins.forcedTdo = 0;
    run.pins.forcedReads = 32;  // the first attempt reads zeros, the second the real IDCODE
    const std::uint32_t idcode = xsvfTestDevice().idcode;
    ASSERT_EQ(run.play(XsvfBytes()
                           .op(XREPEAT)
                           .u8(1)
                           .op(XRUNTEST)
                           .u32(8)
                           .op(XSDRSIZE)
                           .u32(32)
                           .op(XTDOMASK)
                           .u32(0xFFFFFFFF)
                           .op(XSDRTDO)
                           .u32(0)
                           .u32(idcode)
                           .op(XCOMPLETE)),
              kSuccess);
    EXPECT_EQ(run.pins.reads, 64);
    // The failed attempt raises 8 to 10, and the matching second attempt waits with that raised
    // value, too, before the command ends.
    EXPECT_EQ(run.pins.waits, (std::vector<std::int64_t>{10, 10}));
}

TEST(XsvfPlayerShift, ShiftsThatStayInShiftNeitherWaitNorRetry) {
    PlayerRun run;
    // XSDRB opens a scan and XSDRC continues it, both without leaving DR-Shift. A wait would need
    // a move out of that state and so would break the scan into two.
    ASSERT_EQ(run.play(XsvfBytes()
                           .op(XRUNTEST)
                           .u32(50)
                           .op(XSIR)
                           .u8(8)
                           .u8(0x10)
                           .op(XSDRSIZE)
                           .u32(8)
                           .op(XSDRB)
                           .u8(0x0F)
                           .op(XSDRC)
                           .u8(0xF0)
                           .op(XCOMPLETE)),
              kSuccess);
    EXPECT_EQ(run.device.state(), S::DrShift);
    EXPECT_EQ(run.pins.waits, (std::vector<std::int64_t>{50}));  // the XSIR's only

    // XSDRE sends the last part and leaves DR-Shift for the end state chosen with XENDDR. Even
    // then the run test time is not waited; the one wait seen is again that of the XSIR.
    PlayerRun ending;
    ASSERT_EQ(ending.play(XsvfBytes()
                              .op(XRUNTEST)
                              .u32(50)
                              .op(XENDDR)
                              .u8(1)
                              .op(XSIR)
                              .u8(8)
                              .u8(0x10)
                              .op(XSDRSIZE)
                              .u32(8)
                              .op(XSDRB)
                              .u8(0x0F)
                              .op(XSDRE)
                              .u8(0xF0)
                              .op(XCOMPLETE)),
              kSuccess);
    EXPECT_EQ(ending.device.state(), S::DrPause);
    EXPECT_EQ(ending.pins.waits, (std::vector<std::int64_t>{50}));
    ASSERT_EQ(ending.device.drUpdates().size(), 0u);  // Pause-DR: nothing updated yet

    // A retry would have to start a new scan, which is impossible in the middle of one. So the
    // first mismatch ends the run with the plain mismatch error despite XREPEAT 3: 32 reads, one
    // attempt.
    PlayerRun mismatch;
    EXPECT_EQ(mismatch.play(XsvfBytes()
                                .op(XREPEAT)
                                .u8(3)
                                .op(XRUNTEST)
                                .u32(50)
                                .op(XSDRSIZE)
                                .u32(32)
                                .op(XSDRTDOB)
                                .u32(0)
                                .u32(0x12345678)
                                .op(XCOMPLETE)),
              kErrorTdoMismatch);
    EXPECT_EQ(mismatch.pins.reads, 32);
    EXPECT_TRUE(mismatch.pins.waits.empty());
}

TEST(XsvfPlayerShift, XsdrTdoEndsInTheEndStateAndComparesEveryBit) {
    const std::uint32_t idcode = xsvfTestDevice().idcode;
    PlayerRun run;
    // The two commands form one 64-bit scan. XSDRTDOB reads the IDCODE while 32 zeros move in, and
    // XSDRTDOE then reads those zeros back, hence its expected value of 0.
    ASSERT_EQ(run.play(XsvfBytes()
                           .op(XSDRSIZE)
                           .u32(32)
                           .op(XTDOMASK)
                           .u32(0)  // ignored by the B/C/E forms
                           .op(XSDRTDOB)
                           .u32(0)
                           .u32(idcode)
                           .op(XSDRTDOE)
                           .u32(0)
                           .u32(0)
                           .op(XCOMPLETE)),
              kSuccess);
    EXPECT_EQ(run.device.state(), S::Idle);

    // Bit 0 of the expected value is wrong and the mask is 0. If the mask counted here, this would
    // pass.
    PlayerRun wrong;
    EXPECT_EQ(wrong.play(XsvfBytes()
                             .op(XSDRSIZE)
                             .u32(32)
                             .op(XTDOMASK)
                             .u32(0)
                             .op(XSDRTDOE)
                             .u32(0)
                             .u32(idcode ^ 1u)
                             .op(XCOMPLETE)),
              kErrorTdoMismatch);
}

// A failed compare names the command and shows what was expected, what came and the
// mask; a long scan shows the 64 bits around the first bit that differs.
TEST(XsvfPlayerShift, AMismatchSaysWhichCommandAndWhichBits) {
    const std::uint32_t idcode = xsvfTestDevice().idcode;  // 0x0A5A5093
    // A 200-bit scan through the 32-bit IDCODE register: bits 0-31 come from it, the rest
    // are the zeros shifted in. Expected: `low` in bits 0-31 and a 1 at bit 150.
    const auto longScan = [](std::uint32_t low) {
        // 200 bits are 25 bytes with the highest bits first, so bits 0 to 7 are in byte 24.
        std::vector<std::uint8_t> expected(25, 0x00);
        // Bit 150 is bit 6 of the byte holding bits 144 to 151, which is index 24 - 18 = 6, so
        // byte 6 becomes 0x40.
        expected[25 - 1 - 150 / 8] = static_cast<std::uint8_t>(1u << (150 % 8));
        // Stores low with its lowest byte last, at index 24, and its highest at index 21.
        for (int i = 0; i < 4; ++i) {
            expected[24 - static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(low >> (8 * i));
        }
        return XsvfBytes()
            .op(XSDRSIZE)
            .u32(200)
            .op(XTDOMASK)
            .raw(std::vector<std::uint8_t>(25, 0xFF))
            .op(XSDRTDO)
            .raw(std::vector<std::uint8_t>(25, 0x00))
            .raw(expected)
            .op(XCOMPLETE);
    };
    struct Case {
        const char* name;
        XsvfBytes file;
        int result;
        std::string mismatch;
    };
    // Values are printed with as many hex digits as the scan needs, three for 12 bits. Attempts
    // are named only when the command was retried. A long scan is shown by the aligned 64-bit
    // block that holds the first difference: bit 150 lies in bits 128 to 191, at position 22
    // there, which prints as 0000000000400000.
    const std::vector<Case> cases = {
        {"masked 32-bit compare",
         XsvfBytes()
             .op(XSDRSIZE)
             .u32(32)
             .op(XTDOMASK)
             .u32(0x0FFFFFFF)
             .op(XSDRTDO)
             .u32(0)
             .u32(idcode ^ 1u)
             .op(XCOMPLETE),
         kErrorTdoMismatch,
         "XSVF command #3 (XSDRTDO): TDO mismatch in a 32-bit scan: expected 0A5A5092, captured "
         "0A5A5093, mask 0FFFFFFF"},
        {"XSDRTDOE compares every bit and is not retried",
         XsvfBytes()
             .op(XREPEAT)
             .u8(3)
             .op(XSDRSIZE)
             .u32(32)
             .op(XSDRTDOE)
             .u32(0)
             .u32(0xDEADBEEF)
             .op(XCOMPLETE),
         kErrorTdoMismatch,
         "XSVF command #3 (XSDRTDOE): TDO mismatch in a 32-bit scan: expected DEADBEEF, captured "
         "0A5A5093, mask FFFFFFFF"},
        {"retried XSDRTDO",
         XsvfBytes()
             .op(XREPEAT)
             .u8(3)
             .op(XSDRSIZE)
             .u32(12)
             .op(XTDOMASK)
             .u16(0x0FFF)
             .op(XSDRTDO)
             .u16(0)
             .u16(0x0123)
             .op(XCOMPLETE),
         kErrorMaxRetries,
         "XSVF command #4 (XSDRTDO): TDO mismatch in a 12-bit scan after 4 attempts: expected "
         "123, captured 093, mask FFF"},
        {"long scan, first difference in the IDCODE bits", longScan(0), kErrorTdoMismatch,
         "XSVF command #3 (XSDRTDO): TDO mismatch in a 200-bit scan: expected 0000000000000000, "
         "captured 000000000A5A5093, mask FFFFFFFFFFFFFFFF (bits 63..0 of 200)"},
        {"long scan, first difference at bit 150", longScan(idcode), kErrorTdoMismatch,
         "XSVF command #3 (XSDRTDO): TDO mismatch in a 200-bit scan: expected 0000000000400000, "
         "captured 0000000000000000, mask FFFFFFFFFFFFFFFF (bits 191..128 of 200)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRun run;
        EXPECT_EQ(run.play(c.file), c.result);
        // The mismatch text is kept by the player, apart from the console output, and names the
        // command by number and by name.
        EXPECT_EQ(run.player->mismatch(), c.mismatch);
    }
    // A run without a mismatch has nothing to say.
    PlayerRun good;
    ASSERT_EQ(good.play(XsvfBytes()
                            .op(XSDRSIZE)
                            .u32(32)
                            .op(XTDOMASK)
                            .u32(0xFFFFFFFF)
                            .op(XSDRTDO)
                            .u32(0)
                            .u32(idcode)
                            .op(XCOMPLETE)),
              kSuccess);
    EXPECT_EQ(good.player->mismatch(), "");
}

// ---- lengths -------------------------------------------------------------------------

TEST(XsvfPlayerLimits, ShiftLengthsAboveTheBufferAreRefused) {
    struct Case {
        std::uint32_t bits;
        int result;
    };
    // 56000 bits are 7000 bytes, the most the buffers take; one more bit is refused. The two
    // largest values have the top bit set and would be negative as signed 32-bit numbers, and they
    // have to be refused as well.
    for (const Case& c :
         {Case{56000, kSuccess}, Case{56001, kErrorDataOverflow},
          Case{0x80000000u, kErrorDataOverflow}, Case{0xFFFFFFFFu, kErrorDataOverflow}}) {
        PlayerRun run;
        EXPECT_EQ(run.play(XsvfBytes().op(XSDRSIZE).u32(c.bits).op(XCOMPLETE)), c.result) << c.bits;
        if (c.result == kErrorDataOverflow) {
            EXPECT_EQ(run.console.text(),
                      "ERROR:  Data overflows allocated MAX_LEN buffer size\n"
                      "ERROR at or near XSVF command #1.  See line #1 in the XSVF ASCII file.\n");
        } else {
            EXPECT_EQ(run.info().shiftLengthBytes, 7000);
        }
    }
}

TEST(XsvfPlayerLimits, LongestShiftsPlayInFull) {
    PlayerRun data;
    XsvfBytes file;
    // Instruction 0x10 selects the register whose updates are recorded, so the complete shift can
    // be checked bit by bit.
    file.op(XSIR).u8(8).u8(0x10).op(XSDRSIZE).u32(56000).op(XSDR);
    for (int i = 0; i < 7000; ++i) {
        file.u8(static_cast<std::uint8_t>(i));
    }
    file.op(XCOMPLETE);
    ASSERT_EQ(data.play(file), kSuccess);
    ASSERT_EQ(data.device.drUpdates().size(), 1u);
    EXPECT_EQ(data.device.drUpdates()[0].size(), 56000u);
    // The first bit out is bit 0 of the last byte (6999 & 0xFF = 0x57).
    EXPECT_EQ(data.device.drUpdates()[0][0], 1);
    // 0x57 is 0101 0111 in binary, so bit 3 is the lowest one that is 0. Together with bit 0 it
    // tells this byte from a run of ones.
    EXPECT_EQ(data.device.drUpdates()[0][3], 0);

    // The device's instruction register is made as long as the longest shift. XSIR2 is needed
    // because its length has two bytes, while that of XSIR has one and ends at 255 bits.
    sim::JtagDeviceProfile wide = xsvfTestDevice();
    wide.irLength = 56000;
    PlayerRun instruction(wide);
    XsvfBytes ir;
    ir.op(XSIR2).u16(56000).raw(std::vector<std::uint8_t>(7000, 0xFF)).op(XCOMPLETE);
    EXPECT_EQ(instruction.play(ir), kSuccess);
    // 6 clocks for the reset, 5 from RESET to IR-Shift, one for each bit, and 2 from Exit1 through
    // Update to Idle. The move into Exit1 costs nothing extra, since it shares the last bit's
    // clock.
    EXPECT_EQ(instruction.device.chain.risingEdges(), 6u + 5u + 56000u + 2u);
}

TEST(XsvfPlayerLimits, OverlongInstructionIsRefusedBeforeItsDataIsRead) {
    PlayerRun run;
    XsvfBytes file;
    file.op(XSIR2).u16(56001).op(XCOMPLETE);
    // The length is checked as soon as it is known. Reading the data first would write past a
    // buffer made for 7000 bytes.
    EXPECT_EQ(run.play(file), kErrorDataOverflow);
    EXPECT_EQ(run.source->bytesRead(), 3u);  // the command byte and the two length bytes
    EXPECT_FALSE(run.source->pastEnd());
    // The refusal also comes before any TAP move, so the device is still in RESET.
    EXPECT_EQ(run.traceAfterReset(), "");
}

// ---- XSDRINC -------------------------------------------------------------------------

TEST(XsvfPlayerIncrement, DataMaskPlacesNextDataBitsFromBitZeroUpward) {
    PlayerRun run;
    // XSDRINC shifts its start value once and then once more for each data piece, so a count of 2
    // gives three updates. Two set mask bits need two data bits, which fit in one byte per piece.
    ASSERT_EQ(run.play(XsvfBytes()
                           .op(XSIR)
                           .u8(8)
                           .u8(0x10)
                           .op(XSDRSIZE)
                           .u32(16)
                           .op(XSETSDRMASKS)
                           .u16(0x0000)  // address mask
                           .u16(0x0081)  // data mask: bits 0 and 7 of the last byte
                           .op(XSDRINC)
                           .u16(0x1234)
                           .u8(2)
                           .u8(0x01)  // bit 0 -> TDI bit 0, bit 1 -> TDI bit 7
                           .u8(0x02)
                           .op(XCOMPLETE)),
              kSuccess);
    ASSERT_EQ(run.device.drUpdates().size(), 3u);
    EXPECT_EQ(run.device.drUpdates()[0], bitsOf(0x1234, 16));
    EXPECT_EQ(run.device.drUpdates()[1], bitsOf(0x1235, 16));
    // Masked bits are replaced, not added: the second piece has 0 for bit 0 and 1 for bit 7, so
    // 0x1235 becomes 0x12B4 and not 0x12B5.
    EXPECT_EQ(run.device.drUpdates()[2], bitsOf(0x12B4, 16));
}

TEST(XsvfPlayerIncrement, AddressMaskIsAddedWithCarryAcrossBytes) {
    PlayerRun run;
    // The address mask acts as a 24-bit step of 1, added before each repeated shift. From 0xFFFFFE
    // the values run to 0xFFFFFF, 0x000000 and 0x000001, so the carry has to pass through all
    // three bytes.
    ASSERT_EQ(run.play(XsvfBytes()
                           .op(XSIR)
                           .u8(8)
                           .u8(0x10)
                           .op(XSDRSIZE)
                           .u32(24)
                           .op(XSETSDRMASKS)
                           .u8(0x00)
                           .u16(0x0001)
                           .u8(0x00)
                           .u16(0x0000)  // no data bits: pieces of zero bytes
                           .op(XSDRINC)
                           .u8(0xFF)
                           .u16(0xFFFE)
                           .u8(3)
                           .op(XCOMPLETE)),
              kSuccess);
    ASSERT_EQ(run.device.drUpdates().size(), 4u);
    EXPECT_EQ(run.device.drUpdates()[1], bitsOf(0xFFFFFF, 24));
    EXPECT_EQ(run.device.drUpdates()[2], bitsOf(0x000000, 24));  // carry out dropped
    EXPECT_EQ(run.device.drUpdates()[3], bitsOf(0x000001, 24));
}

TEST(XsvfPlayerIncrement, DataMaskBitsAreCountedOverAllOfItsBytes) {
    constexpr int kBytes = 300;
    PlayerRun run;
    XsvfBytes file;
    // 300 mask bytes of 0xFF select 2,400 data bits, so one piece is 300 bytes long. A count that
    // fell short would read too little and take the rest of the piece for commands.
    file.op(XSIR).u8(8).u8(0x10).op(XSDRSIZE).u32(kBytes * 8).op(XSETSDRMASKS);
    file.raw(std::vector<std::uint8_t>(kBytes, 0x00));  // address mask
    file.raw(std::vector<std::uint8_t>(kBytes, 0xFF));  // every bit is data
    file.op(XSDRINC).raw(std::vector<std::uint8_t>(kBytes, 0x00)).u8(1);
    std::vector<std::uint8_t> next(kBytes);
    // Multiplying by 7 gives neighbouring bytes different values, so bytes that are swapped or
    // shifted by one place are noticed.
    for (int i = 0; i < kBytes; ++i) {
        next[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
    }
    file.raw(next).op(XCOMPLETE);
    ASSERT_EQ(run.play(file), kSuccess) << run.console.text();
    ASSERT_EQ(run.device.drUpdates().size(), 2u);
    std::vector<std::uint8_t> expected;
    // Builds the expected bit order by hand: the last byte leaves first, and within it the lowest
    // bit. The start value does not show through, because the mask replaces every bit.
    for (int i = kBytes - 1; i >= 0; --i) {
        const auto bits = bitsOf(next[static_cast<std::size_t>(i)], 8);
        expected.insert(expected.end(), bits.begin(), bits.end());
    }
    EXPECT_EQ(run.device.drUpdates()[1], expected);
}

TEST(XsvfPlayerIncrement, FirstMismatchEndsTheCommand) {
    PlayerRun run;
    // Zeros for the XSDRTDO and the XSDRINC's first shift, then the IDCODE register's bits.
    run.pins.forcedTdo = 0;
    // Two 8-bit scans are forced to zero and match the expected 0x00. The third reads 0x93, the
    // low byte of the IDCODE, and fails. XSDRINC has no expected value of its own and uses the one
    // left by the XSDRTDO.
    run.pins.forcedReads = 16;
    EXPECT_EQ(run.play(XsvfBytes()
                           .op(XSDRSIZE)
                           .u32(8)
                           .op(XTDOMASK)
                           .u8(0xFF)
                           .op(XSDRTDO)
                           .u8(0x00)
                           .u8(0x00)
                           .op(XSETSDRMASKS)
                           .u8(0x00)
                           .u8(0x0F)
                           .op(XSDRINC)
                           .u8(0x00)
                           .u8(5)
                           .u8(0x01)
                           .u8(0x02)
                           .op(XCOMPLETE)),
              kErrorTdoMismatch);
    // XSDRINC is the fifth command. Its count promises five pieces and the file holds two, which
    // is enough because the run ends after the first.
    EXPECT_EQ(run.info().commandCount, 5);
    // Three scans of 8 bits: the XSDRTDO, the start value and the first piece. A further scan
    // would make it 32.
    EXPECT_EQ(run.pins.reads, 24);
    // The second data piece is never read.
    EXPECT_EQ(run.source->bytesRead(), 17u);
}

// ---- waits, comments, unsupported codes, end of file, stop -----------------------------

TEST(XsvfPlayerCommands, WaitMovesToTheWaitStateWaitsAndMovesOn) {
    PlayerRun run;
    // XWAIT carries two states and a time: where to wait and where to go afterwards. The device
    // ends in Idle, so the visit to DR-Pause shows only in the recorder.
    ASSERT_EQ(run.play(XsvfBytes()
                           .op(XSTATE)
                           .state(S::Idle)
                           .op(XWAIT)
                           .state(S::DrPause)
                           .state(S::Idle)
                           .u32(100)
                           .op(XCOMPLETE)),
              kSuccess);
    EXPECT_EQ(run.pins.waits, (std::vector<std::int64_t>{100}));
    EXPECT_EQ(run.device.state(), S::Idle);
    EXPECT_TRUE(run.device.recorder.visited(S::DrPause));

    // The last transition in the trace is the one that entered DR-Pause by XSTATE; the 5 clocks of
    // the wait follow it directly. XSTATE to the current Pause state would loop, XWAIT does not.
    PlayerRun stay;
    ASSERT_EQ(stay.play(XsvfBytes()
                            .op(XSTATE)
                            .state(S::DrPause)
                            .op(XWAIT)
                            .state(S::DrPause)
                            .state(S::DrPause)
                            .u32(5)
                            .op(XCOMPLETE)),
              kSuccess);
    // Already in the wait state and the end state: no loop through the DR column.
    EXPECT_TRUE(stay.pins.trace.ends_with(transitions("0") + "cCcCcCcCcC"));

    // Unlike XSTATE, XWAIT does not end the run on a state it cannot reach. Code 20 is no state
    // and DR-Exit2 is out of reach from Idle, so the device stays where it is and the 4 units are
    // still waited there.
    PlayerRun bad;
    ASSERT_EQ(bad.play(XsvfBytes()
                           .op(XSTATE)
                           .state(S::Idle)
                           .op(XWAIT)
                           .u8(20)
                           .state(S::DrExit2)
                           .u32(4)
                           .op(XCOMPLETE)),
              kSuccess);
    EXPECT_EQ(bad.pins.waits, (std::vector<std::int64_t>{4}));
    EXPECT_EQ(bad.device.state(), S::Idle);
}

TEST(XsvfPlayerCommands, HugeOrNegativeTimesDoNotWait) {
    PlayerRun run;
    // Both values have the top bit set and are negative as signed 32-bit numbers. One is given to
    // XWAIT directly, the other reaches the wait after a shift, here one of zero bits.
    ASSERT_EQ(run.play(XsvfBytes()
                           .op(XWAIT)
                           .state(S::Idle)
                           .state(S::Idle)
                           .u32(0x80000000u)
                           .op(XRUNTEST)
                           .u32(0xFFFFFFFFu)
                           .op(XSIR)
                           .u8(0)
                           .op(XCOMPLETE)),
              kSuccess);
    EXPECT_TRUE(run.pins.waits.empty());
}

TEST(XsvfPlayerCommands, CommentsAreSkippedUpToTheirZeroByte) {
    PlayerRun run;
    ASSERT_EQ(run.play(XsvfBytes()
                           .op(XCOMMENT)
                           .raw({'h', 'i', 0x02, 0xFF, 0x17})
                           .u8(0)
                           .op(XSTATE)
                           .state(S::Idle)
                           .op(XCOMPLETE)),
              kSuccess);
    EXPECT_EQ(run.device.state(), S::Idle);
    // Comment, XSTATE and XCOMPLETE make three. The bytes 0x02, 0xFF and 0x17 inside the comment
    // are passed over; had one been run as a command, the count or the result would differ.
    EXPECT_EQ(run.info().commandCount, 3);
}

TEST(XsvfPlayerCommands, UnsupportedCodesEndTheRunWithTheirName) {
    struct Case {
        std::vector<std::uint8_t> file;
        std::string line;
        int count;
    };
    // The count includes the command that failed. In the first case the 0 is the operand of
    // XREPEAT, so 5 is command 2. A comment or operand cut off by the end of the file is still
    // finished, and the 0xFF read next is then refused as the following command.
    const Case cases[] = {
        {{XREPEAT, 0, 5}, "#5 (Reserved5)", 2},
        {{6}, "#6 (Reserved6)", 1},
        {{24}, "#24 (Unknown)", 1},
        {{0x80, XCOMPLETE}, "#128 (Unknown)", 1},
        // No XCOMPLETE: past the end every byte reads 0xFF.
        {{XSTATE, jtag::xsvfCode(S::Idle)}, "#255 (Unknown)", 2},
        {{XCOMMENT, 'a', 'b'}, "#255 (Unknown)", 2},
        {{XREPEAT}, "#255 (Unknown)", 2},
        {{}, "#255 (Unknown)", 1},
    };
    for (const Case& c : cases) {
        PlayerRun run;
        EXPECT_EQ(run.play(XsvfBytes().raw(c.file)), kErrorIllegalCommand) << c.line;
        const std::string count = std::to_string(c.count);
        EXPECT_EQ(run.console.text(), "ERROR:  Encountered unsupported command " + c.line +
                                          "\nERROR:  Unsupported XSVF command\n"
                                          "ERROR at or near XSVF command #" +
                                          count + ".  See line #" + count +
                                          " in the XSVF ASCII file.\n");
    }
}

TEST(XsvfPlayerCommands, NumbersAreReadIntoTheTdiBuffer) {
    PlayerRun run;
    // Multi-byte numbers are read high byte first, into the buffer that also holds shift data. So
    // any TDI bits from an earlier shift are gone after a command such as XRUNTEST.
    ASSERT_EQ(run.play(XsvfBytes().op(XRUNTEST).u32(0x01020304).op(XCOMPLETE)), kSuccess);
    EXPECT_EQ(run.info().runTestTime, 0x01020304);
    EXPECT_EQ(run.info().tdi.length, 4);
    EXPECT_EQ(run.info().tdi.value(), 0x01020304u);
}

TEST(XsvfPlayerCommands, AStopRequestEndsTheRunBetweenCommands) {
    StopFlag stop{0};
    const std::vector<std::uint8_t> file =
        XsvfBytes().op(XSTATE).state(S::Idle).op(XSTATE).state(S::DrPause).op(XCOMPLETE).bytes;
    // The stop comes with the second command's state byte.
    struct StoppingSource : XsvfByteSource {
        // Keeps references to both arguments, so the byte vector and the flag have to outlive the
        // source, as the locals above do.
        StoppingSource(const std::vector<std::uint8_t>& bytes, StopFlag& flag)
            : file(bytes), stop(flag) {}
        // Answers kPastEndByte once the bytes run out and remembers that this happened; the index
        // is not advanced further, so repeated reads past the end stay harmless to it.
        std::uint8_t readXsvfByte() override {
            if (next >= file.size()) {
                ended = true;
                return kPastEndByte;
            }
            // The file is five bytes long: two for each XSTATE and one for XCOMPLETE. Byte 4 is
            // therefore the target of the second XSTATE, and the flag is set while that command is
            // still being read.
            if (++next == 4) {
                stop.store(1);
            }
            return file[next - 1];
        }
        bool pastEnd() const override { return ended; }
        const std::vector<std::uint8_t>& file;
        StopFlag& stop;
        std::size_t next = 0;
        bool ended = false;
    } source(file, stop);
    // Built without PlayerRun, because PlayerRun makes its own memory source and has no way to
    // take this one.
    XsvfChain device;
    TracePins pins(device.chain);
    ConsoleCapture console;
    XsvfPlayer player(pins, source, console.sink());
    EXPECT_EQ(player.playXsvf(&stop), kSuccess);
    EXPECT_EQ(player.info().commandCount, 2);  // the second command still ran to its end
    EXPECT_EQ(device.state(), S::DrPause);
    // XCOMPLETE was never executed, yet the run counts as a success and prints the success line.
    // This field is what tells a stopped run from a finished one.
    EXPECT_EQ(player.info().complete, 0);
    EXPECT_EQ(console.text(), kSuccessLine);

    // A stop before the start: only the reset is made.
    TracePins idle(device.chain);
    // The flag is still set from the run above. It is looked at before the first command byte, so
    // nothing is read from the source.
    XsvfMemorySource memory(file);
    EXPECT_EQ(playXsvf(idle, memory, &stop, nullptr), kSuccess);
    EXPECT_EQ(idle.trace, kResetTrace);
    EXPECT_EQ(memory.bytesRead(), 0u);
}

TEST(XsvfPlayerCommands, EachRunStartsFromAFreshState) {
    XsvfChain device;
    TracePins pins(device.chain);
    // This file changes four settings that a later run could inherit: the DR end state, the repeat
    // count, the shift length and the expected value. The XSDRTDO passes because no mask was set.
    XsvfMemorySource first(XsvfBytes()
                               .op(XENDDR)
                               .u8(1)
                               .op(XREPEAT)
                               .u8(9)
                               .op(XSDRSIZE)
                               .u32(8)
                               .op(XSDRTDO)
                               .u8(0)
                               .u8(0)
                               .op(XCOMPLETE)
                               .bytes);
    XsvfPlayer player(pins, first, nullptr);
    ASSERT_EQ(player.playXsvf(nullptr), kSuccess);
    XsvfMemorySource second(XsvfBytes().op(XCOMPLETE).bytes);
    // Uses the same pins and device as the first player, so what could carry over there does; the
    // checks below show that the player's own settings start again from their defaults.
    XsvfPlayer again(pins, second, nullptr);
    ASSERT_EQ(again.playXsvf(nullptr), kSuccess);
    EXPECT_EQ(again.info().endDrState, S::Idle);
    EXPECT_EQ(again.info().maxRepeat, 0);
    EXPECT_EQ(again.info().shiftLengthBits, 0);
    EXPECT_EQ(again.info().tdoExpected.length, 0);
}

}  // namespace
}  // namespace fennick::xsvftest
