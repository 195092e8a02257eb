#include "sim/XsvfOnChain.h"

#include "jtag/XsvfMemorySource.h"
#include "sim/ChainJtagPins.h"
#include "xilinx/XsvfPlayer.h"

namespace fennick::sim {

bool xsvfPlayerAvailable() {
    return true;
}

int playXsvfOnChain(JtagChain& chain, const std::vector<std::uint8_t>& file) {
    ChainJtagPins pins(chain);
    XsvfMemorySource source(file);
    // The adapter has no console: the player's end-of-run lines are not printed.
    const int result = playXsvf(pins, source, nullptr, nullptr);
    // The player leaves TCK high; the host's bit-bang pulses start with TCK high, so the
    // next one would find no rising edge.
    chain.setTck(false);
    return result;
}

}  // namespace fennick::sim
