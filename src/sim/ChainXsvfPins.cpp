/*
 * Reports the XSVF player as absent; a play request returns kXsvfUnavailable and leaves the chain
 * untouched.
 */
#include "sim/ChainXsvfPins.h"

#include "sim/FirmwareStatus.h"

namespace fennick::sim {

bool xsvfPlayerAvailable() {
    return false;
}

int playXsvfOnChain(JtagChain& /*chain*/, const std::vector<std::uint8_t>& /*file*/) {
    return status::kXsvfUnavailable;
}

}  // namespace fennick::sim
