#pragma once

#include <cstdint>
#include <span>

#include "altera/ChainTable.h"
#include "log/LogSink.h"

namespace fennick {

// One part the JTAG configuration run knows: its expected IDCODE, where CONF_DONE sits in
// the register CHECK_STATUS selects, and its instruction-register length.
struct AlteraDeviceRow {
    const char* partName;
    std::uint32_t idcode;
    std::int32_t jseqMax;       // size of the CHECK_STATUS register, in groups of three cells
    std::int32_t jseqConfDone;  // the group that holds CONF_DONE
    std::int32_t instLen;

    // Rows without identification data declare foreign devices by their IR length only.
    bool hasIdentification() const { return idcode != 0 && jseqMax != 0 && jseqConfDone != 0; }
};

// A contiguous run of rows; its lead-in clock count precedes the configuration data.
struct AlteraFamily {
    const char* name;
    std::int32_t leadInClocks;
    int firstRow;
    int endRow;  // one past the last row
};

// The built-in table of Altera parts, one table of rows in a fixed order; a row's family
// follows from its position.
class AlteraDeviceTable {
  public:
    static std::span<const AlteraDeviceRow> rows();
    static std::span<const AlteraFamily> families();

    // The family a row belongs to, or -1 for a row number outside the table.
    static int familyOfRow(int row);
    // Lead-in clocks of a family; 0 for an index outside the table.
    static std::int32_t leadInClocks(int family);

    // Completes record n - 1 of the chain from the row whose name equals its `partname`
    // (exact, case-sensitive): the first matching row with identification data wins and
    // sets `familyIndex`. A device that matches no such row is bypassed.
    static void lookupDevice(ChainTable& chain, int deviceNumber, std::int32_t& familyIndex,
                             LogSink* log);
};

}  // namespace fennick
