#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace fennick {

// What the program needs of the operating system beyond the serial port, behind one
// interface: HostPosix.cpp and HostWin32.cpp implement it.
//
// File names are UTF-8 everywhere in the program. On Windows they become wide strings only
// here, where they meet the system, so a file named in any script opens.

// The local calendar time of `when` (thread-safe).
std::tm localTime(std::time_t when);

// Opens a file named in UTF-8, as std::fopen does with `mode` ("rb", "wb").
std::FILE* openFile(const std::string& utf8Name, const char* mode);

// A file-system path from a UTF-8 name, and back.
inline std::filesystem::path pathFromUtf8(const std::string& utf8Name) {
    return std::filesystem::path(std::u8string(utf8Name.begin(), utf8Name.end()));
}
inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The program's arguments in UTF-8 (on Windows read again from the system in full, since
// the `argv` of main holds them in the local code page).
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Makes UTF-8 text print as such on the console (Windows' console needs telling).
void prepareConsoleOutput();

// Whether the stream is an interactive terminal (progress bars are drawn only there).
bool isTerminal(std::FILE* stream);

// Calls `onStop` when the user asks the program to stop: Ctrl-C or SIGTERM on POSIX;
// Ctrl-C, Ctrl-Break or closing the console window on Windows. The first request calls
// `onStop` (which must only set flags); a second one ends the program at once. Closing a
// Windows console leaves the program a few seconds to end its job before the system ends it.
void installStopHandler(void (*onStop)());

}  // namespace fennick
