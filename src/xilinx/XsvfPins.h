#pragma once

#include <cstdint>

namespace fennick {

// The four JTAG signals as the XSVF player drives them. The player knows nothing of frames
// or adapters: the long-buffer transport turns every call into a bit-bang command
// (XsvfLinkPins), and the simulated adapter drives its modelled chain directly.
//
// Contract:
//  - setTCK / setTMS / setTDI drive one input to the level given (0 = low, anything else =
//    high), in call order. The player never skips a call because the level is unchanged.
//  - readTDOBit answers the present level of TDO (0 or 1); every pin call made before it has
//    taken effect. An implementation that gets no answer reports it its own way and answers 0.
//  - pulseTCK(count) is exactly `count` times setTCK(0), setTCK(1) with TMS and TDI
//    unchanged; count <= 0 does nothing. The player uses it for every wait, so a fast
//    implementation may batch it, but the pins must end up as if called one by one.
//  - halted() is true once the pins cannot go on (the adapter's link failed, or the job was
//    asked to stop): the player then ends its run as soon as it looks, and an implementation
//    may end a long pulseTCK early.
class XsvfPins {
  public:
    virtual ~XsvfPins() = default;

    virtual void setTCK(int level) = 0;
    virtual void setTMS(int level) = 0;
    virtual void setTDI(int level) = 0;
    virtual int readTDOBit() = 0;
    virtual bool halted() const { return false; }

    virtual void pulseTCK(std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            setTCK(0);
            setTCK(1);
        }
    }
};

}  // namespace fennick
