#pragma once

#include <string>
#include <vector>

#include "jobs/JobRequest.h"
#include "jobs/MethodTable.h"
#include "link/RomTypes.h"
#include "platform/SerialPort.h"

namespace fennick::cli {

// One run of fennick-cli as the command line asks for it.
struct CliRequest {
    enum class Action { Download, Erase, Detect, ListPorts, CheckPort, Info, Help, Version };
    // How much the run tells: Quiet only the verdict and errors, Verbose adds the players'
    // console lines.
    enum class Verbosity { Quiet, Normal, Verbose };

    Action action = Action::Help;
    std::string port;  // --port (Download, Erase, Detect; the first one) or --check-port's name
    // Every --port given, in order. With more than one, or with "auto-all", the job runs
    // on all of them at once (gang is set).
    std::vector<std::string> ports;
    bool gang = false;
    std::string methodName;  // as given: "spi"
    MethodId method = MethodId::Xsvf;
    int mode = 0;  // the download mode of a method that has several, else 0
    RomType rom;   // --rom, or the method's default ROM (none for methods without one)
    std::string file;
    Verbosity verbosity = Verbosity::Normal;
    // True when the method follows from the file's extension (no --method).
    bool methodFromFile = false;
    bool romGiven = false;  // --rom was given (--info checks the file against it)
    // --info without --method on a file that several methods read (a .rbf): each of them
    // describes it, in table order. Empty otherwise (the one method is `method`).
    std::vector<MethodId> infoMethods;
    // --reply-timeout: how long a late reply of the adapter is waited for before the
    // adapter counts as gone (SerialPort::setDeadAdapterLimitMs).
    long long replyTimeoutMs = SerialPort::kDefaultDeadAdapterLimitMs;
};

// The --port value that stands for every USB CDC-ACM adapter found (a gang).
inline constexpr const char* kAllAdapters = "auto-all";
// The port name that asks for the one CDC-ACM adapter there is.
inline constexpr const char* kAutoPort = "auto";

struct ParseResult {
    bool ok = false;
    std::string error;  // one line, without the program name, when !ok
    CliRequest request;
};

// The job the request asks for (download, erase, detect or info) on `ports`, built from
// the method's row (makeJobRequest). A method that is not in the table gives a request
// that names it and runs nothing.
JobRequest jobRequestOf(const CliRequest& request, std::vector<std::string> ports);

// Reads the arguments after the program name:
//   --port PORT [--port PORT...] [--method METHOD] [--mode short|long] [--rom NAME] [--erase]
//   [--reply-timeout SECONDS] [FILE]
//   --info FILE [--method METHOD] [--rom NAME]
//   --port PORT [--port PORT...] [--reply-timeout SECONDS] --detect
//   --list-ports | --check-port NAME | --help | --version
// plus --quiet / --verbose. Long options also take the form --option=VALUE; the short
// forms are -p -m -r -e -q -v -h -V (a value attached, "-pSIM", or as the next argument;
// flags may be bundled, "-qe"); "--" ends the options. Without --method the method follows
// from FILE's extension when exactly one method reads it; --info describes the file for
// every method that reads it.
ParseResult parseCommandLine(const std::vector<std::string>& args);

// The short usage shown after a usage error, and the full help of --help.
std::string usageText();
std::string helpText();

}  // namespace fennick::cli
