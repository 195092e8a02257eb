/*
 * Each test writes a scratch file, runs it as a passive serial job against a simulated adapter,
 * and checks the return code, the frames and the messages. A job loads the file, prints a size
 * line, sends one start frame with the length and then data frames of up to 128 bytes, which the
 * adapter puts together again. Files that cannot be used must fail before anything is written to
 * the port. Faults during the exchange come from the responder's script and show up only in the
 * return code.
 */
#include "altera/MicroBlaster.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "log/RecordingSink.h"
#include "support/BulkResponder.h"
#include "support/HexText.h"
#include "support/ScratchFile.h"
#include "support/TestPort.h"
#include "support/WriterJob.h"

namespace fennick {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::BulkResponder;
using test::ScratchFile;
using test::TestPort;

// Inherits the base constructors so that a test can pass a responder script, or nothing for an
// adapter that behaves.
struct Job : test::WriterJob<MicroBlaster> {
    using WriterJob::WriterJob;
    int run(const std::string& path) {
        return writer.runPassiveSerial(path, MicroBlaster::kCommandLetter, &stop);
    }
};

TEST(MicroBlaster, EmptyFileSendsNothing) {
    Job job;
    ScratchFile file("design.rbf", Bytes{});
    EXPECT_EQ(job.run(file.path()), writer::kEmptyImage);
    EXPECT_TRUE(job.port.writes().empty());
    // The size line comes before the check for an empty file, so both lines appear. The spelling
    // is the writer's own and has to match exactly.
    EXPECT_EQ(job.sink.allInfoText(),
              "SIZE: DATA=0/00000000, ROM=0/00000000\nData lenth is zero.\n");
    EXPECT_EQ(job.sink.logText(), "");
}

TEST(MicroBlaster, OneByteFile) {
    Job job;
    ScratchFile file("design.rbf", Bytes{0x5A});
    EXPECT_EQ(job.run(file.path()), 0);
    ASSERT_EQ(job.port.writes().size(), 2u);
    // The first byte of a frame is its whole length, itself included: 0x0A for these ten bytes and
    // 0x07 for the seven below. The four bytes after the command letter hold the file length,
    // highest byte first.
    EXPECT_EQ(job.port.writes()[0],
              (Bytes{0x0A, 'M', 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(job.port.writes()[1], (Bytes{0x07, 'T', 0xFF, 0x00, 0x00, 0x00, 0x5A}));
    EXPECT_EQ(job.sink.logText(), "");
}

TEST(MicroBlaster, MillionByteFile) {
    Job job;
    const Bytes data = test::patternBytes(1'000'000);
    ScratchFile file("design.rbf", data);
    EXPECT_EQ(job.run(file.path()), 0);
    const auto& frames = job.adapter.dataFrames();
    // 1,000,000 / 128 is 7812.5, so the last of 7,813 frames carries 64 bytes; with six bytes in
    // front of the data its length byte reads 70.
    ASSERT_EQ(frames.size(), 7'813u);
    EXPECT_EQ(frames.back().bytes[0], 70);
    EXPECT_TRUE(frames.back().final());
    EXPECT_EQ(job.adapter.finalFrames(), 1);
    EXPECT_EQ(job.adapter.receivedImage(), data);
    // Every wait uses 5 ms between attempts; there is no erase wait.
    for (int pause : job.port.pauses()) {
        ASSERT_TRUE(pause == 1 || pause == 5) << pause;
    }
    // Progress every 20 frames.
    int progress = 0;
    for (const auto& e : job.sink.events()) {
        progress += e.kind == RecordingSink::Kind::Progress ? 1 : 0;
    }
    // Integer division: 390 reports, with none for the 13 frames left over.
    EXPECT_EQ(progress, 7'813 / 20);
}

TEST(MicroBlaster, ExchangeFailuresAreReturnedWithoutAMessage) {
    // A reads value of -1 means the number of port reads is not checked for that case.
    struct Case {
        const char* name;
        BulkResponder::Script script;
        int result;
        int reads;
    } cases[] = {
        {"StatusThree", {.finalStatus = 3}, 3, -1},
        {"FinalKindI", {.finalStatus = 3, .finalKind = 'i'}, 3, -1},
        {"SilentAfterStart", {.silentAfterStart = true}, exchange::kNoReply, 21},
        {"SilentLater", {.silentAfterFrame = 2}, exchange::kNoReply, -1},
        {"AckAfterLast", {.ackAfterLast = true}, exchange::kAckAfterLastFrame, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job(c.script);
        // 1000 bytes make eight data frames, so an adapter that falls silent after frame 2 does so
        // in the middle of the transfer.
        ScratchFile file("design.rbf", test::patternBytes(1000));
        EXPECT_EQ(job.run(file.path()), c.result);
        EXPECT_EQ(job.sink.logText(), "");
        EXPECT_EQ(job.sink.allInfoText(), "SIZE: DATA=1000/000003E8, ROM=0/00000000\n");
        if (c.reads >= 0) {
            EXPECT_EQ(job.port.readCalls(), c.reads);
        }
    }
}

TEST(MicroBlaster, FileLargerThanTheImageIsRefused) {
    Job job;
    // One byte more than 2 MiB. The load itself refuses it, so not even the size line is printed.
    ScratchFile file("design.rbf", test::patternBytes(2'097'153));
    EXPECT_EQ(job.run(file.path()), readstatus::kBeyondImage);
    EXPECT_TRUE(job.port.writes().empty());
    EXPECT_EQ(job.sink.allInfoText(), "Invalid file format.\n");
}

TEST(MicroBlaster, AnyExtensionIsRaw) {
    Job job;
    ScratchFile file("design.hex", ":0400000001020304F2\n");
    EXPECT_EQ(job.run(file.path()), 0);
    // The text is a HEX record of four data bytes, but here its 20 characters, newline included,
    // are the data.
    EXPECT_EQ(job.writer.dataLength(), 20);
}

TEST(MicroBlaster, RealRawBinaryFiles) {
    const std::filesystem::path folder = std::filesystem::path(FENNICK_REALDATA_DIR) / "rbf";
    if (!std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "real data folder absent: " << folder;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        Job job;
        EXPECT_EQ(job.run(entry.path().string()), 0);
        // Every file in the folder is held to this one size, so adding a file of another length
        // makes the test fail.
        EXPECT_EQ(job.writer.dataLength(), 368'011);
        EXPECT_EQ(job.sink.allInfoText(), "SIZE: DATA=368011/00059D8B, ROM=0/00000000\n");
        // Rounds up: 2,875 full frames cover 368,000 bytes and the remaining 11 need one more.
        EXPECT_EQ(job.adapter.dataFrames().size(), (368'011u + 127) / 128);
    }
}

}  // namespace
}  // namespace fennick
