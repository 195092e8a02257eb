/*
 * Keeps the register as a ring in which logical bit i lies at slot (head_ + i) modulo the length.
 * The load methods put head_ back to 0, so that slots and bit numbers coincide while they fill it.
 */
#include "sim/ShiftRegister.h"

namespace fennick::sim {

// Length 0 becomes 1, since shift() and tdo() read a slot unconditionally and bit() divides by the
// size.
ShiftRegister::ShiftRegister(std::size_t length) : bits_(length == 0 ? 1 : length, 0) {}

void ShiftRegister::setBit(std::size_t index, bool level) {
    if (index < bits_.size()) {
        bits_[(head_ + index) % bits_.size()] = level ? 1 : 0;
    }
}

void ShiftRegister::load(std::uint64_t value) {
    head_ = 0;
    for (std::size_t i = 0; i < bits_.size(); ++i) {
        // Testing i < 64 first matters, because shifting a 64-bit value by 64 or more is
        // undefined.
        bits_[i] = (i < 64 && ((value >> i) & 1U)) ? 1 : 0;
    }
}

void ShiftRegister::loadBits(const std::vector<std::uint8_t>& bits) {
    head_ = 0;
    for (std::size_t i = 0; i < bits_.size(); ++i) {
        bits_[i] = (i < bits.size() && bits[i] != 0) ? 1 : 0;
    }
}

std::uint64_t ShiftRegister::value() const {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < bits_.size() && i < 64; ++i) {
        if (bit(i)) {
            v |= std::uint64_t{1} << i;
        }
    }
    return v;
}

std::vector<std::uint8_t> ShiftRegister::bits() const {
    std::vector<std::uint8_t> out(bits_.size());
    for (std::size_t i = 0; i < bits_.size(); ++i) {
        out[i] = bit(i) ? 1 : 0;
    }
    return out;
}

}  // namespace fennick::sim
