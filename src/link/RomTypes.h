#pragma once

#include <cstdint>
#include <string>

namespace fennick {

// The ROM types offered on the method pages: 0-6 the M25P SPI flashes, 100-104 the EPCS
// devices, -1 no ROM at all (slave serial).
inline constexpr int kNoRom = -1;
inline constexpr int kFirstSpiRom = 0;
inline constexpr int kLastSpiRom = 6;
inline constexpr int kFirstEpcsRom = 100;
inline constexpr int kLastEpcsRom = 104;
inline constexpr int kDefaultSpiRom = 4;     // M25P80
inline constexpr int kDefaultEpcsRom = 101;  // EPCS4

// Display name ("M25P80"); empty for -1 and unknown types.
std::string romName(int romType);
// The item of the window's ROM choice list ("EPCS1  " carries two trailing spaces, as the
// page has always shown it); empty for -1 and unknown types.
std::string romChoiceLabel(int romType);
// Size in bytes: 0 for -1, 65,536 for unknown types.
std::int32_t romSize(int romType);
// The byte sent at offset 6 of the start frame: 0xFF for -1, 0x00 for unknown types.
std::uint8_t romTypeByte(int romType);
// The ROM type whose name is `name` (case-sensitive), or `fallback` when none matches.
int romTypeByName(const std::string& name, int fallback);

}  // namespace fennick
