/*
 * Checks how BitstreamReader takes a .bit file apart: the text line it stores for a section, the
 * bitstream bytes it copies into the image, and the status and failure line it gives for a file it
 * refuses. BitBuilder assembles a file in memory, load() writes it to a scratch file and runs the
 * reader on an image filled with 0xFF, and the tests compare the outcome. Positions in the
 * expected lines are byte offsets in the built file, so a change to the builder's texts shifts
 * them. Two tests use real files and skip themselves when those are absent.
 */
#include "writers/BitstreamReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/HexText.h"
#include "support/ScratchFile.h"
#include "writers/WriterBase.h"

namespace fennick {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ScratchFile;

// The fixed start of every .bit file: section 0 (nine bytes) and section 1 ("a").
const Bytes kCommonHeader = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F,
                             0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01, 0x61};

// Appends sections in call order and checks nothing, so a test can also build files the reader
// must refuse. The common header is already in place, which puts the first section added, section
// 2, at byte 14.
class BitBuilder {
  public:
    BitBuilder() : bytes_(kCommonHeader) {}

    BitBuilder& lengthSection(const Bytes& value) {
        // Section 2 has no key byte, and its value goes in as given: a caller that wants a closing
        // zero must include it.
        put16(value.size());
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        return *this;
    }
    BitBuilder& keyed(std::uint8_t key, const std::string& text) {
        bytes_.push_back(key);
        Bytes value(text.begin(), text.end());
        // The closing zero counts in the length: "3s50atq144" has 10 characters and is stored with
        // length 11.
        value.push_back(0);
        put16(value.size());
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        return *this;
    }
    // The stated length is independent of the data, so a file can claim more or fewer bytes than
    // it holds.
    BitBuilder& bitstream(const Bytes& data, std::uint32_t statedLength) {
        bytes_.push_back('e');
        // The length is 32 bits, high half first: 1000 is written as 00 00 03 E8.
        put16(statedLength >> 16);
        put16(statedLength & 0xFFFF);
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }
    // The usual file: design name, part, date, time, then the bitstream.
    static Bytes typical(const Bytes& data) {
        BitBuilder b;
        const std::string design = "design.ncd;UserID=0xFFFFFFFF";
        Bytes name(design.begin(), design.end());
        name.push_back(0);
        return b.lengthSection(name)
            .keyed('b', "3s50atq144")
            .keyed('c', "2016/08/24")
            .keyed('d', "12:49:57")
            .bitstream(data, static_cast<std::uint32_t>(data.size()))
            .bytes_;
    }
    const Bytes& bytes() const { return bytes_; }
    Bytes& bytes() { return bytes_; }

  private:
    void put16(std::size_t v) {
        // High byte first. Only the low 16 bits of v are kept, so a section value must stay below
        // 65536 bytes.
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
        bytes_.push_back(static_cast<std::uint8_t>(v));
    }
    Bytes bytes_;
};

// What one run of the reader left behind. The path is kept because the scratch file object is gone
// by then, and failure lines are compared with the path they name.
struct Loaded {
    BitstreamReader::Outcome outcome;
    Bytes image;
    std::string path;
};

Loaded load(const Bytes& file) {
    ScratchFile scratch("design.bit", file);
    // The 0xFF fill lets a test see where the reader stopped writing, or that it wrote nothing.
    Loaded loaded{{}, Bytes(kImageCapacity, 0xFF), scratch.path()};
    loaded.outcome = BitstreamReader::load(scratch.path(), loaded.image);
    return loaded;
}

// The positions follow from the lengths. Section 2 starts at 14 and takes 2 length bytes and 29 of
// text, so section 3 is at 45. A keyed section takes 3 bytes more than its value: 45 + 3 + 11 =
// 59, 59 + 3 + 11 = 73, 73 + 3 + 9 = 85, where the bitstream's key stands.
TEST(BitstreamReader, TypicalFileGivesItsSectionLinesAndBitstream) {
    const Bytes data = test::patternBytes(1000);
    Loaded loaded = load(BitBuilder::typical(data));
    const auto& lines = loaded.outcome.sectionLines;
    EXPECT_EQ(loaded.outcome.read.status, readstatus::kLoaded);
    EXPECT_EQ(loaded.outcome.read.dataLength, 1000);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), loaded.image.begin()));
    // The first byte past the 1000 copied ones must still hold the fill.
    EXPECT_EQ(loaded.image[1000], 0xFF);
    EXPECT_EQ(lines[0], "POS=  0 L= 9  0F F0 0F F0 0F F0 0F F0 00");
    EXPECT_EQ(lines[1], "POS= 11 L= 1  61");
    EXPECT_EQ(lines[2], "POS= 14 L=29  [design.ncd;UserID=0xFFFFFFFF]");
    EXPECT_EQ(lines[3], "POS= 45 ID=62 L=11 [3s50atq144]");
    EXPECT_EQ(lines[4], "POS= 59 ID=63 L=11 [2016/08/24]");
    EXPECT_EQ(lines[5], "POS= 73 ID=64 L= 9 [12:49:57]");
    EXPECT_EQ(lines[6], "POS= 85 ID=65 L=1000/0003E8 ");
    EXPECT_TRUE(loaded.outcome.failureLine.empty());
}

TEST(BitstreamReader, SectionTwoWithAShortText) {
    BitBuilder b;
    // The printed text ends at the first zero, so x and y are dropped from the line, yet the
    // length stays 10 and section 3 starts at 14 + 2 + 10 = 26.
    b.lengthSection({'a', 'b', 'c', 'd', 'e', 'f', 'g', 0, 'x', 'y'}).keyed('b', "p");
    Loaded loaded = load(b.bytes());
    EXPECT_EQ(loaded.outcome.sectionLines[2], "POS= 14 L=10  [abcdefg]");
    EXPECT_EQ(loaded.outcome.sectionLines[3], "POS= 26 ID=62 L= 2 [p]");
}

// A wrong key or a length above 256 in section 0 or 2 stops the reader at that section: earlier
// lines stay, later ones are empty, and the image is untouched. A file that simply ends, even an
// empty one, is refused at section 3, after lines for sections 0 to 2 were stored.
TEST(BitstreamReader, RefusedHeaders) {
    struct Case {
        const char* name;
        Bytes file;
        int section;  // the first section without a stored line
        std::string failureStart;
        const char* failureMiddle;
    };
    Bytes wrongKey = BitBuilder::typical(test::patternBytes(10));
    // Bytes 45 and 85 are where the typical file has its keys for sections 3 and 6. A capital
    // letter there shows that the comparison of keys is case-sensitive.
    wrongKey[45] = 'B';
    // 01 01 is the length 257, one more than the limit. The padding to 400 bytes makes sure that
    // the length is the reason for the refusal and not the end of the file.
    Bytes longSection0 = {0x01, 0x01};
    longSection0.resize(400, 0x00);
    Bytes longSection2 = kCommonHeader;
    longSection2.insert(longSection2.end(), {0x01, 0x01});
    longSection2.resize(400, 0x00);
    Bytes wrongBitstreamKey = BitBuilder::typical(test::patternBytes(10));
    wrongBitstreamKey[85] = 'E';
    const Case cases[] = {
        {"KeyBInsteadOfb", wrongKey, 3, "POS= 45 ID=42", "\nInvalid file format"},
        {"Section0Of257", longSection0, 0, "POS=  0 L=257 ", "\nInvalid file format : "},
        {"Section2Of257", longSection2, 2, "POS= 14 L=257 ", "\nInvalid file format : "},
        {"WrongBitstreamKey", wrongBitstreamKey, 6, "POS= 85 ID=45", "\nInvalid file format"},
        {"EmptyFile", {}, 3, "POS=", "\nInvalid file format"},
        {"EndsAfterSection1", kCommonHeader, 3, "POS=", "\nInvalid file format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = load(c.file);
        EXPECT_EQ(loaded.outcome.read.status, readstatus::kNotThisForm);
        EXPECT_EQ(loaded.outcome.read.dataLength, 0);
        // rfind with position 0 can match at the start alone, so this tests a prefix.
        EXPECT_EQ(loaded.outcome.failureLine.rfind(c.failureStart, 0), 0u)
            << loaded.outcome.failureLine;
        // The path must follow the message directly and end its line. After a bad length the
        // message has " : " before the path, after a bad key it has nothing.
        EXPECT_NE(
            loaded.outcome.failureLine.find(std::string(c.failureMiddle) + loaded.path + "\n"),
            std::string::npos);
        for (int s = c.section; s < BitstreamReader::kSections; ++s) {
            EXPECT_EQ(loaded.outcome.sectionLines[s], "") << s;
        }
        if (c.section > 0) {
            EXPECT_FALSE(loaded.outcome.sectionLines[c.section - 1].empty());
        }
        EXPECT_EQ(loaded.image[0], 0xFF);
    }
}

// Varies the bytes present against the length stated. Surplus bytes are ignored and a shortage is
// refused. A length above the image capacity is reported as such even though those files, with 16
// bytes present, are also too short.
TEST(BitstreamReader, BitstreamLengths) {
    struct Case {
        const char* name;
        std::size_t present;
        std::uint32_t stated;
        int status;
        std::int32_t dataLength;
    } cases[] = {
        {"Zero", 0, 0, readstatus::kLoaded, 0},
        // A file cut short is refused: the missing part would go out as 0xFF.
        {"ShorterThanStated", 100, 300, readstatus::kTruncated, 0},
        {"OneByteShort", 299, 300, readstatus::kTruncated, 0},
        {"ExtraBytesIgnored", 300, 200, readstatus::kLoaded, 200},
        {"WholeImage", kImageCapacity, kImageCapacity, readstatus::kLoaded, kImageCapacity},
        {"BeyondImage", 16, kImageCapacity + 1, readstatus::kBeyondImage, 0},
        {"Huge", 16, 0xFFFFFFFFu, readstatus::kBeyondImage, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = test::patternBytes(c.present);
        BitBuilder b;
        b.lengthSection({'n', 0}).keyed('b', "p").keyed('c', "d").keyed('d', "t");
        b.bitstream(data, c.stated);
        Loaded loaded = load(b.bytes());
        EXPECT_EQ(loaded.outcome.read.status, c.status);
        EXPECT_EQ(loaded.outcome.read.dataLength, c.dataLength);
        if (c.status == readstatus::kLoaded) {
            // For the case with 300 bytes present and 200 stated, 200 are compared and image[200]
            // must still be 0xFF. The whole-image case leaves no byte behind the data to look at.
            const std::size_t copied = std::min<std::size_t>(c.present, c.stated);
            EXPECT_TRUE(std::equal(data.begin(), data.begin() + static_cast<long>(copied),
                                   loaded.image.begin()));
            if (copied < loaded.image.size()) {
                EXPECT_EQ(loaded.image[copied], 0xFF);
            }
        }
        // The bitstream's own section line is stored before its length is judged, so refused files
        // have it too.
        EXPECT_FALSE(loaded.outcome.sectionLines[6].empty());
        if (c.status == readstatus::kTruncated) {
            EXPECT_EQ(loaded.outcome.failureLine,
                      "The bitstream is cut short: its length field says " +
                          std::to_string(c.stated) + " bytes, the file holds " +
                          std::to_string(c.present) + ".");
        }
    }
}

TEST(BitstreamReader, ARealBitstreamCutInHalfIsRefused) {
    const std::string dir = std::string(FENNICK_REALDATA_DIR) + "/bit";
    const std::string path = dir + "/elbertV2UartDemo.bit";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        GTEST_SKIP() << "real data not present: " << path;
    }
    Bytes whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole file has to load first; otherwise the refusal of the half would prove nothing
    // about the cut.
    ASSERT_EQ(load(whole).outcome.read.status, readstatus::kLoaded);
    whole.resize(whole.size() / 2);
    Loaded half = load(whole);
    EXPECT_EQ(half.outcome.read.status, readstatus::kTruncated);
    EXPECT_EQ(half.outcome.read.dataLength, 0);
    EXPECT_NE(half.outcome.failureLine.find("cut short"), std::string::npos);
}

// The text shown is limited to kWorkBufferSize characters, but the reader must still step over the
// full section: 18 + 3 + 1001 = 1022 is where section 4 begins.
TEST(BitstreamReader, LongTextSectionIsCutToTheWorkBuffer) {
    BitBuilder b;
    b.lengthSection({'n', 0}).keyed('b', std::string(1000, 'x')).keyed('c', "d").keyed('d', "t");
    b.bitstream({1, 2, 3}, 3);
    Loaded loaded = load(b.bytes());
    EXPECT_EQ(loaded.outcome.read.dataLength, 3);
    EXPECT_EQ(loaded.outcome.sectionLines[3],
              "POS= 18 ID=62 L=1001 [" + std::string(BitstreamReader::kWorkBufferSize, 'x') + "]");
    EXPECT_EQ(loaded.outcome.sectionLines[4], "POS=1022 ID=63 L= 2 [d]");
    EXPECT_EQ(loaded.image[2], 3);
}

// bitstreamPos follows from the text lengths, each with its closing zero. For the first file,
// section 2 holds 42 bytes, so section 3 is at 14 + 2 + 42 = 58; part, date and time then take 15,
// 14 and 12 bytes, which gives 99.
TEST(BitstreamReader, RealFiles) {
    const std::filesystem::path folder = std::filesystem::path(FENNICK_REALDATA_DIR) / "bit";
    if (!std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "real data folder absent: " << folder;
    }
    struct Case {
        const char* file;
        std::int32_t dataLength;
        const char* design;
        const char* part;
        int bitstreamPos;
    } cases[] = {
        {"vitek_fpga_xc3s1000.bit", 402'936, "vitek_fpga_xc3s1000.ncd;UserID=0xFFFFFFFF",
         "3s1000ft256", 99},
        {"host_display.bit", 340'604, "host_display.ncd;UserID=0xFFFFFFFF", "6slx9tqg144", 92},
        {"led_flash.bit", 340'604, "led_flash.ncd;UserID=0xFFFFFFFF", "6slx9tqg144", 89},
        {"AD9763DACExpansionModule_ElbertV2.bit", 54'664,
         "AD9763DACExpansionModule.ncd;UserID=0xFFFFFFFF", "3s50atq144", 103},
        {"elbertV2UartDemo.bit", 54'664, "top_module.ncd;UserID=0xFFFFFFFF", "3s50atq144", 89},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes image(kImageCapacity, 0xFF);
        BitstreamReader::Outcome out = BitstreamReader::load((folder / c.file).string(), image);
        EXPECT_EQ(out.read.status, readstatus::kLoaded);
        EXPECT_EQ(out.read.dataLength, c.dataLength);
        EXPECT_EQ(out.sectionLines[0], "POS=  0 L= 9  0F F0 0F F0 0F F0 0F F0 00");
        EXPECT_EQ(out.sectionLines[1], "POS= 11 L= 1  61");
        // The brackets make this a match of the whole text, not of a part of a longer name.
        EXPECT_NE(out.sectionLines[2].find(std::string(" [") + c.design + "]"), std::string::npos)
            << out.sectionLines[2];
        EXPECT_NE(out.sectionLines[3].find(std::string(" [") + c.part + "]"), std::string::npos)
            << out.sectionLines[3];
        // The length appears in decimal and as at least six hex digits: 54664 gives
        // "L=54664/00D588 ", with the trailing blank.
        char line6[64];
        std::snprintf(line6, sizeof line6, "POS=%3d ID=65 L=%2d/%06X ", c.bitstreamPos,
                      c.dataLength, static_cast<unsigned>(c.dataLength));
        EXPECT_EQ(out.sectionLines[6], line6);
        // The bitstream starts with its dummy word and sync.
        EXPECT_EQ(image[0], 0xFF);
    }
}

}  // namespace
}  // namespace fennick
