#include "link/RomTypes.h"

#include <array>

namespace fennick {

namespace {

struct RomRow {
    int type;
    const char* name;
    std::int32_t size;
    std::uint8_t typeByte;
};

// The type byte is the size in units of 64 KiB (M25P) or 128 KiB (EPCS).
constexpr std::array<RomRow, 13> kRomTable{{
    {-1, "", 0, 0xFF},
    {0, "M25P05", 0x10000, 0x01},
    {1, "M25P10", 0x20000, 0x02},
    {2, "M25P20", 0x40000, 0x04},
    {3, "M25P40", 0x80000, 0x08},
    {4, "M25P80", 0x100000, 0x10},
    {5, "M25P16", 0x200000, 0x20},
    {6, "M25P32", 0x400000, 0x40},
    {100, "EPCS1", 0x20000, 0x01},
    {101, "EPCS4", 0x80000, 0x04},
    {102, "EPCS16", 0x200000, 0x10},
    {103, "EPCS64", 0x800000, 0x40},
    {104, "EPCS128", 0x1000000, 0x80},
}};

constexpr std::int32_t kUnknownRomSize = 0x10000;

const RomRow* findRom(int romType) {
    for (const RomRow& row : kRomTable) {
        if (row.type == romType) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

std::string romName(int romType) {
    const RomRow* row = findRom(romType);
    return row != nullptr ? row->name : "";
}

std::string romChoiceLabel(int romType) {
    if (romType == kFirstEpcsRom) {
        return romName(romType) + "  ";
    }
    return romName(romType);
}

std::int32_t romSize(int romType) {
    const RomRow* row = findRom(romType);
    return row != nullptr ? row->size : kUnknownRomSize;
}

std::uint8_t romTypeByte(int romType) {
    const RomRow* row = findRom(romType);
    return row != nullptr ? row->typeByte : 0x00;
}

int romTypeByName(const std::string& name, int fallback) {
    for (const RomRow& row : kRomTable) {
        if (row.type != kNoRom && name == row.name) {
            return row.type;
        }
    }
    return fallback;
}

}  // namespace fennick
