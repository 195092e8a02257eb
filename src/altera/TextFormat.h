#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace fennick {

// printf-style formatting into a string, for the engine's fixed message texts.
__attribute__((format(printf, 1, 2))) inline std::string formatText(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
    return text;
}

}  // namespace fennick
