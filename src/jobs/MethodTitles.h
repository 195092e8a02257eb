#pragma once

#include <string>

namespace fennick {

// The window's page titles of a method index 0-6: the vendor page ("XILINX") and the
// method page ("SPI Direct"). They name the method in the start and erase log lines.
// Empty for an index without a page.
std::string vendorTitle(int method);
std::string methodTitle(int method);

}  // namespace fennick
