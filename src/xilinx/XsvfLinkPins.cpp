/*
 * Queues each pulse as a low command followed by a high one.
 */
#include "xilinx/XsvfLinkPins.h"

namespace fennick {

void XsvfLinkPins::pulseTCK(std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        link_.appendCommand(pin::kTckLow);
        link_.appendCommand(pin::kTckHigh);
    }
}

}  // namespace fennick
