/*
 * Puts a pin's number after the signal for odd pins and before it for even ones.
 */
#include "app/PinoutTable.h"

namespace fennick {

namespace {

constexpr std::array<const char*, PinoutTable::kPins> kPinNumberText = {
    "  1", "2  ", "  3", "4  ", "  5", "6  ", "  7", "8  ", "  9", "10 "};

}  // namespace

std::string PinoutTable::labelText(int pin, const std::string& signal) {
    // Outside 1 to 10 there is no table entry, so the signal comes back bare.
    if (pin < 1 || pin > kPins) {
        return signal;
    }
    const std::string number = kPinNumberText[pin - 1];
    return (pin % 2 == 1) ? signal + number : number + signal;
}

}  // namespace fennick
