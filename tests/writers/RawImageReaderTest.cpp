/*
 * Checks that a raw file is copied byte for byte to the start of the image and that its size
 * becomes the data length. A file one byte larger than the image is refused with length 0. One
 * test goes through the writer instead, to check the size line it logs while loading. Real files
 * are compared with a second, independent read.
 */
#include "writers/RawImageReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "log/RecordingSink.h"
#include "support/HexText.h"
#include "support/ScratchFile.h"
#include "writers/WriterBase.h"

namespace fennick {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ScratchFile;

TEST(RawImageReader, SizesAroundFrameAndImageBoundaries) {
    // The sizes sit on both sides of 128, the number of data bytes in one transfer frame, and of
    // the image capacity.
    struct Case {
        std::size_t size;
        int status;
        std::int32_t dataLength;
    } cases[] = {{0, readstatus::kLoaded, 0},
                 {1, readstatus::kLoaded, 1},
                 {127, readstatus::kLoaded, 127},
                 {128, readstatus::kLoaded, 128},
                 {129, readstatus::kLoaded, 129},
                 {256, readstatus::kLoaded, 256},
                 {65'536, readstatus::kLoaded, 65'536},
                 {kImageCapacity, readstatus::kLoaded, kImageCapacity},
                 {kImageCapacity + 1, readstatus::kBeyondImage, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes content = test::patternBytes(c.size);
        ScratchFile file("design.rpd", content);
        Bytes image(kImageCapacity, 0xFF);
        ReadOutcome outcome = RawImageReader::load(file.path(), image);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.dataLength, c.dataLength);
        if (c.status == readstatus::kLoaded) {
            EXPECT_TRUE(std::equal(content.begin(), content.end(), image.begin()));
            // A file that fills the image has no byte after it, and the index would be out of
            // range.
            if (c.size < image.size()) {
                EXPECT_EQ(image[c.size], 0xFF);
            }
        }
    }
}

TEST(RawImageReader, SizeLineOfTheWriter) {
    // Each size is shown in decimal and as eight hex digits: 300 is 0000012C and 524288 is
    // 00080000. A ROM type of -1 selects the direct read below, where no job has set a ROM size
    // and the line shows 0.
    struct Case {
        std::size_t size;
        int romType;
        const char* line;
    } cases[] = {{0, -1, "SIZE: DATA=0/00000000, ROM=0/00000000\n"},
                 {300, 101, "SIZE: DATA=300/0000012C, ROM=524288/00080000\n"}};
    for (const Case& c : cases) {
        ScratchFile file("design.rbf", test::patternBytes(c.size));
        RecordingSink sink;
        WriterBase writer;
        writer.setLog(&sink);
        StopFlag stop{0};
        // A program job sets the ROM size before loading; the empty file stops it there.
        if (c.romType == -1) {
            EXPECT_EQ(writer.readRawFile(file.path()), 0);
        } else {
            // The job loads through the virtual loadFile, so overriding it makes the job read raw
            // files. The job's result is not checked, since the line under test is written during
            // loading.
            struct Raw : WriterBase {
                int loadFile(const std::string& name) override { return readRawFile(name); }
            } raw;
            raw.setLog(&sink);
            raw.runJob(file.path(), 'L', RomType::fromCode(c.romType), false, &stop);
        }
        // Keeps the first line with its newline. Without a newline, npos + 1 wraps to 0 and the
        // result is empty, which fails the comparison.
        EXPECT_EQ(sink.allInfoText().substr(0, sink.allInfoText().find('\n') + 1), c.line);
    }
}

TEST(RawImageReader, MissingFileReadsAsEmpty) {
    Bytes image(16, 0xFF);
    ReadOutcome outcome = RawImageReader::load("/nonexistent/x.rbf", image);
    EXPECT_EQ(outcome.status, readstatus::kLoaded);
    EXPECT_EQ(outcome.dataLength, 0);
}

// Binary mode keeps Windows from translating line ends, and the stream buffer iterators do not
// skip whitespace. A file that can't be opened gives an empty vector.
Bytes fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RawImageReader, RealFiles) {
    const std::filesystem::path root(FENNICK_REALDATA_DIR);
    if (!std::filesystem::is_directory(root / "rbf") ||
        !std::filesystem::is_directory(root / "rpd")) {
        GTEST_SKIP() << "real data folders absent under " << root;
    }
    struct Case {
        const char* file;
        std::int32_t size;
    } cases[] = {
        {"rbf/karabas_pro_ep3c10.rbf", 368'011},    {"rbf/karabas_pro_ep4ce10.rbf", 368'011},
        {"rbf/karabas_pro_ep4ce6.rbf", 368'011},    {"rpd/olive_std_top_cfm1_auto.rpd", 143'360},
        {"rpd/olive_std_top_ufm_auto.rpd", 32'768}, {"rpd/piccolo_boot_cfm0_auto.rpd", 143'360}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes image(kImageCapacity, 0xFF);
        ReadOutcome outcome = RawImageReader::load((root / c.file).string(), image);
        EXPECT_EQ(outcome.status, readstatus::kLoaded);
        EXPECT_EQ(outcome.dataLength, c.size);
        const Bytes content = fileBytes(root / c.file);
        // An empty or short read would pass the comparison below, which runs over these bytes, so
        // the size is settled first.
        ASSERT_EQ(content.size(), static_cast<std::size_t>(c.size));
        EXPECT_TRUE(std::equal(content.begin(), content.end(), image.begin()));
    }
}

}  // namespace
}  // namespace fennick
