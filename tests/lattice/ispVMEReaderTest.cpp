// The VME reader: header check, CRC check, progress, numbers and data fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "VmeProgram.h"
#include "lattice/VmeCodes.h"
#include "lattice/ispVME.h"
#include "log/RecordingSink.h"

namespace fennick {
namespace {

using test::VmeProgram;
using test::VmeRun;
using Bytes = std::vector<std::uint8_t>;

// Checks how the engine reads a VME file, mostly without a port or chain: a test writes a small
// file, opens it and calls the byte, number and field readers directly. Opening comes first, since
// it consumes the optional CRC block and the version text and leaves the next read at the byte
// after them. The compression flag must be set before a field is read, because it decides whether
// a method byte is expected. CRC and progress depend on a whole run, so those tests play complete
// programs through VmeRun.
Bytes ascii(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

struct HeaderCase {
    const char* name;
    Bytes bytes;
    int result;
    // What the reader holds after opening, even when the version is then refused; 0 means that
    // there is nothing to check.
    std::uint16_t expectedCrc;
};

TEST(VmeReader, HeaderCheck) {
    // 0x65 marks a CRC block whose two bytes follow high byte first, so AB CD gives 0xABCD. The
    // eight version characters come next and must match exactly, case included.
    const HeaderCase cases[] = {
        {"vme2", ascii("__VME2.0"), 0, 0},
        {"vme3", ascii("__VME3.0"), 0, 0},
        {"v120", ascii("____12.0"), 0, 0},
        {"v121", ascii("____12.1"), 0, 0},
        {"crc_then_version", concat({{0x65, 0xAB, 0xCD}, ascii("____12.1")}), 0, 0xABCD},
        {"crc_zero", concat({{0x65, 0x00, 0x00}, ascii("__VME3.0")}), 0, 0},
        {"wrong_version", ascii("__VME4.0"), -3, 0},
        {"lower_case", ascii("__vme3.0"), -3, 0},
        {"short_file", ascii("__VME"), -3, 0},
        {"empty_file", {}, -3, 0},
        {"mark_only", {0x65}, -3, 0xFFFF},  // the missing CRC bytes read as 0xFF
        {"version_after_mark_missing_byte", concat({{0x65, 0x01, 0x02}, ascii("____12.")}), -3,
         0x0102},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        ispVME engine;
        engine.attach(nullptr, &sink);
        const std::string path = test::writeFile(std::string(c.name) + ".vme", c.bytes);
        EXPECT_EQ(engine.openVmeFile(path), c.result);
        EXPECT_EQ(engine.expectedCrc(), c.expectedCrc);
        // The size covers the whole file, CRC block included, and is reported even when the header
        // is then refused.
        EXPECT_EQ(sink.infoText(), "Filesize : " + std::to_string(c.bytes.size()) + "\n");
        engine.closeVmeFile();
    }
}

TEST(VmeReader, MissingFileAndFolderCannotBeOpened) {
    RecordingSink sink;
    ispVME engine;
    engine.attach(nullptr, &sink);
    EXPECT_EQ(engine.openVmeFile(test::tempPath("absent.vme")), -2);
    EXPECT_EQ(sink.infoText(), "Filesize : 0\n");
    const std::string folder = test::tempPath("folder.vme");
    std::filesystem::create_directories(folder);
    // The folder exists and has the right extension, yet gives the same result as a missing file.
    EXPECT_EQ(engine.openVmeFile(folder), -2);
}

// The CRC runs over the bytes after the block and is compared after a successful run only.
TEST(VmeReader, CrcCheckAfterTheRun) {
    struct Case {
        const char* name;
        VmeProgram::Crc crc;
        bool brokenProgram;
        int result;
        bool crcLines;
    };
    // In the last case both faults are present: the CRC is wrong and END_PROGRAM is missing. The
    // run's own -4 wins over -6, and no CRC lines are printed.
    const Case cases[] = {
        {"correct", VmeProgram::Crc::Correct, false, 0, false},
        {"no_block", VmeProgram::Crc::None, false, 0, false},
        {"zero_disables", VmeProgram::Crc::Zero, false, 0, false},
        {"mismatch", VmeProgram::Crc::Wrong, false, -6, true},
        {"failed_run_keeps_its_result", VmeProgram::Crc::Wrong, true, -4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VmeRun run;
        VmeProgram program(false, c.crc);
        program.op(vme::op::kState, {vme::state::kIdle});
        if (!c.brokenProgram) {
            program.end();
        }
        EXPECT_EQ(run.play(program), c.result);
        const std::string info = run.sink.infoText();
        EXPECT_EQ(info.find("Expected CRC:   0x") != std::string::npos, c.crcLines);
        if (c.crcLines) {
            const Bytes bytes = program.bytes();
            char expected[64];
            // Bytes 1 and 2 hold the stored CRC after the 0x65 mark. The expectation relies on
            // Crc::Wrong differing from the right value by XOR 0x0101, so a stored 0x1234 would
            // mean a calculated 0x1335.
            std::snprintf(expected, sizeof expected,
                          "Expected CRC:   0x%.4X\nCalculated CRC: 0x%.4X\n",
                          (bytes[1] << 8) | bytes[2], ((bytes[1] << 8) | bytes[2]) ^ 0x0101);
            EXPECT_NE(info.find(expected), std::string::npos) << info;
            EXPECT_NE(info.find("Failed due to crc verification error\n\n"), std::string::npos);
        }
    }
}

// The progress step is 100 up to 20,000 bytes, then a 200th of the file size.
TEST(VmeReader, ProgressSteps) {
    struct Case {
        std::size_t size;
        std::int32_t step;
        std::int32_t total;
    };
    // The total is size / step + 1: 5000 / 100 + 1 is 51. For 20001 bytes a 200th is 100 after
    // integer division, so the step does not change yet; for 40000 it is 200.
    for (const Case& c : {Case{20000, 100, 201}, Case{20001, 100, 201}, Case{40000, 200, 201},
                          Case{5000, 100, 51}}) {
        SCOPED_TRACE(c.size);
        // Header (8) + mode (1) + SKIP opcode + its number + skipped bytes + END_PROGRAM.
        const std::size_t numberLength = c.size > 16384 ? 3 : 2;
        // For 5000 bytes this is 8 + 1 + 1 + 2 + 1 = 13, which leaves 4987 bytes to skip.
        const std::size_t fixed = 8 + 1 + 1 + numberLength + 1;
        VmeProgram program;
        program.op(vme::op::kSkip);
        Bytes skipped(c.size - fixed, 0x5A);
        Bytes length = VmeProgram::encodeNumber(static_cast<std::uint32_t>(skipped.size()));
        // Guards the length assumed above: seven bits per byte make two bytes enough up to 16383.
        // If it were wrong, the file would miss its intended size.
        ASSERT_EQ(length.size(), numberLength);
        program.raw(length).raw(skipped).end();
        ASSERT_EQ(program.bytes().size(), c.size);

        VmeRun run;
        EXPECT_EQ(run.play(program), 0);
        EXPECT_EQ(run.engine->progressStep(), c.step);
        // Skipped bytes and the header count as read, so a full run ends at the file size.
        EXPECT_EQ(run.engine->bytesRead(), static_cast<std::int64_t>(c.size));
        std::vector<RecordingSink::Event> progress;
        for (const RecordingSink::Event& e : run.sink.events()) {
            if (e.kind == RecordingSink::Kind::Progress) {
                progress.push_back(e);
            }
        }
        // One event per full step: 20001 bytes give 200 events and the last odd byte gives none.
        // The total is one higher, so the final event reads 200 of 201.
        ASSERT_EQ(progress.size(), c.size / static_cast<std::size_t>(c.step));
        for (std::size_t i = 0; i < progress.size(); ++i) {
            EXPECT_EQ(progress[i].done, static_cast<std::int32_t>(i + 1));
            EXPECT_EQ(progress[i].total, c.total);
        }
    }
}

struct NumberCase {
    Bytes bytes;
    bool ok;
    std::uint32_t value;
};

TEST(VmeReader, VariableLengthNumbers) {
    // Seven bits per byte, lowest group first, with bit 7 meaning that more follow. 81 01 is 1 +
    // 128 = 129, and FF FF 03 is 127 + 16256 + 49152 = 65535. A number that is too long still
    // succeeds.
    const NumberCase cases[] = {
        {{0x05}, true, 5},
        {{0x81, 0x01}, true, 129},
        {{0xFF, 0xFF, 0x03}, true, 65535},
        {{0x80, 0x80, 0x80, 0x80, 0x01}, true, 1u << 28},
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, true, 0},  // bits beyond 32 dropped
        {{0x81}, false, 0},                                           // runs into the end
        {{}, false, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        ispVME engine;
        const std::string path =
            test::writeFile("number.vme", concat({ascii("__VME3.0"), c.bytes}));
        ASSERT_EQ(engine.openVmeFile(path), 0);
        // A start value that no case expects, so a call that reports success without storing
        // anything is caught.
        std::uint32_t value = 0xDEAD;
        EXPECT_EQ(engine.readVmeNumber(value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

struct FieldCase {
    const char* name;
    bool compressed;
    std::uint16_t bits;
    Bytes encoded;
    Bytes decoded;
};

// Every field is followed by a sentinel byte, which must be the next byte read: a decoder
// that takes one byte too many or too few fails the case.
TEST(VmeReader, DataFields) {
    constexpr std::uint8_t kSentinel = 0xA7;
    // In compressed fields the first byte picks the method. With 01, a 00 is followed by the
    // number of further zeros: 00 03 gives four, and 00 93 00 gives 1 + 19 = 20. 02 does the same
    // for FF. A run is cut at the field's end: 00 09 asks for ten zeros where two fit. With 03,
    // the bytes AB C0 hold the nibbles A B C, which appear twice before the zero byte.
    const FieldCase cases[] = {
        {"plain", false, 24, {0x12, 0x34, 0x56}, {0x12, 0x34, 0x56}},
        {"plain_partial_byte", false, 12, {0xAB, 0xC0}, {0xAB, 0xC0}},
        {"plain_zero_length", false, 0, {}, {}},
        {"method_plain", true, 16, {0x00, 0x55, 0xAA}, {0x55, 0xAA}},
        {"zero_runs", true, 40, {0x01, 0x00, 0x03, 0x7E}, {0x00, 0x00, 0x00, 0x00, 0x7E}},
        {"zero_run_of_nothing", true, 16, {0x01, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00}},
        {"zero_run_cut_at_field_end", true, 24, {0x01, 0x11, 0x00, 0x09}, {0x11, 0x00, 0x00}},
        {"ones_runs", true, 32, {0x02, 0xFF, 0x02, 0x42}, {0xFF, 0xFF, 0xFF, 0x42}},
        {"ones_runs_keep_zero", true, 16, {0x02, 0x00, 0x00}, {0x00, 0x00}},
        {"long_run_number", true, 160, {0x01, 0x00, 0x93, 0x00}, Bytes(20, 0x00)},
        // flag 0, flag 1 and the byte 0xC3, flag 0: bits 0 1 11000011 0 -> 0x70 0xC0
        {"bit_stream", true, 24, {0xFF, 0xEE, 0x70, 0xC0}, {0xEE, 0xC3, 0xEE}},
        {"bit_stream_all_fill", true, 32, {0xFF, 0x11, 0x00}, {0x11, 0x11, 0x11, 0x11}},
        {"nibbles_n3_period4", true, 24, {0x04, 0x12, 0x34}, {0x12, 0x34, 0x00}},
        {"nibbles_n4_period3", true, 32, {0x03, 0xAB, 0xC0}, {0xAB, 0xCA, 0xBC, 0x00}},
        {"nibbles_longer_than_field", true, 8, {0x05, 0x12, 0x34, 0x50}, {0x00}},
        {"placeholder_outside_body_is_period_85",
         true,
         8,
         [] {
             Bytes b = {0x55};
             // 85 nibbles take 43 bytes, rounded up. All of them must be consumed although the
             // field itself is one byte long.
             b.insert(b.end(), 43, 0x11);
             return b;
         }(),
         {0x00}},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        ispVME engine;
        const std::string path =
            test::writeFile("field.vme", concat({ascii("__VME3.0"), c.encoded, {kSentinel}}));
        ASSERT_EQ(engine.openVmeFile(path), 0);
        engine.setDataTypeFlags(c.compressed ? vme::dtype::kCompressed : 0);
        // Two bytes longer than the result and filled with 0xEE, so a write beyond the field shows
        // up in the check below.
        std::vector<std::uint8_t> target(c.decoded.size() + 2, 0xEE);
        ASSERT_TRUE(engine.readDataField(target, c.bits));
        EXPECT_EQ(Bytes(target.begin(), target.begin() + static_cast<long>(c.decoded.size())),
                  c.decoded);
        EXPECT_EQ(target[c.decoded.size()], 0xEE) << "wrote past the field";
        EXPECT_EQ(engine.readVmeByte(), kSentinel);
    }
}

TEST(VmeReader, MalformedRunNumberFailsTheField) {
    ispVME engine;
    // The run number 0x80 asks for another byte, but the file ends there.
    ASSERT_EQ(engine.openVmeFile(
                  test::writeFile("f.vme", concat({ascii("__VME3.0"), {0x01, 0x00, 0x80}}))),
              0);
    engine.setDataTypeFlags(vme::dtype::kCompressed);
    std::vector<std::uint8_t> target(4);
    EXPECT_FALSE(engine.readDataField(target, 32));
}

TEST(VmeReader, EndOfFileReadsAsFF) {
    ispVME engine;
    ASSERT_EQ(engine.openVmeFile(test::writeFile("f.vme", concat({ascii("__VME3.0"), {0x12}}))), 0);
    EXPECT_EQ(engine.readVmeByte(), 0x12);
    EXPECT_EQ(engine.readVmeByte(), 0xFF);
    EXPECT_EQ(engine.readVmeByte(), 0xFF);
    // 8 header bytes plus the one real byte. Reads beyond the end return 0xFF but are not counted,
    // which is how they differ from a stored 0xFF.
    EXPECT_EQ(engine.bytesRead(), 9);
}

}  // namespace
}  // namespace fennick
