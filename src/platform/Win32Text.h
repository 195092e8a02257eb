#pragma once

// Text at the Win32 boundary: the program holds UTF-8, the system's wide functions take
// UTF-16. Included only by the Windows files of this folder.

#include <windows.h>

#include <string>

namespace fennick {

inline std::wstring wideFromUtf8(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

inline std::string utf8FromWide(const wchar_t* text, int size = -1) {
    if (text == nullptr || size == 0) {
        return {};
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, size, narrow.data(), length, nullptr, nullptr);
    if (size < 0 && !narrow.empty() && narrow.back() == '\0') {
        narrow.pop_back();  // the terminator counted with a length of -1
    }
    return narrow;
}

inline std::string utf8FromWide(const std::wstring& text) {
    return utf8FromWide(text.data(), static_cast<int>(text.size()));
}

}  // namespace fennick
