/*
 * Checks the bulk protocol, in which a start frame announces a transfer, data frames of up to 128
 * bytes follow and each frame waits for a reply. A TestPort plays the adapter, with replies queued
 * beforehand or made by a responder as frames are written. streamImage sends the start frame,
 * waits, and then alternates data frames and waits; awaitReply and awaitEraseReply are also tested
 * alone for their reply kinds and attempt budgets. A result of 0 is success, a positive one is the
 * adapter's failure status, and the exchange constants name the other outcomes. The ROM table
 * supplies the sizes and bytes that go into the start frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "link/BulkExchange.h"
#include "link/RomTypes.h"
#include "log/RecordingSink.h"
#include "support/TestPort.h"

namespace fennick {
namespace {

using test::TestPort;
using Bytes = TestPort::Bytes;

// Builds a 6-byte reply: the length, the kind letter at index 1 and the status at index 4.
Bytes reply(std::uint8_t kind, std::uint8_t status = 0) {
    return {0x06, kind, 0, 0, status, 0};
}

// An adapter that acknowledges the start frame and every data frame, and sends its final
// status once it has received as many bytes as the start frame announced.
struct StreamingAdapter {
    std::uint8_t finalKind = 'i';
    std::uint8_t finalStatus = 0;
    // Answers the last frame with one more "t" in place of the final status.
    bool ackInsteadOfFinal = false;
    std::uint64_t expected = 0;
    std::uint64_t received = 0;
    std::vector<Bytes> dataFrames;

    void attach(TestPort& port) {
        // The responder keeps a pointer to this adapter, so the adapter must live as long as the
        // port is written to.
        port.setResponder([this](const Bytes& w, TestPort& p) {
            // Size alone does not mark a start frame, since a data frame with a short payload can
            // be just as long. The letter "T" settles it.
            if (w.size() == kStartFrameSize && w[1] != 'T') {
                // The length is big-endian in bytes 2 to 5: 0, 0, 0x01, 0x2C gives 300.
                expected = (std::uint64_t{w[2]} << 24) | (w[3] << 16) | (w[4] << 8) | w[5];
                received = 0;
                p.queueReply(reply('t'));
                return;
            }
            dataFrames.push_back(w);
            // Filler frames count too, because the adapter goes by bytes received and not by what
            // they hold.
            received += w.size() - kDataFrameHeader;
            if (received >= expected && !ackInsteadOfFinal) {
                p.queueReply(reply(finalKind, finalStatus));
            } else {
                p.queueReply(reply('t'));
            }
        });
    }
};

std::vector<std::uint8_t> patternImage(std::size_t size) {
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Values wrap at 256 (index 36 gives 255, index 37 gives 6) and repeat after 256 bytes, so
        // two neighbouring 128-byte blocks differ and a frame cut at the wrong offset is noticed.
        image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return image;
}

TEST(RomTypes, EveryCodeCarriesItsRow) {
    struct Case {
        int code;
        const char* name;
        // Compared apart from the name because the two can differ: the EPCS1 label ends in two
        // spaces.
        const char* label;
        std::int32_t size;
        std::uint8_t byte;
    };
    const Case cases[] = {
        {-1, "", "", 0, 0xFF},
        {0, "M25P05", "M25P05", 0x10000, 0x01},
        {1, "M25P10", "M25P10", 0x20000, 0x02},
        {2, "M25P20", "M25P20", 0x40000, 0x04},
        {3, "M25P40", "M25P40", 0x80000, 0x08},
        {4, "M25P80", "M25P80", 0x100000, 0x10},
        {5, "M25P16", "M25P16", 0x200000, 0x20},
        {6, "M25P32", "M25P32", 0x400000, 0x40},
        {100, "EPCS1", "EPCS1  ", 0x20000, 0x01},
        {101, "EPCS4", "EPCS4", 0x80000, 0x04},
        {102, "EPCS16", "EPCS16", 0x200000, 0x10},
        {103, "EPCS64", "EPCS64", 0x800000, 0x40},
        {104, "EPCS128", "EPCS128", 0x1000000, 0x80},
        // Codes the table does not know keep their code and get the unknown row.
        {7, "", "", 0x10000, 0x00},
        {99, "", "", 0x10000, 0x00},
        {105, "", "", 0x10000, 0x00},
        {-2, "", "", 0x10000, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const RomType rom = RomType::fromCode(c.code);
        EXPECT_EQ(rom.code(), c.code);
        EXPECT_EQ(rom.name(), c.name);
        EXPECT_EQ(rom.choiceLabel(), c.label);
        EXPECT_EQ(rom.size(), c.size);
        EXPECT_EQ(rom.byte(), c.byte);
        EXPECT_EQ(rom.isNone(), c.code == kNoRom);
        // The no-ROM row and the unknown codes have empty names, which cannot be looked up, so
        // they skip the round trip.
        if (*c.name != '\0') {
            EXPECT_EQ(RomType::byName(c.name, RomType()), rom);
        }
    }
    // The default value is no ROM.
    EXPECT_EQ(RomType(), RomType::fromCode(kNoRom));
    EXPECT_EQ(RomType().size(), 0);
    EXPECT_EQ(RomType().byte(), 0xFF);
    EXPECT_TRUE(RomType().isNone());
    // Both rows carry the byte 0x01, so equality must not rest on that byte.
    EXPECT_FALSE(RomType::fromCode(0) == RomType::fromCode(100));
    // Names match exactly; the no-ROM row's empty name is not a name.
    const RomType fallback = RomType::fromCode(kDefaultSpiRom);
    EXPECT_EQ(RomType::byName("EPCS16", RomType()).code(), 102);
    EXPECT_EQ(RomType::byName("epcs16", RomType()), RomType());
    EXPECT_EQ(RomType::byName("EPCS16 ", fallback), fallback);
    EXPECT_EQ(RomType::byName("", fallback), fallback);
}

// 300 = 128 + 128 + 44, and each frame adds a 6-byte header, which gives sizes 134, 134 and 50.
// The header holds the length, "T", a final mark (0 or 0xFF) and a 24-bit offset.
TEST(BulkStream, ThreeHundredBytesMakeTwoFullFramesAndAFinalOne) {
    TestPort port;
    StreamingAdapter adapter;
    adapter.attach(port);
    BulkExchange ex(&port, nullptr);
    auto image = patternImage(300);
    StreamResult r = ex.streamImage(image, 300, 'H', 0xFF, 300, 0, 10, nullptr);
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(port.writes().size(), 4u);
    // 0x012C is the transfer size of 300, and the 0xFF after it is the ROM byte passed in.
    EXPECT_EQ(port.writes()[0], (Bytes{0x0A, 'H', 0, 0, 0x01, 0x2C, 0xFF, 0x00, 0, 0}));
    ASSERT_EQ(adapter.dataFrames.size(), 3u);
    EXPECT_EQ(adapter.dataFrames[0].size(), 134u);
    EXPECT_EQ(adapter.dataFrames[1].size(), 134u);
    EXPECT_EQ(Bytes(adapter.dataFrames[1].begin(), adapter.dataFrames[1].begin() + 6),
              (Bytes{134, 'T', 0, 0, 0, 128}));
    const Bytes& last = adapter.dataFrames[2];
    ASSERT_EQ(last.size(), 50u);
    // The final mark is 0xFF here, and the offset 0x000100 is 256, where the last 44 bytes begin.
    EXPECT_EQ(Bytes(last.begin(), last.begin() + 6), (Bytes{50, 'T', 0xFF, 0x00, 0x01, 0x00}));
    EXPECT_EQ(Bytes(last.begin() + 6, last.end()), Bytes(image.begin() + 256, image.end()));
}

// After the last frame the stream needs a final status. A plain acknowledgement there means the
// adapter still expects data, so it is an error although the same reply is right after the earlier
// frames.
TEST(BulkStream, AcknowledgementAfterTheLastFrameIsMinusSix) {
    TestPort port;
    StreamingAdapter adapter;
    adapter.ackInsteadOfFinal = true;
    adapter.attach(port);
    BulkExchange ex(&port, nullptr);
    auto image = patternImage(300);
    StreamResult r = ex.streamImage(image, 300, 'H', 0xFF, 300, 0, 10, nullptr);
    EXPECT_EQ(r.code, exchange::kAckAfterLastFrame);
    EXPECT_EQ(r.failedWait, FailedWait::Later);
}

// Lengths around the 128-byte payload. 129 leaves one byte for a second frame of 7 bytes, 127 fits
// one frame of 133, and 256 must not add an empty third frame.
TEST(BulkStream, FrameBoundaries) {
    struct Case {
        std::uint32_t dataLength, transferSize;
        std::size_t frames;
        std::size_t lastLength;
        bool lastFinal;
    };
    const Case cases[] = {
        {256, 256, 2, 134, true},  // the second frame is both full and final
        {1, 1, 1, 7, true},
        {129, 129, 2, 7, true},
        {127, 127, 1, 133, true},
    };
    for (const Case& c : cases) {
        TestPort port;
        StreamingAdapter adapter;
        adapter.attach(port);
        BulkExchange ex(&port, nullptr);
        auto image = patternImage(c.dataLength);
        StreamResult r =
            ex.streamImage(image, c.dataLength, 'L', 0x04, c.transferSize, 0, 10, nullptr);
        EXPECT_EQ(r.code, 0) << c.dataLength;
        ASSERT_EQ(adapter.dataFrames.size(), c.frames) << c.dataLength;
        EXPECT_EQ(adapter.dataFrames.back().size(), c.lastLength) << c.dataLength;
        EXPECT_EQ(adapter.dataFrames.back()[0], c.lastLength) << c.dataLength;
        EXPECT_EQ(adapter.dataFrames.back()[2] == 0xFF, c.lastFinal) << c.dataLength;
    }
}

// The transfer covers the ROM's 65,536 bytes, so 512 frames of 128 go out although the data ends
// at 1,000. The image is larger than the ROM on purpose: the transfer size, not the image size,
// ends the stream. No data frame carries the final mark.
TEST(BulkStream, SpiFlashSendsTheWholeRomWithFillerFramesAndNoFinalFrame) {
    TestPort port;
    StreamingAdapter adapter;
    adapter.attach(port);
    RecordingSink sink;
    BulkExchange ex(&port, &sink);
    std::vector<std::uint8_t> image(2097152, 0xFF);
    auto data = patternImage(1000);
    std::copy(data.begin(), data.end(), image.begin());
    StreamResult r = ex.streamImage(image, 1000, 'I', RomType::fromCode(0).byte(), 65536,
                                    RomType::fromCode(0).size(), 10, nullptr);
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(adapter.dataFrames.size(), 512u);
    for (std::size_t i = 0; i < 512; ++i) {
        const Bytes& f = adapter.dataFrames[i];
        ASSERT_EQ(f.size(), 134u) << i;
        if (i * 128 < 1000) {  // offsets 0 .. 896 carry data
            const std::uint32_t off = static_cast<std::uint32_t>(i * 128);
            EXPECT_EQ(Bytes(f.begin() + 2, f.begin() + 6),
                      (Bytes{0, static_cast<std::uint8_t>(off >> 16),
                             static_cast<std::uint8_t>(off >> 8), static_cast<std::uint8_t>(off)}))
                << i;
        } else {
            // In a filler frame the mark and the offset are 0xFF as well, so everything after the
            // length and "T" is the same: 134 - 2 = 132 bytes.
            EXPECT_EQ(Bytes(f.begin() + 2, f.end()), Bytes(132, 0xFF)) << i;
        }
    }
    // Bytes from 1,000 on in the frame at 896 are 0xFF.
    const Bytes& mixed = adapter.dataFrames[7];
    EXPECT_EQ(mixed[6 + 103], data[999]);
    EXPECT_EQ(mixed[6 + 104], 0xFF);
    // Progress once every 20 frames.
    EXPECT_EQ(sink.progressPositions().size(), 512u / 20u);
    // The first report comes after 20 frames, which is 20 * 128 = 2,560 bytes of 65,536.
    EXPECT_EQ(sink.progressPositions().front(), progressPosition(500, 2560, 65536));
}

TEST(BulkStream, DataIsNeverReadPastTheImage) {
    // A data length larger than the image the writer holds: the positions past it are 0xFF.
    TestPort port;
    StreamingAdapter adapter;
    adapter.attach(port);
    BulkExchange ex(&port, nullptr);
    auto image = patternImage(100);
    StreamResult r = ex.streamImage(image, 200, 'L', 0x04, 200, 0, 10, nullptr);
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(adapter.dataFrames.size(), 2u);
    // Image index 99 is the last real byte. Index 100 lies inside the announced length but past
    // the image, so it is sent as 0xFF.
    EXPECT_EQ(adapter.dataFrames[0][6 + 99], image[99]);
    EXPECT_EQ(adapter.dataFrames[0][6 + 100], 0xFF);
}

TEST(BulkStream, WaitOutcomes) {
    struct Case {
        const char* name;
        std::function<void(const Bytes&, TestPort&)> responder;
        int code;
        // First stands for the wait that includes an erase. These streams pass an erase size of 0,
        // so even a failure right after the start frame is reported as Later.
        FailedWait failed;
    };
    const Case cases[] = {
        {"silent adapter", [](const Bytes&, TestPort&) {}, exchange::kNoReply, FailedWait::Later},
        {"failure status in the first wait without erase",
         [](const Bytes&, TestPort& p) { p.queueReply(reply('h', 0x21)); }, 0x21,
         FailedWait::Later},
        {"final 0 before the data", [](const Bytes&, TestPort& p) { p.queueReply(reply('i', 0)); },
         exchange::kEarlyFinalOrStop, FailedWait::Later},
        {"silent after the first frame",
         [](const Bytes& w, TestPort& p) {
             // Acknowledges the start frame alone, so the wait that fails is the one after the
             // first data frame.
             if (w.size() == kStartFrameSize)
                 p.queueReply(reply('t'));
         },
         exchange::kNoReply, FailedWait::Later},
    };
    for (const Case& c : cases) {
        TestPort port;
        port.setResponder(c.responder);
        BulkExchange ex(&port, nullptr);
        auto image = patternImage(300);
        StreamResult r = ex.streamImage(image, 300, 'H', 0xFF, 300, 0, 10, nullptr);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.failedWait, c.failed) << c.name;
    }
}

TEST(BulkStream, PortThatAcceptsNothingGivesMinusNine) {
    TestPort port;
    // An acknowledgement is ready beforehand, so a missing reply cannot be what ends the stream;
    // the refused write is.
    port.queueReply(reply('t'));
    port.setAcceptWrites(false);
    BulkExchange ex(&port, nullptr);
    auto image = patternImage(300);
    EXPECT_EQ(ex.streamImage(image, 300, 'H', 0xFF, 300, 0, 10, nullptr).code,
              exchange::kWriteRefused);
}

// 1,000 bytes need 8 data frames. The stop is set while the second is being written, and the
// stream ends there with 0. A caller therefore cannot tell a stopped stream from a complete one by
// the code and has to look at the stop flag.
TEST(BulkStream, StopBetweenFramesIsSuccessStopDuringAWaitIsMinusSeven) {
    TestPort port;
    StopFlag stop{0};
    int frames = 0;
    port.setResponder([&](const Bytes& w, TestPort& p) {
        // The size test comes first so that the start frame is not counted.
        if (w.size() != kStartFrameSize && ++frames == 2) {
            stop.store(1);  // the user stops after the second data frame
        }
        p.queueReply(reply('t'));
    });
    BulkExchange ex(&port, nullptr);
    auto image = patternImage(1000);
    EXPECT_EQ(ex.streamImage(image, 1000, 'H', 0xFF, 1000, 0, 10, &stop).code, 0);
    EXPECT_EQ(frames, 2);

    stop.store(1);
    // Nothing is queued for this wait, so the stop is what ends it.
    EXPECT_EQ(ex.awaitReply('H', 20, 10, &stop), exchange::kEarlyFinalOrStop);
}

// A "t" with status 0 acknowledges, the letter's lower-case form or an "i" is a final status, and
// other kinds are passed over. A non-zero final status is returned as it is, while 0 gets its own
// code so that it cannot be mistaken for an acknowledgement.
TEST(AwaitReply, ReplyKinds) {
    struct Case {
        std::uint8_t letter;
        Bytes reply;
        int expected;
    };
    const Case cases[] = {
        {'I', reply('t'), 0},
        {'I', reply('i', 0), exchange::kEarlyFinalOrStop},
        {'I', reply('i', 7), 7},
        {'I', reply('i', 0xFF), 255},
        {'L', reply('l', 3), 3},
        {'T', reply('t', 5), 5},  // for letter "T" a "t" is a final status
        {'T', reply('t', 0), exchange::kEarlyFinalOrStop},
        {'M', reply('l', 3), exchange::kNoReply},  // another method's letter is skipped
    };
    for (const Case& c : cases) {
        TestPort port;
        port.queueReply(c.reply);
        BulkExchange ex(&port, nullptr);
        EXPECT_EQ(ex.awaitReply(c.letter, 20, 10, nullptr), c.expected)
            << c.letter << " " << int(c.reply[1]);
    }
}

// 50 stray replies would use up a budget of 2 many times over. The acknowledgement behind them is
// still found, so attempts count silence and not skipped replies.
TEST(AwaitReply, StrayRepliesAreSkippedWithoutUsingTheBudget) {
    TestPort port;
    for (int i = 0; i < 50; ++i) {
        port.queueReply(reply('x'));
    }
    port.queueReply(reply('t'));
    BulkExchange ex(&port, nullptr);
    EXPECT_EQ(ex.awaitReply('I', 2, 10, nullptr), 0);
}

// Because skipped replies cost no attempt, they need a limit of their own. The loop runs to
// kMaxSkippedReplies inclusive and so queues one more than is allowed.
TEST(AwaitReply, AnAdapterThatOnlyBabblesStillEndsTheWait) {
    TestPort port;
    for (int i = 0; i <= kMaxSkippedReplies; ++i) {
        port.queueReply(reply('x'));
    }
    BulkExchange ex(&port, nullptr);
    EXPECT_EQ(ex.awaitReply('I', 20, 10, nullptr), exchange::kNoReply);
}

// The kind letter is there, but 3 of 6 bytes are not a reply, so the "t" must not pass for an
// acknowledgement.
TEST(AwaitReply, AShortReplyIsATimeout) {
    TestPort port;
    port.queueReply({0x06, 't', 0});
    BulkExchange ex(&port, nullptr);
    EXPECT_EQ(ex.awaitReply('I', 1, 10, nullptr), exchange::kNoReply);
}

TEST(AwaitReply, AttemptBudgets) {
    // Attempts made before giving up on a silent adapter: the budget plus the read that
    // found it exhausted.
    struct Case {
        // maxTries and delayMs are passed to awaitReply; the read count includes the last read,
        // which finds the budget used up.
        int maxTries, delayMs, expectedReads;
    };
    const Case cases[] = {
        {64, 100, 65},      // M25P05 erase wait
        {128, 100, 129},    // M25P10
        {256, 100, 223},    // larger ROMs: 60,000 / 270 = 222
        {16384, 100, 223},  // EPCS128
        {20, 10, 21},       // normal waits are not capped
        {20, 5, 21},
    };
    for (const Case& c : cases) {
        TestPort port;
        RecordingSink sink;
        BulkExchange ex(&port, &sink);
        EXPECT_EQ(ex.awaitReply('L', c.maxTries, c.delayMs, nullptr), exchange::kNoReply);
        EXPECT_EQ(port.readCalls(), c.expectedReads) << c.maxTries;
        // One progress report per attempt used, and none for the closing read.
        EXPECT_EQ(sink.progressPositions().size(), static_cast<std::size_t>(c.expectedReads - 1));
    }
}

TEST(AwaitReply, TheEraseWaitTakesEveryAttemptOfItsRom) {
    // One attempt of 100 ms per KiB of the ROM, however long that is: an EPCS128's bulk
    // erase takes minutes, the one-minute cut of the other waits would end it at 58 s.
    struct Case {
        std::int32_t romBytes;
        int expectedReads;
    };
    const Case cases[] = {
        {0x10000, 65},
        {0x200000, 2049},
        {0x1000000, 16385},
    };
    for (const Case& c : cases) {
        TestPort port;
        BulkExchange ex(&port, nullptr);
        EXPECT_EQ(ex.awaitEraseReply('L', c.romBytes, nullptr), exchange::kNoReply);
        EXPECT_EQ(port.readCalls(), c.expectedReads) << c.romBytes;
        // Each attempt is a read time-out of a 6-byte reply and a pause of 100 ms.
        EXPECT_GE(port.virtualTimeMs(), static_cast<long long>(c.expectedReads - 1) * 260)
            << c.romBytes;
    }
}

// Unlike the first wait of a stream, an erase on its own takes a final status of 0 as success,
// because no data has to follow it.
TEST(Erase, StartFrameAndOutcomes) {
    struct Case {
        const char* name;
        int romType;
        Bytes answer;
        int expected;
        std::size_t writes;
    };
    const Case cases[] = {
        {"acknowledged", 4, reply('t'), 0, 1},
        {"final status 0 is success", 4, reply('i', 0), 0, 1},
        {"failure code", 101, reply('l', 9), 9, 1},
        {"no ROM sends nothing", -1, {}, 0, 0},
    };
    for (const Case& c : cases) {
        TestPort port;
        port.queueReply(c.answer);
        BulkExchange ex(&port, nullptr);
        // ROM codes from 100 on are sent with "L", the lower ones with "I".
        std::uint8_t letter = c.romType >= 100 ? 'L' : 'I';
        EXPECT_EQ(ex.eraseExchange(letter, RomType::fromCode(c.romType), nullptr), c.expected)
            << c.name;
        ASSERT_EQ(port.writes().size(), c.writes) << c.name;
    }
    TestPort port;
    port.queueReply(reply('t'));
    BulkExchange ex(&port, nullptr);
    ex.eraseExchange('I', RomType::fromCode(4), nullptr);
    // The length field holds the ROM size, 0x00100000 for code 4, followed by its byte 0x10. The
    // next byte is 1 here but 0 in the start frame of the 300-byte stream, which asks for no
    // erase.
    EXPECT_EQ(port.writes()[0], (Bytes{0x0A, 'I', 0x00, 0x10, 0x00, 0x00, 0x10, 0x01, 0, 0}));

    TestPort silent;
    BulkExchange ex2(&silent, nullptr);
    EXPECT_EQ(ex2.eraseExchange('I', RomType::fromCode(0), nullptr), exchange::kNoReply);
    // Code 0 is a 64 KiB ROM, so the budget is that of awaitEraseReply: 64 attempts and one
    // closing read.
    EXPECT_EQ(silent.readCalls(), 65);
}

// A non-zero erase size makes the wait after the start frame the erase wait. A final status there
// would end the exchange before any data was sent, so even status 0 is an error, and First tells
// the caller that the erase step failed.
TEST(BulkStream, EraseWaitFailsOnAnEarlyFinalZero) {
    TestPort port;
    port.queueReply(reply('i', 0));
    BulkExchange ex(&port, nullptr);
    auto image = patternImage(100);
    StreamResult r =
        ex.streamImage(image, 100, 'I', 0x01, 65536, RomType::fromCode(0).size(), 10, nullptr);
    EXPECT_EQ(r.code, exchange::kEarlyFinalOrStop);
    EXPECT_EQ(r.failedWait, FailedWait::First);
}

}  // namespace
}  // namespace fennick
