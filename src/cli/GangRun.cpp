#include "cli/GangRun.h"

#include <cstdio>

#include "cli/GangConsole.h"
#include "jobs/GangJob.h"
#include "jobs/MethodTable.h"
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
            break;
    }
    return "FAILED";
}

}  // namespace

std::vector<std::string> gangPorts(const CliRequest& request, const std::string& sysClassTty) {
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

int runGang(const CliRequest& request, StopFlag& stop) {
    const bool detect = request.action == CliRequest::Action::Detect;
    const MethodRow* row = findMethod(request.method);
    if (row == nullptr && !detect) {
        std::fprintf(stderr, "fennick-cli: method %s is not available in this build\n",
                     request.methodName.c_str());
        return kExitFailure;
    }
    const std::vector<std::string> ports = gangPorts(request);
    if (ports.empty()) {
        std::fprintf(stderr, "fennick-cli: no USB CDC-ACM adapter found (%s)\n",
                     adapterDeviceNames());
        return kExitFailure;
    }

    GangConsole console(ports);
    console.setQuiet(request.verbosity == CliRequest::Verbosity::Quiet);
    console.setConsoleLines(request.verbosity == CliRequest::Verbosity::Verbose);
    GangJob gang(ports, console, stop);
    gang.setDeadAdapterLimitMs(request.replyTimeoutMs);
    gang.setProgressObserver([&console](std::size_t port, std::int32_t position) {
        console.showPortProgress(port, position);
    });
    gang.setFinishObserver([&console](std::size_t port, const GangPortResult& result) {
        console.showPortEnded(port, stateWord(result.verdict.kind));
    });

    GangReport report;
    if (detect) {
        report = gang.detectChains();
    } else {
        // Each adapter's own port goes in as the gang runs.
        const DownloadRequest download =
            requestForMethod(*row, "", request.file, request.mode, request.romType);
        if (request.action == CliRequest::Action::Erase) {
            report = gang.erase(eraseRequestOf(download));
        } else {
            report = gang.download(download);
        }
    }
    std::fflush(stdout);
    console.endProgress();
    for (const std::string& line : gangSummaryLines(report)) {
        console.writePlainLine(line);
    }
    if (report.allSucceeded()) {
        return kExitSuccess;
    }
    return report.anyStopped() ? kExitStopped : kExitFailure;
}

}  // namespace fennick::cli
