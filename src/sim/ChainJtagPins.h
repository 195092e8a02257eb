#pragma once

#include <cstdint>

#include "jtag/JtagPins.h"
#include "sim/JtagChain.h"

namespace fennick::sim {

// The pins of the JTAG layer wired straight to the modelled chain, as the adapter's own
// pins are: TAP players run on the chain without frames (tests, the simulator itself).
class ChainJtagPins : public jtag::JtagPins {
  public:
    explicit ChainJtagPins(JtagChain& chain) : chain_(chain) {}

    void setTck(bool high) override { chain_.setTck(high); }
    void setTms(bool high) override { chain_.setTms(high); }
    void setTdi(bool high) override { chain_.setTdi(high); }
    bool readTdo() override {
        ++samples_;
        return chain_.sampleTdo();
    }
    void pulseTck(std::int64_t count) override {
        if (count > 0) {
            chain_.pulseTck(static_cast<std::uint64_t>(count));
        }
    }
    std::uint64_t samples() const override { return samples_; }

  private:
    JtagChain& chain_;
    std::uint64_t samples_ = 0;
};

}  // namespace fennick::sim
