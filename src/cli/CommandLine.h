#pragma once

#include <string>
#include <vector>

#include "jobs/MethodTable.h"

namespace fennick::cli {

// One run of fennick-cli as the command line asks for it.
struct CliRequest {
    enum class Action { Download, Erase, ListPorts, CheckPort, Help, Version };

    Action action = Action::Help;
    std::string port;  // --port (Download, Erase; the first one) or the name of --check-port
    // Every --port given, in order. With more than one, or with "auto-all", the job runs
    // on all of them at once (gang is set).
    std::vector<std::string> ports;
    bool gang = false;
    std::string methodName;  // as given: "spi"
    MethodId method = MethodId::Xsvf;
    int mode = 0;  // XSVF download mode or the command letter of the method
    int romType = 0;
    std::string file;
};

// The --port value that stands for every USB CDC-ACM adapter found.
inline constexpr const char* kAllAdapters = "auto-all";

struct ParseResult {
    bool ok = false;
    std::string error;  // one line, without the program name, when !ok
    CliRequest request;
};

// Reads the arguments after the program name:
//   --port PORT [--port PORT...] --method METHOD [--mode short|long] [--rom NAME] [--erase]
//   [FILE]
//   --list-ports | --check-port NAME | --help | --version
// Options also take the form --option=VALUE; "--" ends the options.
ParseResult parseCommandLine(const std::vector<std::string>& args);

// The short usage shown after a usage error, and the full help of --help.
std::string usageText();
std::string helpText();

}  // namespace fennick::cli
