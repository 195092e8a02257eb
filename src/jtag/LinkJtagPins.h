#pragma once

#include <cstdint>

#include "jtag/JtagPins.h"
#include "link/BitBangLink.h"

namespace fennick::jtag {

// The pin driver on the adapter: every pin call is one command of the bit-bang link's "J"
// frames (TDI 0x10/0x11, TMS 0x20/0x22, TCK 0x80/0x88), readTdo is the link's sample
// (0x40, the last command of its frame, one round trip), flush sends the pending frame.
// The link is borrowed and keeps its engine variant: its time-out messages, its level on a
// missing sample, its start and end codes (which the caller sends).
class LinkJtagPins final : public JtagPins {
  public:
    explicit LinkJtagPins(BitBangLink& link) : link_(link), firstFrame_(link.framesSent()) {}

    void setTck(bool high) override { link_.appendCommand(high ? pin::kTckHigh : pin::kTckLow); }
    void setTms(bool high) override { link_.appendCommand(high ? pin::kTmsHigh : pin::kTmsLow); }
    void setTdi(bool high) override { link_.appendCommand(high ? pin::kTdiHigh : pin::kTdiLow); }
    bool readTdo() override {
        const bool wasHalted = link_.failed();
        const int level = link_.readTDOBit();
        if (!wasHalted) {
            ++samples_;
        }
        return level != 0;
    }
    void flush() override { link_.sendFrame(); }
    void pulseTck(std::int64_t count) override;
    bool halted() const override { return link_.halted(); }

    std::uint64_t samples() const override { return samples_; }
    // Frames sent since these pins were made.
    std::uint64_t exchanges() const override { return link_.framesSent() - firstFrame_; }

    BitBangLink& link() { return link_; }

  private:
    BitBangLink& link_;
    std::uint64_t firstFrame_;
    std::uint64_t samples_ = 0;
};

}  // namespace fennick::jtag
