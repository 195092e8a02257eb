#pragma once

#include <cstdint>
#include <vector>

#include "sim/JtagChain.h"
#include "xilinx/XsvfPins.h"

namespace fennick::sim {

// The XSVF player's pins wired straight to the modelled chain, as the adapter's own pins
// are when it plays a file in short-buffer mode.
class ChainXsvfPins : public XsvfPins {
  public:
    explicit ChainXsvfPins(JtagChain& chain) : chain_(chain) {}

    void setTCK(int level) override { chain_.setTck(level != 0); }
    void setTMS(int level) override { chain_.setTms(level != 0); }
    void setTDI(int level) override { chain_.setTdi(level != 0); }
    int readTDOBit() override { return chain_.sampleTdo() ? 1 : 0; }
    void pulseTCK(std::int64_t count) override;

  private:
    JtagChain& chain_;
};

// Plays an XSVF file on the chain with the program's own XSVF player and answers the
// player's result (0 = success).
int playXsvfOnChain(JtagChain& chain, const std::vector<std::uint8_t>& file);
bool xsvfPlayerAvailable();

}  // namespace fennick::sim
