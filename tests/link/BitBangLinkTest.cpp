/*
 * Checks how the link packs pin commands into length-prefixed frames, waits for the adapter's
 * reply to a frame and turns sample replies into TDO levels. The link tests run a BitBangLink over
 * a TestPort, whose replies are queued by hand or made by a responder, and then compare bytes
 * written, read calls and virtual time. A sample needs two replies in order, the frame's and then
 * its own, so hand-queued replies follow that order. The late-reply tests scan a simulated board's
 * chain instead and compare delayed runs with a healthy one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "link/BitBangLink.h"
#include "log/RecordingSink.h"
#include "sim/SimBoard.h"
#include "sim/SimDirectPort.h"
#include "support/TestPort.h"

namespace fennick {
namespace {

using test::TestPort;
using Bytes = TestPort::Bytes;

// GoogleTest builds a new fixture for each test, so port and sink start empty there. Inside one
// test they are shared: the loops that count writes per case make their own port or clear this
// one's record first.
struct LinkFixture : ::testing::Test {
    TestPort port;
    RecordingSink sink;
};

// Flushing with nothing pending has to cost nothing, because a caller may call sendFrame right
// after a full frame has already left by itself. No responder is installed, so a wait for a reply
// would show up in readCalls.
TEST_F(LinkFixture, SendFrameWithNothingPendingNeitherWritesNorWaits) {
    BitBangLink link(&port, &sink, BitBangVariant::xsvf());
    link.sendFrame();
    EXPECT_TRUE(port.writes().empty());
    EXPECT_EQ(port.readCalls(), 0);
    EXPECT_EQ(sink.allInfoText(), "");
}

// The limit comes from the one-byte length, which counts itself and the 0x4A byte: 2 + 253 = 255,
// or 0xFF.
TEST_F(LinkFixture, TheFrameGoesOutFullAfterThe253rdCommand) {
    port.setResponder(test::bitBangResponder());
    BitBangLink link(&port, &sink, BitBangVariant::xsvf());
    for (int i = 0; i < 253; ++i) {
        link.appendCommand(pin::kTckHigh);
        if (i < 252) {
            ASSERT_TRUE(port.writes().empty()) << "sent early at command " << i + 1;
        }
    }
    // The frame left inside the 253rd appendCommand; nobody called sendFrame.
    ASSERT_EQ(port.writes().size(), 1u);
    const Bytes& frame = port.writes()[0];
    ASSERT_EQ(frame.size(), 255u);
    EXPECT_EQ(frame[0], 0xFF);
    EXPECT_EQ(frame[1], 0x4A);
    link.appendCommand(pin::kTckLow);  // the 254th command starts a new frame
    EXPECT_EQ(port.writes().size(), 1u);
    EXPECT_EQ(link.pendingCount(), 1);
    link.sendFrame();
    ASSERT_EQ(port.writes().size(), 2u);
    // The smallest frame: length 3, the 0x4A byte and one command.
    EXPECT_EQ(port.writes()[1], (Bytes{0x03, 0x4A, 0x80}));
    // Both frame replies were read. One left behind would be taken for the reply to a later frame
    // or sample, and everything after it would be off by one.
    EXPECT_EQ(port.pendingReplyBytes(), 0u);
}

// The sample command is the 253rd, so appending it already sends the frame. readTDOBit must then
// go straight on to the sample reply; a second send or a second wait for a frame reply would break
// the pairing.
TEST_F(LinkFixture, SampleThatFillsTheFrameIsSentOnceAndReadNext) {
    // The responder captures this by reference, so assigning 0 further down changes the level that
    // the next sample reply carries.
    int tdo = 1;
    port.setResponder(test::bitBangResponder([&] { return tdo; }));
    BitBangLink link(&port, &sink, BitBangVariant::xsvf());
    for (int i = 0; i < 252; ++i) {
        link.appendCommand(pin::kTdiHigh);
    }
    EXPECT_EQ(link.readTDOBit(), 1);
    ASSERT_EQ(port.writes().size(), 1u);
    EXPECT_EQ(port.writes()[0].size(), 255u);
    EXPECT_EQ(port.writes()[0].back(), pin::kSampleTdo);
    EXPECT_EQ(port.pendingReplyBytes(), 0u);
    tdo = 0;
    EXPECT_EQ(link.readTDOBit(), 0);
    EXPECT_EQ(port.writes()[1], (Bytes{0x03, 0x4A, 0x40}));
}

// The values separate bit 2 from its neighbours: 0x04 has that bit alone and reads 1, while 0xFB
// (1111 1011) has all the others and reads 0.
TEST_F(LinkFixture, SampleLevelIsBitTwoOfTheThirdByte) {
    BitBangLink link(&port, &sink, BitBangVariant::vme());
    const std::uint8_t thirdBytes[] = {0x04, 0xFB, 0xFF, 0x00};
    const int expected[] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        // The first reply answers the frame and the second carries the sample. Its first two bytes
        // are 0xFF so that looking at the wrong byte would give 1 where 0 is expected.
        port.queueReply({0, 0, 0});
        port.queueReply({0xFF, 0xFF, thirdBytes[i]});
        EXPECT_EQ(link.readTDOBit(), expected[i]) << i;
    }
}

// With this variant the start code discards whatever is pending and goes out in its own frame. The
// end code first flushes the pending commands and then follows in a frame of its own, which makes
// three writes.
TEST_F(LinkFixture, AlteraStartAndEndTravelAlone) {
    port.setResponder(test::bitBangResponder());
    BitBangLink link(&port, &sink, BitBangVariant::altera());
    link.appendCommand(pin::kTmsHigh);  // dropped by the start code
    link.sendStartCode();
    link.appendCommand(pin::kTmsHigh);
    link.appendCommand(pin::kTckHigh);
    link.sendEndCode();
    ASSERT_EQ(port.writes().size(), 3u);
    EXPECT_EQ(port.writes()[0], (Bytes{0x03, 0x4A, 0xFF}));
    EXPECT_EQ(port.writes()[1], (Bytes{0x04, 0x4A, 0x22, 0x88}));
    EXPECT_EQ(port.writes()[2], (Bytes{0x03, 0x4A, 0x0F}));
    EXPECT_EQ(sink.allInfoText(), "");
}

// The same four calls give one frame for XSVF, of length 2 + 4 = 6, and two for VME, of lengths 3
// and 5. Only the moment the start code leaves differs between them.
TEST_F(LinkFixture, StartAndEndCodesPerEngine) {
    struct Case {
        const char* name;
        BitBangVariant variant;
        std::vector<Bytes> expected;
    };
    const Case cases[] = {
        // XSVF: start code queued with the first commands; end code behind pending ones.
        {"xsvf", BitBangVariant::xsvf(), {{0x06, 0x4A, 0xFF, 0x22, 0x88, 0x0F}}},
        // VME: start code at once; end code behind pending ones.
        {"vme", BitBangVariant::vme(), {{0x03, 0x4A, 0xFF}, {0x05, 0x4A, 0x22, 0x88, 0x0F}}},
    };
    for (const Case& c : cases) {
        TestPort p;
        p.setResponder(test::bitBangResponder());
        BitBangLink link(&p, &sink, c.variant);
        link.sendStartCode();
        link.appendCommand(pin::kTmsHigh);
        link.appendCommand(pin::kTckHigh);
        link.sendEndCode();
        EXPECT_EQ(p.writes(), c.expected) << c.name;
    }
}

TEST_F(LinkFixture, TheFirstUnansweredFrameEndsTheTrafficWithOneMessage) {
    // A silent adapter: the first frame's reply times out, its message is written once,
    // and from then on nothing is written or read and no time passes; a sample answers the
    // engine's level at once.
    struct Case {
        const char* name;
        BitBangVariant variant;
        // The level a sample reports once the link has failed: 1 for Altera, 0 for the other two.
        int level;
        std::string info;
    };
    const Case cases[] = {
        {"altera", BitBangVariant::altera(), 1, "ERROR: send command timeout.\n"},
        {"xsvf", BitBangVariant::xsvf(), 0, "ERROR: read command timeout.\n\n"},
        {"vme", BitBangVariant::vme(), 0, "ERROR: read command timeout.\n"},
    };
    for (const Case& c : cases) {
        TestPort silent;  // open, but nothing ever answers
        RecordingSink log;
        BitBangLink link(&silent, &log, c.variant);
        link.appendCommand(pin::kTmsHigh);
        link.sendFrame();
        EXPECT_EQ(link.failure(), LinkFailure::NoReply) << c.name;
        EXPECT_TRUE(link.halted()) << c.name;
        // The reply was waited for up to the dead-adapter limit, read by read.
        const long long limit = SerialPort::kDefaultDeadAdapterLimitMs;
        EXPECT_GE(silent.virtualTimeMs(), limit) << c.name;
        // The limit is checked between reads, so a read begun just before it may overrun by up to
        // one time-out of a 3-byte reply.
        EXPECT_LE(silent.virtualTimeMs(), limit + SerialPort::readTimeoutMs(3)) << c.name;
        const int reads = silent.readCalls();
        const long long waited = silent.virtualTimeMs();
        // 300 commands are more than the 253 that fill a frame, so a failed link that still
        // collected commands would write here.
        for (int i = 0; i < 300; ++i) {
            link.appendCommand(pin::kTckHigh);
        }
        link.sendFrame();
        EXPECT_EQ(link.readTDOBit(), c.level) << c.name;
        link.sendEndCode();
        EXPECT_EQ(silent.writes().size(), 1u) << c.name << ": frames after the failure";
        EXPECT_EQ(silent.readCalls(), reads) << c.name;
        EXPECT_EQ(log.allInfoText(), c.info) << c.name;
        EXPECT_EQ(log.consoleText(), "") << c.name;
        EXPECT_EQ(silent.virtualTimeMs(), waited) << c.name;
        // A reply that never came is not a late one.
        EXPECT_EQ(silent.lateReplies().count, 0u) << c.name;
    }
}

TEST_F(LinkFixture, HowTheLinkFailsDecidesTheReason) {
    struct Case {
        const char* name;
        // Runs before the link is built, so the link meets the fault on its first use of the port.
        std::function<void(TestPort&)> breakPort;
        bool sample;  // the failure comes on a sample reply rather than a frame reply
        LinkFailure failure;
        std::string reason;
        std::string console;
    };
    const Case cases[] = {
        {"silent adapter", [](TestPort&) {}, false, LinkFailure::NoReply,
         "the adapter stopped answering", ""},
        {"port refuses the frame", [](TestPort& p) { p.setAcceptWrites(false); }, false,
         LinkFailure::Disconnected, "the adapter was disconnected", ""},
        {"port closed under the link", [](TestPort& p) { p.close(); }, false,
         LinkFailure::Disconnected, "the adapter was disconnected", ""},
        {"sample reply missing",
         [](TestPort& p) {
             p.queueReply({0, 0, 0});
         },
         true, LinkFailure::NoReply, "the adapter stopped answering",
         "ERROR: readTDOBit timeout.\n"},
    };
    for (const Case& c : cases) {
        TestPort p;
        RecordingSink log;
        c.breakPort(p);
        BitBangLink link(&p, &log, BitBangVariant::altera());
        EXPECT_EQ(link.failure(), LinkFailure::None);
        // One sample call is enough to meet every fault in the table. It returns 1 in each case,
        // the Altera level for a failed link.
        EXPECT_EQ(link.readTDOBit(), 1) << c.name;
        EXPECT_EQ(link.failure(), c.failure) << c.name;
        EXPECT_EQ(linkFailureReason(link.failure()), c.reason) << c.name;
        EXPECT_EQ(link.sampleTimeouts(), c.sample ? 1u : 0u) << c.name;
        // A refused write and a closed port are counted as frame time-outs too, so the counter
        // alone does not tell silence from a disconnection; failure() does.
        EXPECT_EQ(link.frameTimeouts(), c.sample ? 0u : 1u) << c.name;
        EXPECT_EQ(log.consoleText(), c.console) << c.name;
    }
}

// halted() is true after a stop as well as after a failure, while failed() stays false after a
// stop. Engine loops can end on the first without the link refusing the commands that clean up.
TEST_F(LinkFixture, AStopHaltsTheEnginesLoopsButTheLinkStillSends) {
    port.setResponder(test::bitBangResponder());
    StopFlag stop{0};
    BitBangLink link(&port, &sink, BitBangVariant::vme());
    link.setStopFlag(&stop);
    EXPECT_FALSE(link.halted());
    stop.store(1);
    EXPECT_TRUE(link.halted());
    EXPECT_FALSE(link.failed());
    // An engine may still tidy up (reset the TAP, send the end code) after a stop.
    link.appendCommand(pin::kTmsHigh);
    link.sendEndCode();
    EXPECT_EQ(port.writes().size(), 1u);
    EXPECT_EQ(link.failure(), LinkFailure::None);
}

// The TCK level a frame leaves is its last TCK command's, wherever that stands in the frame;
// a frame without one keeps the level before it. After a stop, the link sends one frame that
// brings TCK low exactly when the frames sent left it high.
TEST_F(LinkFixture, TheLastTckCommandOfEachFrameDecidesTheLevelAStopTidiesUp) {
    struct Case {
        const char* name;
        // One inner list per frame; the loop below calls sendFrame after each.
        std::vector<std::vector<std::uint8_t>> frames;
        bool tckHigh;
    };
    // 253 codes fill a frame, so it leaves during the last append and the sendFrame after it finds
    // nothing pending.
    const std::vector<std::uint8_t> fullOfTdi(253, pin::kTdiHigh);
    std::vector<std::uint8_t> highThenFullOfTdi = fullOfTdi;
    highThenFullOfTdi.front() = pin::kTckHigh;
    const std::vector<Case> cases = {
        {"nothing sent", {}, false},
        {"high last", {{pin::kTckLow, pin::kTckHigh}}, true},
        {"low last", {{pin::kTckHigh, pin::kTckLow}}, false},
        {"high, then other pins", {{pin::kTckHigh, pin::kTdiLow, pin::kTmsHigh}}, true},
        {"high first in a full frame", {highThenFullOfTdi}, true},
        {"a later frame without TCK keeps it high",
         {{pin::kTckHigh}, fullOfTdi, {pin::kTmsLow}},
         true},
        {"a later frame brings it low",
         {{pin::kTckHigh}, {pin::kTdiHigh, pin::kTckLow, pin::kTdiLow}},
         false},
        {"only other pins", {{pin::kTdiHigh, pin::kTmsHigh}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The port is shared by all cases, so the writes of the previous one must go before this
        // one's are counted.
        port.clearRecord();
        port.setResponder(test::bitBangResponder());
        StopFlag stop{0};
        BitBangLink link(&port, &sink, BitBangVariant::altera());
        link.setStopFlag(&stop);
        for (const auto& frame : c.frames) {
            for (const std::uint8_t code : frame) {
                link.appendCommand(code);
            }
            link.sendFrame();
        }
        EXPECT_EQ(link.tckHigh(), c.tckHigh);
        // Taken before the extra command and the stop, so any growth after it comes from
        // leaveReadyAfterStop.
        const std::size_t sent = port.writes().size();
        link.appendCommand(pin::kTckHigh);  // pending only: dropped by the tidying
        stop.store(1);
        link.leaveReadyAfterStop();
        if (c.tckHigh) {
            ASSERT_EQ(port.writes().size(), sent + 1);
            // Length 3 shows that the pending TCK-high command was thrown away and not sent ahead
            // of the low one.
            EXPECT_EQ(port.writes().back(), (Bytes{0x03, 0x4A, pin::kTckLow}));
        } else {
            EXPECT_EQ(port.writes().size(), sent);
        }
        EXPECT_FALSE(link.tckHigh());
    }
}

// The level sits in the third byte, which never arrives here. Reading the bytes that did come as a
// level would give 0, so the answer 1 shows that the failure level was used.
TEST_F(LinkFixture, ShortReplyIsATimeoutNotGarbage) {
    BitBangLink link(&port, &sink, BitBangVariant::altera());
    port.queueReply({0, 0, 0});  // frame reply
    port.queueReply({0, 0});     // sample reply two bytes short
    EXPECT_EQ(link.readTDOBit(), 1);
    EXPECT_EQ(link.sampleTimeouts(), 1u);
    EXPECT_EQ(link.frameTimeouts(), 0u);
}

// A closed port still counts one frame time-out and reports Disconnected, but virtual time stays
// at 0 because no reply is waited for.
TEST_F(LinkFixture, ClosedPortAnswersAtOnce) {
    port.close();
    port.clearRecord();
    BitBangLink link(&port, &sink, BitBangVariant::vme());
    link.appendCommand(pin::kTdiLow);
    link.sendFrame();
    EXPECT_TRUE(port.writes().empty());
    EXPECT_EQ(link.frameTimeouts(), 1u);
    EXPECT_EQ(link.failure(), LinkFailure::Disconnected);
    EXPECT_EQ(port.virtualTimeMs(), 0);
}

// ---- late replies -----------------------------------------------------------------

// Reads the default board's chain the way a player does: reset, Shift-DR, 64 samples
// (every device's IDCODE or BYPASS bit), each sample a frame of its own and a reply.
std::vector<int> readChainBits(BitBangLink& link) {
    link.sendStartCode();
    // The TMS path through the TAP: five ones reach Test-Logic-Reset from any state, then 0, 1, 0,
    // 0 pass Run-Test/Idle, Select-DR-Scan and Capture-DR into Shift-DR.
    const std::uint8_t toShiftDr[] = {1, 1, 1, 1, 1, 0, 1, 0, 0};
    for (const std::uint8_t tms : toShiftDr) {
        link.appendCommand(tms != 0 ? pin::kTmsHigh : pin::kTmsLow);
        link.appendCommand(pin::kTckHigh);
        link.appendCommand(pin::kTckLow);
    }
    std::vector<int> bits;
    for (int i = 0; i < 64; ++i) {
        // The sample comes before the clock pulse because the first bit is already on TDO in
        // Shift-DR; the pulse then shifts the next one out. TMS was left low, so the TAP stays in
        // Shift-DR for all 64 bits.
        bits.push_back(link.readTDOBit());
        link.appendCommand(pin::kTdiHigh);
        link.appendCommand(pin::kTckHigh);
        link.appendCommand(pin::kTckLow);
    }
    link.sendEndCode();
    return bits;
}

// What one scan leaves behind. The link's own late count and the port's record are kept apart so
// that a test can compare them.
struct LateRun {
    std::vector<int> bits;
    LinkFailure failure = LinkFailure::None;
    std::uint64_t late = 0;
    SerialPort::LateReplies lateReplies;
    std::string info;
    long long elapsedMs = 0;
};

// Runs one scan on a new board. A lateEvery of 0 delays nothing, lateMs is how late a delayed
// reply comes, and limitMs is how long the port waits before it takes the adapter for dead.
LateRun runOnBoard(std::int64_t lateEvery, std::int64_t lateMs, long long limitMs,
                   const StopFlag* stop = nullptr) {
    sim::BoardOptions options;
    options.lateEvery = lateEvery;
    options.lateMicros = lateMs * 1000;
    std::string error;
    const std::unique_ptr<sim::SimBoard> board = sim::SimBoard::create(options, error);
    EXPECT_NE(board, nullptr) << error;
    sim::SimDirectPort port(*board);
    port.setDeadAdapterLimitMs(limitMs);
    RecordingSink log;
    BitBangLink link(&port, &log, BitBangVariant::vme());
    link.setStopFlag(stop);
    LateRun run;
    run.bits = readChainBits(link);
    run.failure = link.failure();
    run.late = link.lateReplies();
    run.lateReplies = port.lateReplies();
    run.info = log.allInfoText();
    run.elapsedMs = port.nowMicros() / 1000;
    return run;
}

TEST(LateReplies, AReplyWithinTheLimitIsUsedAsIfItHadComeInTime) {
    // The baseline: its bits are what the delayed runs must reproduce.
    const LateRun healthy = runOnBoard(0, 0, SerialPort::kDefaultDeadAdapterLimitMs);
    ASSERT_EQ(healthy.failure, LinkFailure::None);
    ASSERT_EQ(healthy.late, 0u);
    // Every message late, every fifth late, and late right up to the limit.
    struct Case {
        std::int64_t every, lateMs;
        long long limitMs;
    } cases[] = {{1, 300, 2000}, {5, 1900, 2000}, {3, 4000, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.every) + " " + std::to_string(c.lateMs));
        const LateRun late = runOnBoard(c.every, c.lateMs, c.limitMs);
        EXPECT_EQ(late.failure, LinkFailure::None);
        EXPECT_EQ(late.info, "");
        // The same bits in the same order: no reply was taken for another.
        EXPECT_EQ(late.bits, healthy.bits);
        EXPECT_GT(late.late, 0u);
        EXPECT_EQ(late.lateReplies.count, late.late);
        // The measured lateness may differ from the set one by one time-out of a 3-byte read
        // either way, so a reply delayed by 300 ms is accepted within that margin around 300.
        EXPECT_GE(late.lateReplies.slowestMs, c.lateMs - SerialPort::readTimeoutMs(3));
        EXPECT_LE(late.lateReplies.slowestMs, c.lateMs + SerialPort::readTimeoutMs(3));
    }
}

TEST(LateReplies, AReplyLaterThanTheLimitEndsTheLink) {
    struct Case {
        std::int64_t lateMs;
        // Each limit is shorter than its delay. With a limit of 0 a reply 200 ms late is already
        // too late.
        long long limitMs;
    } cases[] = {{2500, 2000}, {700, 500}, {200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lateMs) + " " + std::to_string(c.limitMs));
        const LateRun late = runOnBoard(4, c.lateMs, c.limitMs);
        EXPECT_EQ(late.failure, LinkFailure::NoReply);
        EXPECT_EQ(late.info, "ERROR: read command timeout.\n");
        // A reply that misses the limit ends the link and is not counted as late.
        EXPECT_EQ(late.lateReplies.count, 0u);
    }
}

TEST(LateReplies, AStopEndsTheWaitForALateReply) {
    // Set before the run starts. The 60 s delay lies inside the 120 s limit, so without the stop
    // the wait would go on until the reply came.
    StopFlag stop{1};
    const LateRun late = runOnBoard(1, 60000, 120000, &stop);
    // Given up at the first late reply without a time-out message: the stop, not the
    // adapter, ended the job.
    EXPECT_EQ(late.failure, LinkFailure::None);
    EXPECT_EQ(late.info, "");
    EXPECT_LT(late.elapsedMs, 60000);
}

}  // namespace
}  // namespace fennick
