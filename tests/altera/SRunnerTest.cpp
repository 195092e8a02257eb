/*
 * The tests cover how a file gets from disk to a serial ROM: the extension picks a reader, the
 * reader fills an image, and the job sends a start frame with the length followed by data frames
 * of up to 128 bytes. The chosen ROM sets how large the image may become, which files are refused
 * before anything is sent, and how long the job waits for the erase. A simulated adapter collects
 * the frames so that the received image can be compared with the source. Erasing uses the same
 * start frame but needs no file.
 */
#include "altera/SRunner.h"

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

// program() takes the numeric ROM code used in the test tables and turns it into a RomType, then
// runs the whole job, loading included.
struct Job : test::WriterJob<SRunner> {
    using WriterJob::WriterJob;
    int program(const std::string& path, int romType) {
        return writer.runJob(path, SRunner::kCommandLetter, RomType::fromCode(romType), false,
                             &stop);
    }
};

TEST(SRunner, ReaderIsChosenByTheExtensionCaseSensitively) {
    // Only the text after the last dot of the last path component counts, and both slash and
    // backslash end a folder name. That is why /a.pof/design is raw and design.x.hex is HEX.
    // Anything but lower-case pof, hex or hexout is raw.
    struct Case {
        const char* name;
        SRunner::FileKind kind;
    } cases[] = {
        {"design.pof", SRunner::FileKind::Pof},
        {"design.POF", SRunner::FileKind::Raw},
        {"design.hex", SRunner::FileKind::Hex},
        {"design.hexout", SRunner::FileKind::Hex},
        {"design.HEX", SRunner::FileKind::Raw},
        {"design.rpd", SRunner::FileKind::Raw},
        {"design", SRunner::FileKind::Raw},
        {"/a.pof/design", SRunner::FileKind::Raw},
        {"/a/b.c/design.pof", SRunner::FileKind::Pof},
        {"design.x.hex", SRunner::FileKind::Hex},
        {"design.", SRunner::FileKind::Raw},
        {"C:\\x.hex\\design", SRunner::FileKind::Raw},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SRunner::kindOf(c.name), c.kind) << c.name;
    }
}

TEST(SRunner, LoadsEachKindThroughItsReader) {
    // The same text read three ways shows which reader ran.
    const std::string text = ":0400000001020304F2\n";
    struct Case {
        const char* name;
        std::int32_t dataLength;
    } cases[] = {{"design.hex", 4}, {"design.hexout", 4}, {"design.rpd", 20}, {"design.POF", 20}};
    // Parsed as HEX the record yields its 4 data bytes; taken raw it yields all 20 characters.
    for (const Case& c : cases) {
        Job job;
        ScratchFile file(c.name, text);
        EXPECT_EQ(job.writer.loadFile(file.path()), 0);
        EXPECT_EQ(job.writer.dataLength(), c.dataLength) << c.name;
    }
}

TEST(SRunner, SendsOnlyTheLoadedData) {
    // A full data frame is 128 bytes behind six others, hence 134. For 300 bytes, two full frames
    // leave 44, so the third is 50 long. 600,000 bytes exceed the 524,288 that just fit ROM 101,
    // and the job ends with no frame sent.
    struct Case {
        const char* name;
        std::size_t bytes;
        int romType;
        int result;
        std::size_t frames;
        std::size_t lastFrameLength;
    } cases[] = {
        {"Epcs4Full", 524'288, 101, 0, 4'096, 134},
        {"Epcs4TooBig", 600'000, 101, writer::kLargerThanRom, 0, 0},
        {"ThreeHundredBytes", 300, 101, 0, 3, 50},
        {"Epcs64WholeImage", 2'097'152, 103, 0, 16'384, 134},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        const Bytes data = test::patternBytes(c.bytes);
        ScratchFile file("design.rpd", data);
        EXPECT_EQ(job.program(file.path(), c.romType), c.result);
        ASSERT_EQ(job.adapter.dataFrames().size(), c.frames);
        if (c.frames == 0) {
            EXPECT_TRUE(job.port.writes().empty());
            continue;
        }
        EXPECT_EQ(job.adapter.dataFrames().back().bytes.size(), c.lastFrameLength);
        EXPECT_TRUE(job.adapter.dataFrames().back().final());
        EXPECT_EQ(job.adapter.finalFrames(), 1);
        EXPECT_EQ(job.adapter.receivedImage(), data);
        const Bytes& start = job.adapter.startFrames().at(0);
        EXPECT_EQ(start[1], 'L');
        // The length is sent highest byte first. The bytes promote to int before shifting, which
        // is enough for the sizes in this table.
        EXPECT_EQ((start[2] << 24 | start[3] << 16 | start[4] << 8 | start[5]),
                  static_cast<int>(c.bytes));
    }
}

TEST(SRunner, EraseWaitBudgets) {
    // The wait grows with the ROM, one attempt per KiB for the sizes seen in these tests: ROM 102
    // has 2 MiB and gets 2,048 attempts, ROM 104 has 16 MiB and gets 16,384.
    struct Case {
        int romType;
        int attempts;
    } cases[] = {{100, 128}, {101, 512}, {102, 2048}, {104, 16384}};
    for (const Case& c : cases) {
        // An adapter that never answers the start frame makes the job use up its whole erase wait,
        // so the read count shows the budget.
        Job job({.silentAfterStart = true});
        ScratchFile file("design.rpd", test::patternBytes(10));
        EXPECT_EQ(job.program(file.path(), c.romType), exchange::kNoReply);
        // One read more than the budget is made in all.
        EXPECT_EQ(job.port.readCalls(), c.attempts + 1) << c.romType;
    }
}

TEST(SRunner, TheImageGrowsToTheChosenRom) {
    // Larger than 2 MiB: programmed whole into a ROM that holds it, refused by a smaller
    // one before anything is sent.
    const Bytes data = test::patternBytes(3 * 1024 * 1024 + 5);
    ScratchFile file("design.rpd", data);
    struct Case {
        int romType;
        int result;
        std::int32_t capacity;
    } cases[] = {
        {103, 0, 8 * 1024 * 1024},   // EPCS64
        {104, 0, 16 * 1024 * 1024},  // EPCS128
        {102, -4, 2 * 1024 * 1024},  // EPCS16: the 2 MiB image, as before
    };
    for (const Case& c : cases) {
        Job job;
        EXPECT_EQ(job.program(file.path(), c.romType), c.result) << c.romType;
        EXPECT_EQ(job.writer.capacity(), c.capacity) << c.romType;
        if (c.result != 0) {
            EXPECT_TRUE(job.port.writes().empty()) << c.romType;
            continue;
        }
        ASSERT_EQ(job.adapter.startFrames().size(), 1u);
        // The start frame announces the whole file; every byte arrives where it belongs.
        const Bytes& start = job.adapter.startFrames()[0];
        // Widened to 32-bit unsigned before shifting, so that the sum compares with data.size()
        // without a change of sign.
        EXPECT_EQ((std::uint32_t{start[2]} << 24) | (std::uint32_t{start[3]} << 16) |
                      (std::uint32_t{start[4]} << 8) | start[5],
                  data.size());
        EXPECT_EQ(job.adapter.receivedImage(), data) << c.romType;
        EXPECT_EQ(job.adapter.finalFrames(), 1);
    }
}

TEST(SRunner, EraseJobUsesTheRomSizeAndTheEraseFlag) {
    Job job;
    EXPECT_EQ(job.writer.eraseRom(SRunner::kCommandLetter, RomType::fromCode(102), &job.stop), 0);
    // With no file loaded, the length field carries the size of the ROM instead: 0x00200000 is 2
    // MiB for EPCS16.
    EXPECT_EQ(job.adapter.startFrames().at(0),
              (Bytes{0x0A, 'L', 0x00, 0x20, 0x00, 0x00, 0x10, 0x01, 0x00, 0x00}));
    EXPECT_EQ(job.sink.allInfoText(), "Erase ROM:EPCS16\n");
}

TEST(SRunner, PofWithoutDataInItsFirstSixPacketsIsEmpty) {
    // Builds a minimal POF by hand, with numbers lowest byte first. The 7 near the end of the
    // header equals the number of packets that follow.
    Bytes pof = {'P', 'O', 'F', 0, 0, 0, 1, 0, 7, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        // Each filler packet is a two-byte tag 5, a four-byte length 2 and two bytes of content.
        pof.insert(pof.end(), {5, 0, 2, 0, 0, 0, 0, 0});
    }
    // The seventh packet has tag 17 and 13 bytes of content. It comes after the six packets that
    // are searched, so the load finds no data.
    pof.insert(pof.end(), {17, 0, 13, 0, 0, 0});
    pof.insert(pof.end(), 13, 0x00);
    Job job;
    ScratchFile file("design.pof", pof);
    EXPECT_EQ(job.program(file.path(), 101), writer::kEmptyImage);
    EXPECT_EQ(job.sink.allInfoText(), "Data lenth is zero.\n");
    EXPECT_TRUE(job.port.writes().empty());
    // The file type is recorded even though the file turned out to be empty.
    EXPECT_EQ(job.writer.fileType(), "POF");
}

TEST(SRunner, RealFilesLoad) {
    const std::filesystem::path root(FENNICK_REALDATA_DIR);
    if (!std::filesystem::is_directory(root / "pof")) {
        GTEST_SKIP() << "real data folder absent: " << root;
    }
    struct Case {
        const char* file;
        std::int32_t dataLength;
        // False for the POF files, whose jobs print no size line.
        bool sizeLine;
    } cases[] = {
        {"pof/piccolo_boot.pof", 321'536, false},
        {"pof/karabas_pro_cpld.pof", 7'855, false},
        {"pof/button_led.pof", 6'656, false},
        {"pof/hello_world.pof", 6'656, false},
        {"pof/uart_tx.pof", 6'656, false},
        {"rpd/olive_std_top_cfm1_auto.rpd", 143'360, true},
        {"rpd/piccolo_boot_cfm0_auto.rpd", 143'360, true},
        {"rpd/olive_std_top_ufm_auto.rpd", 32'768, true},
        {"hex/EP200_FPGA.hex", 190'910, true},
        {"hex/SoftGlue_2_2.hex", 254'490, true},
        {"hex/hdmi_3_output_file.hexout", 119'091, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Job job;
        EXPECT_EQ(job.program((root / c.file).string(), 102), 0);
        EXPECT_EQ(job.writer.dataLength(), c.dataLength);
        const Bytes received = job.adapter.receivedImage();
        EXPECT_EQ(received.size(), static_cast<std::size_t>(c.dataLength));
        // The writer's image may be larger than the data, so the comparison runs over the received
        // bytes only; the check above has already fixed how many there must be.
        EXPECT_TRUE(std::equal(received.begin(), received.end(), job.writer.image().begin()));
        char line[80];
        // The ROM part is constant because every file is programmed as ROM 102, which holds
        // 2,097,152 bytes.
        std::snprintf(line, sizeof line, "SIZE: DATA=%d/%08X, ROM=2097152/00200000\n", c.dataLength,
                      static_cast<unsigned>(c.dataLength));
        EXPECT_EQ(job.sink.allInfoText(), c.sizeLine ? line : "");
    }
}

}  // namespace
}  // namespace fennick
