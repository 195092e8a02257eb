/*
 * Drives whole erase and program jobs against a scripted adapter on a test port, and checks the
 * result, the frames sent and the messages written. A program job loads the file, tests its size
 * against the image and the ROM, sends a start frame, waits for the erase and then sends 128-byte
 * data frames. The tests stop this sequence at different points and fix which result and message
 * each one gives. Size and heading lines go to the info text, while progress and failures go to
 * the log.
 */
#include "writers/WriterBase.h"

#include <gtest/gtest.h>

#include "link/RomTypes.h"
#include "log/RecordingSink.h"
#include "support/BulkResponder.h"
#include "support/HexText.h"
#include "support/ScratchFile.h"
#include "support/TestPort.h"

namespace fennick {
namespace {

using test::BulkResponder;
using test::ScratchFile;
using test::TestPort;
using Bytes = std::vector<std::uint8_t>;

// The letter travels as the second byte of the start frame, as the expected frames below show.
constexpr int kSpiLetter = 'I';
constexpr int kEpcsLetter = 'L';

// A writer on a test port and a recording sink, with the adapter scripted per test.
struct Bench {
    // The writer is given pointers to the port and the sink. Declaring it after them means it is
    // destroyed before them.
    TestPort port;
    RecordingSink sink;
    WriterBase writer;
    StopFlag stop{0};

    Bench() {
        writer.setPort(&port);
        writer.setLog(&sink);
    }
    std::string info() const { return sink.allInfoText(); }
    std::string log() const { return sink.logText(); }
};

TEST(WriterBase, ConstructionLeavesAnErasedImageAndNoData) {
    WriterBase writer;
    EXPECT_EQ(writer.capacity(), 2'097'152);
    ASSERT_EQ(writer.image().size(), 2'097'152u);
    EXPECT_TRUE(std::all_of(writer.image().begin(), writer.image().end(),
                            [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(writer.dataLength(), 0);
    EXPECT_EQ(writer.romSizeBytes(), 0);
    EXPECT_EQ(writer.port(), nullptr);
    EXPECT_EQ(writer.log(), nullptr);
}

// A read outside the image returns 0xFF, the same value as an erased byte, so the return value
// alone can't show that an offset was out of range.
TEST(WriterBase, ImageBytesOutsideTheImageAreNeitherWrittenNorRead) {
    WriterBase writer;
    writer.setImageByte(5, 0x12);
    writer.setImageByte(-1, 0x34);
    writer.setImageByte(kImageCapacity, 0x56);
    EXPECT_EQ(writer.imageByte(5), 0x12);
    EXPECT_EQ(writer.imageByte(-1), 0xFF);
    EXPECT_EQ(writer.imageByte(kImageCapacity), 0xFF);
}

TEST(WriterBase, EraseOnlyJobNeverReadsTheFile) {
    Bench b;
    BulkResponder adapter;
    adapter.attach(b.port);
    ScratchFile file("design.mcs", test::hexFile(test::patternBytes(1000)));
    const int result =
        b.writer.runJob(file.path(), kSpiLetter, RomType::fromCode(0), true, &b.stop);
    EXPECT_EQ(result, 0);
    // Reading would have set the data length and written the size line.
    EXPECT_EQ(b.writer.dataLength(), 0);
    EXPECT_EQ(b.writer.imageByte(1), 0xFF);
    EXPECT_EQ(b.info(), "Erase ROM:M25P05\n");
    // The start frame is the whole exchange on the sending side. Its bytes 2 to 5 hold the
    // transfer size, high byte first: 00 01 00 00 is 65,536, the size of the M25P05.
    ASSERT_EQ(b.port.writes().size(), 1u);
    EXPECT_EQ(b.port.writes()[0],
              (TestPort::Bytes{0x0A, 'I', 0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00}));
}

TEST(WriterBase, EmptyImageSendsNothing) {
    Bench b;
    BulkResponder adapter;
    adapter.attach(b.port);
    // No file was loaded, so the data length is still 0 and the call ends before the port is used.
    // The notice goes to the info text and the log stays empty.
    EXPECT_EQ(b.writer.programRom(kSpiLetter, RomType::fromCode(4), &b.stop), writer::kEmptyImage);
    EXPECT_EQ(b.info(), "Data lenth is zero.\n");
    EXPECT_EQ(b.log(), "");
    EXPECT_TRUE(b.port.writes().empty());
}

TEST(WriterBase, ProgramJobChecksTheDataAgainstTheRom) {
    // The M25P05 holds 65,536 bytes, which is exactly 512 frames of 128. One byte more is refused
    // before the start frame is sent.
    struct Case {
        std::size_t bytes;
        int result;
        std::size_t frames;
    } cases[] = {{65'537, writer::kLargerThanRom, 0}, {65'536, 0, 512}};
    for (const Case& c : cases) {
        Bench b;
        BulkResponder adapter;
        adapter.attach(b.port);
        ScratchFile file("design.mcs", test::hexFile(test::patternBytes(c.bytes)));
        EXPECT_EQ(b.writer.runJob(file.path(), kSpiLetter, RomType::fromCode(0), false, &b.stop),
                  c.result);
        EXPECT_EQ(adapter.dataFrames().size(), c.frames);
        if (c.result == writer::kLargerThanRom) {
            EXPECT_TRUE(b.port.writes().empty());
            EXPECT_NE(b.info().find("File size is bigger than ROM size.\n"), std::string::npos);
            EXPECT_EQ(b.log(), "<stamp> M25P05 holds 65,536 bytes; this file has 65,537 bytes\n");
        } else {
            EXPECT_EQ(adapter.finalFrames(), 1);
            EXPECT_TRUE(adapter.dataFrames().back().final());
            EXPECT_EQ(adapter.receivedImage(), test::patternBytes(c.bytes));
            EXPECT_EQ(b.log(), "<stamp> Start programming.\n");
        }
    }
}

TEST(WriterBase, SizeLineShowsTheRomSizeOfTheJob) {
    Bench b;
    BulkResponder adapter;
    adapter.attach(b.port);
    ScratchFile file("design.mcs", test::hexFile(test::patternBytes(300)));
    b.writer.runJob(file.path(), kEpcsLetter, RomType::fromCode(101), false, &b.stop);
    EXPECT_EQ(b.info().substr(0, b.info().find('\n') + 1),
              "SIZE: DATA=300/0000012C, ROM=524288/00080000\n");
}

TEST(WriterBase, RomTypeMinusOneSkipsTheSizeTestAndTheEraseWait) {
    Bench b;
    BulkResponder adapter;
    adapter.attach(b.port);
    // A writer whose transfer size follows the data, as the slave-serial writer's does.
    struct DataSized : WriterBase {
        std::int32_t transferSize() const override { return dataLength(); }
        void load(std::int32_t n) { setDataLength(n); }
    } serial;
    serial.setPort(&b.port);
    serial.setLog(&b.sink);
    serial.load(1000);
    EXPECT_EQ(serial.programRom('H', RomType::fromCode(kNoRom), &b.stop), 0);
    ASSERT_EQ(adapter.startFrames().size(), 1u);
    // The size field 00 00 03 E8 is 1000. Seven full frames carry 896 bytes and an eighth carries
    // the remaining 104.
    EXPECT_EQ(adapter.startFrames()[0],
              (TestPort::Bytes{0x0A, 'H', 0x00, 0x00, 0x03, 0xE8, 0xFF, 0x00, 0x00, 0x00}));
    EXPECT_EQ(adapter.dataFrames().size(), 8u);
    // No erase wait: no 100 ms pauses at all.
    for (int pause : b.port.pauses()) {
        EXPECT_NE(pause, 100);
    }
}

TEST(WriterBase, EraseWithoutRomWritesTheHeadingAndSendsNothing) {
    Bench b;
    // With no ROM there is nothing to erase, and this counts as success: the result is 0 and the
    // heading ends without a name.
    EXPECT_EQ(b.writer.eraseRom(kSpiLetter, RomType::fromCode(kNoRom), &b.stop), 0);
    EXPECT_EQ(b.info(), "Erase ROM:\n");
    EXPECT_TRUE(b.port.writes().empty());
    EXPECT_EQ(b.log(), "");
}

TEST(WriterBase, EraseNamesTheRomAndReportsASilentAdapter) {
    Bench b;  // nothing answers
    // No responder is attached to the port, so the wait runs to its full length. An EPCS16 has 2
    // MiB, which at one attempt per KiB gives 2,048.
    EXPECT_EQ(b.writer.eraseRom(kEpcsLetter, RomType::fromCode(102), &b.stop), exchange::kNoReply);
    EXPECT_EQ(b.info(), "Erase ROM:EPCS16\n");
    EXPECT_EQ(b.log(), "<stamp> No response Erase ROM command.\n");
    // One attempt per KiB of the ROM (2,048), not cut to a minute, plus the one that ends
    // the wait.
    EXPECT_EQ(b.port.readCalls(), 2049);
}

TEST(WriterBase, EraseEndsWithTheAdaptersStatus) {
    // A nonzero status from the adapter becomes the job's own result and is also logged; status 0
    // leaves the log empty.
    struct Case {
        BulkResponder::Script script;
        int result;
        const char* log;
    } cases[] = {
        {{.finalStatus = 0}, 0, ""},
        {{.finalStatus = 0, .finalAfterErase = false}, 0, ""},
        // A final reply with a status is that status, not a missing reply.
        {{.finalStatus = 9}, 9, "<stamp> The adapter reported status 9.\n"},
    };
    for (const Case& c : cases) {
        Bench b;
        BulkResponder adapter(c.script);
        adapter.attach(b.port);
        EXPECT_EQ(b.writer.eraseRom(kSpiLetter, RomType::fromCode(3), &b.stop), c.result);
        EXPECT_EQ(b.log(), c.log);
    }
}

// Which message a failed program exchange writes, and which failures stay silent.
TEST(WriterBase, ProgramFailuresAndTheirMessages) {
    // Silence is reported according to when it starts: before the first data frame it is blamed on
    // the erase, later it is a write timeout. An acknowledgement after the last frame and a
    // refused write leave nothing after the start line, so there the result is the sole sign of
    // failure.
    struct Case {
        const char* name;
        BulkResponder::Script script;
        bool refuseDataFrames;
        int result;
        const char* log;
    } cases[] = {
        {"SilentErase",
         {.silentAfterStart = true},
         false,
         exchange::kNoReply,
         "<stamp> Start programming.\n<stamp> No response after execute ROM erase command.\n"},
        {"SilentLater",
         {.silentAfterFrame = 3},
         false,
         exchange::kNoReply,
         "<stamp> Start programming.\n<stamp> Write command timeout.\n"},
        {"FinalStatusFailure",
         {.finalStatus = 7},
         false,
         7,
         "<stamp> Start programming.\n<stamp> The adapter reported status 7.\n"},
        {"AckAfterLastFrame",
         {.ackAfterLast = true},
         false,
         exchange::kAckAfterLastFrame,
         "<stamp> Start programming.\n"},
        {"PortRefusesFrames", {}, true, exchange::kWriteRefused, "<stamp> Start programming.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        BulkResponder adapter(c.script);
        adapter.attach(b.port);
        // Replaces the scripted adapter. The start frame is accepted and answered, and the port
        // then refuses writes, so the failure falls on the first data frame.
        if (c.refuseDataFrames) {
            b.port.setResponder([](const TestPort::Bytes&, TestPort& p) {
                p.queueReply(BulkResponder::reply('t', 0));
                p.setAcceptWrites(false);
            });
        }
        // 1000 bytes are loaded, but the transfer covers the ROM's 65,536, so silence after the
        // third frame falls well inside the data phase.
        ScratchFile file("design.mcs", test::hexFile(test::patternBytes(1000)));
        EXPECT_EQ(b.writer.runJob(file.path(), kSpiLetter, RomType::fromCode(0), false, &b.stop),
                  c.result);
        EXPECT_EQ(b.log(), c.log);
    }
}

TEST(WriterBase, ProgramEraseWaitAnsweredByAFinalReply) {
    // The 'i' reply ends the exchange while the job is still waiting for the erase. With status 0
    // this is an early end and is logged as a missing erase response; a nonzero status is passed
    // on as it is.
    struct Case {
        std::uint8_t status;
        int result;
    } cases[] = {{0, exchange::kEarlyFinalOrStop}, {4, 4}};
    for (const Case& c : cases) {
        Bench b;
        b.port.setResponder([&](const TestPort::Bytes&, TestPort& p) {
            p.queueReply(BulkResponder::reply('i', c.status));
        });
        ScratchFile file("design.mcs", test::hexFile(test::patternBytes(10)));
        EXPECT_EQ(b.writer.runJob(file.path(), kSpiLetter, RomType::fromCode(0), false, &b.stop),
                  c.result);
        EXPECT_EQ(b.log(), c.status == 0 ? "<stamp> Start programming.\n<stamp> No response after "
                                           "execute ROM erase command.\n"
                                         : "<stamp> Start programming.\n<stamp> The adapter "
                                           "reported status 4.\n");
        // Just the start frame went out, so no data is sent after an erase that was not confirmed.
        EXPECT_EQ(b.port.writes().size(), 1u);
    }
}

TEST(WriterBase, StopRequestEndsTheJobWithoutAMessage) {
    Bench b;
    b.port.setResponder([&](const TestPort::Bytes& written, TestPort& p) {
        p.queueReply(BulkResponder::reply('t', 0));
        // Bytes 4 and 5 hold the low part of the offset: 02 00 is 512, the fifth frame after 0,
        // 128, 256 and 384. That gives one start frame and five data frames. The test for 'T'
        // keeps the start frame from matching.
        if (written[1] == 'T' && written[5] == 0x00 && written[4] == 0x02) {
            b.stop.store(1);  // after the frame at offset 512
        }
    });
    ScratchFile file("design.mcs", test::hexFile(test::patternBytes(5000)));
    // A stopped job also returns 0, so this result alone does not prove that the whole ROM was
    // written.
    EXPECT_EQ(b.writer.runJob(file.path(), kSpiLetter, RomType::fromCode(0), false, &b.stop), 0);
    EXPECT_EQ(b.port.writes().size(), 1u + 5u);
    EXPECT_EQ(b.log(), "<stamp> Start programming.\n");
}

// Covers three separate exits with no sink set: an empty image, a silent adapter and a refused
// file. Code that logs on these paths has to allow for a null sink.
TEST(WriterBase, WithoutALogSinkResultsAreTheSame) {
    TestPort port;
    WriterBase writer;
    writer.setPort(&port);
    StopFlag stop{0};
    EXPECT_EQ(writer.programRom(kSpiLetter, RomType::fromCode(0), &stop), writer::kEmptyImage);
    EXPECT_EQ(writer.eraseRom(kSpiLetter, RomType::fromCode(0), &stop), exchange::kNoReply);
    ScratchFile file("bad.mcs", ":020000040020DA\n:0100000055AA\n");
    EXPECT_EQ(writer.runJob(file.path(), kSpiLetter, RomType::fromCode(0), false, &stop),
              readstatus::kBeyondImage);
}

TEST(WriterBase, FileBeyondTheImageIsRefusedBeforeAnythingIsSent) {
    // The image is 2 MiB, or the ROM's size when the ROM is larger (M25P32: 4 MiB).
    struct Case {
        int romType;
        const char* hex;
        const char* why;
    } cases[] = {
        {5, ":020000040020DA\n:0100000055AA\n",
         "<stamp> the image holds 2 MiB; this file has 2,097,153 bytes\n"},
        {6, ":020000040040BA\n:0100000055AA\n",
         "<stamp> the image holds 4 MiB (the size of the ROM); this file has 4,194,305 bytes\n"},
    };
    for (const Case& c : cases) {
        Bench b;
        BulkResponder adapter;
        adapter.attach(b.port);
        ScratchFile file("big.mcs", c.hex);
        EXPECT_EQ(
            b.writer.runJob(file.path(), kSpiLetter, RomType::fromCode(c.romType), false, &b.stop),
            readstatus::kBeyondImage);
        EXPECT_EQ(b.log(), std::string("<stamp> Invalid file format.\n") + c.why);
        EXPECT_EQ(b.writer.dataLength(), 0);
        EXPECT_TRUE(b.port.writes().empty());
    }
}

TEST(WriterBase, AFileBeyondTwoMiBReachesARomThatHoldsIt) {
    // 2 MiB + 1 byte into an M25P32: the whole ROM is sent, the file's bytes where they
    // belong.
    Bench b;
    BulkResponder adapter;
    adapter.attach(b.port);
    ScratchFile file("big.mcs", ":020000040020DA\n:0100000055AA\n:00000001FF\n");
    EXPECT_EQ(b.writer.runJob(file.path(), kSpiLetter, RomType::fromCode(6), false, &b.stop), 0);
    EXPECT_EQ(b.writer.dataLength(), 0x200001);
    // The image grew from 2 MiB to the ROM's size for this job, so the capacity is not a constant
    // of the writer.
    EXPECT_EQ(b.writer.capacity(), 0x400000);
    const Bytes received = adapter.receivedImage();
    ASSERT_GT(received.size(), 0x200000u);
    EXPECT_EQ(received[0x200000], 0x55);
    // The transfer follows the ROM size, not the data length: 4 MiB in 128-byte frames is 32,768
    // frames.
    EXPECT_EQ(adapter.dataFrames().size(), 0x400000u / 128);
}

TEST(WriterBase, TransferSizeIsTheRomSize) {
    struct Case {
        int romType;
        std::int32_t size;
    } cases[] = {{kNoRom, 0}, {0, 0x10000}, {6, 0x400000}, {104, 0x1000000}, {55, 0x10000}};
    for (const Case& c : cases) {
        Bench b;
        // Used here to make the writer take on the ROM type. Nothing answers on this bench, but
        // the size remains set after the erase fails. Code 55 gives the same 0x10000 as code 0.
        b.writer.eraseRom(kSpiLetter, RomType::fromCode(c.romType), &b.stop);
        EXPECT_EQ(b.writer.transferSize(), c.size) << c.romType;
    }
}

}  // namespace
}  // namespace fennick
