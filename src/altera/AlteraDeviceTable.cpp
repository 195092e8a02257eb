/*
 * Turns a part name in a JTAG chain description into the numbers a configuration run needs, and
 * groups the parts into families that share a lead-in clock count. Two constant arrays hold the
 * data: one row per orderable part, and one entry per family that names a range of row positions.
 * A compile-time check ties the two together, and the family search relies on it. A device lookup
 * searches the rows by name, derives the family from the row's position and writes the results
 * into the caller's chain table; a part it can't identify is marked for bypass instead. The code
 * itself keeps no changing state.
 */
#include "altera/AlteraDeviceTable.h"

#include <array>
#include <cstring>

#include "altera/TextFormat.h"

namespace fennick {

namespace {

// Instruction register length in bits, the same for every row of the table. It is kept per row all
// the same, because the lookup copies it from the matched row into the chain. JTAG shifts the
// instruction registers of all devices in a chain as one long register, so the length of a
// bypassed device counts as much as that of the one being configured.
constexpr std::int32_t kInstLen = 10;

// Order matters: the family ranges below are row positions in this table.
constexpr AlteraDeviceRow kRows[] = {
    // ACEX 1K, from row 0
    {"EP1K10F256", 0x110100DD, 146, 146, kInstLen},
    {"EP1K10Q208", 0x110100DD, 146, 146, kInstLen},
    {"EP1K10T100", 0x110100DD, 146, 146, kInstLen},
    {"EP1K10T144", 0x110100DD, 146, 146, kInstLen},
    {"EP1K30F256", 0x110300DD, 230, 230, kInstLen},
    {"EP1K30Q208", 0x110300DD, 230, 230, kInstLen},
    {"EP1K30T144", 0x110300DD, 230, 230, kInstLen},
    {"EP1K50F256", 0x110500DD, 266, 266, kInstLen},
    {"EP1K50F484", 0x110500DD, 266, 266, kInstLen},
    {"EP1K50Q208", 0x110500DD, 266, 266, kInstLen},
    {"EP1K50T144", 0x110500DD, 266, 266, kInstLen},
    {"EP1K100F256", 0x201000DD, 350, 350, kInstLen},
    {"EP1K100F484", 0x201000DD, 350, 350, kInstLen},
    {"EP1K100Q208", 0x201000DD, 350, 350, kInstLen},
    // APEX II, from row 14
    {"EP2A15B724", 0x0C4000DD, 508, 191, kInstLen},
    {"EP2A15F672", 0x0C4000DD, 508, 191, kInstLen},
    {"EP2A25B724", 0x0C6000DD, 628, 251, kInstLen},
    {"EP2A25F672", 0x0C6000DD, 628, 251, kInstLen},
    {"EP2A25F1020", 0x0C6000DD, 628, 251, kInstLen},
    {"EP2A40B724", 0x0D0000DD, 776, 293, kInstLen},
    {"EP2A40F672", 0x0D0000DD, 776, 293, kInstLen},
    {"EP2A40F1020", 0x0D0000DD, 776, 293, kInstLen},
    {"EP2A70B724", 0x0E0000DD, 1076, 443, kInstLen},
    {"EP2A70F1508", 0x0E0000DD, 1076, 443, kInstLen},
    // APEX 20K, from row 24
    {"EP20K100B356", 0x004160DD, 262, 98, kInstLen},
    {"EP20K100F324", 0x004160DD, 262, 98, kInstLen},
    {"EP20K100Q208", 0x004160DD, 262, 98, kInstLen},
    {"EP20K100Q240", 0x004160DD, 262, 98, kInstLen},
    {"EP20K100T144", 0x004160DD, 262, 98, kInstLen},
    {"EP20K200B356", 0x008320DD, 392, 163, kInstLen},
    {"EP20K200F484", 0x008320DD, 392, 163, kInstLen},
    {"EP20K200R208", 0x008320DD, 392, 163, kInstLen},
    {"EP20K200R240", 0x008320DD, 392, 163, kInstLen},
    {"EP20K400B652", 0x016640DD, 512, 193, kInstLen},
    {"EP20K400F672", 0x016640DD, 512, 193, kInstLen},
    // APEX 20KC, from row 35
    {"EP20K200CB356", 0x082000DD, 388, 159, kInstLen},
    {"EP20K200CF484", 0x082000DD, 388, 159, kInstLen},
    {"EP20K200CQ208", 0x082000DD, 388, 159, kInstLen},
    {"EP20K200CQ240", 0x082000DD, 388, 159, kInstLen},
    {"EP20K400CB652", 0x084000DD, 502, 189, kInstLen},
    {"EP20K400CF672", 0x084000DD, 502, 189, kInstLen},
    {"EP20K600CB652", 0x084000DD, 602, 239, kInstLen},
    {"EP20K600CF672", 0x084000DD, 602, 239, kInstLen},
    {"EP20K600CF33", 0x084000DD, 602, 239, kInstLen},
    {"EP20K1000CB652", 0x090000DD, 730, 271, kInstLen},
    {"EP20K1000CF672", 0x090000DD, 730, 271, kInstLen},
    {"EP20K1000CF33", 0x090000DD, 730, 271, kInstLen},
    // APEX 20KE, from row 47
    {"EP20K30ET144", 0x080300DD, 140, 47, kInstLen},
    {"EP20K60EB356", 0x080600DD, 208, 69, kInstLen},
    {"EP20K60EF144", 0x080600DD, 208, 69, kInstLen},
    {"EP20K60EF324", 0x080600DD, 208, 69, kInstLen},
    {"EP20K60EQ208", 0x080600DD, 208, 69, kInstLen},
    {"EP20K60ET144", 0x080600DD, 208, 69, kInstLen},
    {"EP20K100EB356", 0x081000DD, 258, 94, kInstLen},
    {"EP20K100EF144", 0x081000DD, 258, 94, kInstLen},
    {"EP20K100EF324", 0x081000DD, 258, 94, kInstLen},
    {"EP20K100EQ208", 0x081000DD, 258, 94, kInstLen},
    {"EP20K100EQ240", 0x081000DD, 258, 94, kInstLen},
    {"EP20K100ET144", 0x081000DD, 258, 94, kInstLen},
    {"EP20K160EB356", 0x081600DD, 328, 129, kInstLen},
    {"EP20K160EF484", 0x081600DD, 328, 129, kInstLen},
    {"EP20K160EQ208", 0x081600DD, 328, 129, kInstLen},
    {"EP20K160EQ240", 0x081600DD, 328, 129, kInstLen},
    {"EP20K160ET144", 0x081600DD, 328, 129, kInstLen},
    {"EP20K200EB356", 0x082000DD, 388, 159, kInstLen},
    {"EP20K200EB652", 0x082000DD, 388, 159, kInstLen},
    {"EP20K200EF484", 0x082000DD, 388, 159, kInstLen},
    {"EP20K200EF672", 0x082000DD, 388, 159, kInstLen},
    {"EP20K200EQ208", 0x082000DD, 388, 159, kInstLen},
    {"EP20K200EQ240", 0x082000DD, 388, 159, kInstLen},
    {"EP20K300EB652", 0x083000DD, 422, 149, kInstLen},
    {"EP20K300EF672", 0x083000DD, 422, 149, kInstLen},
    {"EP20K300EQ240", 0x083000DD, 422, 149, kInstLen},
    {"EP20K400EB652", 0x084000DD, 502, 189, kInstLen},
    {"EP20K400EF672", 0x084000DD, 502, 189, kInstLen},
    {"EP20K600EB652", 0x084000DD, 602, 239, kInstLen},
    {"EP20K600EF672", 0x084000DD, 602, 239, kInstLen},
    {"EP20K600EF33", 0x084000DD, 602, 239, kInstLen},
    {"EP20K1000EB652", 0x090000DD, 730, 271, kInstLen},
    {"EP20K1000EF672", 0x090000DD, 730, 271, kInstLen},
    {"EP20K1000EF33", 0x090000DD, 730, 271, kInstLen},
    {"EP20K1500EB652", 0x095000DD, 834, 323, kInstLen},
    {"EP20K1500EF33", 0x095000DD, 834, 323, kInstLen},
    // FLEX 10KE, from row 83
    {"EPF10K30EF256", 0x110300DD, 230, 230, kInstLen},
    {"EPF10K30EF484", 0x110300DD, 230, 230, kInstLen},
    {"EPF10K30EQ208", 0x110300DD, 230, 230, kInstLen},
    {"EPF10K30ET144", 0x110300DD, 230, 230, kInstLen},
    {"EPF10K50EF256", 0x110500DD, 266, 266, kInstLen},
    {"EPF10K50EQ240", 0x110500DD, 266, 266, kInstLen},
    {"EPF10K50ET144", 0x110500DD, 266, 266, kInstLen},
    {"EPF10K50SB356", 0x110500DD, 266, 266, kInstLen},
    {"EPF10K50SF256", 0x110500DD, 266, 266, kInstLen},
    {"EPF10K50SF484", 0x110500DD, 266, 266, kInstLen},
    {"EPF10K50SQ208", 0x110500DD, 266, 266, kInstLen},
    {"EPF10K50SQ240", 0x110500DD, 266, 266, kInstLen},
    {"EPF10K50ST144", 0x110500DD, 266, 266, kInstLen},
    {"EPF10K100EB356", 0x201000DD, 350, 350, kInstLen},
    {"EPF10K100EF256", 0x201000DD, 350, 350, kInstLen},
    {"EPF10K100EF484", 0x201000DD, 350, 350, kInstLen},
    {"EPF10K100EQ208", 0x201000DD, 350, 350, kInstLen},
    {"EPF10K100EQ240", 0x201000DD, 350, 350, kInstLen},
    {"EPF10K130EB356", 0x101300DD, 436, 436, kInstLen},
    {"EPF10K130EB600", 0x101300DD, 436, 436, kInstLen},
    {"EPF10K130EF484", 0x101300DD, 436, 436, kInstLen},
    {"EPF10K130EF672", 0x101300DD, 436, 436, kInstLen},
    {"EPF10K130EQ240", 0x101300DD, 436, 436, kInstLen},
    {"EPF10K200EB600", 0x102000DD, 482, 482, kInstLen},
    {"EPF10K200SB356", 0x102000DD, 482, 482, kInstLen},
    {"EPF10K200SB600", 0x102000DD, 482, 482, kInstLen},
    {"EPF10K200SF484", 0x102000DD, 482, 482, kInstLen},
    {"EPF10K200SF672", 0x102000DD, 482, 482, kInstLen},
    {"EPF10K200SR240", 0x102000DD, 482, 482, kInstLen},
    // MERCURY, from row 112
    {"EP1M120F484", 0x030000DD, 375, 5, kInstLen},
    {"EP1M350F780", 0x030010DD, 565, 7, kInstLen},
    // STRATIX, from row 114
    {"EP1S10B672", 0x020010DD, 439, 391, kInstLen},
    {"EP1S10F484", 0x020010DD, 439, 391, kInstLen},
    {"EP1S10F672", 0x020010DD, 439, 391, kInstLen},
    {"EP1S10F780", 0x020010DD, 439, 391, kInstLen},
    {"EP1S10B672ES", 0x020030DD, 439, 391, kInstLen},
    {"EP1S10F484ES", 0x020030DD, 439, 391, kInstLen},
    {"EP1S10F672ES", 0x020030DD, 439, 391, kInstLen},
    {"EP1S10F780ES", 0x020030DD, 439, 391, kInstLen},
    {"EP1S20B672", 0x020020DD, 599, 533, kInstLen},
    {"EP1S20F484", 0x020020DD, 599, 533, kInstLen},
    {"EP1S20F672", 0x020020DD, 599, 533, kInstLen},
    {"EP1S20F780", 0x020020DD, 599, 533, kInstLen},
    {"EP1S25B672", 0x020030DD, 719, 635, kInstLen},
    {"EP1S25F672", 0x020030DD, 719, 635, kInstLen},
    {"EP1S25F780", 0x020030DD, 719, 635, kInstLen},
    {"EP1S25F1020", 0x020030DD, 719, 635, kInstLen},
    {"EP1S30B956", 0x020040DD, 751, 667, kInstLen},
    {"EP1S30F780", 0x020040DD, 751, 667, kInstLen},
    {"EP1S30F1020", 0x020040DD, 751, 667, kInstLen},
    {"EP1S40B956", 0x020050DD, 843, 741, kInstLen},
    {"EP1S40F780", 0x020050DD, 843, 741, kInstLen},
    {"EP1S40F1020", 0x020050DD, 843, 741, kInstLen},
    {"EP1S40F1508", 0x020050DD, 843, 741, kInstLen},
    {"EP1S60B956", 0x020060DD, 1043, 923, kInstLen},
    {"EP1S60F1020", 0x020060DD, 1043, 923, kInstLen},
    {"EP1S60F1508", 0x020060DD, 1043, 923, kInstLen},
    {"EP1S80B956", 0x020070DD, 1259, 1121, kInstLen},
    {"EP1S80F1020", 0x020070DD, 1259, 1121, kInstLen},
    {"EP1S80F1508", 0x020070DD, 1259, 1121, kInstLen},
    // CYCLONE, from row 143
    {"EP1C20F324", 0x020840DD, 310, 197, kInstLen},
    {"EP1C20F400", 0x020840DD, 310, 197, kInstLen},
    {"EP1C12F256", 0x020830DD, 258, 163, kInstLen},
    {"EP1C12F324", 0x020830DD, 258, 163, kInstLen},
    {"EP1C12Q240", 0x020830DD, 258, 163, kInstLen},
    {"EP1C6F256", 0x020820DD, 194, 121, kInstLen},
    {"EP1C6Q240", 0x020820DD, 194, 121, kInstLen},
    {"EP1C6T144", 0x020820DD, 194, 121, kInstLen},
    {"EP1C4F400", 0x020850DD, 310, 198, kInstLen},
    {"EP1C4F324", 0x020850DD, 310, 198, kInstLen},
    {"EP1C3T100", 0x020810DD, 113, 69, kInstLen},
    {"EP1C3T144", 0x020810DD, 113, 69, kInstLen},
    // STRATIX GX, from row 155
    {"EP1SGX40", 0x020450DD, 647, 545, kInstLen},
    {"EP1SGX25", 0x020430DD, 555, 471, kInstLen},
    {"EP1SGX10", 0x020410DD, 343, 295, kInstLen},
    // STRATIX II, from row 158
    {"EP2S60F484ES", 0x020930DD, 732, 731, kInstLen},
    {"EP2S60F672ES", 0x020930DD, 732, 731, kInstLen},
    {"EP2S60F1020ES", 0x020930DD, 732, 731, kInstLen},
    {"EP2S15F484", 0x020910DD, 380, 379, kInstLen},
    {"EP2S15F672", 0x020910DD, 380, 379, kInstLen},
    {"EP2S30F484", 0x020920DD, 564, 563, kInstLen},
    {"EP2S30F672", 0x020920DD, 564, 563, kInstLen},
    {"EP2S60F484", 0x120930DD, 732, 731, kInstLen},
    {"EP2S60F672", 0x120930DD, 732, 731, kInstLen},
    {"EP2S60F1020", 0x120930DD, 732, 731, kInstLen},
    {"EP2S90F1020", 0x020940DD, 916, 915, kInstLen},
    {"EP2S90F1508", 0x020940DD, 916, 915, kInstLen},
    {"EP2S130F1020", 0x020950DD, 1140, 1139, kInstLen},
    {"EP2S130F1508", 0x020950DD, 1140, 1139, kInstLen},
    {"EP2S180F1020", 0x020960DD, 1316, 1315, kInstLen},
    {"EP2S180F1508", 0x020960DD, 1316, 1315, kInstLen},
    // CYCLONE II, from row 174
    {"EP2C35F484", 0x020B40DD, 483, 296, kInstLen},
    {"EP2C35F672", 0x020B40DD, 483, 296, kInstLen},
    {"EP2C5T144", 0x020B10DD, 166, 97, kInstLen},
    {"EP2C5Q208", 0x020B10DD, 166, 97, kInstLen},
    {"EP2C5F256", 0x020B10DD, 166, 97, kInstLen},
    {"EP2C8T144", 0x020B20DD, 199, 119, kInstLen},
    {"EP2C8Q208", 0x020B20DD, 199, 119, kInstLen},
    {"EP2C8F256", 0x020B20DD, 199, 119, kInstLen},
    {"EP2C15F256", 0x020B30DD, 323, 193, kInstLen},
    {"EP2C15F484", 0x020B30DD, 323, 193, kInstLen},
    {"EP2C20Q240", 0x020B30DD, 323, 193, kInstLen},
    {"EP2C20F256", 0x020B30DD, 323, 193, kInstLen},
    {"EP2C20F484", 0x020B30DD, 323, 193, kInstLen},
    {"EP2C50F484", 0x020B50DD, 458, 280, kInstLen},
    {"EP2C50F672", 0x020B50DD, 458, 280, kInstLen},
    {"EP2C70F672", 0x020B60DD, 630, 391, kInstLen},
    {"EP2C70F896", 0x020B60DD, 630, 391, kInstLen},
    // BYPASS DEV, from row 191
    {"BYPASS_DEV10", 0x00000000, 0, 0, kInstLen},
    // STRATIX II GX, from row 192
    {"EP2SGX30F780", 0x020E10DD, 564, 563, kInstLen},
    {"EP2SGX60F780", 0x020E20DD, 732, 731, kInstLen},
    {"EP2SGX60F1152", 0x020E20DD, 732, 731, kInstLen},
    {"EP2SGX90F1152", 0x020E30DD, 672, 671, kInstLen},
    {"EP2SGX90F1508", 0x020E30DD, 672, 671, kInstLen},
    {"EP2SGX130F1508", 0x020E40DD, 816, 815, kInstLen},
    // CYCLONE III, from row 198
    {"EP3C25F324", 0x020F30DD, 244, 149, kInstLen},
    {"EP3C25E144", 0x020F30DD, 244, 149, kInstLen},
    {"EP3C25Q240", 0x020F30DD, 244, 149, kInstLen},
    {"EP3C25F256", 0x020F30DD, 244, 149, kInstLen},
    {"EP3C25U256", 0x020F30DD, 244, 149, kInstLen},
    {"EP3C5E144", 0x020F10DD, 201, 126, kInstLen},
    {"EP3C5F256", 0x020F10DD, 201, 126, kInstLen},
    {"EP3C5U256", 0x020F10DD, 201, 126, kInstLen},
    {"EP3C10E144", 0x020F10DD, 201, 126, kInstLen},
    {"EP3C10F256", 0x020F10DD, 201, 126, kInstLen},
    {"EP3C10U256", 0x020F10DD, 201, 126, kInstLen},
    {"EP3C16E144", 0x020F20DD, 360, 224, kInstLen},
    {"EP3C16Q240", 0x020F20DD, 360, 224, kInstLen},
    {"EP3C16F256", 0x020F20DD, 360, 224, kInstLen},
    {"EP3C16U256", 0x020F20DD, 360, 224, kInstLen},
    {"EP3C16F484", 0x020F20DD, 360, 224, kInstLen},
    {"EP3C16U484", 0x020F20DD, 360, 224, kInstLen},
    {"EP3C40Q240", 0x020F40DD, 544, 343, kInstLen},
    {"EP3C40F324", 0x020F40DD, 544, 343, kInstLen},
    {"EP3C40F484", 0x020F40DD, 544, 343, kInstLen},
    {"EP3C40U484", 0x020F40DD, 544, 343, kInstLen},
    {"EP3C40U780", 0x020F40DD, 544, 343, kInstLen},
    {"EP3C55F484", 0x020F50DD, 388, 241, kInstLen},
    {"EP3C55U484", 0x020F50DD, 388, 241, kInstLen},
    {"EP3C55U780", 0x020F50DD, 388, 241, kInstLen},
    {"EP3C80F484", 0x020F60DD, 438, 271, kInstLen},
    {"EP3C80U484", 0x020F60DD, 438, 271, kInstLen},
    {"EP3C80F780", 0x020F60DD, 438, 271, kInstLen},
    {"EP3C120F484", 0x020F70DD, 540, 336, kInstLen},
    {"EP3C120F780", 0x020F70DD, 540, 336, kInstLen},
    // ARRIA GX, from row 228
    {"EP1AGX20F484", 0x021210DD, 440, 439, kInstLen},
    {"EP1AGX20F780", 0x021210DD, 440, 439, kInstLen},
    {"EP1AGX35F484", 0x021210DD, 440, 439, kInstLen},
    {"EP1AGX35F780", 0x021210DD, 440, 439, kInstLen},
    {"EP1AGX50F484", 0x021220DD, 556, 555, kInstLen},
    {"EP1AGX50F780", 0x021220DD, 556, 555, kInstLen},
    {"EP1AGX50F1152", 0x021220DD, 556, 555, kInstLen},
    {"EP1AGX60F484", 0x021220DD, 556, 555, kInstLen},
    {"EP1AGX60F780", 0x021220DD, 556, 555, kInstLen},
    {"EP1AGX60F1152", 0x021220DD, 556, 555, kInstLen},
    {"EP1AGX90F1152", 0x021230DD, 672, 671, kInstLen},
    // STRATIX III, from row 239
    {"EP3SL50F484", 0x021080DD, 502, 122, kInstLen},
    {"EP3SL50F780", 0x021080DD, 502, 122, kInstLen},
    {"EP3SL70F484", 0x021010DD, 502, 122, kInstLen},
    {"EP3SL70F780", 0x021010DD, 502, 122, kInstLen},
    {"EP3SL110F780", 0x021090DD, 758, 186, kInstLen},
    {"EP3SL110F1152", 0x021090DD, 758, 186, kInstLen},
    {"EP3SL150F780", 0x021020DD, 758, 186, kInstLen},
    {"EP3SL150F1152", 0x021020DD, 758, 186, kInstLen},
    {"EP3SL200F780", 0x021030DD, 894, 190, kInstLen},
    {"EP3SL200F1152", 0x021030DD, 894, 190, kInstLen},
    {"EP3SL200F1517", 0x021030DD, 894, 190, kInstLen},
    {"EP3SL340F1152", 0x021050DD, 1134, 278, kInstLen},
    {"EP3SL340F1517", 0x021050DD, 1134, 278, kInstLen},
    {"EP3SL340F1760", 0x021050DD, 1134, 278, kInstLen},
    {"EP3SE50F484", 0x021060DD, 502, 122, kInstLen},
    {"EP3SE50F780", 0x021060DD, 502, 122, kInstLen},
    {"EP3SE80F780", 0x0210A0DD, 502, 122, kInstLen},
    {"EP3SE80F1152", 0x0210A0DD, 502, 122, kInstLen},
    {"EP3SE110F780", 0x021070DD, 758, 186, kInstLen},
    {"EP3SE110F1152", 0x021070DD, 758, 186, kInstLen},
    {"EP3SE260F780", 0x021040DD, 990, 238, kInstLen},
    {"EP3SE260F1152", 0x021040DD, 990, 238, kInstLen},
    {"EP3SE260F1517", 0x021040DD, 990, 238, kInstLen},
    // STRATIX IV, from row 262
    {"EP4SGX70DF29", 0x024200DD, 438, 122, kInstLen},
    {"EP4SGX70DF35", 0x024200DD, 438, 122, kInstLen},
    {"EP4SGX110DF29", 0x024000DD, 438, 122, kInstLen},
    {"EP4SGX110FF35", 0x024000DD, 438, 122, kInstLen},
    {"EP4SGX180DF29", 0x024210DD, 758, 186, kInstLen},
    {"EP4SGX180FF35", 0x024210DD, 758, 186, kInstLen},
    {"EP4SGX180HF35", 0x024210DD, 758, 186, kInstLen},
    {"EP4SGX180KF40", 0x024210DD, 758, 186, kInstLen},
    {"EP4SGX230DF29", 0x024090DD, 758, 186, kInstLen},
    {"EP4SGX230FF35", 0x024090DD, 758, 186, kInstLen},
    {"EP4SGX230HF35", 0x024090DD, 758, 186, kInstLen},
    {"EP4SGX230KF40", 0x024090DD, 758, 186, kInstLen},
    {"EP4SGX290FH29", 0x024220DD, 894, 190, kInstLen},
    {"EP4SGX290FF35", 0x024220DD, 894, 190, kInstLen},
    {"EP4SGX290HF35", 0x024220DD, 894, 190, kInstLen},
    {"EP4SGX290KF40", 0x024220DD, 894, 190, kInstLen},
    {"EP4SGX290KF43", 0x024220DD, 894, 190, kInstLen},
    {"EP4SGX290NF45", 0x024430DD, 990, 238, kInstLen},
    {"EP4SGX360FF29", 0x024020DD, 894, 190, kInstLen},
    {"EP4SGX360FF35", 0x024020DD, 894, 190, kInstLen},
    {"EP4SGX360HF35", 0x024020DD, 894, 190, kInstLen},
    {"EP4SGX360KF40", 0x024020DD, 894, 190, kInstLen},
    {"EP4SGX360KF43", 0x024020DD, 894, 190, kInstLen},
    {"EP4SGX360NF45", 0x024830DD, 990, 238, kInstLen},
    {"EP4SGX530HH35", 0x024030DD, 990, 238, kInstLen},
    {"EP4SGX530KH40", 0x024030DD, 990, 238, kInstLen},
    {"EP4SGX530KF43", 0x024030DD, 990, 238, kInstLen},
    {"EP4SGX530NF45", 0x024030DD, 990, 238, kInstLen},
    {"EP4SE110F29", 0x024100DD, 438, 122, kInstLen},
    {"EP4SE230F29", 0x024110DD, 758, 186, kInstLen},
    {"EP4SE290F29", 0x024420DD, 894, 190, kInstLen},
    {"EP4SE290F35", 0x024420DD, 894, 190, kInstLen},
    {"EP4SE290F40", 0x024420DD, 894, 190, kInstLen},
    {"EP4SE360F29", 0x024120DD, 894, 190, kInstLen},
    {"EP4SE360F35", 0x024120DD, 894, 190, kInstLen},
    {"EP4SE360F40", 0x024120DD, 894, 190, kInstLen},
    {"EP4SE530H35", 0x024130DD, 990, 238, kInstLen},
    {"EP4SE530H40", 0x024130DD, 990, 238, kInstLen},
    {"EP4SE530F43", 0x024130DD, 990, 238, kInstLen},
    {"EP4SE680F35", 0x024040DD, 1134, 278, kInstLen},
    {"EP4SE680F40", 0x024040DD, 1134, 278, kInstLen},
    {"EP4SE680F43", 0x024040DD, 1134, 278, kInstLen},
    {"EP4S40G2F40", 0x024010DD, 758, 186, kInstLen},
    {"EP4S40G5H40", 0x024030DD, 990, 238, kInstLen},
    {"EP4S100G2F40", 0x024010DD, 758, 186, kInstLen},
    {"EP4S100G5F40", 0x024030DD, 990, 238, kInstLen},
    {"EP4S100G5H45", 0x024030DD, 990, 238, kInstLen},
    // CYCLONE III LS, from row 309
    {"EP3CLS70F484", 0x027010DD, 438, 271, kInstLen},
    {"EP3CLS70U484", 0x027010DD, 438, 271, kInstLen},
    {"EP3CLS70F780", 0x027010DD, 438, 271, kInstLen},
    {"EP3CLS100F484", 0x027000DD, 438, 271, kInstLen},
    {"EP3CLS100U484", 0x027000DD, 438, 271, kInstLen},
    {"EP3CLS100F780", 0x027000DD, 438, 271, kInstLen},
    {"EP3CLS150F484", 0x027030DD, 438, 271, kInstLen},
    {"EP3CLS150F780", 0x027030DD, 438, 271, kInstLen},
    {"EP3CLS200F484", 0x027020DD, 438, 271, kInstLen},
    {"EP3CLS200F780", 0x027020DD, 438, 271, kInstLen},
    // CYCLONE IV, from row 319
    {"EP2AGX45CU17", 0x025120DD, 433, 42, kInstLen},
    {"EP2AGX45DF25", 0x025120DD, 433, 42, kInstLen},
    {"EP2AGX45DF29", 0x025120DD, 433, 42, kInstLen},
    {"EP2AGX65CU17", 0x025020DD, 433, 42, kInstLen},
    {"EP2AGX65DF25", 0x025020DD, 433, 42, kInstLen},
    {"EP2AGX65DF29", 0x025020DD, 433, 42, kInstLen},
    {"EP2AGX95DF25", 0x025130DD, 525, 62, kInstLen},
    {"EP2AGX95EF29", 0x025130DD, 525, 62, kInstLen},
    {"EP2AGX95EF35", 0x025130DD, 525, 62, kInstLen},
    {"EP2AGX125DF25", 0x025030DD, 525, 62, kInstLen},
    {"EP2AGX125EF29", 0x025030DD, 525, 62, kInstLen},
    {"EP2AGX125EF35", 0x025030DD, 525, 62, kInstLen},
    {"EP2AGX190EF29", 0x025140DD, 705, 82, kInstLen},
    {"EP2AGX190FF35", 0x025140DD, 705, 82, kInstLen},
    {"EP2AGX260EF29", 0x025040DD, 705, 82, kInstLen},
    {"EP2AGX260FF35", 0x025040DD, 705, 82, kInstLen},
    // ARRIA II GX, from row 335
    {"EP4CE6E22", 0x020F10DD, 201, 126, kInstLen},
    {"EP4CE6F17", 0x020F10DD, 201, 126, kInstLen},
    {"EP4CE10E22", 0x020F10DD, 201, 126, kInstLen},
    {"EP4CE10F17", 0x020F10DD, 201, 126, kInstLen},
    {"EP4CE15E22", 0x020F20DD, 360, 224, kInstLen},
    {"EP4CE15F17", 0x020F20DD, 360, 224, kInstLen},
    {"EP4CE15F23", 0x020F20DD, 360, 224, kInstLen},
    {"EP4CE22E22", 0x020F30DD, 244, 149, kInstLen},
    {"EP4CE22F17", 0x020F30DD, 244, 149, kInstLen},
    {"EP4CE30F23", 0x020F40DD, 544, 343, kInstLen},
    {"EP4CE30F29", 0x020F40DD, 544, 343, kInstLen},
    {"EP4CE40F23", 0x020F40DD, 544, 343, kInstLen},
    {"EP4CE40F29", 0x020F40DD, 544, 343, kInstLen},
    {"EP4CE55F23", 0x020F50DD, 388, 241, kInstLen},
    {"EP4CE55F29", 0x020F50DD, 388, 241, kInstLen},
    {"EP4CE75F23", 0x020F60DD, 438, 271, kInstLen},
    {"EP4CE75F29", 0x020F60DD, 438, 271, kInstLen},
    {"EP4CE115F23", 0x020F70DD, 540, 336, kInstLen},
    {"EP4CE115F29", 0x020F70DD, 540, 336, kInstLen},
    {"EP4CGX15BF14", 0x028010DD, 96, 20, kInstLen},
    {"EP4CGX15BN11", 0x028010DD, 96, 20, kInstLen},
    {"EP4CGX22BF14", 0x028120DD, 174, 20, kInstLen},
    {"EP4CGX22CF19", 0x028120DD, 174, 20, kInstLen},
    {"EP4CGX30BF14", 0x028020DD, 174, 20, kInstLen},
    {"EP4CGX30CF19", 0x028020DD, 174, 20, kInstLen},
    {"EP4CGX30CF23", 0x028130DD, 354, 38, kInstLen},
    {"EP4CGX50CF23", 0x028230DD, 354, 38, kInstLen},
    {"EP4CGX50DF27", 0x028230DD, 354, 38, kInstLen},
    {"EP4CGX75CF23", 0x028030DD, 354, 38, kInstLen},
    {"EP4CGX75DF27", 0x028030DD, 354, 38, kInstLen},
    {"EP4CGX110CF23", 0x028140DD, 516, 37, kInstLen},
    {"EP4CGX110DF27", 0x028140DD, 516, 37, kInstLen},
    {"EP4CGX110DF31", 0x028140DD, 516, 37, kInstLen},
    {"EP4CGX150CF23", 0x028040DD, 516, 37, kInstLen},
    {"EP4CGX150DF27", 0x028040DD, 516, 37, kInstLen},
    {"EP4CGX150DF31", 0x028040DD, 516, 37, kInstLen},
};

// Each entry holds the family name, its lead-in clocks, its first row and the row just past its
// last. MERCURY with 112 and 114 therefore owns rows 112 and 113, and STRATIX starts at 114. The
// position of an entry in this array is the family index that familyOfRow answers and leadInClocks
// takes, so moving an entry renumbers the families. A part added inside a family raises that
// family's end by one, and shifts both the start and the end of each later family by one; the row
// numbers in the table's own comments move along with them.
constexpr AlteraFamily kFamilies[] = {
    {"ACEX 1K", 30, 0, 14},
    {"APEX II", 175, 14, 24},
    {"APEX 20K", 175, 24, 35},
    {"APEX 20KC", 175, 35, 47},
    {"APEX 20KE", 175, 47, 83},
    {"FLEX 10KE", 30, 83, 112},
    {"MERCURY", 175, 112, 114},
    {"STRATIX", 175, 114, 143},
    {"CYCLONE", 175, 143, 155},
    {"STRATIX GX", 175, 155, 158},
    {"STRATIX II", 300, 158, 174},
    {"CYCLONE II", 300, 174, 191},
    {"BYPASS DEV", 300, 191, 192},
    {"STRATIX II GX", 300, 192, 198},
    {"CYCLONE III", 3181, 198, 228},
    {"ARRIA GX", 300, 228, 239},
    {"STRATIX III", 4436, 239, 262},
    {"STRATIX IV", 8532, 262, 309},
    {"CYCLONE III LS", 3192, 309, 319},
    {"CYCLONE IV", 8532, 319, 335},
    {"ARRIA II GX", 3192, 335, 371},
};

// Kept as a signed int so that the range checks below can compare it with a signed row number,
// negative ones included, without a mixed-sign comparison. The compile-time check holds it equal
// to the end of the last family, which is 371.
constexpr int kRowCount = static_cast<int>(std::size(kRows));
// Taken from the array, so a new family is picked up by the search and the range check without a
// second number to maintain. With the present 21 entries the valid family indexes are 0 to 20.
constexpr int kFamilyCount = static_cast<int>(std::size(kFamilies));

// Walks the families in array order, carrying the row at which the next one has to start. It is
// constexpr because its only use is the static_assert below: a table edit that breaks the ranges
// then stops the build and never reaches a running program.
constexpr bool familiesTileTheTable() {
    int next = 0;
    for (const AlteraFamily& family : kFamilies) {
        // The first test rules out both gaps and overlaps, as each family must begin exactly where
        // the one before ended. The second rules out an empty or reversed range. For the first
        // entries, next goes from 0 to 14, then to 24, then to 35; if APEX 20K began at 25
        // instead, row 24 would belong to no family and the check would answer false here.
        if (family.firstRow != next || family.endRow <= family.firstRow) {
            return false;
        }
        next = family.endRow;
    }
    // The last family has to end at the last row. Without this test, a part appended to the rows
    // while the final range stayed at 371 would have no family, and familyOfRow would answer -1
    // for it.
    return next == kRowCount;
}
// familyOfRow compares a row with the end of each range only, and lookupDevice uses its answer as
// an array index without testing it. Both depend on this assertion, so it has to stay as strict as
// it is for as long as they work that way.
static_assert(familiesTileTheTable(), "family ranges must cover the rows in order");

}  // namespace

// The span points straight at the constant array, which lives as long as the program, so a caller
// may hold on to it and nothing is copied. An index into it is the same row number that
// familyOfRow takes.
std::span<const AlteraDeviceRow> AlteraDeviceTable::rows() {
    return kRows;
}

// Like the rows, a view of constant data that stays valid for the whole run. An index into it is a
// family index counted from 0, whereas the log line written by lookupDevice shows the same family
// counted from 1.
std::span<const AlteraFamily> AlteraDeviceTable::families() {
    return kFamilies;
}

// Finds the family that owns a row, or answers -1 for a row outside the table. The search takes
// the first family whose end lies beyond the row. Row 23 is not below 14 but is below 24, so it
// gives index 1, APEX II; row 24 fails that test and goes on to index 2, APEX 20K, whose end is
// 35.
int AlteraDeviceTable::familyOfRow(int row) {
    if (row < 0 || row >= kRowCount) {
        return -1;
    }
    for (int f = 0; f < kFamilyCount; ++f) {
        // Testing the end alone is enough because the ranges are contiguous and ascending: a row
        // that reached this family was not below the end of the previous one, and that end is this
        // family's first row. With families out of order, the first hit could be the wrong one.
        if (row < kFamilies[f].endRow) {
            return f;
        }
    }
    // Not reached for a row that passed the check above, since the last family ends at kRowCount.
    // It gives the function a value on every path and agrees with the answer for a row outside the
    // table.
    return -1;
}

// Takes the 0-based index that familyOfRow and lookupDevice hand out, not the 1-based number seen
// in the log. Index 8, CYCLONE, gives 175. An index outside the array gives 0 and not an error, so
// the -1 of a failed family search can be passed in directly and means no lead-in clocks.
std::int32_t AlteraDeviceTable::leadInClocks(int family) {
    if (family < 0 || family >= kFamilyCount) {
        return 0;
    }
    return kFamilies[family].leadInClocks;
}

// Completes the record of one device in the chain from its part name. deviceNumber counts from 1.
// There are three outcomes: a row with identification fills in the record and sets familyIndex; a
// row without it passes on only its instruction length and ends in bypass; a name that is in no
// row ends in bypass with its instruction length left as it was. familyIndex is written in the
// first case only, so in the others the caller still sees the value it passed in. log may be null.
void AlteraDeviceTable::lookupDevice(ChainTable& chain, int deviceNumber, std::int32_t& familyIndex,
                                     LogSink* log) {
    // Has to come before the subtraction below: device number 0 would become -1, and the cast to
    // std::size_t would turn that into a huge index. A number out of range leaves the chain and
    // familyIndex untouched, and nothing is logged.
    if (deviceNumber < 1 || deviceNumber > kMaxChainDevices) {
        return;
    }
    // Device 1 is element 0. The same index serves both chain.devices and chain.instLengths, which
    // run in parallel, one entry per device.
    const std::size_t index = static_cast<std::size_t>(deviceNumber - 1);
    DeviceRecord& record = chain.devices[index];
    for (int r = 0; r < kRowCount; ++r) {
        const AlteraDeviceRow& row = kRows[r];
        // The search goes by name because an idcode does not single out a row. EP1S10B672ES and
        // EP1S25B672 both carry 0x020030DD, yet one has 439 and 391 as its jseq numbers and the
        // other 719 and 635. The whole name has to match, package letters included, so EP1K10
        // alone finds nothing while EP1K10F256 finds row 0.
        if (record.partname != row.partName) {
            continue;
        }
        if (row.hasIdentification()) {
            // For EP1C3T100, row 153, this writes idcode 0x020810DD, then 113, 69 and an
            // instruction length of 10. The record's action is left alone here, so what the caller
            // asked for this device still stands; only the bypass path at the end changes it.
            record.idcode = row.idcode;
            record.jseq_max = row.jseqMax;
            record.jseq_conf_done = row.jseqConfDone;
            record.inst_len = row.instLen;
            // The length is held twice, in the device's record and in the chain's own list, and
            // both bypass and normal rows update the two together. A change to one without the
            // other would leave the chain table disagreeing with itself.
            chain.instLengths[index] = row.instLen;
            // Cannot be -1 at this point: r is a valid row and the families cover every row, which
            // is why the log call below may index kFamilies without a test. Row 153 gives 8.
            const int family = familyOfRow(r);
            familyIndex = family;
            if (log != nullptr) {
                // The number shown is one higher than the index stored, so the CYCLONE parts
                // appear as "family: CYCLONE(9)" while familyIndex holds 8.
                log->writeInfo(formatText("family: %s(%d)", kFamilies[family].name, family + 1),
                               true);
            }
            // Leaves the function and not just the loop. A plain break would run into the lines
            // after it, which would wipe the identification just written and set the device to
            // bypass.
            return;
        }
        // A device in bypass still has an instruction register that every instruction scan passes
        // through, so its length is recorded even though the part will not be configured. There is
        // no return here: once the loop has run out, control reaches the bypass lines below, and
        // they leave both lengths alone.
        record.inst_len = row.instLen;
        chain.instLengths[index] = row.instLen;
        if (log != nullptr) {
            log->writeInfo(formatText("Warning: Device #%d not supported! Bypassed!", deviceNumber),
                           true);
        }
    }
    // Reached by a name found in no row and by a row without identification; a fully identified
    // device has already returned. Zeroing the three numbers keeps values from an earlier lookup
    // from staying beside a bypass action. Only the row without identification has logged a
    // warning by now, while an unknown name arrives here silently.
    record.idcode = 0;
    record.jseq_max = 0;
    record.jseq_conf_done = 0;
    record.action = kActionBypass;
}

}  // namespace fennick
