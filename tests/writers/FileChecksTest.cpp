/*
 * Checks the file tests made before a file is used: Intel HEX records, .bit headers, .pof device
 * names, raw images and plain file access. A check returns a problem text, and an empty text means
 * nothing to report, so the tests are mostly tables of file contents and the exact text expected.
 * Small builders make .bit and .pof files whose stated lengths can differ from what is really
 * there. Example files from the source tree are always checked; real data files join in when their
 * folder exists.
 */
#include "writers/FileChecks.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "support/ScratchFile.h"

namespace fennick {
namespace {

using test::ScratchFile;

// This folder may be absent, so tests look for it before use. The examples have no such guard and
// must be present.
const std::filesystem::path kRealData(FENNICK_REALDATA_DIR);
const std::filesystem::path kExamples = std::filesystem::path(FENNICK_SOURCE_DIR) / "examples";

// 3 data bytes 01 02 03 at 0000: count + address + type + data = 9, checksum 0xF7.
constexpr const char* kGoodRecord = ":03000000010203F7";
// Count 0, address 0 and type 01 sum to 1, hence the checksum 0xFF.
constexpr const char* kEnd = ":00000001FF";

// Lines are counted from 1, and the first bad one is named. With data byte 03 changed to 04 the
// sum rises from 9 to 10, so the expected checksum falls from 0xF7 to 0xF6 while the file still
// says 0xF7.
TEST(IntelHexCheck, RefusesCorruptRecordsNamingTheLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string problem;  // empty: accepted
    };
    const std::string good = std::string(kGoodRecord) + "\n";
    const std::string end = std::string(kEnd) + "\n";
    // In the record cut after 0102, the last byte present is taken as the checksum, which leaves 1
    // data byte of the 3 announced. The control-byte text is split into two literals because a \x
    // escape would otherwise swallow the hex digits 03F7 behind it.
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
        // Written as raw text, so the line ends under test reach the check unchanged.
        ScratchFile file("design.mcs", c.text);
        EXPECT_EQ(filecheck::intelHexProblem(file.path(), nullptr), c.problem) << c.name;
    }
}

// The count is one byte, so the longest record holds 1 + 2 + 1 + 255 + 1 = 260 bytes: a colon and
// 520 digits. A line of 100000 digits must be refused for its length, before its count or checksum
// matters.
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
    // The flag is set before the check starts. A stopped check returns the same empty text as a
    // good file, so a caller must look at the flag before taking the result as a pass.
    StopFlag stop{1};
    EXPECT_EQ(filecheck::intelHexProblem(file.path(), &stop), "");
    // The same file without a stop flag is refused, which shows that the empty result above came
    // from the stop.
    EXPECT_NE(filecheck::intelHexProblem(file.path(), nullptr), "");
}

TEST(IntelHexCheck, RealAndExampleFilesPass) {
    // Starting with the example keeps the list from being empty when there is no real data.
    std::vector<std::filesystem::path> files = {kExamples / "xilinx_spi_flash.mcs"};
    if (std::filesystem::is_directory(kRealData)) {
        for (const char* folder : {"mcs", "hex"}) {
            // Once the real data folder exists, both subfolders must exist too: directory_iterator
            // throws on a missing one.
            for (const auto& entry : std::filesystem::directory_iterator(kRealData / folder)) {
                const std::string ext = entry.path().extension().string();
                // The comparison is case-sensitive, so a file ending in .MCS would be passed over.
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

// The header of the bitstream-reader edge cases: sections 0 to 2 end at byte 26, where
// section 3's key stands; then the keyed sections and a bitstream of `stated` bytes of
// which `present` are in the file.
std::vector<std::uint8_t> bitFile(std::uint8_t key3, std::uint32_t stated, std::uint32_t present) {
    // The last two bytes give section 2 the length 10, so it ends at 14 + 2 + 10 = 26.
    std::vector<std::uint8_t> bytes = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0,
                                       0x0F, 0xF0, 0x00, 0x00, 0x01, 0x61, 0x00, 0x0A};
    // The explicit length 10 is needed: without it the string would end at the first zero and
    // section 2 would be 4 bytes short.
    for (const char c : std::string("design\0\0\0\0", 10)) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    // The first element names its type in full so that the list's type can be deduced; the others
    // convert to it. The texts carry no closing zero here.
    for (const auto& [key, text] : {std::pair<std::uint8_t, std::string>{key3, "3s50a"},
                                    {'c', "2024/01/02"},
                                    {'d', "10:11:12"}}) {
        bytes.push_back(key);
        bytes.push_back(0);
        // The high length byte is fixed at 0, so a text must stay below 256 characters.
        bytes.push_back(static_cast<std::uint8_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    bytes.push_back('e');
    // Most significant byte first: 3000 goes out as 00 00 0B B8.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(stated >> shift));
    }
    bytes.insert(bytes.end(), present, 0xAA);
    return bytes;
}

// Collects what a check writes to the information box.
class InfoLines : public LogSink {
  public:
    void writeLog(const std::string&, bool) override {}
    void writeInfo(const std::string& text, bool asLine) override {
        // A line gets its newline here, so text() shows both the words and where a line ended.
        text_ += text + (asLine ? "\n" : "");
    }
    void showProgress(std::int32_t, std::int32_t) override {}
    void clearInfo() override {}
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// Two outputs are compared: the returned problem, which names section and byte, and the reader's
// own line in the information box. A cut bitstream writes nothing to the box, since the problem
// already gives both counts. Plain text is refused by its first two bytes: 't' 'h' is 0x7468, read
// as the length 29800.
TEST(BitstreamCheck, ARefusedBitFileSaysWhereAndWhatAndKeepsTheReadersLine) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string problem;
        std::string infoStart;  // how the information box's line starts ("" = no line)
    };
    // Also the source of the cut header: its first 20 bytes end inside section 2, which announces
    // 10 bytes and has 4.
    const std::vector<std::uint8_t> whole = bitFile('b', 8, 8);
    const std::vector<Case> cases = {
        {"whole", whole, "", ""},
        {"key B for b", bitFile('B', 8, 8), "section 3 at byte 26 has key 0x42, expected 'b'",
         "POS= 26 ID=42\nInvalid file format"},
        {"section 0 longer than 256",
         {0x01, 0x01, 0x00},
         "section 0 at byte 0 has length 257, more than 256",
         "POS=  0 L=257 \nInvalid file format : "},
        {"header cut", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 20),
         "the file ends before section 3 (its header is cut short)", "POS="},
        {"bitstream cut", bitFile('b', 3000, 2900),
         "the bitstream is cut short: its length field says 3000 bytes, the file holds 2900", ""},
        {"not a bitstream", std::vector<std::uint8_t>{'t', 'h', 'i', 's', ' ', 'i', 's'},
         "section 0 at byte 0 has length 29800, more than 256", "POS=  0 L=29800 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile file("design.bit", c.bytes);
        InfoLines info;
        EXPECT_EQ(filecheck::bitstreamProblem(file.path(), &info), c.problem);
        if (c.infoStart.empty()) {
            EXPECT_EQ(info.text(), "");
        } else {
            // The box must start with the expected words and name the file somewhere.
            EXPECT_EQ(info.text().rfind(c.infoStart, 0), 0u) << info.text();
            EXPECT_NE(info.text().find(file.path()), std::string::npos) << info.text();
        }
    }
}

// POF: the tag 2 text names the device the file is for.
std::vector<std::uint8_t> pofFile(const std::string& device, std::uint32_t dataBytes,
                                  std::uint32_t present) {
    // Twelve header bytes, then the packets. Unlike a .bit file, a POF stores its numbers low byte
    // first.
    std::vector<std::uint8_t> bytes = {'P', 'O', 'F', 0, 0, 0, 1, 0, 6, 0, 0, 0};
    // Appends a 16-bit tag, a 32-bit length and the value. The length is passed separately so that
    // it can claim more than the value holds.
    const auto packet = [&](std::uint16_t tag, const std::vector<std::uint8_t>& value,
                            std::uint32_t length) {
        bytes.push_back(static_cast<std::uint8_t>(tag));
        bytes.push_back(static_cast<std::uint8_t>(tag >> 8));
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(length >> shift));
        }
        bytes.insert(bytes.end(), value.begin(), value.end());
    };
    // An empty device name leaves the tag 2 packet out altogether, which is not the same as a
    // packet with an empty text.
    if (!device.empty()) {
        std::vector<std::uint8_t> text(device.begin(), device.end());
        text.push_back(0);
        packet(2, text, static_cast<std::uint32_t>(text.size()));
    }
    // The data packet has 12 bytes ahead of its data. With 6000 stated and 100 present, its length
    // says 6012 and 112 bytes follow; the message leaves the 12 out of both numbers.
    std::vector<std::uint8_t> data(12 + present, 0x5A);
    packet(17, data, 12 + dataBytes);
    return bytes;
}

// The name is matched without regard to case, and EPCQ devices pass as well as EPCS ones. Any
// other name is repeated in the problem as the file spells it.
TEST(PofCheck, APofForAnotherDeviceThanAnEpcsIsRefusedNamingIt) {
    struct Case {
        std::string device;
        std::uint32_t stated;
        std::uint32_t present;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"EPCS4", 100, 100, ""},
        {"epcs16", 100, 100, ""},
        {"EPCQ32", 100, 100, ""},
        {"", 100, 100, ""},  // names no device: taken as it is
        {"EPM240T100C5", 100, 100,
         "the .pof is made for EPM240T100C5, not for an EPCS serial configuration device"},
        {"10M08SAE144", 100, 100,
         "the .pof is made for 10M08SAE144, not for an EPCS serial configuration device"},
        {"EPCS4", 6000, 100,
         "the POF file is cut short: its data packet says 6000 bytes, the file holds 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        ScratchFile file("design.pof", pofFile(c.device, c.stated, c.present));
        EXPECT_EQ(filecheck::pofProblem(file.path()), c.problem);
    }
    EXPECT_EQ(filecheck::pofProblem((kExamples / "altera_epcs.pof").string()), "");
    // The two files are named outright, so a pof folder without them fails the test.
    if (std::filesystem::is_directory(kRealData / "pof")) {
        EXPECT_EQ(filecheck::pofProblem((kRealData / "pof/button_led.pof").string()),
                  "the .pof is made for EPM240T100C5, not for an EPCS serial configuration device");
        EXPECT_EQ(filecheck::pofProblem((kRealData / "pof/piccolo_boot.pof").string()),
                  "the .pof is made for 10M08SAE144, not for an EPCS serial configuration device");
    }
}

// The kind and the problem text are both checked, since the text has to tell apart things that
// exist but are no ordinary file. An empty name counts as missing.
TEST(FileAccessCheck, WhatIsNoReadableFileIsNamedAsSuch) {
    const ScratchFile file("design.rbf", std::string_view("\x01\x02", 2));
    const std::filesystem::path folder = std::filesystem::path(file.path()).parent_path();
    struct Case {
        std::string name;
        filecheck::FileAccess::Kind kind;
        std::string problem;
    };
    // Not const, because the POSIX cases are added below.
    std::vector<Case> cases = {
        {file.path(), filecheck::FileAccess::Kind::Readable, ""},
        {(folder / "absent.rbf").string(), filecheck::FileAccess::Kind::Missing, "is not found"},
        {"", filecheck::FileAccess::Kind::Missing, "is not found"},
        {folder.string(), filecheck::FileAccess::Kind::Directory, "is a directory, not a file"},
    };
#if !defined(_WIN32)
    // Opening a FIFO for reading would wait for a writer: it is never opened.
    const std::string fifo = (folder / "pipe.rbf").string();
    // ASSERT, because without the pipe its case would be judged as a missing file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back(
        {fifo, filecheck::FileAccess::Kind::Fifo, "is a named pipe (FIFO), not a file"});
    cases.push_back(
        {"/dev/null", filecheck::FileAccess::Kind::NotAFile, "is a device or socket, not a file"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const filecheck::FileAccess access = filecheck::fileAccess(c.name);
        EXPECT_EQ(access.kind, c.kind);
        EXPECT_EQ(access.problem, c.problem);
    }
    EXPECT_EQ(filecheck::fileAccess(file.path()).size, 2u);

#if !defined(_WIN32)
    std::filesystem::remove(fifo);
    // A file its owner may not read (root reads everything, so only checked without it).
    if (::geteuid() != 0) {
        // The checks up to the restoring call are EXPECTs, so a failure still reaches it and the
        // file does not stay locked.
        std::filesystem::permissions(file.path(), std::filesystem::perms::none);
        const filecheck::FileAccess locked = filecheck::fileAccess(file.path());
        EXPECT_EQ(locked.kind, filecheck::FileAccess::Kind::Unreadable);
        EXPECT_EQ(locked.problem, "cannot be read: permission denied");
        std::filesystem::permissions(file.path(), std::filesystem::perms::owner_all);
    } else {
        std::cout << "running as root: the unreadable-file case is not checked\n";
    }
#endif
}

// One byte is enough for a raw image; no bytes are refused. The Lattice file starts with FF 00,
// which read as section 0's length is 65280.
TEST(RawAndBitstreamChecks, EmptyImagesAndRealFilesAreJudgedAsTheReadersJudgeThem) {
    ScratchFile empty("design.rbf", std::string_view());
    EXPECT_EQ(filecheck::rawImageProblem(empty.path()), "the file is empty");
    ScratchFile one("design.rbf", std::string_view("\x01", 1));
    EXPECT_EQ(filecheck::rawImageProblem(one.path()), "");

    EXPECT_EQ(filecheck::bitstreamProblem((kExamples / "xilinx_slave_serial.bit").string()), "");
    // The bit folder stands for the whole set: once it exists, the rbf folder and the vme file are
    // expected as well.
    if (std::filesystem::is_directory(kRealData / "bit")) {
        for (const auto& entry : std::filesystem::directory_iterator(kRealData / "bit")) {
            EXPECT_EQ(filecheck::bitstreamProblem(entry.path().string()), "") << entry.path();
        }
        for (const auto& entry : std::filesystem::directory_iterator(kRealData / "rbf")) {
            EXPECT_EQ(filecheck::rawImageProblem(entry.path().string()), "") << entry.path();
        }
        // A Lattice bitstream is no Xilinx one: refused at its first length field.
        EXPECT_EQ(
            filecheck::bitstreamProblem((kRealData / "vme/passthru_ulx3s_v20_12k.bit").string()),
            "section 0 at byte 0 has length 65280, more than 256");
    }
}

}  // namespace
}  // namespace fennick
