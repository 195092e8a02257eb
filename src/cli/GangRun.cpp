/*
 * Resolves the ports of a gang, runs them as one job through the JobRunner and turns the gang's
 * report into summary lines and an exit status. While the job runs, two observers carry each
 * adapter's progress and ending to a GangConsole on the stack. The progress block is removed
 * before the summary is written, so the table isn't drawn among the gauges.
 */
#include "cli/GangRun.h"

#include <cstdio>

#include "cli/GangConsole.h"
#include "jobs/GangJob.h"
#include "platform/PortNames.h"
#include "platform/UsbSerialDevices.h"

namespace fennick::cli {

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;

const char* stateWord(Verdict::Kind kind) {
    switch (kind) {
        case Verdict::Kind::Ok:
            return "OK";
        case Verdict::Kind::Stopped:
            return "STOPPED";
        case Verdict::Kind::Failed:
            // Leaves the switch, so a value outside the three enumerators reads FAILED too.
            break;
    }
    return "FAILED";
}

}  // namespace

std::vector<std::string> gangPorts(const CliRequest& request, const std::string& sysClassTty) {
    // "auto-all" expands when it is the sole port; given beside others it is returned as an
    // ordinary name.
    if (request.ports.size() == 1 && request.ports.front() == kAllAdapters) {
        std::vector<std::string> paths;
        const std::vector<UsbSerialDevice> devices =
            sysClassTty.empty() ? listUsbSerialDevices() : listUsbSerialDevices(sysClassTty);
        for (const UsbSerialDevice& device : devices) {
            paths.push_back(device.path);
        }
        return paths;
    }
    return request.ports;
}

int runGang(const CliRequest& request, JobRunner& runner) {
    const std::vector<std::string> ports = gangPorts(request);
    if (ports.empty()) {
        std::fprintf(stderr, "fennick-cli: no USB CDC-ACM adapter found (%s)\n",
                     adapterDeviceNames());
        return kExitFailure;
    }

    GangConsole console(ports);
    console.setQuiet(request.verbosity == CliRequest::Verbosity::Quiet);
    console.setConsoleLines(request.verbosity == CliRequest::Verbosity::Verbose);
    runner.setGangObservers(
        [&console](std::size_t port, std::int32_t position) {
            console.showPortProgress(port, position);
        },
        [&console](std::size_t port, const GangPortResult& result) {
            console.showPortEnded(port, stateWord(result.verdict.kind));
        });
    const JobReport job = runner.run(jobRequestOf(request, ports), console);
    // The observers hold the local console by reference and would dangle after the return.
    runner.setGangObservers(nullptr, nullptr);
    std::fflush(stdout);
    console.endProgress();
    const GangReport report = job.gang.value_or(GangReport{});
    for (const std::string& line : gangSummaryLines(report)) {
        console.writePlainLine(line);
    }
    if (report.allSucceeded()) {
        return kExitSuccess;
    }
    // A stop outranks a failure: one adapter stopped and another failed give 130, not 1.
    return report.anyStopped() ? kExitStopped : kExitFailure;
}

}  // namespace fennick::cli
