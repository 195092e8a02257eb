/*
 * Formats integers with comma grouping, and byte counts with their unit.
 */
#include "log/Numbers.h"

namespace fennick {

std::string groupedNumber(std::int64_t value) {
    const bool negative = value < 0;
    // Unsigned subtraction also handles the lowest int64 value, whose signed negation would
    // overflow.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out = negative ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For 8192, three digits remain at i = 1, giving "8,192".
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

std::string byteCount(std::int64_t bytes) {
    if (bytes < 0) {
        bytes = 0;
    }
    return groupedNumber(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace fennick
