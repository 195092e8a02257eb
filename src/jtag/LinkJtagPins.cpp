#include "jtag/LinkJtagPins.h"

namespace fennick::jtag {

bool LinkJtagPins::readTdo() {
    const bool wasHalted = link_.failed();
    const int level = link_.readTDOBit();
    if (!wasHalted) {
        ++samples_;
    }
    return level != 0;
}

}  // namespace fennick::jtag
