// The IDCODE names table: the built-in data reads without a fault and agrees with the
// other places the program knows parts from (the Altera device table, the simulator's
// catalogue); lookups honour the version field, bit masks and shared dies; a malformed
// line is named, never taken.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "altera/AlteraDeviceTable.h"
#include "jtag/IdcodeTable.h"
#include "sim/DeviceCatalog.h"

namespace fennick::jtag {
namespace {

bool listsPart(const std::string& parts, const std::string& partName) {
    // "EP4CE22 / EP3C25": one of them is the part's die (its name up to the package); an
    // engineering-sample die is written "EP1S10 ES".
    std::size_t start = 0;
    while (start < parts.size()) {
        std::size_t end = parts.find(" / ", start);
        if (end == std::string::npos) {
            end = parts.size();
        }
        std::string die = parts.substr(start, end - start);
        die = die.substr(0, die.find(' '));
        if (partName.rfind(die, 0) == 0) {
            return true;
        }
        start = end + 3;
    }
    return false;
}

TEST(IdcodeTable, TheBuiltInTableReadsWithoutAFault) {
    std::vector<std::string> errors;
    const IdcodeTable table = IdcodeTable::parse(IdcodeTable::builtInText(), &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(table.parts().size(), IdcodeTable::builtIn().parts().size());
    EXPECT_GT(table.parts().size(), 100U);
    // Every part's maker is known by its JEDEC code.
    for (const IdcodePart& part : table.parts()) {
        EXPECT_NE(table.maker(jedecBank(part.value), jedecCode(part.value)), nullptr) << part.part;
    }
}

TEST(IdcodeTable, NamesEveryPartOfTheAlteraDeviceTableWithItsIrLength) {
    const IdcodeTable& names = IdcodeTable::builtIn();
    std::size_t checked = 0;
    for (const AlteraDeviceRow& row : AlteraDeviceTable::rows()) {
        if (!row.hasIdentification()) {
            continue;
        }
        SCOPED_TRACE(row.partName);
        const IdcodeName name = names.name(row.idcode);
        EXPECT_EQ(name.maker, "Altera");
        EXPECT_TRUE(listsPart(name.part, row.partName)) << name.part;
        EXPECT_EQ(name.irLength, row.instLen);
        ++checked;
    }
    EXPECT_GT(checked, 300U);
}

TEST(IdcodeTable, AgreesWithTheSimulatorsCatalogue) {
    const IdcodeTable& names = IdcodeTable::builtIn();
    // The real parts: named, with the simulator's IR length.
    for (const char* part : {"XC2C64A", "EPM240", "5M240Z", "EP2C35F672", "EP4CE22F17"}) {
        SCOPED_TRACE(part);
        std::string error;
        const auto device = sim::DeviceCatalog::make(part, error);
        ASSERT_NE(device, nullptr) << error;
        const IdcodeName name = names.name(device->profile().idcode);
        EXPECT_TRUE(listsPart(name.part, part)) << name.part;
        EXPECT_EQ(name.irLength, static_cast<int>(device->profile().irLength));
        EXPECT_EQ(name.maker, device->profile().maker);
    }
    // The modelled parts carry made-up codes: their maker shows, no part is claimed.
    for (const char* part : {"xilinx", "lattice", "xc2c", "lattice8"}) {
        SCOPED_TRACE(part);
        std::string error;
        const auto device = sim::DeviceCatalog::make(part, error);
        ASSERT_NE(device, nullptr) << error;
        const IdcodeName name = names.name(device->profile().idcode);
        EXPECT_FALSE(name.known()) << name.part;
        EXPECT_EQ(name.maker, device->profile().maker);
    }
}

TEST(IdcodeTable, LooksUpByTheCodeAsItsLineWritesIt) {
    const IdcodeTable table = IdcodeTable::parse(
        "maker | 1 | 0x49 | Xilinx\n"
        "maker | 1 | 0x21 | Lattice\n"
        "maker | 5 | 0x3B | ARM\n"
        "X1414093 | 6 | Spartan-3 | XC3S200\n"
        "41111043 | 8 | ECP5 | LFE5U-25F\n"
        "01111043 | 8 | ECP5 | LFE5UM-25F\n"
        "XXXX0110111001011XXX000010010011 | 8 | CoolRunner-II | XC2C64A\n"
        "XBA00477 | 4 | CoreSight | JTAG-DP\n"
        "X5045093 | 8 | Platform Flash | XCF02S\n"
        "X5045093 | ? | Platform Flash | XCF02S rev B\n");
    struct Case {
        std::uint32_t id;
        const char* maker;
        const char* part;  // empty: no part
        int ir;
    };
    const Case cases[] = {
        // The version field is open where the line leaves it open...
        {0x01414093, "Xilinx", "XC3S200", 6},
        {0xF1414093, "Xilinx", "XC3S200", 6},
        // ... and part of the name where the line gives it.
        {0x41111043, "Lattice", "LFE5U-25F", 8},
        {0x01111043, "Lattice", "LFE5UM-25F", 8},
        {0x21111043, "Lattice", "", 0},
        // Bits the binary pattern leaves open (the package), and those it does not.
        {0xF6E5F093, "Xilinx", "XC2C64A", 8},
        {0x06E58093, "Xilinx", "XC2C64A", 8},
        {0x06E57093, "Xilinx", "", 0},
        // Banks past the first.
        {0x4BA00477, "ARM", "JTAG-DP", 4},
        // Two lines for one code: both shown, the IR length unknown as one does not say.
        {0x05045093, "Xilinx", "XCF02S / XCF02S rev B", 0},
        {0x0A001093, "Xilinx", "", 0},
        {0x0A00102B, "unknown maker (JEDEC bank 1, code 0x15)", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const IdcodeName name = table.name(c.id);
        EXPECT_EQ(name.maker, c.maker);
        EXPECT_EQ(name.part, c.part);
        EXPECT_EQ(name.known(), std::string(c.part) != "");
        EXPECT_EQ(name.irLength, c.ir);
    }
}

TEST(IdcodeTable, SharedDiesShowEveryNameAndEachFamilyOnce) {
    const IdcodeName name = IdcodeTable::builtIn().name(0x020F10DD);
    EXPECT_EQ(name.family, "Cyclone IV E / Cyclone III");
    EXPECT_EQ(name.part, "EP4CE6 / EP4CE10 / EP3C5 / EP3C10");
    EXPECT_EQ(name.irLength, 10);
}

TEST(IdcodeTable, NamesAMalformedLineAndLeavesItOut) {
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"X1414093 | 6 | Spartan-3", "four fields"},
        {"X141409 | 6 | Spartan-3 | XC3S200", "8 hex or 32 binary"},
        {"X141G093 | 6 | Spartan-3 | XC3S200", "8 hex or 32 binary"},
        {"X1414092 | 6 | Spartan-3 | XC3S200", "bit 0 as 1"},
        {"X14140X3 | 6 | Spartan-3 | XC3S200", "whole maker code"},
        {"X1414093 | 0 | Spartan-3 | XC3S200", "IR length"},
        {"X1414093 | 65 | Spartan-3 | XC3S200", "IR length"},
        {"X1414093 | six | Spartan-3 | XC3S200", "IR length"},
        {"X1414093 | 6 |  | XC3S200", "missing"},
        {"maker | 0 | 0x49 | Xilinx", "bank"},
        {"maker | 17 | 0x49 | Xilinx", "bank"},
        {"maker | 1 | 0x7F | Xilinx", "code"},
        {"maker | 1 | 49 | Xilinx", "code"},
        {"maker | 1 | 0x49 | ", "no name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> errors;
        const IdcodeTable table =
            IdcodeTable::parse(std::string("# a comment\n\n") + c.line, &errors);
        ASSERT_EQ(errors.size(), 1U);
        EXPECT_EQ(errors.front().rfind("line 3: ", 0), 0U) << errors.front();
        EXPECT_NE(errors.front().find(c.error), std::string::npos) << errors.front();
        EXPECT_TRUE(table.parts().empty());
        EXPECT_EQ(table.makerCount(), 0U);
    }
    std::vector<std::string> errors;
    IdcodeTable::parse("maker | 1 | 0x49 | Xilinx\nmaker | 1 | 0x49 | Other\n", &errors);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors.front().find("twice"), std::string::npos);
}

TEST(IdcodeTable, TellsAnIdcodeCheckFromOtherCompares) {
    struct Case {
        std::uint32_t expected;
        std::uint32_t compared;
        bool idcode;
    };
    const Case cases[] = {
        {0xF6E5F093, 0x0FFF8FFF, true},   // the CoolRunner-II files' check
        {0x020F30DD, 0xFFFFFFFF, true},   // everything compared
        {0x020F30DD, 0x0FFFFFFF, true},   // the version left open
        {0x020F30DC, 0xFFFFFFFF, false},  // no marker bit: data, not an IDCODE
        {0x020F30DD, 0xFFFFF0FF, false},  // the maker's bank not compared
        {0x000000FF, 0xFFFFFFFF, false},  // bits 7..1 all set: JEDEC's continuation code
        {0x00000001, 0x00000001, false},  // only the marker bit compared
        {0x55555555, 0xFFFFFFFF, false},  // a data word: no maker the table knows
        {0x4BA00477, 0xFFFFFFFF, true},   // a maker of another bank
    };
    for (const Case& c : cases) {
        EXPECT_EQ(looksLikeIdcodeCheck(c.expected, c.compared), c.idcode)
            << std::hex << c.expected << " " << c.compared;
    }
}

}  // namespace
}  // namespace fennick::jtag
