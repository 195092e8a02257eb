#include "lattice/VmeCrc.h"

#include <array>
#include <cstddef>

namespace fennick {

namespace {

constexpr std::uint16_t kReflectedPolynomial = 0xA001;

constexpr std::uint8_t reverseBits(std::uint8_t byte) {
    std::uint8_t out = 0;
    for (int i = 0; i < 8; ++i) {
        out = static_cast<std::uint8_t>((out << 1) | ((byte >> i) & 1));
    }
    return out;
}

// One step per input byte: the byte's bit reversal is folded into the table index, so the
// table maps the raw (register low byte XOR reversed input) to the register update.
constexpr std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ kReflectedPolynomial)
                                 : static_cast<std::uint16_t>(crc >> 1);
        }
        table[static_cast<std::size_t>(i)] = crc;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> makeReversal() {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] = reverseBits(static_cast<std::uint8_t>(i));
    }
    return table;
}

constexpr auto kTable = makeTable();
constexpr auto kReversed = makeReversal();

}  // namespace

void VmeCrc::update(std::uint8_t byte) {
    const std::uint8_t index = static_cast<std::uint8_t>(value_ ^ kReversed[byte]);
    value_ = static_cast<std::uint16_t>((value_ >> 8) ^ kTable[index]);
}

std::uint16_t VmeCrc::of(const std::uint8_t* data, std::size_t size) {
    VmeCrc crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc.update(data[i]);
    }
    return crc.value();
}

}  // namespace fennick
