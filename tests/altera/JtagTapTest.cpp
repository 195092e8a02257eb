/*
 * These tests drive a JtagTap through a real BitBangLink into a recording test port and compare
 * what leaves the port byte for byte. A test usually forces a start state with setState, calls one
 * tap method, then checks commands() and the state the tap believes it is in. Commands wait in the
 * link until a frame is sent, so anything that looks at the port or at a simulated chain must have
 * the link flushed first. The instruction-loading tests mostly swap the plain responder for a
 * simulated chain, where the instruction each device ends up holding counts more than the bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlteraParts.h"
#include "altera/JtagTap.h"
#include "link/BitBangLink.h"
#include "log/RecordingSink.h"
#include "support/SimChainResponder.h"
#include "support/TestPort.h"

namespace fennick {
namespace {

using S = jtag::TapState;
using test::TestPort;
using Bytes = TestPort::Bytes;

// Declaration order matters here: link takes the addresses of port and sink, and tap is built on
// link, so each member has to be constructed before the one that uses it.
struct TapFixture : ::testing::Test {
    TestPort port;
    RecordingSink sink;
    BitBangLink link{&port, &sink, BitBangVariant::altera()};
    JtagTap tap{link, &sink};

    // Starts every test with nothing queued, so the first commands() returns only what the test
    // itself caused.
    void SetUp() override { link.discardPending(); }

    // The commands appended since the last call (sending what is pending first).
    Bytes commands() {
        link.sendFrame();
        Bytes all;
        for (const Bytes& frame : port.writes()) {
            // The first two bytes of every recorded frame are not commands and are dropped, so a
            // sequence split over several frames still comes back as one run.
            all.insert(all.end(), frame.begin() + 2, frame.end());
        }
        // Clearing the record is what makes the next call return only newer commands.
        port.clearRecord();
        return all;
    }
};

// Builds the expected bytes for a walk through the TAP states. Each step sets TMS (0x22 high, 0x20
// low), raises the clock with 0x88 and lowers it with 0x80, so {1, 0} becomes 22 88 80 20 88 80.
Bytes stepsAsCommands(std::initializer_list<int> tms) {
    Bytes out;
    for (int level : tms) {
        out.push_back(level ? 0x22 : 0x20);
        out.push_back(0x88);
        out.push_back(0x80);
    }
    return out;
}

TEST_F(TapFixture, SetPinDrivesOnlyTheOutputs) {
    port.setResponder(test::bitBangResponder());
    struct Case {
        int signal;
        int level;
        Bytes expected;
    };
    // The high part of a command picks the pin and one low bit carries its level: 0x01 for TDI,
    // 0x02 for TMS, 0x08 for TCK. TDO is an input, and 3 and 0 match no pin, so these must queue
    // nothing at all.
    const Case cases[] = {
        {jtag::kTdi, 0, {0x10}},
        {jtag::kTdi, 1, {0x11}},
        {jtag::kTms, 0, {0x20}},
        {jtag::kTms, 1, {0x22}},
        {jtag::kTck, 0, {0x80}},
        {jtag::kTck, 1, {0x88}},
        {jtag::kTdo, 1, {}},
        {3, 1, {}},
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << c.signal << " level " << c.level);
        tap.setPin(c.signal, c.level);
        EXPECT_EQ(commands(), c.expected);
    }
}

TEST_F(TapFixture, WalksToRunIdleThroughResetUnlessInAnUpdateState) {
    port.setResponder(test::bitBangResponder());
    struct Case {
        S from;
        Bytes expected;
    };
    // Five clocks with TMS high reach reset from any TAP state, and one with TMS low then enters
    // idle. From either update state a single low step already leads to idle, so the detour is
    // skipped there.
    const Case cases[] = {
        {S::Idle, stepsAsCommands({1, 1, 1, 1, 1, 0})},
        {S::DrShift, stepsAsCommands({1, 1, 1, 1, 1, 0})},
        {S::IrPause, stepsAsCommands({1, 1, 1, 1, 1, 0})},
        {S::IrUpdate, stepsAsCommands({0})},
        {S::DrUpdate, stepsAsCommands({0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(JtagTap::stateName(c.from));
        tap.setState(c.from);
        tap.tapGotoRunIdle();
        const Bytes sent = commands();
        EXPECT_EQ(sent, c.expected);
        EXPECT_EQ(tap.state(), S::Idle);
    }
    // Being in idle already is no shortcut: the full walk of six steps at three bytes each gives
    // 18.
    tap.setState(S::Idle);
    tap.tapGotoRunIdle();
    EXPECT_EQ(commands().size(), 18u);
}

TEST_F(TapFixture, ResetEndsInResetFromEveryState) {
    port.setResponder(test::bitBangResponder());
    // Casting the counter to a state relies on the enumerators running from 0 to kTapStateCount -
    // 1 without gaps.
    for (int i = 0; i < jtag::kTapStateCount; ++i) {
        const auto state = static_cast<S>(i);
        tap.setState(state);
        tap.tapReset();
        EXPECT_EQ(tap.state(), S::Reset) << JtagTap::stateName(state);
        // The five steps are sent whatever the recorded state is, even when that is already reset.
        EXPECT_EQ(commands(), stepsAsCommands({1, 1, 1, 1, 1}));
    }
}

TEST_F(TapFixture, ShiftDrIsReachedOnlyFromResetIdleAndTheUpdateStates) {
    port.setResponder(test::bitBangResponder());
    struct Case {
        S from;
        int result;
        Bytes expected;
        S end;
    };
    // From reset the first low step enters idle and the second stays there; 1, 0, 0 then pass
    // through select and capture into shift. An update state can go straight to select, so it
    // needs only the last three. Other start states return 1, send nothing and leave the state
    // alone.
    const Case cases[] = {
        {S::Reset, 0, stepsAsCommands({0, 0, 1, 0, 0}), S::DrShift},
        {S::Idle, 0, stepsAsCommands({0, 0, 1, 0, 0}), S::DrShift},
        {S::DrUpdate, 0, stepsAsCommands({1, 0, 0}), S::DrShift},
        {S::IrUpdate, 0, stepsAsCommands({1, 0, 0}), S::DrShift},
        {S::IrShift, 1, {}, S::IrShift},
        {S::DrPause, 1, {}, S::DrPause},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(JtagTap::stateName(c.from));
        tap.setState(c.from);
        EXPECT_EQ(tap.tapGotoShiftDr(), c.result);
        EXPECT_EQ(commands(), c.expected);
        EXPECT_EQ(tap.state(), c.end);
    }
    // Leaving takes two high steps, through exit1 to update. The second call then starts from
    // update, not shift, and must be refused without moving the tap.
    tap.setState(S::DrShift);
    EXPECT_EQ(tap.tapExitShiftDr(), 0);
    EXPECT_EQ(commands(), stepsAsCommands({1, 1}));
    EXPECT_EQ(tap.state(), S::DrUpdate);
    EXPECT_EQ(tap.tapExitShiftDr(), 1);
    EXPECT_TRUE(commands().empty());
}

TEST_F(TapFixture, ShiftBitsSamplesBeforeEachClockAndLeavesTheExitBitOnTdi) {
    // TDO answers 1, 0, 1, 1, 0, ... (a fixed pattern) to successive samples.
    const std::vector<int> tdo = {1, 0, 1, 1, 0, 0, 1, 0};
    // Counts samples across calls, so it is set back to 0 before the next shift whose result is
    // checked against the pattern.
    std::size_t next = 0;
    port.setResponder(test::bitBangResponder([&] { return tdo[next++ % tdo.size()]; }));

    // Samples fill the result from bit 0 upwards: 1, 0, 1, 1 gives 1 + 4 + 8 = 0b1101.
    EXPECT_EQ(tap.shiftBits(4, 0b0110, false), 0b1101u);
    Bytes expected;
    for (int bit : {0, 1, 1, 0}) {
        // One full bit is four commands: sample TDO (0x40), set TDI, clock high, clock low.
        // Sampling comes first because the falling clock edge makes the device put out its next
        // bit.
        for (std::uint8_t code : {0x40, 0x10 | bit, 0x88, 0x80}) {
            expected.push_back(code);
        }
    }
    EXPECT_EQ(commands(), expected);

    next = 0;
    EXPECT_EQ(tap.shiftBits(3, 0b100, true), 0b01u);  // two samples; bit 2 only on TDI
    // The exiting bit is neither sampled nor clocked here; the TMS step that leaves the shift
    // state clocks it in. Two full bits and one TDI command make nine bytes.
    EXPECT_EQ(commands(), (Bytes{0x40, 0x10, 0x88, 0x80, 0x40, 0x10, 0x88, 0x80, 0x11}));

    // With a single exiting bit nothing is left to sample, so the result is 0 and only the TDI
    // level goes out.
    EXPECT_EQ(tap.shiftBits(1, 0x1, true), 0u);
    EXPECT_EQ(commands(), (Bytes{0x11}));
    EXPECT_EQ(tap.shiftBits(1, 0x0, true), 0u);
    EXPECT_EQ(commands(), (Bytes{0x10}));
    EXPECT_EQ(tap.shiftBits(0, 0xFF, false), 0u);
    EXPECT_TRUE(commands().empty());
    // Counts that only a negative instruction length could produce shift nothing.
    EXPECT_EQ(tap.shiftBits(0, 0xFF, true), 0u);
    EXPECT_EQ(tap.shiftBits(-3, 0xFF, false), 0u);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(port.readCalls(), 0);
}

TEST_F(TapFixture, ShiftsLongerThan32BitsRepeatTheLowBits) {
    port.setResponder(test::bitBangResponder([] { return 1; }));
    EXPECT_EQ(tap.shiftBits(34, 0x3, false), 0xFFFFFFFFu);
    const Bytes sent = commands();
    ASSERT_EQ(sent.size(), 34u * 4);
    // With four commands per bit, the TDI command of bit n sits at n * 4 + 1. Bits 32 and 33
    // repeat the two ones of 0x3, while bit 2 is zero.
    EXPECT_EQ(sent[32 * 4 + 1], 0x11);  // bit 32 is bit 0 again
    EXPECT_EQ(sent[33 * 4 + 1], 0x11);
    EXPECT_EQ(sent[2 * 4 + 1], 0x10);
}

TEST_F(TapFixture, LoadingIntoTwoDevicesChecksTenAndNineCapturedBits) {
    sim::JtagChain chain = test::chainOf({test::foreignDevice(1), test::foreignDevice(2)});
    port.setResponder(test::chainResponder(chain));
    const std::vector<std::int32_t> lengths = {10, 10};
    tap.setState(S::Reset);
    EXPECT_EQ(tap.loadInstructionAll(jtag::kBypass, 2, lengths), 0);
    link.sendFrame();  // the two exit steps are still pending
    // Twenty bits are shifted but the last one leaves the shift state unsampled, hence 10 + 9.
    // Nine bits are enough to recognise 0x155, whose tenth bit is zero.
    EXPECT_EQ(chain.tdoSamples(), 19u);
    EXPECT_EQ(tap.state(), S::IrUpdate);
    EXPECT_EQ(chain.state(), S::IrUpdate);
    EXPECT_EQ(chain.device(0).instruction(), jtag::kBypass);
    EXPECT_EQ(chain.device(1).instruction(), jtag::kBypass);
    EXPECT_EQ(sink.allInfoText(), "");
}

TEST_F(TapFixture, ACaptureOtherThan0x155BreaksTheChainAtThatDevice) {
    test::PartSpec odd = test::foreignDevice(2);
    odd.profile.irCapture = 0x001;
    sim::JtagChain chain = test::chainOf({test::foreignDevice(1), odd, test::foreignDevice(3)});
    port.setResponder(test::chainResponder(chain));
    const std::vector<std::int32_t> lengths = {10, 10, 10};
    // Device 3 is nearest TDO, so its field comes out first and passes; device 2's fails.
    EXPECT_EQ(tap.loadInstructionAll(jtag::kIdcode, 3, lengths), 1);
    EXPECT_EQ(sink.allInfoText(), "Error: JTAG chain broken! Bits unloaded: 0x1\n");
    // Ten samples for device 3 and ten for device 2; the load stops there, so device 1 is never
    // sampled and the tap stays in the shift state.
    EXPECT_EQ(chain.tdoSamples(), 20u);
    EXPECT_EQ(tap.state(), S::IrShift);
}

TEST_F(TapFixture, AnUnpluggedAdapterFailsTheLoadWithoutReadingGarbage) {
    // The link gives up at the first frame; the capture check has read nothing, so it says
    // nothing about the chain.
    port.close();
    const std::vector<std::int32_t> lengths = {10, 10};
    EXPECT_EQ(tap.loadInstructionAll(jtag::kBypass, 2, lengths), 1);
    EXPECT_EQ(sink.allInfoText(), "ERROR: send command timeout.\n");
    EXPECT_EQ(link.failure(), LinkFailure::Disconnected);
}

TEST_F(TapFixture, LoadingOneDeviceBypassesTheOthersInTheirOwnFields) {
    struct Case {
        std::vector<std::int32_t> lengths;
        int target;
    };
    // Targets count from 1. The equal lengths try the middle, first and last device; the unequal
    // ones would spill bits into a neighbour if a field were cut at the wrong place.
    const Case cases[] = {
        {{10, 10, 10}, 2}, {{10, 10, 10}, 1}, {{10, 10, 10}, 3}, {{8, 10, 6}, 2}, {{4, 12, 5}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "target " << c.target << " first length " << c.lengths[0]);
        std::vector<test::PartSpec> devices;
        for (std::int32_t length : c.lengths) {
            test::PartSpec d = test::foreignDevice(0);
            d.profile.irLength = static_cast<std::size_t>(length);
            devices.push_back(d);
        }
        sim::JtagChain chain = test::chainOf(devices);
        port.setResponder(test::chainResponder(chain));
        tap.setState(S::Idle);
        tap.loadInstructionOne(3, c.target, c.lengths, jtag::kStartup);
        link.sendFrame();
        for (int d = 0; d < 3; ++d) {
            // A bypassed device keeps only as many bits as its register is long, so the expected
            // BYPASS is cut to that length: a 4-bit device is masked with 0xF. The target's
            // instruction is compared uncut and therefore has to fit its field.
            const std::uint32_t mask = (1U << c.lengths[static_cast<std::size_t>(d)]) - 1U;
            const std::uint32_t want = d == c.target - 1 ? jtag::kStartup : jtag::kBypass & mask;
            EXPECT_EQ(chain.device(static_cast<std::size_t>(d)).instruction(), want)
                << "device " << d + 1;
        }
        EXPECT_EQ(tap.state(), S::IrUpdate);
    }
}

TEST_F(TapFixture, LoadingOneDeviceShiftsDeviceNFirst) {
    port.setResponder(test::bitBangResponder());
    const std::vector<std::int32_t> lengths = {10, 10, 10};
    tap.setState(S::Idle);
    tap.loadInstructionOne(3, 2, lengths, jtag::kProgram);
    const Bytes sent = commands();
    // After the five steps to SHIFT_IR come the TDI levels of the 30 bits (the 30th, the
    // exiting one, without a clock).
    std::vector<int> tdi;
    // Skips the five state steps of three bytes each. After that 0x10 and 0x11 can only be TDI
    // commands, and their lowest bit is the level.
    for (std::size_t i = 15; i < sent.size(); ++i) {
        if (sent[i] == 0x10 || sent[i] == 0x11) {
            tdi.push_back(sent[i] & 1);
        }
    }
    ASSERT_EQ(tdi.size(), 30u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(tdi[static_cast<std::size_t>(i)], 1) << "device 3 gets BYPASS";
        // Bits 10 to 19 belong to device 2 and travel lowest bit first, so position 10 + i holds
        // bit i of the instruction.
        EXPECT_EQ(tdi[static_cast<std::size_t>(10 + i)],
                  static_cast<int>((jtag::kProgram >> i) & 1))
            << "device 2 gets PROGRAM";
        EXPECT_EQ(tdi[static_cast<std::size_t>(20 + i)], 1) << "device 1 gets BYPASS";
    }
}

TEST_F(TapFixture, ReportsTheStateByName) {
    tap.setState(S::Idle);
    tap.reportTapState();
    tap.setState(S::DrExit2);
    tap.reportTapState();
    EXPECT_EQ(sink.allInfoText(), "Info: JSM: RUN/IDLE\nInfo: JSM: EXIT2_DR\n");
    // A value one past the last state must still give a printable name.
    EXPECT_STREQ(JtagTap::stateName(static_cast<S>(jtag::kTapStateCount)), "UNDEFINE");
}

}  // namespace
}  // namespace fennick
