/*
 * Looks up ROM types by code or by name in one fixed table and returns them as self-contained
 * values, so the table is not consulted again.
 */
#include "link/RomTypes.h"

#include <array>

namespace fennick {

namespace {

// RomType keeps the name pointer without copying the text, so names must outlive every value;
// string literals do.
struct RomRow {
    int code;
    const char* name;
    std::int32_t size;
    std::uint8_t typeByte;
};

// The type byte is the size in units of 64 KiB (M25P) or 128 KiB (EPCS).
constexpr std::array<RomRow, 13> kRomTable{{
    {kNoRom, "", 0, 0xFF},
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

// The size is positive, so eraseExchange does not skip a ROM with an unknown code and waits 64
// attempts for it.
constexpr std::int32_t kUnknownRomSize = 0x10000;
constexpr std::uint8_t kUnknownRomByte = 0x00;

}  // namespace

RomType RomType::fromCode(int code) {
    for (const RomRow& row : kRomTable) {
        if (row.code == code) {
            return RomType(row.code, row.name, row.size, row.typeByte);
        }
    }
    return RomType(code, "", kUnknownRomSize, kUnknownRomByte);
}

RomType RomType::byName(const std::string& name, RomType fallback) {
    for (const RomRow& row : kRomTable) {
        // The no-ROM row is passed over, so a lookup can yield kNoRom only through the fallback.
        if (row.code != kNoRom && name == row.name) {
            return RomType(row.code, row.name, row.size, row.typeByte);
        }
    }
    return fallback;
}

std::string RomType::choiceLabel() const {
    // The padded label does not match in byName, which compares the whole text.
    if (code_ == kFirstEpcsRom) {
        return name() + "  ";
    }
    return name();
}

}  // namespace fennick
