#include <windows.h>
// shellapi.h needs windows.h first.
#include <io.h>
#include <shellapi.h>

#include <atomic>

#include "platform/Host.h"
#include "platform/Win32Text.h"

namespace fennick {

namespace {

std::atomic<void (*)()> gOnStop{nullptr};
std::atomic<bool> gStopAsked{false};

// How long a closing console waits for the job to end; the system ends the program after
// about five seconds whatever we do.
constexpr DWORD kCloseGraceMs = 4000;

BOOL WINAPI onConsoleEvent(DWORD event) {
    void (*onStop)() = gOnStop.load();
    if (onStop == nullptr) {
        return FALSE;
    }
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            if (gStopAsked.exchange(true)) {
                return FALSE;  // the second request: the default handler ends the program
            }
            onStop();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The program ends when this handler returns; let the job stop and say so first
            // (main's return ends the process while we sleep here).
            gStopAsked.store(true);
            onStop();
            Sleep(kCloseGraceMs);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

std::tm localTime(std::time_t when) {
    std::tm local{};
    localtime_s(&local, &when);
    return local;
}

std::FILE* openFile(const std::string& utf8Name, const char* mode) {
    const std::wstring name = wideFromUtf8(utf8Name);
    const std::wstring wideMode = wideFromUtf8(mode);
    if (name.empty()) {
        return nullptr;
    }
    return _wfopen(name.c_str(), wideMode.c_str());
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count != argc) {
        // Should the system's view differ from main's, main's is what the C library parsed.
        if (wide != nullptr) {
            LocalFree(wide);
        }
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        arguments.push_back(utf8FromWide(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

void prepareConsoleOutput() {
    SetConsoleOutputCP(CP_UTF8);
    // The progress lines move the cursor with the terminal's escape sequences.
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(which);
        DWORD mode = 0;
        if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
            SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
    }
}

bool isTerminal(std::FILE* stream) {
    // _isatty also says yes for the NUL device; a console answers GetConsoleMode.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode) != 0;
}

void installStopHandler(void (*onStop)()) {
    gOnStop.store(onStop);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

}  // namespace fennick
