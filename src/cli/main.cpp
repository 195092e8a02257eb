// fennick-cli: the command-line front end. It runs the very download, erase and port
// sequences of the window's worker (src/jobs/) on the same engines, with the information
// text on standard output and the log on standard error.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cli/CommandLine.h"
#include "jobs/DownloadJob.h"
#include "jobs/JobCodes.h"
#include "jobs/MethodTitles.h"
#include "jobs/PortCommands.h"
#include "log/ConsoleSink.h"
#include "platform/AdapterPort.h"
#include "sim/SimulatedPort.h"

#ifndef FENNICK_VERSION
#define FENNICK_VERSION "unknown"
#endif

namespace {

using fennick::cli::CliRequest;

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr auto kStopPollInterval = std::chrono::milliseconds(20);

// Set by SIGINT / SIGTERM. The handler may only touch a lock-free atomic; a watcher
// thread passes the request on to the running job.
std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal(int signalNumber) {
    gStopSignal.store(signalNumber);
}

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // The first signal asks the job to stop; a second one ends the program at once.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Virtual ports built into the program, such as the simulated adapter "SIM".
// This is the one place where they are registered.
void registerBuiltInPorts() {
    fennick::sim::registerSimulatedPort();
}

// Passes a stop signal on to the job for as long as the job runs. A request is repeated
// each poll so that one arriving just before the engine starts (which clears the flag)
// still reaches it.
class StopWatcher {
  public:
    explicit StopWatcher(fennick::DownloadJob& job)
        : thread_([this, &job] {
              while (!done_.load()) {
                  if (gStopSignal.load() != 0) {
                      job.requestStop();
                  }
                  std::this_thread::sleep_for(kStopPollInterval);
              }
          }) {}
    ~StopWatcher() {
        done_.store(true);
        thread_.join();
    }

  private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

void printResult(int result) {
    std::fprintf(stderr, "Result: %d\n", result);
}

int runJob(const CliRequest& request) {
    if (!fennick::DownloadJob::hasEngine(request.action == CliRequest::Action::Erase
                                             ? (request.method == fennick::job::kEpcs
                                                    ? fennick::job::kEraseEpcs
                                                    : fennick::job::kEraseSpiFlash)
                                             : request.method)) {
        std::fprintf(stderr,
                     "fennick-cli: method %s is not available: this build has no engine "
                     "for %s:%s\n",
                     request.methodName.c_str(), fennick::vendorTitle(request.method).c_str(),
                     fennick::methodTitle(request.method).c_str());
        return kExitFailure;
    }

    // Only a job has something to stop; a scan or a check simply ends at the signal.
    installStopHandlers();
    fennick::AdapterPort port;
    fennick::ConsoleSink sink;
    fennick::DownloadJob job(port, sink);
    fennick::JobOutcome outcome;
    {
        StopWatcher watcher(job);
        if (request.action == CliRequest::Action::Erase) {
            fennick::EraseRequest erase;
            erase.portName = request.port;
            erase.vendorText = fennick::vendorTitle(request.method);
            erase.methodText = fennick::methodTitle(request.method);
            erase.method = request.method;
            erase.mode = request.mode;
            erase.romType = request.romType;
            outcome = job.erase(erase, fennick::PortErrorPolicy::EndRun);
        } else {
            fennick::DownloadRequest download;
            download.portName = request.port;
            download.vendorText = fennick::vendorTitle(request.method);
            download.methodText = fennick::methodTitle(request.method);
            download.method = request.method;
            download.fileName = request.file;
            download.mode = request.mode;
            download.romType = request.romType;
            outcome = job.download(download, fennick::PortErrorPolicy::EndRun);
        }
    }
    std::fflush(stdout);
    printResult(outcome.result);
    return outcome.succeeded ? kExitSuccess : kExitFailure;
}

int listPorts() {
    fennick::AdapterPort port;
    fennick::ConsoleSink sink;
    const std::vector<std::string> found = fennick::listPorts(port, sink);
    for (const std::string& name : found) {
        std::printf("%s\n", name.c_str());
    }
    std::fflush(stdout);
    printResult(0);
    return kExitSuccess;
}

int checkPort(const std::string& name) {
    fennick::AdapterPort port;
    fennick::ConsoleSink sink;
    const bool good = fennick::checkPort(port, sink, name);
    printResult(good ? 0 : -1);
    return good ? kExitSuccess : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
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
