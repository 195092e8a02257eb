/*
 * Builds Intel HEX text and byte patterns as test input. hexFile() cuts a byte vector into records
 * and has hexRecord() format each one, while countingHexFile() formats its records itself with
 * snprintf. Both end the text with the same fixed end record, which is all that empty input
 * yields.
 */
#include "support/HexText.h"

#include <algorithm>
#include <cstdio>

namespace fennick::test {

std::string hexRecord(std::uint8_t type, std::uint16_t address,
                      const std::vector<std::uint8_t>& data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string line = ":";
    // Colon, four header bytes, checksum and line end take 12 characters.
    line.reserve(12 + 2 * data.size());
    unsigned sum = 0;
    // Writes the low eight bits as two digits and adds them to the sum, so a record can hold at
    // most 255 data bytes.
    auto put = [&](unsigned value) {
        line += kDigits[(value >> 4) & 0xF];
        line += kDigits[value & 0xF];
        sum += value & 0xFF;
    };
    put(static_cast<unsigned>(data.size()));
    put(address >> 8);
    put(address & 0xFF);
    put(type);
    for (std::uint8_t b : data) {
        put(b);
    }
    // Two's complement of the sum: 02 00 00 04 00 01 adds up to 7, giving F9. The outer mask turns
    // 0x100 into 00.
    put((0x100 - (sum & 0xFF)) & 0xFF);
    return line + "\n";
}

std::string hexFile(const std::vector<std::uint8_t>& bytes, std::uint32_t start,
                    std::size_t perRecord) {
    std::string text;
    // No 16-bit upper half equals this value, so the first record is preceded by an address
    // record, even at address 0.
    std::uint32_t upper = 0xFFFFFFFF;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::uint32_t address = start + static_cast<std::uint32_t>(at);
        if (address >> 16 != upper) {
            upper = address >> 16;
            text += hexRecord(
                4, 0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
        }
        // A record never crosses a 64 KiB boundary.
        std::size_t room = 0x10000 - (address & 0xFFFF);
        // From 0xFFF8 with 16 bytes per record, room is 8, so the next record starts at 0x10000
        // after a new address record. perRecord must not be 0, or the loop would not advance.
        std::size_t n = std::min({perRecord, bytes.size() - at, room});
        text += hexRecord(0, static_cast<std::uint16_t>(address & 0xFFFF),
                          std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(at),
                                                    bytes.begin() + static_cast<long>(at + n)));
        at += n;
    }
    return text + ":00000001FF\n";
}

std::vector<std::uint8_t> patternBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    }
    return bytes;
}

std::string countingHexFile(std::size_t bytes) {
    std::string text;
    char buffer[16];
    for (std::size_t at = 0; at < bytes; at += 16) {
        const std::size_t n = std::min<std::size_t>(16, bytes - at);
        // The record type is 0 and adds nothing. For 20 bytes the second record starts with 4 +
        // 0x10, reaches 0x5A with its data and ends in A6.
        unsigned sum = static_cast<unsigned>(n + (at >> 8) + (at & 0xFF));
        std::snprintf(buffer, sizeof buffer, ":%02X%04X00", static_cast<unsigned>(n),
                      static_cast<unsigned>(at));
        text += buffer;
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned byte = (at + i) & 0xFF;
            std::snprintf(buffer, sizeof buffer, "%02X", byte);
            text += buffer;
            sum += byte;
        }
        std::snprintf(buffer, sizeof buffer, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += buffer;
    }
    return text + ":00000001FF\n";
}

}  // namespace fennick::test
