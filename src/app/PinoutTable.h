#pragma once

#include <array>
#include <string>

namespace fennick {

// The labels of the adapter's 10-pin connector; the signal on each pin comes from the
// method's row of the method table.
class PinoutTable {
  public:
    static constexpr int kPins = 10;

    // The text of a pin's label: odd pins "<signal>  <n>", pins 2-8 "<n>  <signal>",
    // pin 10 "10 <signal>".
    static std::string labelText(int pin, const std::string& signal);
};

}  // namespace fennick
