#pragma once

#include <cstdint>
#include <vector>

#include "sim/JtagChain.h"

namespace fennick::sim {

// Plays an XSVF file on the chain with the program's own XSVF player, its pins wired
// straight to the chain (ChainJtagPins) as the adapter's own pins are when it plays a file
// in short-buffer mode; answers the player's result (0 = success).
int playXsvfOnChain(JtagChain& chain, const std::vector<std::uint8_t>& file);
bool xsvfPlayerAvailable();

}  // namespace fennick::sim
