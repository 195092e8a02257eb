// The look at a VME file that comes before the port opens: the player's name rule, its
// versions and the file's CRC, the same three that --info shows.
#include "lattice/VmeFileCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "VmeProgram.h"
#include "log/RecordingSink.h"

namespace fennick {
namespace {

using test::VmeProgram;

// Builds the exact text that the check must return, with both values as four upper-case hex
// digits, so 0x2F appears as 0x002F.
std::string crcText(std::uint16_t inFile, std::uint16_t calculated) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "the file's CRC does not match its contents (0x%04X in the file, 0x%04X "
                  "calculated): the file is damaged",
                  inFile, calculated);
    return text;
}

TEST(VmeFileCheck, RefusesWhatThePlayerWouldRefuseWithItsOwnLines) {
    VmeProgram correct(false, VmeProgram::Crc::Correct);
    correct.end();
    const std::vector<std::uint8_t> good = correct.bytes();
    // The correct program supplies the calculated value for the damaged case too: both have the
    // same contents and differ just in the stored CRC.
    const std::uint16_t goodCrc = static_cast<std::uint16_t>(good[1] << 8 | good[2]);
    VmeProgram wrong(false, VmeProgram::Crc::Wrong);
    wrong.end();
    VmeProgram zero(false, VmeProgram::Crc::Zero);
    zero.end();
    VmeProgram none;
    none.end();
    VmeProgram old(false, VmeProgram::Crc::None, "__VME9.9");
    old.end();

    struct Case {
        const char* name;
        std::string path;
        std::string problem;
        std::string info;  // the lines the check gives the information box
    };
    // The same correct bytes are written under a.vme, D.VME and g.vm, so any difference between
    // those results comes from the name alone. Capitals are accepted, a missing "e" is not. For
    // the damaged case the stored value has the lowest bit of both bytes inverted: 0x1234 would be
    // stored as 0x1335.
    const std::vector<Case> cases = {
        {"correct CRC", correct.write("a.vme"), "", ""},
        {"no CRC block", none.write("b.vme"), "", ""},
        {"CRC 0 turns the check off", zero.write("c.vme"), "", ""},
        {"extension in capitals", correct.write("D.VME"), "", ""},
        {"damaged", wrong.write("e.vme"), crcText(goodCrc ^ 0x0101, goodCrc),
         [&] {
             // The lambda is called on the spot, because the expected lines contain a CRC known
             // only at run time.
             char lines[80];
             std::snprintf(lines, sizeof lines, "Expected CRC:   0x%.4X\nCalculated CRC: 0x%.4X\n",
                           goodCrc ^ 0x0101, goodCrc);
             return std::string(lines);
         }()},
        {"unknown version", old.write("f.vme"), "not a VME file of a known version", ""},
        {"name without .vme", correct.write("g.vm"), "VME files must end with the extension .vme",
         "Error: VME files must end with the extension *.vme\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        // The returned problem and the information box are checked separately, since they can
        // differ: an unknown version returns a problem but puts nothing in the box.
        EXPECT_EQ(vmeFileProblem(c.path, nullptr, &sink), c.problem);
        EXPECT_EQ(sink.infoText(), c.info);
    }

    // One flipped bit anywhere after the CRC block is found.
    std::vector<std::uint8_t> flipped = good;
    // The stored CRC stays as it was while the last program byte changes, so the calculated one no
    // longer agrees with it.
    flipped.back() ^= 0x20;
    EXPECT_NE(vmeFileProblem(test::writeFile("flipped.vme", flipped)), "");
}

TEST(VmeFileCheck, TheExampleAndTheRealFilesPass) {
    // The example from the source tree is in the list from the start, so the loop below has a file
    // to check even without the real data folder.
    std::vector<std::filesystem::path> files = {std::filesystem::path(FENNICK_SOURCE_DIR) /
                                                "examples/lattice_jtag.vme"};
    const std::filesystem::path real = std::filesystem::path(FENNICK_REALDATA_DIR) / "vme";
    if (std::filesystem::is_directory(real)) {
        for (const auto& entry : std::filesystem::directory_iterator(real)) {
            if (entry.path().extension() == ".vme") {
                files.push_back(entry.path());
            }
        }
    } else {
        std::cout << "real data folder absent (" << real << "): the example only\n";
    }
    for (const auto& path : files) {
        // The facts are checked apart from the verdict, so a failure shows whether the version or
        // the CRC was the cause.
        const VmeFileFacts facts = readVmeFileFacts(path.string());
        EXPECT_TRUE(facts.knownVersion) << path;
        EXPECT_FALSE(facts.crcMismatch()) << path;
        EXPECT_EQ(vmeFileProblem(path.string()), "") << path;
    }
}

}  // namespace
}  // namespace fennick
