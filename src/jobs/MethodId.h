#pragma once

namespace fennick {

// The programming methods. The numbers are the method indexes of the window's pages and
// the job codes of their downloads.
enum class MethodId : int {
    Xsvf = 0,
    SpiFlash = 1,
    SlaveSerial = 2,
    JtagConfiguration = 3,
    Epcs = 4,
    PassiveSerial = 5,
    Vme = 6,
    Svf = 7,
};

}  // namespace fennick
