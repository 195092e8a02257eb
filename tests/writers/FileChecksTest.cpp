#include "writers/FileChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ScratchFile.h"

namespace fennick {
namespace {

using test::ScratchFile;

const std::filesystem::path kRealData(FENNICK_REALDATA_DIR);
const std::filesystem::path kExamples = std::filesystem::path(FENNICK_SOURCE_DIR) / "examples";

// 3 data bytes 01 02 03 at 0000: count + address + type + data = 9, checksum 0xF7.
constexpr const char* kGoodRecord = ":03000000010203F7";
constexpr const char* kEnd = ":00000001FF";

TEST(IntelHexCheck, RefusesCorruptRecordsNamingTheLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string problem;  // empty: accepted
    };
    const std::string good = std::string(kGoodRecord) + "\n";
    const std::string end = std::string(kEnd) + "\n";
    const std::vector<Case> cases = {
        {"good, LF", good + good + end, ""},
        {"good, CR LF", std::string(kGoodRecord) + "\r\n" + kEnd + "\r\n", ""},
        {"good, lone CR", std::string(kGoodRecord) + "\r" + kEnd + "\r", ""},
        {"lower case digits", ":03000000010203f7\n" + end, ""},
        {"blank lines and trailing blanks", std::string("\n").append(kGoodRecord) + "  \n\n" + end,
         ""},
        {"records after the end record still checked", end + ":03000000010204F7\n",
         "line 2: checksum 0xF7, expected 0xF6"},
        {"data byte changed", good + ":03000000010204F7\n" + end,
         "line 2: checksum 0xF7, expected 0xF6"},
        {"checksum changed", ":03000000010203F8\n" + end, "line 1: checksum 0xF8, expected 0xF7"},
        {"letter that is no digit", good + good + ":0300000001G203F7\n" + end,
         "line 3: 'G' is not a hex digit"},
        {"control byte inside",
         ":030000000102\x01"
         "03F7\n" +
             end,
         "line 1: byte 0x01 is not a hex digit"},
        {"blank inside a record", ":0300000001 0203F7\n" + end,
         "line 1: a blank inside the record"},
        {"cut in the middle of the data", good + ":030000000102\n",
         "line 2: record shorter than its count (3 data bytes, 1 present)"},
        {"only a colon", good + ":\n" + end,
         "line 2: record too short to hold its count, address, type and checksum"},
        {"longer than its count", ":02000000010203F7\n" + end,
         "line 1: record longer than its count (2 data bytes)"},
        {"odd digit count", ":03000000010203F70\n" + end,
         "line 1: record longer than its count (3 data bytes)"},
        {"no end-of-file record", good + good, "no end-of-file record (the file may be cut short)"},
        {"empty file", "", "no end-of-file record (the file may be cut short)"},
    };
    for (const Case& c : cases) {
        ScratchFile file("design.mcs", c.text);
        EXPECT_EQ(filecheck::intelHexProblem(file.path(), nullptr), c.problem) << c.name;
    }
}

TEST(IntelHexCheck, ALineLongerThanAnyRecordIsRefusedWithoutReadingItAll) {
    std::string text = ":";
    text.append(100000, '0');
    ScratchFile file("design.mcs", text + "\n" + kEnd + "\n");
    EXPECT_EQ(filecheck::intelHexProblem(file.path(), nullptr),
              "line 1: record longer than any record can be");
}

TEST(IntelHexCheck, StopEndsTheCheckOfALongFile) {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += std::string(kGoodRecord) + "\n";
    }
    ScratchFile file("design.mcs", text);  // no end record: a full check refuses it
    StopFlag stop{1};
    EXPECT_EQ(filecheck::intelHexProblem(file.path(), &stop), "");
    EXPECT_NE(filecheck::intelHexProblem(file.path(), nullptr), "");
}

TEST(IntelHexCheck, RealAndExampleFilesPass) {
    std::vector<std::filesystem::path> files = {kExamples / "xilinx_spi_flash.mcs"};
    if (std::filesystem::is_directory(kRealData)) {
        for (const char* folder : {"mcs", "hex"}) {
            for (const auto& entry : std::filesystem::directory_iterator(kRealData / folder)) {
                const std::string ext = entry.path().extension().string();
                if (ext == ".mcs" || ext == ".hex" || ext == ".hexout") {
                    files.push_back(entry.path());
                }
            }
        }
    } else {
        std::cout << "real data folder absent (" << kRealData << "): examples only\n";
    }
    for (const auto& path : files) {
        EXPECT_EQ(filecheck::intelHexProblem(path.string(), nullptr), "") << path;
    }
}

TEST(RawAndBitstreamChecks, EmptyImagesAndForeignBitFilesAreRefused) {
    ScratchFile empty("design.rbf", std::string_view());
    EXPECT_EQ(filecheck::rawImageProblem(empty.path()), "the file is empty");
    ScratchFile one("design.rbf", std::string_view("\x01", 1));
    EXPECT_EQ(filecheck::rawImageProblem(one.path()), "");

    ScratchFile text("design.bit", std::string_view("this is not a bitstream at all\n"));
    EXPECT_EQ(filecheck::bitstreamProblem(text.path()),
              "not a Xilinx bitstream (its header is not a .bit header)");
    EXPECT_EQ(filecheck::bitstreamProblem((kExamples / "xilinx_slave_serial.bit").string()), "");
    if (std::filesystem::is_directory(kRealData / "bit")) {
        for (const auto& entry : std::filesystem::directory_iterator(kRealData / "bit")) {
            EXPECT_EQ(filecheck::bitstreamProblem(entry.path().string()), "") << entry.path();
        }
        for (const auto& entry : std::filesystem::directory_iterator(kRealData / "rbf")) {
            EXPECT_EQ(filecheck::rawImageProblem(entry.path().string()), "") << entry.path();
        }
    }
}

}  // namespace
}  // namespace fennick
