// fennick-cli: the command-line front end. It runs the very download, erase and port
// sequences of the window's worker (src/jobs/) on the same engines, with the information
// text on standard output and the log on standard error.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <filesystem>
#include <system_error>

#include "cli/CommandLine.h"
#include "cli/ConsoleSink.h"
#include "cli/GangRun.h"
#include "cli/SvfToXsvfCommand.h"
#include "jobs/ChainDetection.h"
#include "jobs/FileInfo.h"
#include "jobs/JobRequest.h"
#include "jobs/JobRunner.h"
#include "jobs/MethodTable.h"
#include "jobs/PortCommands.h"
#include "jobs/Verdict.h"
#include "link/RomTypes.h"
#include "platform/AdapterPort.h"
#include "platform/Host.h"
#include "platform/StopFlag.h"
#include "platform/UsbSerialDevices.h"
#include "sim/SimulatedPort.h"
#include "writers/FileChecks.h"

#ifndef FENNICK_VERSION
#define FENNICK_VERSION "unknown"
#endif

namespace {

using fennick::cli::CliRequest;

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// The shells' convention for a program ended by SIGINT (128 + 2).
constexpr int kExitInterrupted = fennick::cli::kExitStopped;

// The runner of the job under way, whose stop flag Ctrl-C (SIGINT / SIGTERM; on Windows
// also the console's close) sets. A signal handler may only touch lock-free atomics: the
// pointer and the flag are.
std::atomic<fennick::JobRunner*> gRunner{nullptr};
static_assert(std::atomic<fennick::JobRunner*>::is_always_lock_free);
static_assert(fennick::StopFlag::is_always_lock_free);
void onStopRequest() {
    if (fennick::JobRunner* runner = gRunner.load()) {
        runner->requestStop();
    }
}

// Makes `runner` the one a stop request reaches, for as long as it lives.
class StopTarget {
  public:
    explicit StopTarget(fennick::JobRunner& runner) {
        gRunner.store(&runner);
        // The first request asks the job to stop; a second one ends the program at once.
        fennick::installStopHandler(onStopRequest);
    }
    ~StopTarget() { gRunner.store(nullptr); }
    StopTarget(const StopTarget&) = delete;
    StopTarget& operator=(const StopTarget&) = delete;
};

// Virtual ports built into the program, such as the simulated adapter "SIM".
// This is the one place where they are registered.
void registerBuiltInPorts() {
    fennick::sim::registerSimulatedPort();
}

void printResult(int result) {
    std::fprintf(stderr, "Result: %d\n", result);
}

fennick::ConsoleSink::Verbosity sinkVerbosity(CliRequest::Verbosity verbosity) {
    switch (verbosity) {
        case CliRequest::Verbosity::Quiet:
            return fennick::ConsoleSink::Verbosity::Quiet;
        case CliRequest::Verbosity::Verbose:
            return fennick::ConsoleSink::Verbosity::Verbose;
        default:
            return fennick::ConsoleSink::Verbosity::Normal;
    }
}

// "--port auto": the one CDC-ACM adapter plugged in, said in the log; false (with the
// reason on standard error) when there is none or more than one.
bool resolveAutoPort(std::string& port, fennick::ConsoleSink& sink) {
    if (port != fennick::cli::kAutoPort) {
        return true;
    }
    const fennick::AutoPortChoice choice = fennick::chooseAutoPort(fennick::listUsbSerialDevices());
    if (!choice.chosen) {
        std::fprintf(stderr, "fennick-cli: --port auto: %s\n", choice.message.c_str());
        return false;
    }
    sink.writeLog("Port auto: " + choice.message, true);
    port = choice.path;
    return true;
}

std::uint64_t fileBytes(const std::string& name) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(fennick::pathFromUtf8(name), ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

// The download, erase or chain detection the request asks for: the table or the file's
// information on standard output, the log, the verdict and "Result: N" on standard error.
int runJob(CliRequest request) {
    const bool detect = request.action == CliRequest::Action::Detect;
    const fennick::MethodRow* row = fennick::findMethod(request.method);
    if (row == nullptr && !detect) {
        std::fprintf(stderr, "fennick-cli: method %s is not available in this build\n",
                     request.methodName.c_str());
        return kExitFailure;
    }

    fennick::AdapterPort port;
    fennick::JobRunner runner(port);
    runner.setDeadAdapterLimitMs(request.replyTimeoutMs);
    // Only a job has something to stop; a scan or a check simply ends at the signal.
    const StopTarget stopTarget(runner);
    if (request.gang) {
        // Every adapter shares the runner's stop flag: Ctrl-C stops them all, and the
        // summary says where each one was left; the exit status follows the summary.
        return fennick::cli::runGang(request, runner);
    }
    fennick::ConsoleSink sink;
    sink.setVerbosity(sinkVerbosity(request.verbosity));
    sink.setConsoleLines(request.verbosity == CliRequest::Verbosity::Verbose);
    if (!resolveAutoPort(request.port, sink)) {
        return kExitFailure;
    }
    if (request.methodFromFile && !detect) {
        sink.writeLog("Method " + request.methodName + " (from the file's extension " +
                          fennick::fileExtension(request.file) + ")",
                      true);
    }
    if (request.action == CliRequest::Action::Download) {
        sink.setJobBytes(fileBytes(request.file));
    }
    const fennick::JobReport report =
        runner.run(fennick::cli::jobRequestOf(request, {request.port}), sink);
    std::fflush(stdout);
    const fennick::Verdict& verdict = report.verdict;
    if (verdict.kind != fennick::Verdict::Kind::Ok) {
        // A quiet run that did not succeed shows what happened after all.
        sink.releaseHeldLog();
    }
    sink.writePlainLine(verdict.text);
    sink.writePlainLine("Result: " + std::to_string(report.result.code));
    // The verdict decides, once: a stop that comes after the job had ended changes nothing.
    switch (verdict.kind) {
        case fennick::Verdict::Kind::Ok:
            return kExitSuccess;
        case fennick::Verdict::Kind::Stopped:
            return kExitInterrupted;
        case fennick::Verdict::Kind::Failed:
            break;
    }
    return kExitFailure;
}

// The CDC-ACM devices as the system lists them (sysfs; SetupAPI on Windows): nothing is
// opened, so no board is reset.
int listPorts() {
    const std::vector<fennick::UsbSerialDevice> devices = fennick::listUsbSerialDevices();
    for (const fennick::UsbSerialDevice& device : devices) {
        std::printf("%s\n", fennick::describeUsbSerialDevice(device).c_str());
    }
    std::fflush(stdout);
    std::fprintf(stderr, "%zu ports found.\n", devices.size());
    printResult(0);
    return kExitSuccess;
}

// What the file holds and whether the method would take it, without an adapter. A file
// that several methods read is described for each of them; the status is 0 when every one
// would take it.
int describeFile(const CliRequest& request) {
    const fennick::MethodRow* romRow = fennick::findMethod(request.method);
    fennick::AdapterPort unused;  // a look at a file touches no adapter
    const fennick::JobRunner runner(unused);
    std::vector<fennick::MethodId> methods = request.infoMethods;
    if (methods.empty() || !fennick::filecheck::fileAccess(request.file).readable()) {
        // A file that cannot be read is that for every method: said once.
        methods.assign(1, request.method);
    }
    bool allTake = true;
    for (std::size_t i = 0; i < methods.size(); ++i) {
        const fennick::MethodRow* row = fennick::findMethod(methods[i]);
        // --rom is the ROM of the method that has them; the others describe without it.
        const bool romApplies =
            request.romGiven && row != nullptr && romRow != nullptr && row->rom == romRow->rom;
        CliRequest one = request;
        one.method = methods[i];
        if (!romApplies) {
            one.rom = fennick::RomType();
        }
        const fennick::FileInfo info = runner.describe(fennick::cli::jobRequestOf(one, {}));
        if (i > 0) {
            std::fputs("\n", stdout);
        }
        std::fputs(info.text.c_str(), stdout);
        std::fflush(stdout);
        if (!info.valid) {
            allTake = false;
            if (methods.size() > 1 && row != nullptr) {
                std::fprintf(stderr, "fennick-cli: %s would be refused by %s: %s\n",
                             request.file.c_str(), row->cliName, info.refusal.c_str());
            } else {
                std::fprintf(stderr, "fennick-cli: %s would be refused: %s\n", request.file.c_str(),
                             info.refusal.c_str());
            }
        }
    }
    return allTake ? kExitSuccess : kExitFailure;
}

int checkPort(const std::string& name) {
    fennick::AdapterPort port;
    fennick::ConsoleSink sink;
    const bool good = fennick::checkPort(port, sink, name);
    // The verdict the help promises, on standard output; the log says why.
    std::printf("%s: %s\n", good ? "GOOD" : "BAD", name.c_str());
    std::fflush(stdout);
    printResult(good ? 0 : -1);
    return good ? kExitSuccess : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    fennick::prepareConsoleOutput();
    std::vector<std::string> args = fennick::utf8Arguments(argc, argv);
    if (!args.empty()) {
        args.erase(args.begin());  // the program's own name
    }
    if (fennick::cli::isSvfToXsvf(args)) {
        return fennick::cli::runSvfToXsvf(args);
    }
    const fennick::cli::ParseResult parsed = fennick::cli::parseCommandLine(args);
    if (!parsed.ok) {
        std::fprintf(stderr, "fennick-cli: %s\n%s", parsed.error.c_str(),
                     fennick::cli::usageText().c_str());
        return kExitUsage;
    }
    const CliRequest& request = parsed.request;
    switch (request.action) {
        case CliRequest::Action::Help:
            std::fputs(fennick::cli::helpText().c_str(), stdout);
            return kExitSuccess;
        case CliRequest::Action::Version:
            std::printf("fennick-cli %s\n", FENNICK_VERSION);
            return kExitSuccess;
        case CliRequest::Action::Info:
            return describeFile(request);
        default:
            break;
    }

    registerBuiltInPorts();
    switch (request.action) {
        case CliRequest::Action::ListPorts:
            return listPorts();
        case CliRequest::Action::CheckPort:
            return checkPort(request.port);
        default:
            return runJob(request);
    }
}
