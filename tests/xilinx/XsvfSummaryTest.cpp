/*
 * Tests summariseXsvf by handing it the path of an XSVF file and comparing the error text it
 * returns, where an empty string means the file can be played through. One hand-built byte stream
 * supplies the intact case and, through firstBytes, the truncated ones. A second test runs the
 * example and whatever real files are present through the same check.
 */
#include "xilinx/XsvfSummary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "support/ScratchFile.h"

namespace fennick {
namespace {

using test::ScratchFile;
using Bytes = std::vector<std::uint8_t>;

// XSDRSIZE 32, XTDOMASK, XSIR 8, XSDRTDO with TDI and expected TDO, XCOMPLETE.
const Bytes kWhole = {0x08, 0x00, 0x00, 0x00, 0x20, 0x01, 0x0F, 0xFF, 0xFF, 0xFF, 0x02, 0x08,
                      0x01, 0x09, 0x00, 0x00, 0x00, 0x00, 0xF6, 0xE5, 0xF0, 0x93, 0x00};

// The count must not exceed the 23 bytes of kWhole, or the end iterator would run past the vector.
Bytes firstBytes(std::size_t count) {
    return Bytes(kWhole.begin(), kWhole.begin() + static_cast<std::ptrdiff_t>(count));
}

// The player could not play these to their end: each is refused before anything is sent,
// with the command where it would stop.
TEST(XsvfSummary, AFileThePlayerCouldNotFinishSaysWhere) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string error;
    };
    // The cut points follow the layout of kWhole: 3 bytes stop inside the four-byte XSDRSIZE
    // length, 12 stop after XSIR's length byte, and 20 leave two of the four expected TDO bytes.
    // The comment case has no terminating zero, the oversized shift asks for 0x00010000 = 65536
    // bits, and state 0x10 is one past the sixteen TAP states, 0 to 15.
    const std::vector<Case> cases = {
        {"whole", kWhole, ""},
        {"empty", {}, "the file ends without XCOMPLETE"},
        {"no XCOMPLETE", firstBytes(kWhole.size() - 1), "the file ends without XCOMPLETE"},
        {"cut inside XSDRSIZE", firstBytes(3), "the file ends inside command #1 (XSDRSIZE)"},
        {"cut inside the expected TDO of XSDRTDO", firstBytes(20),
         "the file ends inside command #4 (XSDRTDO)"},
        {"cut inside XSIR's data", firstBytes(12), "the file ends inside command #3 (XSIR)"},
        {"comment to the end of the file",
         {0x16, 'n', 'o', 't', 'e'},
         "the file ends without XCOMPLETE"},
        {"unsupported command",
         {0x05, 0x00},
         "unsupported XSVF command #5 (Reserved5) at command 1"},
        {"oversized shift",
         {0x08, 0x00, 0x01, 0x00, 0x00, 0x00},
         "ERROR:  Data overflows allocated MAX_LEN buffer size"},
        {"impossible state", {0x12, 0x10, 0x00}, "ERROR:  Illegal state specification"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFile file("design.xsvf", c.bytes);
        const XsvfSummary summary = summariseXsvf(file.path());
        EXPECT_EQ(summary.error, c.error);
    }
    const ScratchFile whole("design.xsvf", kWhole);
    const XsvfSummary summary = summariseXsvf(whole.path());
    EXPECT_EQ(summary.idcodeCount, 1u);
    ASSERT_EQ(summary.idcodeChecks.size(), 1u);
    // The first value is the expected TDO from XSDRTDO, the second the XTDOMASK in force, both
    // read most significant byte first.
    EXPECT_EQ(summary.idcodeChecks[0].first, 0xF6E5F093u);
    EXPECT_EQ(summary.idcodeChecks[0].second, 0x0FFFFFFFu);
}

TEST(XsvfSummary, TheExampleAndTheRealFilesCanBePlayedToTheirEnd) {
    std::vector<std::filesystem::path> files = {std::filesystem::path(FENNICK_SOURCE_DIR) /
                                                "examples/xilinx_jtag.xsvf"};
    const std::filesystem::path real = std::filesystem::path(FENNICK_REALDATA_DIR) / "xsvf";
    // directory_iterator throws on a missing folder, so without real data only the example is
    // checked.
    if (std::filesystem::is_directory(real)) {
        for (const auto& entry : std::filesystem::directory_iterator(real)) {
            files.push_back(entry.path());
        }
    } else {
        std::cout << "real data folder absent (" << real << "): the example only\n";
    }
    for (const auto& path : files) {
        EXPECT_EQ(summariseXsvf(path.string()).error, "") << path;
    }
}

}  // namespace
}  // namespace fennick
