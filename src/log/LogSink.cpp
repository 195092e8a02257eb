/*
 * Builds the text and gauge values that sinks output, keeping no state of its own.
 */
#include "log/LogSink.h"

#include <ctime>

#include "platform/Host.h"

namespace fennick {

std::string logStamp() {
    std::time_t now = std::time(nullptr);
    const std::tm local = localTime(now);
    char buffer[128];
    // strftime returns 0 if the text does not fit, leaving the buffer unspecified; using n then
    // yields just the space.
    std::size_t n = std::strftime(buffer, sizeof buffer, "%c", &local);
    return std::string(buffer, n) + " ";
}

std::string formatLogText(const std::string& text, bool asLine, const std::string& stamp) {
    std::string out;
    if (!text.empty()) {
        if (asLine) {
            out += stamp;
        }
        out += text;
    }
    if (asLine) {
        out += "\n";
    }
    return out;
}

std::string formatInfoText(const std::string& text, bool asLine) {
    return asLine ? text + "\n" : text;
}

std::int32_t progressPosition(std::int32_t range, std::int32_t done, std::int32_t total) {
    if (range == 0) {
        range = kProgressRange;
    }
    // With total equal to range the division cancels out, so done 120 gives position 120.
    if (total == 0) {
        total = range;
    }
    // 64-bit intermediate: 500 * 4,194,304 does not fit in 32 bits.
    std::int64_t position = static_cast<std::int64_t>(range) * done / total;
    // A small total can push the quotient past 32 bits, so it saturates instead of wrapping.
    if (position > INT32_MAX) {
        return INT32_MAX;
    }
    if (position < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(position);
}

}  // namespace fennick
