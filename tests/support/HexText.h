#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fennick::test {

// One Intel HEX record line (with its correct checksum and "\n").
std::string hexRecord(std::uint8_t type, std::uint16_t address,
                      const std::vector<std::uint8_t>& data);

// A whole Intel HEX file holding `bytes` from address `start`: extended linear address
// records where the upper half changes, `perRecord` data bytes per record, end record.
std::string hexFile(const std::vector<std::uint8_t>& bytes, std::uint32_t start = 0,
                    std::size_t perRecord = 16);

// Intel HEX of `bytes` bytes from address 0, byte n holding n & 0xFF, 16 data bytes per
// record without address records, "\n" line ends, then the end record.
std::string countingHexFile(std::size_t bytes);

// Bytes 0, 1, 2, ... (mod 251, so that no 256-byte period hides a misplaced frame).
std::vector<std::uint8_t> patternBytes(std::size_t count);

}  // namespace fennick::test
