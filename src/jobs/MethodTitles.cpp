/*
 * Maps a method index to its two page titles through a fixed table, giving an empty text outside
 * it.
 */
#include "jobs/MethodTitles.h"

#include <array>

namespace fennick {

namespace {

struct Titles {
    const char* vendor;
    const char* method;
};

// The position is the index, so the order must follow MethodId; Svf (7) lies past the end.
constexpr std::array<Titles, 7> kTitles{{
    {"XILINX", "XSVF Player"},
    {"XILINX", "SPI Direct"},
    {"XILINX", "Slave Serial"},
    {"ALTERA", "JRunner"},
    {"ALTERA", "SRunner"},
    {"ALTERA", "MicroBlaster"},
    {"LATTICE", "ispVME ( JTAG / ISC 1532 )"},
}};

}  // namespace

std::string vendorTitle(int method) {
    return method >= 0 && method < static_cast<int>(kTitles.size()) ? kTitles[method].vendor : "";
}

std::string methodTitle(int method) {
    return method >= 0 && method < static_cast<int>(kTitles.size()) ? kTitles[method].method : "";
}

}  // namespace fennick
