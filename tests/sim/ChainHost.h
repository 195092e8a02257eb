#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/JtagChain.h"

namespace fennick::sim::test {

// Drives the chain as a host does: pins set before each rising edge, TDO sampled between
// pulses.
class ChainHost {
  public:
    explicit ChainHost(JtagChain& chain) : chain_(chain) {}

    void step(int tms) {
        chain_.setTms(tms != 0);
        pulse();
    }
    void pulse() {
        chain_.setTck(true);
        chain_.setTck(false);
    }
    void reset() {
        for (int i = 0; i < 5; ++i) {
            step(1);
        }
        step(0);  // Run-Test/Idle
    }
    // From Run-Test/Idle into Shift-IR or Shift-DR.
    void toShiftIr() {
        step(1);
        step(1);
        step(0);
        step(0);
    }
    void toShiftDr() {
        step(1);
        step(0);
        step(0);
    }
    // Shifts `bits` (first element first), the last one with TMS high; then Update and back
    // to Run-Test/Idle. Answers the bits seen at TDO.
    std::vector<int> shift(const std::vector<int>& bits) {
        std::vector<int> out;
        for (std::size_t i = 0; i < bits.size(); ++i) {
            out.push_back(chain_.tdo() ? 1 : 0);
            chain_.setTdi(bits[i] != 0);
            chain_.setTms(i + 1 == bits.size());
            pulse();
        }
        step(1);  // Update
        step(0);  // Run-Test/Idle
        return out;
    }
    std::vector<int> scanIr(const std::vector<int>& bits) {
        toShiftIr();
        return shift(bits);
    }
    std::vector<int> scanDr(const std::vector<int>& bits) {
        toShiftDr();
        return shift(bits);
    }

  private:
    JtagChain& chain_;
};

// The low `count` bits of `value`, bit 0 first.
inline std::vector<int> bitsOf(std::uint64_t value, std::size_t count) {
    std::vector<int> bits;
    for (std::size_t i = 0; i < count; ++i) {
        bits.push_back(static_cast<int>((value >> i) & 1U));
    }
    return bits;
}

// `count` bits of `bits` from `from` as a number, the first one as bit 0 (a shorter list
// throws, failing the test).
inline std::uint64_t valueOf(const std::vector<int>& bits, std::size_t from, std::size_t count) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        v |= static_cast<std::uint64_t>(bits.at(from + i)) << i;
    }
    return v;
}
inline std::uint64_t valueOf(const std::vector<int>& bits) {
    return valueOf(bits, 0, bits.size());
}

}  // namespace fennick::sim::test
