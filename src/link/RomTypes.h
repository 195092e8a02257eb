#pragma once

#include <cstdint>
#include <string>

namespace fennick {

// The ROM type codes offered on the method pages: 0-6 the M25P SPI flashes, 100-104 the
// EPCS devices, -1 no ROM at all (slave serial).
inline constexpr int kNoRom = -1;
inline constexpr int kFirstSpiRom = 0;
inline constexpr int kLastSpiRom = 6;
inline constexpr int kFirstEpcsRom = 100;
inline constexpr int kLastEpcsRom = 104;
inline constexpr int kDefaultSpiRom = 4;     // M25P80
inline constexpr int kDefaultEpcsRom = 101;  // EPCS4

// One ROM type: its code and what the ROM table says about it, looked up once when the
// value is made. A code the table does not know is kept as it is, with an empty name, a
// size of 65,536 bytes and the type byte 0x00.
class RomType {
  public:
    // No ROM (kNoRom): size 0, type byte 0xFF.
    RomType() = default;

    static RomType fromCode(int code);
    // The ROM type whose name is `name` (case-sensitive), or `fallback` when none matches.
    static RomType byName(const std::string& name, RomType fallback);

    int code() const { return code_; }
    bool isNone() const { return code_ == kNoRom; }
    // Display name ("M25P80"); empty for no ROM and unknown codes.
    std::string name() const { return name_; }
    // The item of the window's ROM choice list ("EPCS1  " carries two trailing spaces, as
    // the page has always shown it); empty for no ROM and unknown codes.
    std::string choiceLabel() const;
    // Size in bytes.
    std::int32_t size() const { return size_; }
    // The byte sent at offset 6 of the start frame.
    std::uint8_t byte() const { return byte_; }

    // Two values are the same ROM type when their codes are: the rest follows from it.
    friend bool operator==(const RomType& a, const RomType& b) { return a.code_ == b.code_; }

  private:
    RomType(int code, const char* name, std::int32_t size, std::uint8_t byte)
        : code_(code), name_(name), size_(size), byte_(byte) {}

    int code_ = kNoRom;
    const char* name_ = "";
    std::int32_t size_ = 0;
    std::uint8_t byte_ = 0xFF;
};

}  // namespace fennick
