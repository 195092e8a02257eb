#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace fennick::xsvftest {

// One JTAG device as the tests see it: an IEEE 1149.1 TAP controller, written from the
// standard's state diagram independently of the player, with an instruction register,
// BYPASS, IDCODE and, for every other instruction, a data register that keeps the last
// value shifted into it (reading as ones beyond that, like an erased part).
//
// Pins act as on a real part: the TAP moves on the rising edge of TCK, TDO shows the bit
// at the output end of the selected register in a Shift state.
class XsvfTapModel {
  public:
    struct Config {
        int irLength = 8;
        std::uint32_t idcodeOpcode = 0x01;
        std::uint32_t idcode = 0x0A5A5093;
        // Instructions whose register reports a finished operation when captured: the two
        // bits nearest TDO read 1, 0 (as in-system-programming status registers do).
        std::vector<std::uint32_t> statusOpcodes;
    };

    XsvfTapModel() : XsvfTapModel(Config{}) {}
    explicit XsvfTapModel(Config config);

    void setTms(int level) { tms_ = level != 0; }
    void setTdi(int level) { tdi_ = level != 0; }
    void setTck(int level);
    int tdo() const;

    // TAP states in the XSVF numbering (0 Test-Logic-Reset ... 15 Update-IR).
    std::uint8_t state() const { return state_; }
    std::uint32_t instruction() const { return instruction_; }
    // The bits last shifted into the data register of an instruction, first bit first.
    const std::vector<std::uint8_t>& keptValue(std::uint32_t opcode) { return kept_[opcode]; }
    // Every value written by Update-DR into a keep-value register, in order.
    const std::vector<std::vector<std::uint8_t>>& drUpdates() const { return drUpdates_; }
    // Bit n set: the TAP has been in state n.
    std::uint32_t visitedStates() const { return visited_; }
    std::uint64_t risingEdges() const { return risingEdges_; }

    static std::uint8_t nextState(std::uint8_t state, bool tms);

  private:
    void risingEdge();

    Config config_;
    std::uint8_t state_ = 0;
    bool tck_ = true;
    bool tms_ = true;
    bool tdi_ = false;
    std::uint32_t instruction_;
    bool bypass_ = false;
    std::deque<std::uint8_t> ir_;
    // Selected data register while shifting: a fixed-length shift register (BYPASS, IDCODE)
    // or a keep-value register read from `loaded_` and written into `shiftedIn_`.
    bool fixedDr_ = true;
    std::deque<std::uint8_t> dr_;
    std::vector<std::uint8_t> loaded_;
    std::vector<std::uint8_t> shiftedIn_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> kept_;
    std::vector<std::vector<std::uint8_t>> drUpdates_;
    std::uint32_t visited_ = 1;
    std::uint64_t risingEdges_ = 0;
};

}  // namespace fennick::xsvftest
