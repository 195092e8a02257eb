#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fennick::sim {

// A JTAG shift register of any length. Bit 0 is the one nearest TDO: it leaves first, and
// the bit shifted in enters at the top. Shifting is O(1) (a ring of bits), so long status
// registers cost nothing per clock.
class ShiftRegister {
  public:
    explicit ShiftRegister(std::size_t length = 1);

    std::size_t length() const { return bits_.size(); }
    bool bit(std::size_t index) const { return bits_[(head_ + index) % bits_.size()] != 0; }
    void setBit(std::size_t index, bool level);
    // Loads the low 64 bits from `value` (bit 0 first) and clears the rest.
    void load(std::uint64_t value);
    void loadBits(const std::vector<std::uint8_t>& bits);
    std::uint64_t value() const;  // the low 64 bits
    std::vector<std::uint8_t> bits() const;

    // One shift: answers the bit that leaves at TDO and takes `in` at the top.
    bool shift(bool in) {
        const bool out = bits_[head_] != 0;
        bits_[head_] = in ? 1 : 0;
        head_ = head_ + 1 == bits_.size() ? 0 : head_ + 1;
        return out;
    }
    bool tdo() const { return bits_[head_] != 0; }

  private:
    std::vector<std::uint8_t> bits_;
    std::size_t head_ = 0;
};

}  // namespace fennick::sim
