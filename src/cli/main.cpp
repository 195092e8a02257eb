// fennick-cli: the command-line front end. It runs the very download, erase and port
// sequences of the window's worker (src/jobs/) on the same engines, with the information
// text on standard output and the log on standard error.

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
#include "jobs/DownloadJob.h"
#include "jobs/FileInfo.h"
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

// The job's stop flag, set by Ctrl-C (SIGINT / SIGTERM; on Windows also the console's
// close) and polled by the engine. A signal handler may only touch a lock-free atomic,
// which the flag is.
fennick::StopFlag gStop{0};
static_assert(fennick::StopFlag::is_always_lock_free);
void onStopRequest() {
    gStop.store(1);
}

void installStopHandlers() {
    // The first request asks the job to stop; a second one ends the program at once.
    fennick::installStopHandler(onStopRequest);
}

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

int runJob(CliRequest request) {
    const fennick::MethodRow* row = fennick::findMethod(request.method);
    if (row == nullptr) {
        std::fprintf(stderr, "fennick-cli: method %s is not available in this build\n",
                     request.methodName.c_str());
        return kExitFailure;
    }

    // Only a job has something to stop; a scan or a check simply ends at the signal.
    installStopHandlers();
    if (request.gang) {
        // Every adapter shares the one stop flag: Ctrl-C stops them all, and the summary
        // says where each one was left; the exit status follows the summary.
        return fennick::cli::runGang(request, gStop);
    }
    fennick::AdapterPort port;
    port.setDeadAdapterLimitMs(request.replyTimeoutMs);
    fennick::ConsoleSink sink;
    sink.setVerbosity(sinkVerbosity(request.verbosity));
    sink.setConsoleLines(request.verbosity == CliRequest::Verbosity::Verbose);
    if (!resolveAutoPort(request.port, sink)) {
        return kExitFailure;
    }
    if (request.methodFromFile) {
        sink.writeLog("Method " + request.methodName + " (from the file's extension " +
                          fennick::fileExtension(request.file) + ")",
                      true);
    }
    if (request.action == CliRequest::Action::Download) {
        sink.setJobBytes(fileBytes(request.file));
    }
    fennick::DownloadJob job(port, sink, &gStop);
    fennick::JobResult result;
    const fennick::DownloadRequest download =
        fennick::requestForMethod(*row, request.port, request.file, request.mode, request.romType);
    if (request.action == CliRequest::Action::Erase) {
        result = job.erase(fennick::eraseRequestOf(download), fennick::PortErrorPolicy::EndRun);
    } else {
        result = job.download(download, fennick::PortErrorPolicy::EndRun);
    }
    std::fflush(stdout);
    const fennick::Verdict verdict =
        fennick::verdictOf(request.method, result, request.action == CliRequest::Action::Erase);
    if (verdict.kind != fennick::Verdict::Kind::Ok) {
        // A quiet run that did not succeed shows what happened after all.
        sink.releaseHeldLog();
    }
    sink.writePlainLine(verdict.text);
    sink.writePlainLine("Result: " + std::to_string(result.code));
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

// The JTAG chain behind the adapter: the table on standard output, the verdict and
// "Result: N" on standard error, as a job's.
int runDetect(CliRequest request) {
    installStopHandlers();
    if (request.gang) {
        return fennick::cli::runGang(request, gStop);
    }
    fennick::AdapterPort port;
    port.setDeadAdapterLimitMs(request.replyTimeoutMs);
    fennick::ConsoleSink sink;
    sink.setVerbosity(sinkVerbosity(request.verbosity));
    sink.setConsoleLines(request.verbosity == CliRequest::Verbosity::Verbose);
    if (!resolveAutoPort(request.port, sink)) {
        return kExitFailure;
    }
    fennick::DownloadJob job(port, sink, &gStop);
    const fennick::JobResult result = job.detectChain(request.port);
    std::fflush(stdout);
    const fennick::Verdict verdict = fennick::detectionVerdict(result);
    if (verdict.kind != fennick::Verdict::Kind::Ok) {
        sink.releaseHeldLog();
    }
    sink.writePlainLine(verdict.text);
    sink.writePlainLine("Result: " + std::to_string(result.code));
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
        const fennick::FileInfo info = fennick::describeFile(
            request.file, methods[i], romApplies ? request.romType : fennick::kNoRom);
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
        case CliRequest::Action::Detect:
            return runDetect(request);
        default:
            return runJob(request);
    }
}
