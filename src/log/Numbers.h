#pragma once

#include <cstdint>
#include <string>

namespace fennick {

// 3145728 -> "3,145,728".
std::string groupedNumber(std::int64_t value);

// "8,192 bytes", "1 byte".
std::string byteCount(std::int64_t bytes);

}  // namespace fennick
