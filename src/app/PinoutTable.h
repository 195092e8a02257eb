#pragma once

#include <array>
#include <string>

namespace fennick {

// The signal on each pin of the adapter's 10-pin connector, per method page.
class PinoutTable {
  public:
    static constexpr int kPins = 10;
    static constexpr int kVendors = 3;           // vendor pages 1-3
    static constexpr int kMethodsPerVendor = 3;  // method pages 0-2

    // The signal of pin 1-10 for vendor page 1-3 and method page 0-2; empty when the pin
    // carries none or the page does not exist.
    static const char* signal(int vendorPage, int methodPage, int pin);

    // The text of a pin's label: odd pins "<signal>  <n>", pins 2-8 "<n>  <signal>",
    // pin 10 "10 <signal>".
    static std::string labelText(int pin, const std::string& signal);
};

}  // namespace fennick
