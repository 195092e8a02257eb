/*
 * Checks SPI flash programming from Intel HEX input to the frames recorded by a simulated adapter.
 * Job passes a scratch file's path and a ROM type code to the writer, and the tests read back
 * start frames, data frames, port reads and messages. The ROM type, not the file, sets the
 * announced length, the number of 128-byte frames and the patience shown while erasing. Frames
 * wholly past the data go out as fillers, which receivedImage leaves out, so received images are
 * as long as the data rounded up to 128.
 */
#include "xilinx/XSPIWriter.h"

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

struct Job : test::WriterJob<XSPIWriter> {
    using WriterJob::WriterJob;
    int program(const std::string& path, int romType) {
        return writer.runJob(path, XSPIWriter::kCommandLetter, RomType::fromCode(romType), false,
                             &stop);
    }
};

// Type 0 has 512 * 128 = 65,536 bytes: 1,000 data bytes fill 8 frames and the other 504 are
// fillers. A final data frame is expected just where the data reaches the end of the ROM, as in
// the full M25P16 case.
TEST(XSPIWriter, SendsTheWholeRom) {
    struct Case {
        const char* name;
        std::size_t bytes;
        int romType;
        std::size_t frames;
        int fillers;
        int finals;
    } cases[] = {
        {"M25P05With1000Bytes", 1000, 0, 512, 504, 0},
        {"FullM25P16", 2'097'152, 5, 16'384, 0, 1},
        {"M25P32With1MiB", 1'048'576, 6, 32'768, 24'576, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        const Bytes data = test::patternBytes(c.bytes);
        ScratchFile file("design.mcs", test::hexFile(data, 0, 64));
        EXPECT_EQ(job.program(file.path(), c.romType), 0);
        ASSERT_EQ(job.adapter.dataFrames().size(), c.frames);
        EXPECT_EQ(job.adapter.fillerFrames(), c.fillers);
        EXPECT_EQ(job.adapter.finalFrames(), c.finals);
        EXPECT_EQ(job.adapter.dataFrames().back().final(), c.finals == 1);
        // Bytes past the data inside the last data frame are 0xFF.
        Bytes expected = data;
        // Rounds up to whole frames: 1,000 bytes become 1,024, the last 24 of them 0xFF.
        expected.resize((c.bytes + 127) / 128 * 128, 0xFF);
        EXPECT_EQ(job.adapter.receivedImage(), expected);
        // The start frame announces the whole ROM with its type byte.
        const Bytes& start = job.adapter.startFrames().at(0);
        // The first byte is widened to unsigned before the shift by 24, so a set top bit cannot
        // land in an int's sign bit.
        const std::uint32_t announced =
            static_cast<std::uint32_t>(start[2]) << 24 | start[3] << 16 | start[4] << 8 | start[5];
        EXPECT_EQ(announced, c.frames * 128);
        EXPECT_EQ(start[1], 'I');
        // Byte 7 is 0 when programming; the erase job further down has 1 there.
        EXPECT_EQ(start[7], 0x00);
    }
}

TEST(XSPIWriter, HighestAddressBeyondTheRomEndsBeforeAnyFrame) {
    Job job;
    ScratchFile file("design.mcs", ":020000040002F8\n:0100000055AA\n:00000001FF\n");
    EXPECT_EQ(job.program(file.path(), 1), writer::kLargerThanRom);
    // The first record moves the base address to 0x20000. The one byte stored there makes the
    // length 131,073, a single byte more than ROM type 1 holds.
    EXPECT_EQ(job.writer.dataLength(), 131'073);
    EXPECT_TRUE(job.port.writes().empty());
    EXPECT_EQ(job.sink.allInfoText(),
              "SIZE: DATA=131073/00020001, ROM=131072/00020000\n"
              "File size is bigger than ROM size.\n");
}

TEST(XSPIWriter, DataStartingAt64KiBIsProgrammedBehindErasedBytes) {
    Job job;
    const Bytes data = test::patternBytes(500);
    ScratchFile file("design.mcs", test::hexFile(data, 0x10000));
    EXPECT_EQ(job.program(file.path(), 2), 0);
    const Bytes received = job.adapter.receivedImage();
    ASSERT_GE(received.size(), 0x10000u + 500u);
    // These 0x10000 bytes are 512 whole frames of 0xFF ahead of the first data byte.
    EXPECT_TRUE(std::all_of(received.begin(), received.begin() + 0x10000,
                            [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), received.begin() + 0x10000));
    // The first 64 KiB travel as ordinary frames with offsets, not as filler frames.
    EXPECT_EQ(job.adapter.dataFrames().at(0).offset(), 0u);
    EXPECT_FALSE(job.adapter.dataFrames().at(0).filler());
}

TEST(XSPIWriter, EveryExtensionIsReadAsIntelHex) {
    for (const char* name : {"design.mcs", "design.hex", "design.bin", "design"}) {
        Job job;
        // One record with four bytes at address 0. HEX text is parsed the same way whatever the
        // name says, even for "design.bin".
        ScratchFile file(name, ":0400000001020304F2\n");
        EXPECT_EQ(job.program(file.path(), 0), 0) << name;
        EXPECT_EQ(job.writer.dataLength(), 4) << name;
    }
}

// The budget grows with the ROM at one attempt per KiB: type 0 has 64 KiB and 64 attempts, type 6
// has 4 MiB and 4,096.
TEST(XSPIWriter, EraseWaitBudgets) {
    struct Case {
        int romType;
        int attempts;
    } cases[] = {{0, 64}, {1, 128}, {2, 256}, {6, 4096}};
    for (const Case& c : cases) {
        Job job({.silentAfterStart = true});
        ScratchFile file("design.mcs", ":0400000001020304F2\n");
        EXPECT_EQ(job.program(file.path(), c.romType), exchange::kNoReply);
        // Every attempt reads once; the wait ends on the read after the last attempt.
        EXPECT_EQ(job.port.readCalls(), c.attempts + 1) << c.romType;
        EXPECT_EQ(job.sink.logText(),
                  "<stamp> Start programming.\n"
                  "<stamp> No response after execute ROM erase command.\n");
    }
}

TEST(XSPIWriter, EraseJobSendsTheEraseFrame) {
    Job job;
    EXPECT_EQ(job.writer.eraseRom(XSPIWriter::kCommandLetter, RomType::fromCode(4), &job.stop), 0);
    // The length field 0x00100000 is the 1 MiB of an M25P80, high byte first.
    EXPECT_EQ(job.adapter.startFrames().at(0),
              (Bytes{0x0A, 'I', 0x00, 0x10, 0x00, 0x00, 0x10, 0x01, 0x00, 0x00}));
    EXPECT_EQ(job.sink.allInfoText(), "Erase ROM:M25P80\n");
}

TEST(XSPIWriter, RealPromFilesProgramAnM25P16) {
    const std::filesystem::path folder = std::filesystem::path(FENNICK_REALDATA_DIR) / "mcs";
    if (!std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "real data folder absent: " << folder;
    }
    struct Case {
        const char* name;
        std::int32_t dataLength;
    } cases[] = {{"vitek_fpga_xcf04s.mcs", 402'936},
                 {"top.mcs", 341'616},
                 {"galateaPCIeGpio.mcs", 1'484'404}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        EXPECT_EQ(job.program((folder / c.name).string(), 5), 0);
        EXPECT_EQ(job.writer.dataLength(), c.dataLength);
        char line[80];
        // The length appears in decimal and as eight hex digits, for example 1484404/0016A674.
        std::snprintf(line, sizeof line, "SIZE: DATA=%d/%08X, ROM=2097152/00200000\n", c.dataLength,
                      static_cast<unsigned>(c.dataLength));
        EXPECT_EQ(job.sink.allInfoText(), line);
        EXPECT_EQ(job.adapter.dataFrames().size(), 16'384u);
        const Bytes received = job.adapter.receivedImage();
        // The size is settled first because std::equal takes its length from received alone. For
        // 402,936 bytes the adapter gets 402,944, and the 8 padding bytes are compared with the
        // writer's image as well.
        ASSERT_EQ(received.size(), (static_cast<std::size_t>(c.dataLength) + 127) / 128 * 128);
        EXPECT_TRUE(std::equal(received.begin(), received.end(), job.writer.image().begin()));
    }
}

}  // namespace
}  // namespace fennick
