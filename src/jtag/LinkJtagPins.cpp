#include "jtag/LinkJtagPins.h"

namespace fennick::jtag {

void LinkJtagPins::pulseTck(std::int64_t count) {
    // A wait of 2^31 clocks is hours of frames: it ends the moment the link fails or the
    // job is stopped.
    for (std::int64_t i = 0; i < count && !link_.halted(); ++i) {
        link_.appendCommand(pin::kTckLow);
        link_.appendCommand(pin::kTckHigh);
    }
}

}  // namespace fennick::jtag
