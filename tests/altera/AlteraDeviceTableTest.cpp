/*
 * Pins the Altera device table to figures written out here and checks what a lookup does to a
 * chain. The first three tests read the rows and families directly: boundaries, general rules for
 * every row, and sample parts. The others fill a fresh ChainTable, call lookupDevice with a
 * one-based device number and look at the record, the instruction length and the family index
 * passed by reference. Where messages matter, a RecordingSink collects them, so both the wording
 * and the silence are tested.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "altera/AlteraDeviceTable.h"
#include "log/RecordingSink.h"

namespace fennick {
namespace {

// Both row numbers are inclusive, while the table's endRow is one past the last row. The position
// of an entry in the array below is its family index, so the order matters.
struct FamilyExpectation {
    const char* name;
    int leadInClocks;
    int firstRow;
    int lastRow;
    const char* firstPart;
    const char* lastPart;
};

// Written out from the published family list, not from the code's table.
constexpr FamilyExpectation kExpectedFamilies[] = {
    {"ACEX 1K", 30, 0, 13, "EP1K10F256", "EP1K100Q208"},
    {"APEX II", 175, 14, 23, "EP2A15B724", "EP2A70F1508"},
    {"APEX 20K", 175, 24, 34, "EP20K100B356", "EP20K400F672"},
    {"APEX 20KC", 175, 35, 46, "EP20K200CB356", "EP20K1000CF33"},
    {"APEX 20KE", 175, 47, 82, "EP20K30ET144", "EP20K1500EF33"},
    {"FLEX 10KE", 30, 83, 111, "EPF10K30EF256", "EPF10K200SR240"},
    {"MERCURY", 175, 112, 113, "EP1M120F484", "EP1M350F780"},
    {"STRATIX", 175, 114, 142, "EP1S10B672", "EP1S80F1508"},
    {"CYCLONE", 175, 143, 154, "EP1C20F324", "EP1C3T144"},
    {"STRATIX GX", 175, 155, 157, "EP1SGX40", "EP1SGX10"},
    {"STRATIX II", 300, 158, 173, "EP2S60F484ES", "EP2S180F1508"},
    {"CYCLONE II", 300, 174, 190, "EP2C35F484", "EP2C70F896"},
    {"BYPASS DEV", 300, 191, 191, "BYPASS_DEV10", "BYPASS_DEV10"},
    {"STRATIX II GX", 300, 192, 197, "EP2SGX30F780", "EP2SGX130F1508"},
    {"CYCLONE III", 3181, 198, 227, "EP3C25F324", "EP3C120F780"},
    {"ARRIA GX", 300, 228, 238, "EP1AGX20F484", "EP1AGX90F1152"},
    {"STRATIX III", 4436, 239, 261, "EP3SL50F484", "EP3SE260F1517"},
    {"STRATIX IV", 8532, 262, 308, "EP4SGX70DF29", "EP4S100G5H45"},
    {"CYCLONE III LS", 3192, 309, 318, "EP3CLS70F484", "EP3CLS200F780"},
    {"CYCLONE IV", 8532, 319, 334, "EP2AGX45CU17", "EP2AGX260FF35"},
    {"ARRIA II GX", 3192, 335, 370, "EP4CE6E22", "EP4CGX150DF31"},
};

TEST(AlteraDeviceTable, HoldsAllRowsAndEveryFamilyBoundary) {
    const auto rows = AlteraDeviceTable::rows();
    const auto families = AlteraDeviceTable::families();
    // These two sizes are asserted, not just expected, because the loop indexes the rows and the
    // expected families by them; going on after a mismatch could read past an end.
    ASSERT_EQ(rows.size(), 371u);
    ASSERT_EQ(families.size(), std::size(kExpectedFamilies));
    for (std::size_t f = 0; f < families.size(); ++f) {
        const FamilyExpectation& want = kExpectedFamilies[f];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(families[f].name, want.name);
        EXPECT_EQ(families[f].leadInClocks, want.leadInClocks);
        EXPECT_EQ(AlteraDeviceTable::leadInClocks(static_cast<int>(f)), want.leadInClocks);
        EXPECT_EQ(families[f].firstRow, want.firstRow);
        // ACEX 1K ends at row 13, so its endRow is 14, which is also where APEX II starts.
        EXPECT_EQ(families[f].endRow, want.lastRow + 1);
        EXPECT_STREQ(rows[static_cast<std::size_t>(want.firstRow)].partName, want.firstPart);
        EXPECT_STREQ(rows[static_cast<std::size_t>(want.lastRow)].partName, want.lastPart);
        EXPECT_EQ(AlteraDeviceTable::familyOfRow(want.firstRow), static_cast<int>(f));
        EXPECT_EQ(AlteraDeviceTable::familyOfRow(want.lastRow), static_cast<int>(f));
        // The row before a family must belong to the family before it, so there is no gap or
        // overlap: row 14 is family 1 and row 13 is family 0. Row 0 has nothing before it.
        if (want.firstRow > 0) {
            EXPECT_EQ(AlteraDeviceTable::familyOfRow(want.firstRow - 1), static_cast<int>(f) - 1);
        }
    }
    // Rows run from 0 to 370 and families from 0 to 20, so these calls ask just outside the
    // ranges: a bad row gives -1, a bad family 0 clocks.
    EXPECT_EQ(AlteraDeviceTable::familyOfRow(371), -1);
    EXPECT_EQ(AlteraDeviceTable::familyOfRow(-1), -1);
    EXPECT_EQ(AlteraDeviceTable::leadInClocks(21), 0);
}

TEST(AlteraDeviceTable, RowsAreUpperCaseTenBitPartsAndOnlyTheBypassRowLacksIdentification) {
    // A set drops repeats, so two rows with one name would leave fewer than 371 entries. A lookup
    // goes by name and needs each to be unique.
    std::set<std::string> names;
    int withoutIdentification = 0;
    for (const AlteraDeviceRow& row : AlteraDeviceTable::rows()) {
        SCOPED_TRACE(row.partName);
        const std::string name = row.partName;
        EXPECT_LE(name.size(), 21u);
        for (char c : name) {
            // Lookups are case-sensitive, as the test of unknown names shows, so a lower-case
            // letter in the table would make a part unreachable by its upper-case name. The cast
            // keeps a negative char from being passed to islower, which is undefined.
            EXPECT_FALSE(std::islower(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(row.instLen, 10);
        names.insert(name);
        if (!row.hasIdentification()) {
            ++withoutIdentification;
            EXPECT_EQ(name, "BYPASS_DEV10");
        }
    }
    // Together with the name check in the loop, this shows that the bypass row is there and is the
    // only one of its kind.
    EXPECT_EQ(withoutIdentification, 1);
    EXPECT_EQ(names.size(), 371u) << "a part name appears twice";
}

TEST(AlteraDeviceTable, SelectedRowsCarryTheirPublishedData) {
    struct Case {
        const char* part;
        std::uint32_t idcode;
        int jseqMax;
        int jseqConfDone;
    };
    // In these samples jseqConfDone is at most jseqMax; EP1K10T144 sits on the limit with 146 for
    // both.
    const Case cases[] = {
        {"EP1K10T144", 0x110100DD, 146, 146},    {"EP2A25F1020", 0x0C6000DD, 628, 251},
        {"EP20K600CF33", 0x084000DD, 602, 239},  {"EP1M350F780", 0x030010DD, 565, 7},
        {"EP1S10F780ES", 0x020030DD, 439, 391},  {"EP2S60F1020", 0x120930DD, 732, 731},
        {"EP2C35F672", 0x020B40DD, 483, 296},    {"EP2C20Q240", 0x020B30DD, 323, 193},
        {"EP3C16U484", 0x020F20DD, 360, 224},    {"EP3SE80F1152", 0x0210A0DD, 502, 122},
        {"EP4SGX290NF45", 0x024430DD, 990, 238}, {"EP4CE22F17", 0x020F30DD, 244, 149},
        {"EP4CGX15BN11", 0x028010DD, 96, 20},    {"EP4CGX150DF31", 0x028040DD, 516, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        // Without this flag a part missing from the table would run no comparison and the test
        // would still pass.
        bool found = false;
        for (const AlteraDeviceRow& row : AlteraDeviceTable::rows()) {
            if (std::strcmp(row.partName, c.part) == 0) {
                found = true;
                EXPECT_EQ(row.idcode, c.idcode);
                EXPECT_EQ(row.jseqMax, c.jseqMax);
                EXPECT_EQ(row.jseqConfDone, c.jseqConfDone);
                break;
            }
        }
        EXPECT_TRUE(found);
    }
}

struct LookupCase {
    const char* part;
    std::uint32_t idcode;
    int jseqMax;
    int jseqConfDone;
    // The index counts from zero but the printed number from one: CYCLONE II is family 11 and its
    // line says 12.
    int family;
    const char* familyLine;
    int leadInClocks;
};

TEST(AlteraDeviceTable, LookupCompletesTheRecordAndNamesTheFamily) {
    const LookupCase cases[] = {
        {"EP2C35F672", 0x020B40DD, 483, 296, 11, "family: CYCLONE II(12)\n", 300},
        {"EP1K10T144", 0x110100DD, 146, 146, 0, "family: ACEX 1K(1)\n", 30},
        {"EP4CE22F17", 0x020F30DD, 244, 149, 20, "family: ARRIA II GX(21)\n", 3192},
        {"EP2AGX45DF25", 0x025120DD, 433, 42, 19, "family: CYCLONE IV(20)\n", 8532},
        {"EP1C6Q240", 0x020820DD, 194, 121, 8, "family: CYCLONE(9)\n", 175},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.part);
        ChainTable chain;
        // Device number 2 is index 1. Entry 0 stays blank, so a lookup that mixed up the two
        // countings would fail.
        chain.devices[1].partname = c.part;
        chain.devices[1].action = kActionConfigure;
        // Neither a family index nor the -1 used for a bad row, so the check below proves that the
        // lookup wrote the value.
        std::int32_t family = -5;
        RecordingSink sink;
        AlteraDeviceTable::lookupDevice(chain, 2, family, &sink);
        const DeviceRecord& d = chain.devices[1];
        EXPECT_EQ(d.idcode, c.idcode);
        EXPECT_EQ(d.jseq_max, c.jseqMax);
        EXPECT_EQ(d.jseq_conf_done, c.jseqConfDone);
        EXPECT_EQ(d.inst_len, 10);
        EXPECT_EQ(chain.instLengths[1], 10);
        // A supported part keeps the action it was given; only a part that cannot be configured is
        // turned to bypass.
        EXPECT_EQ(d.action, kActionConfigure);
        EXPECT_EQ(family, c.family);
        EXPECT_EQ(AlteraDeviceTable::leadInClocks(family), c.leadInClocks);
        EXPECT_EQ(sink.allInfoText(), c.familyLine);
        EXPECT_EQ(sink.logText(), "");
    }
}

// This row is found by name, so its length of 10 is filled in, but it has no identification and
// the device is bypassed with a warning. The IDCODE and family are set beforehand to show that the
// first is cleared and the second left alone.
TEST(AlteraDeviceTable, TheBypassRowDeclaresALengthButBypassesTheDevice) {
    ChainTable chain;
    chain.devices[1].partname = "BYPASS_DEV10";
    chain.devices[1].action = kActionConfigure;
    chain.devices[1].idcode = 0x1234;
    std::int32_t family = 7;
    RecordingSink sink;
    AlteraDeviceTable::lookupDevice(chain, 2, family, &sink);
    EXPECT_EQ(sink.allInfoText(), "Warning: Device #2 not supported! Bypassed!\n");
    EXPECT_EQ(chain.devices[1].inst_len, 10);
    EXPECT_EQ(chain.instLengths[1], 10);
    EXPECT_EQ(chain.devices[1].action, kActionBypass);
    EXPECT_EQ(chain.devices[1].idcode, 0u);
    EXPECT_EQ(family, 7);
}

TEST(AlteraDeviceTable, UnknownNamesAreBypassedSilentlyAndKeepTheirLength) {
    // Near misses: a mere prefix of a known part, a known part in lower case, a part that is not
    // in the table, and an empty name.
    for (const char* part : {"EP2C35", "ep2c35f672", "EPM240T100", ""}) {
        SCOPED_TRACE(part);
        ChainTable chain;
        // The values go by position, so they depend on the member order of DeviceRecord. The
        // numbers are non-zero to make the clearing visible, and the length of 12 differs from the
        // table's 10 to show that it is kept.
        chain.devices[0] = {0xDEAD, 5, 4, kActionConfigure, part, "", "", 12, true, ""};
        chain.instLengths[0] = 12;
        std::int32_t family = 3;
        RecordingSink sink;
        AlteraDeviceTable::lookupDevice(chain, 1, family, &sink);
        EXPECT_EQ(sink.allInfoText(), "");
        EXPECT_EQ(chain.devices[0].idcode, 0u);
        EXPECT_EQ(chain.devices[0].jseq_max, 0);
        EXPECT_EQ(chain.devices[0].jseq_conf_done, 0);
        EXPECT_EQ(chain.devices[0].action, kActionBypass);
        EXPECT_EQ(chain.devices[0].inst_len, 12);
        EXPECT_EQ(chain.instLengths[0], 12);
        EXPECT_EQ(family, 3);
    }
}

TEST(AlteraDeviceTable, TheLastFoundPartDecidesTheFamily) {
    ChainTable chain;
    chain.devices[0].partname = "EP1K30Q208";
    chain.devices[1].partname = "EP3C10E144";
    std::int32_t family = 0;
    AlteraDeviceTable::lookupDevice(chain, 1, family, nullptr);
    EXPECT_EQ(family, 0);
    // The second lookup overwrites the family, so the lead-in of a mixed chain follows the part
    // looked up last: index 14, CYCLONE III, with 3181 clocks. The null sink shows that a lookup
    // works without a log.
    AlteraDeviceTable::lookupDevice(chain, 2, family, nullptr);
    EXPECT_EQ(family, 14);
    EXPECT_EQ(AlteraDeviceTable::leadInClocks(family), 3181);
}

TEST(AlteraDeviceTable, DeviceNumbersOutsideTheChainAreIgnored) {
    ChainTable chain;
    std::int32_t family = 0;
    AlteraDeviceTable::lookupDevice(chain, 0, family, nullptr);
    // A number maps to the index one below it, so 0 would mean index -1 and 11 index 10. Both
    // calls must return without touching the chain.
    AlteraDeviceTable::lookupDevice(chain, 11, family, nullptr);
    EXPECT_EQ(chain.devices[0].action, 0);
}

}  // namespace
}  // namespace fennick
