/*
 * Compares the method table with expected values written out here, then checks what is derived
 * from it: lookups by id, code and name, the job values for an option choice, the ROM lists and
 * the vendor pages. Order is part of what is checked, because a row's index and a choice's
 * position are themselves used as values. The tests only read the table, so they do not depend on
 * the order in which they run.
 */
#include "jobs/MethodTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/RomTypes.h"

namespace fennick {
namespace {

TEST(MethodTable, TheEightMethodsInPageOrder) {
    // An eraseJobCode of 0 means that the method has no erase job of its own.
    struct Case {
        MethodId id;
        int jobCode;
        int eraseJobCode;
        const char* vendor;
        const char* method;
        const char* cliName;
        const char* extension;
    };
    const Case cases[] = {
        {MethodId::Xsvf, 0, 0, "XILINX", "XSVF Player", "xsvf", ".xsvf"},
        {MethodId::SpiFlash, 1, 101, "XILINX", "SPI Direct", "spi", ".mcs"},
        {MethodId::SlaveSerial, 2, 0, "XILINX", "Slave Serial", "slave-serial", ".bit"},
        {MethodId::JtagConfiguration, 3, 0, "ALTERA", "JRunner", "jrunner", ".cdf"},
        {MethodId::Epcs, 4, 102, "ALTERA", "SRunner", "srunner", ".rpd"},
        {MethodId::PassiveSerial, 5, 0, "ALTERA", "MicroBlaster", "microblaster", ".rbf"},
        {MethodId::Vme, 6, 0, "LATTICE", "ispVME ( JTAG / ISC 1532 )", "vme", ".vme"},
        {MethodId::Svf, 7, 0, "JTAG", "SVF Player", "svf", ".svf"},
    };
    // Guards the indexing below. Rows added after these eight pass this check, while one inserted
    // among them shifts the rest and fails.
    ASSERT_GE(methodTable().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.cliName);
        const MethodRow& row = methodTable()[i];
        EXPECT_EQ(row.id, c.id);
        EXPECT_EQ(methodIndex(c.id), static_cast<int>(i));
        EXPECT_EQ(row.jobCode, c.jobCode);
        EXPECT_EQ(row.eraseJobCode, c.eraseJobCode);
        // The erase code and the erase function must agree: rows with 101 and 102 have a function,
        // rows with 0 have none.
        EXPECT_EQ(static_cast<bool>(row.erase), c.eraseJobCode != 0);
        EXPECT_TRUE(static_cast<bool>(row.run));
        EXPECT_STREQ(row.vendorTitle, c.vendor);
        EXPECT_STREQ(row.methodTitle, c.method);
        // Compares addresses: the lookups must return the table's own row, not an equal copy.
        EXPECT_EQ(findMethodByCliName(c.cliName), &row);
        EXPECT_EQ(findMethodByJobCode(c.jobCode), &row);
        // Looks for the extension among the row's extensions, so a row may accept others as well.
        EXPECT_NE(std::find(row.extensions.begin(), row.extensions.end(), c.extension),
                  row.extensions.end());
    }
    // A method's erase code leads to the same row as its ordinary code: 1 and 101 both find the
    // SPI flash row.
    EXPECT_EQ(findMethodByJobCode(101), findMethod(MethodId::SpiFlash));
    EXPECT_EQ(findMethodByJobCode(102), findMethod(MethodId::Epcs));
    // The first code after the listed 0 to 7. A new method that takes it has to change this line.
    EXPECT_EQ(findMethodByJobCode(8), nullptr);
    // JTAG is a vendor title, which the lookup by command-line name must not accept.
    EXPECT_EQ(findMethodByCliName("jtag"), nullptr);
}

// The job values a page's option choice gives: the XSVF mode is the choice's position,
// the methods with one way of running have mode 0, the ROM choices map to the ROM table.
TEST(MethodTable, JobValuesFromThePagesChoices) {
    struct Case {
        MethodId id;
        int position;
        int mode;
        int romType;
    };
    // A position means a mode for some methods and a ROM for others. XSVF at position 1 gives mode
    // 1 and no ROM; SPI flash at position 4 gives mode 0 and ROM code 4; EPCS at position 2 gives
    // mode 0 and ROM code 100 + 2 = 102.
    const Case cases[] = {
        {MethodId::Xsvf, 0, 0, kNoRom},
        {MethodId::Xsvf, 1, 1, kNoRom},
        {MethodId::SpiFlash, 4, 0, 4},
        {MethodId::SpiFlash, 6, 0, 6},
        {MethodId::SpiFlash, 0, 0, 0},
        {MethodId::SlaveSerial, 0, 0, kNoRom},
        {MethodId::JtagConfiguration, 0, 0, kNoRom},
        {MethodId::Epcs, 0, 0, 100},
        {MethodId::Epcs, 2, 0, 102},
        {MethodId::Epcs, 4, 0, 104},
        {MethodId::PassiveSerial, 0, 0, kNoRom},
        {MethodId::Vme, 0, 0, kNoRom},
        {MethodId::Svf, 0, 0, kNoRom},
        {MethodId::Svf, 1, 1, kNoRom},
    };
    for (const Case& c : cases) {
        const MethodRow& row = *findMethod(c.id);
        SCOPED_TRACE(std::string(row.cliName) + " position " + std::to_string(c.position));
        EXPECT_EQ(jobModeValue(row, c.position), c.mode);
        EXPECT_EQ(jobRomType(row, c.position).code(), c.romType);
    }
    // Defaults: SHORT BUFFER, M25P80, EPCS4.
    const MethodRow& xsvf = *findMethod(MethodId::Xsvf);
    // defaultMode is an index into modes, not a mode value, so the check also covers the order of
    // the labels.
    EXPECT_STREQ(xsvf.modes[static_cast<std::size_t>(xsvf.defaultMode)].label, "SHORT BUFFER");
    EXPECT_EQ(defaultRomType(RomFamily::SpiFlash).name(), "M25P80");
    EXPECT_EQ(defaultRomType(RomFamily::Epcs).name(), "EPCS4");
}

// The order of the labels matters as much as their text, since the position chosen decides the ROM
// code. M25P80 is at index 4, which gives code 4; sorting the list by name would make the same
// position mean another ROM.
TEST(MethodTable, RomChoicesComeFromTheRomTable) {
    std::vector<std::string> spi;
    for (const RomType type : romChoices(RomFamily::SpiFlash)) {
        spi.push_back(type.choiceLabel());
    }
    EXPECT_EQ(spi, (std::vector<std::string>{"M25P05", "M25P10", "M25P20", "M25P40", "M25P80",
                                             "M25P16", "M25P32"}));
    std::vector<std::string> epcs;
    for (const RomType type : romChoices(RomFamily::Epcs)) {
        epcs.push_back(type.choiceLabel());
    }
    // The window's first EPCS item has always carried two trailing spaces.
    EXPECT_EQ(epcs, (std::vector<std::string>{"EPCS1  ", "EPCS4", "EPCS16", "EPCS64", "EPCS128"}));
    // A method without a ROM gets an empty list, not a list with a placeholder in it.
    EXPECT_TRUE(romChoices(RomFamily::None).empty());
}

// The pages' control names and tab styles are the window's (tests/app/PageNamesTest.cpp).
TEST(MethodTable, VendorPagesInTableOrder) {
    const std::vector<VendorPage> pages = vendorPages();
    // Guards the four index accesses below; further vendors may follow these.
    ASSERT_GE(pages.size(), 4u);
    EXPECT_EQ(pages[0].title, "XILINX");
    EXPECT_EQ(pages[1].title, "ALTERA");
    EXPECT_EQ(pages[2].title, "LATTICE");
    EXPECT_EQ(pages[3].title, "JTAG");
    std::vector<std::string> altera;
    // A vendor's methods keep the table's order, here the rows at indexes 3, 4 and 5.
    for (const MethodRow* row : methodsOfVendor("ALTERA")) {
        altera.push_back(row->methodTitle);
    }
    EXPECT_EQ(altera, (std::vector<std::string>{"JRunner", "SRunner", "MicroBlaster"}));
}

}  // namespace
}  // namespace fennick
