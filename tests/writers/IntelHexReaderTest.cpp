/*
 * Runs hex text through the loader and checks the status, the data length and the bytes left in
 * the image. Most tests write their text to a scratch file, load it into an image prefilled with
 * 0xFF and compare the loaded bytes and their edges. The data length is one past the highest
 * loaded address, not a count of bytes. A table covers small record streams; separate tests cover
 * refused addresses, random text, real files compared with srec_cat, and the stop flag.
 */
#include "writers/IntelHexReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "support/HexText.h"
#include "support/ScratchFile.h"
#include "writers/WriterBase.h"

namespace fennick {
namespace {

using test::ScratchFile;

struct Loaded {
    ReadOutcome outcome;
    std::vector<std::uint8_t> image;
};

// The image has full capacity and starts as 0xFF, so a byte the loader left alone can be told from
// a loaded one. The result owns its image and stays valid after the scratch file object is gone.
Loaded loadText(std::string_view text) {
    ScratchFile file("design.mcs", text);
    Loaded loaded{{}, std::vector<std::uint8_t>(kImageCapacity, 0xFF)};
    loaded.outcome = IntelHexReader::load(file.path(), loaded.image);
    return loaded;
}

struct HexCase {
    const char* name;
    const char* text;
    // Counts from address 0, gap included: one byte loaded at 0x10000 gives 0x10001.
    std::int32_t dataLength;
    std::uint32_t at;  // where `bytes` must be found
    std::vector<std::uint8_t> bytes;
    // Signed so that the default of -1 makes the checking loop run zero times.
    std::int64_t erasedBefore = -1;  // image[0 .. erasedBefore) must still be 0xFF
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HexCase. Without it a failing case would be printed as a dump of raw bytes.
void PrintTo(const HexCase& c, std::ostream* os) {
    *os << c.name;
}

class IntelHexCases : public ::testing::TestWithParam<HexCase> {};

TEST_P(IntelHexCases, LoadsRecords) {
    const HexCase& c = GetParam();
    Loaded loaded = loadText(c.text);
    EXPECT_EQ(loaded.outcome.status, readstatus::kLoaded);
    EXPECT_EQ(loaded.outcome.dataLength, c.dataLength);
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
        EXPECT_EQ(loaded.image[c.at + i], c.bytes[i]) << "offset " << c.at + i;
    }
    // ASSERT ends the test at the first wrong byte; EXPECT could report up to 65,536 failures for
    // one misplaced load.
    for (std::int64_t i = 0; i < c.erasedBefore; ++i) {
        ASSERT_EQ(loaded.image[static_cast<std::size_t>(i)], 0xFF) << "offset " << i;
    }
    // Nothing is written past the data.
    if (c.dataLength < kImageCapacity) {
        // With a full image, as in LastByteOfImage, this index would be one past the end of the
        // vector, hence the condition.
        EXPECT_EQ(loaded.image[static_cast<std::size_t>(c.dataLength)], 0xFF);
    }
}

// A type 04 record supplies the upper 16 address bits, so 0001 gives base 0x10000. A type 02
// record supplies a value that is multiplied by 16: 1000 also gives 0x10000, and a record address
// of 0010 then lands at 0x10010. In EndsInsideRecord the count says 4 but two bytes follow, and
// those two are kept, so the length is 0x10 + 2 = 0x12. The lambda turns each name into part of
// the test name, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Records, IntelHexCases,
    ::testing::Values(
        HexCase{"PlainData", ":0400000001020304F2\n", 4, 0, {1, 2, 3, 4}},
        HexCase{"ExtendedLinear",
                ":020000040001F9\n:0100000055AA\n",
                0x10001,
                0x10000,
                {0x55},
                0x10000},
        HexCase{"WrongChecksumLoadsAlike",
                ":020000040001F9\n:010000005500\n",
                0x10001,
                0x10000,
                {0x55},
                0x10000},
        HexCase{"LowerCaseDigits", ":04000000a0b1c2d3f2\n", 4, 0, {0xA0, 0xB1, 0xC2, 0xD3}},
        HexCase{"RecordsAfterEndOfFile",
                ":00000001FF\n:0200100077880F\n",
                0x12,
                0x10,
                {0x77, 0x88},
                0x10},
        HexCase{"ExtendedSegment",
                ":020000021000EC\n:0100000066AA\n",
                0x10001,
                0x10000,
                {0x66},
                0x10000},
        HexCase{"SegmentPlusRecordAddress",
                ":020010021000DC\n:0100000066AA\n",
                0x10011,
                0x10010,
                {0x66}},
        HexCase{"CrLfAndTextBetweenRecords",
                "junk\r\n:0200000011224B\r\n# note\r\n:00000001FF\r\n",
                2,
                0,
                {0x11, 0x22}},
        HexCase{"OtherTypesSkippedByCount",
                ":0400000312345678E8\n:0400000512345678E6\n:0100000099FF\n",
                1,
                0,
                {0x99}},
        HexCase{"LaterRecordOverwrites", ":0200000011224B\n:01000100AAFF\n", 2, 0, {0x11, 0xAA}},
        HexCase{"SingleByteAtZero", ":0100000042BD\n", 1, 0, {0x42}},
        HexCase{"LastByteOfImage",
                ":02000004001FDB\n:01FFFF00ABFF\n",
                kImageCapacity,
                0x1FFFFF,
                {0xAB}},
        HexCase{"EndsInsideRecord", ":0200000011224B\n:04001000AABB", 0x12, 0x10, {0xAA, 0xBB}},
        HexCase{"Empty", "", 0, 0, {}}),
    [](const ::testing::TestParamInfo<HexCase>& info) { return info.param.name; });

// The second text starts at 0x1F0000 + 0xFFFF = 0x1FFFFF, the last valid offset. Its first byte
// would fit and its second would not, yet the whole file is refused with length 0.
TEST(IntelHexReader, DataAtOrBeyondTheImageRefusesTheFile) {
    const char* beyond[] = {
        ":020000040020DA\n:0100000055AA\n",    // linear base 0x200000
        ":02000004001FDB\n:02FFFF00AABBFF\n",  // runs one byte past the end
        ":02000004FFFFFC\n:0100000055AA\n",    // linear base 0xFFFF0000
    };
    for (const char* text : beyond) {
        Loaded loaded = loadText(text);
        EXPECT_EQ(loaded.outcome.status, readstatus::kBeyondImage) << text;
        EXPECT_EQ(loaded.outcome.dataLength, 0) << text;
    }
}

// A missing file gives the same outcome as an empty one, so a caller can't detect it from the
// status and has to look at the data length.
TEST(IntelHexReader, MissingFileReadsAsEmpty) {
    std::vector<std::uint8_t> image(kImageCapacity, 0xFF);
    ReadOutcome outcome = IntelHexReader::load("/nonexistent/folder/x.mcs", image);
    EXPECT_EQ(outcome.status, readstatus::kLoaded);
    EXPECT_EQ(outcome.dataLength, 0);
}

// Codes that are not hex digits are not rejected: 'G' is 71 - 55 = 16 and a space is 32 - 48 =
// -16. A result outside 0 to 15 is therefore possible, and code that uses it must cope with that.
TEST(IntelHexReader, DigitValuesFollowTheCharacterCodes) {
    struct Digit {
        int code;
        int value;
    } digits[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'F', 15},  {'a', 10},
                  {'f', 15}, {'G', 16}, {'g', 16}, {' ', -16}, {'/', -1}};
    for (const Digit& d : digits) {
        EXPECT_EQ(IntelHexReader::digitValue(d.code), d.value) << static_cast<char>(d.code);
    }
}

// The data runs from 0x30000 to 0x60D40, crossing three 64 KiB boundaries. A record's own address
// has 16 bits, so the base must change on the way.
TEST(IntelHexReader, WholeGeneratedFileRoundTrips) {
    const std::vector<std::uint8_t> bytes = test::patternBytes(200'000);
    Loaded loaded = loadText(test::hexFile(bytes, 0x30000, 32));
    ASSERT_EQ(loaded.outcome.dataLength, 0x30000 + 200'000);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), loaded.image.begin() + 0x30000));
    EXPECT_EQ(loaded.image[0x2FFFF], 0xFF);
}

// Files are hostile: whatever the bytes, the reader stays inside the image and ends.
TEST(IntelHexReader, RandomTextNeverEscapesTheImage) {
    // The fixed seed and the plain modulo give the same texts on every platform; a standard
    // distribution could differ between library implementations.
    std::mt19937 random(12345);
    const std::string alphabet = ":0123456789ABCDEFabcdef\r\n\x04\xff";
    // Shared by all rounds and not refilled, so the checks below look at status and length, not at
    // contents.
    std::vector<std::uint8_t> image(kImageCapacity, 0xFF);
    for (int round = 0; round < 200; ++round) {
        std::string text(1 + random() % 600, ' ');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        ScratchFile file("random.hex", text);
        ReadOutcome outcome = IntelHexReader::load(file.path(), image);
        EXPECT_TRUE(outcome.status == readstatus::kLoaded ||
                    outcome.status == readstatus::kBeyondImage);
        EXPECT_GE(outcome.dataLength, 0);
        EXPECT_LE(outcome.dataLength, kImageCapacity);
    }
}

const std::filesystem::path kRealData(FENNICK_REALDATA_DIR);

struct RealHex {
    const char* file;
    std::int32_t dataLength;
};

const RealHex kRealHexFiles[] = {
    {"mcs/vitek_fpga_xcf04s.mcs", 402'936}, {"mcs/top.mcs", 341'616},
    {"mcs/galateaPCIeGpio.mcs", 1'484'404}, {"hex/EP200_FPGA.hex", 190'910},
    {"hex/SoftGlue_2_2.hex", 254'490},      {"hex/hdmi_3_output_file.hexout", 119'091},
};

TEST(IntelHexReader, RealFilesLoadWithTheirDataLength) {
    // One folder stands for the whole data set. If a listed file is missing while this folder
    // exists, the status still reads as loaded and the length check is what fails.
    if (!std::filesystem::is_directory(kRealData / "mcs")) {
        GTEST_SKIP() << "real data folder absent: " << kRealData;
    }
    for (const RealHex& real : kRealHexFiles) {
        SCOPED_TRACE(real.file);
        std::vector<std::uint8_t> image(kImageCapacity, 0xFF);
        ReadOutcome outcome = IntelHexReader::load((kRealData / real.file).string(), image);
        EXPECT_EQ(outcome.status, readstatus::kLoaded);
        EXPECT_EQ(outcome.dataLength, real.dataLength);
    }
}

// An independent converter (srecord) must see the same bytes in every Intel HEX file.
TEST(IntelHexReader, RealFilesMatchSrecCat) {
    if (!std::filesystem::is_directory(kRealData / "mcs")) {
        GTEST_SKIP() << "real data folder absent: " << kRealData;
    }
#ifdef _WIN32
    // srec_cat is the Linux side's tool; the comparison itself is the same everywhere.
    GTEST_SKIP() << "srec_cat is compared against on Linux only";
#endif
    // The shell returns a nonzero status when it can't find the program, which makes this a test
    // for its presence.
    if (std::system("srec_cat -VERSion > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "srec_cat (Debian package srecord) is not installed";
    }
    for (const RealHex& real : kRealHexFiles) {
        SCOPED_TRACE(real.file);
        std::vector<std::uint8_t> image(kImageCapacity, 0xFF);
        ReadOutcome outcome = IntelHexReader::load((kRealData / real.file).string(), image);
        ASSERT_EQ(outcome.dataLength, real.dataLength);

        test::ScratchFile out("converted.bin", std::string_view());
        char command[1024];
        // The fill covers offsets 0 up to but not including the data length, so gaps between
        // records become 0xFF as in the image. The temporary paths live until the call returns,
        // which keeps their c_str pointers valid.
        std::snprintf(command, sizeof command,
                      "srec_cat '%s' -Intel -fill 0xFF 0 0x%X -o '%s' -Binary",
                      (kRealData / real.file).c_str(), static_cast<unsigned>(real.dataLength),
                      out.path().c_str());
        ASSERT_EQ(std::system(command), 0) << command;
        std::ifstream in(out.path(), std::ios::binary);
        const std::vector<std::uint8_t> expected{std::istreambuf_iterator<char>(in),
                                                 std::istreambuf_iterator<char>()};
        // Must come before the comparison, which runs over the converted bytes and would accept a
        // file that is merely a correct beginning.
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(real.dataLength));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.begin()));
        EXPECT_EQ(image[static_cast<std::size_t>(real.dataLength)], 0xFF);
    }
}

}  // namespace
}  // namespace fennick

namespace fennick {
namespace {

TEST(IntelHexReader, AFileOfGigabytesIsReadWithTheStopFlagSeen) {
    // 4 GiB with no record start: without a stop the reader scans every byte of it.
    test::ScratchFile file("huge.mcs", std::string());
    // The ULL suffix matters: 4 * 1024 * 1024 * 1024 is 2^32 and overflows a 32-bit int.
    std::filesystem::resize_file(file.path(), 4ULL * 1024 * 1024 * 1024);  // sparse
    std::vector<std::uint8_t> image(kImageCapacity, 0xFF);
    // Set before the load starts, so the reader has to look at the flag during its scan. Zero, as
    // in the last check, lets the load run through.
    StopFlag stop{1};
    const ReadOutcome outcome = IntelHexReader::load(file.path(), image, &stop);
    EXPECT_EQ(outcome.status, readstatus::kStopped);
    EXPECT_EQ(outcome.dataLength, 0);

    // The same check on a real record stream: records read before the stop are not a load.
    test::ScratchFile records("records.mcs", test::hexFile(test::patternBytes(200000)));
    EXPECT_EQ(IntelHexReader::load(records.path(), image, &stop).status, readstatus::kStopped);
    StopFlag clear{0};
    EXPECT_EQ(IntelHexReader::load(records.path(), image, &clear).status, readstatus::kLoaded);
}

}  // namespace
}  // namespace fennick
