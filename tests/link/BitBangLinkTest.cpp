#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "link/BitBangLink.h"
#include "log/RecordingSink.h"
#include "support/TestPort.h"

namespace fennick {
namespace {

using test::TestPort;
using Bytes = TestPort::Bytes;

struct LinkFixture : ::testing::Test {
    TestPort port;
    RecordingSink sink;
};

TEST_F(LinkFixture, SendFrameWithNothingPendingNeitherWritesNorWaits) {
    BitBangLink link(&port, &sink, BitBangVariant::xsvf());
    link.sendFrame();
    EXPECT_TRUE(port.writes().empty());
    EXPECT_EQ(port.readCalls(), 0);
    EXPECT_EQ(sink.allInfoText(), "");
}

TEST_F(LinkFixture, TheFrameGoesOutFullAfterThe253rdCommand) {
    port.setResponder(test::bitBangResponder());
    BitBangLink link(&port, &sink, BitBangVariant::xsvf());
    for (int i = 0; i < 253; ++i) {
        link.appendCommand(pin::kTckHigh);
        if (i < 252) {
            ASSERT_TRUE(port.writes().empty()) << "sent early at command " << i + 1;
        }
    }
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
    EXPECT_EQ(port.writes()[1], (Bytes{0x03, 0x4A, 0x80}));
    EXPECT_EQ(port.pendingReplyBytes(), 0u);
}

TEST_F(LinkFixture, SampleThatFillsTheFrameIsSentOnceAndReadNext) {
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

TEST_F(LinkFixture, SampleLevelIsBitTwoOfTheThirdByte) {
    BitBangLink link(&port, &sink, BitBangVariant::vme());
    const std::uint8_t thirdBytes[] = {0x04, 0xFB, 0xFF, 0x00};
    const int expected[] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        port.queueReply({0, 0, 0});
        port.queueReply({0xFF, 0xFF, thirdBytes[i]});
        EXPECT_EQ(link.readTDOBit(), expected[i]) << i;
    }
}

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

TEST_F(LinkFixture, UnpluggedAdapterReportsEveryFrameAndAnswersTheEngineLevel) {
    struct Case {
        const char* name;
        BitBangVariant variant;
        int level;
        std::string info;
        std::string console;
    };
    const Case cases[] = {
        {"altera", BitBangVariant::altera(), 1,
         "ERROR: send command timeout.\nERROR: send command timeout.\n",
         "ERROR: readTDOBit timeout.\n"},
        {"xsvf", BitBangVariant::xsvf(), 0,
         "ERROR: read command timeout.\n\nERROR: read command timeout.\n\n",
         "ERROR: readTDOBit timeout.\n"},
        {"vme", BitBangVariant::vme(), 0,
         "ERROR: read command timeout.\nERROR: read command timeout.\nERROR: readTDOBit timeout.\n",
         ""},
    };
    for (const Case& c : cases) {
        TestPort silent;  // open, but nothing ever answers
        RecordingSink log;
        BitBangLink link(&silent, &log, c.variant);
        link.appendCommand(pin::kTmsHigh);
        link.sendFrame();
        EXPECT_EQ(link.readTDOBit(), c.level) << c.name;
        EXPECT_EQ(log.allInfoText(), c.info) << c.name;
        EXPECT_EQ(log.consoleText(), c.console) << c.name;
        // Each wait is one read time-out of 3 bytes (130 ms): two frames and a sample.
        EXPECT_EQ(silent.virtualTimeMs(), 3 * SerialPort::readTimeoutMs(3)) << c.name;
    }
}

TEST_F(LinkFixture, ShortReplyIsATimeoutNotGarbage) {
    BitBangLink link(&port, &sink, BitBangVariant::altera());
    port.queueReply({0, 0, 0});  // frame reply
    port.queueReply({0, 0});     // sample reply two bytes short
    EXPECT_EQ(link.readTDOBit(), 1);
    EXPECT_EQ(link.sampleTimeouts(), 1u);
    EXPECT_EQ(link.frameTimeouts(), 0u);
}

TEST_F(LinkFixture, ClosedPortAnswersAtOnce) {
    port.close();
    port.clearRecord();
    BitBangLink link(&port, &sink, BitBangVariant::vme());
    link.appendCommand(pin::kTdiLow);
    link.sendFrame();
    EXPECT_TRUE(port.writes().empty());
    EXPECT_EQ(link.frameTimeouts(), 1u);
    EXPECT_EQ(port.virtualTimeMs(), 0);
}

}  // namespace
}  // namespace fennick
