#include "app/PinoutTable.h"

namespace fennick {

namespace {

using PinRow = std::array<const char*, PinoutTable::kPins>;

// Vendor pages XILINX, ALTERA, LATTICE; three method rows each (LATTICE has one page).
constexpr std::array<std::array<PinRow, PinoutTable::kMethodsPerVendor>, PinoutTable::kVendors>
    kTable = {{
        {{
            {"TCK", "GND", "TDO", "+3.3V", "TMS", "", "", "", "TDI", "GND"},
            {"SCK", "GND", "MISO", "+3.3V", "CSO_B", "PROG_B", "", "", "MOSI", "GND"},
            {"CCLK", "GND", "DONE", "+3.3V", "PROG_B", "", "INIT_B", "", "DI", "GND"},
        }},
        {{
            {"TCK", "GND", "TDO", "+3.3V", "TMS", "", "", "", "TDI", "GND"},
            {"DCLK", "GND", "CONF_DONE", "+3.3V", "nCONFIG", "nCE", "DATAO", "nCS", "ASDI", "GND"},
            {"DCLK", "GND", "CONF_DONE", "+3.3V", "nCONFIG", "", "nSTATUS", "", "DATAO", "GND"},
        }},
        {{
            {"TCK", "GND", "TDO", "+3.3V", "TMS", "", "", "", "TDI", "GND"},
            {"", "", "", "", "", "", "", "", "", ""},
            {"", "", "", "", "", "", "", "", "", ""},
        }},
    }};

constexpr std::array<const char*, PinoutTable::kPins> kPinNumberText = {
    "  1", "2  ", "  3", "4  ", "  5", "6  ", "  7", "8  ", "  9", "10 "};

}  // namespace

const char* PinoutTable::signal(int vendorPage, int methodPage, int pin) {
    if (vendorPage < 1 || vendorPage > kVendors || methodPage < 0 ||
        methodPage >= kMethodsPerVendor || pin < 1 || pin > kPins) {
        return "";
    }
    return kTable[vendorPage - 1][methodPage][pin - 1];
}

std::string PinoutTable::labelText(int pin, const std::string& signal) {
    if (pin < 1 || pin > kPins) {
        return signal;
    }
    const std::string number = kPinNumberText[pin - 1];
    return (pin % 2 == 1) ? signal + number : number + signal;
}

}  // namespace fennick
