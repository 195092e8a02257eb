#include <signal.h>
#include <unistd.h>

#include "platform/Host.h"

namespace fennick {

namespace {

// A signal handler may call only what it was given; the pointer is set before the handler
// is installed.
void (*volatile gOnStop)() = nullptr;

extern "C" void onStopSignal(int) {
    if (gOnStop != nullptr) {
        gOnStop();
    }
}

}  // namespace

std::tm localTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

std::FILE* openFile(const std::string& utf8Name, const char* mode) {
    return std::fopen(utf8Name.c_str(), mode);
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void prepareConsoleOutput() {}

bool isTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) != 0;
}

void installStopHandler(void (*onStop)()) {
    gOnStop = onStop;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // The first signal asks the job to stop; a second one ends the program at once.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace fennick
