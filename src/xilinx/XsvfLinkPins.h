#pragma once

#include <cstdint>

#include "link/BitBangLink.h"
#include "xilinx/XsvfPins.h"

namespace fennick {

// The XSVF player's pins over the adapter's bit-bang frames: every pin change is one
// command byte in the pending frame, and a TDO sample sends the frame and waits for the
// sample reply. The link is borrowed and should use BitBangVariant::xsvf().
class XsvfLinkPins : public XsvfPins {
  public:
    explicit XsvfLinkPins(BitBangLink& link) : link_(link) {}

    void setTCK(int level) override {
        link_.appendCommand(level != 0 ? pin::kTckHigh : pin::kTckLow);
    }
    void setTMS(int level) override {
        link_.appendCommand(level != 0 ? pin::kTmsHigh : pin::kTmsLow);
    }
    void setTDI(int level) override {
        link_.appendCommand(level != 0 ? pin::kTdiHigh : pin::kTdiLow);
    }
    int readTDOBit() override { return link_.readTDOBit(); }
    bool halted() const override { return link_.halted(); }
    void pulseTCK(std::int64_t count) override;

  private:
    BitBangLink& link_;
};

}  // namespace fennick
