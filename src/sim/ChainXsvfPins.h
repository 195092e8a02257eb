#pragma once

#include <cstdint>
#include <vector>

#include "sim/JtagChain.h"

namespace fennick::sim {

// Plays an XSVF file on the modelled chain with the program's own XSVF player, as the
// adapter does in short-buffer mode. Answers the player's result (0 = success), or
// status::kXsvfUnavailable when this build has no XSVF player.
int playXsvfOnChain(JtagChain& chain, const std::vector<std::uint8_t>& file);
bool xsvfPlayerAvailable();

}  // namespace fennick::sim
