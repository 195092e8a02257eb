/*
 * Sends a request to a GangJob or a DownloadJob, as isGang() decides, and turns the result into
 * one report with its verdict. Both get the runner's stop flag, which run() does not clear.
 */
#include "jobs/JobRunner.h"

#include "jobs/ChainDetection.h"

namespace fennick {

void JobRunner::setDeadAdapterLimitMs(long long milliseconds) {
    // Kept as well as passed on, because run() hands the kept value to a gang, whose adapters have
    // their own ports.
    deadAdapterLimitMs_ = milliseconds;
    port_.setDeadAdapterLimitMs(milliseconds);
}

JobReport JobRunner::run(const JobRequest& request, LogSink& log) {
    JobReport report;
    const bool detect = request.kind == JobKind::Detect;
    if (request.isGang()) {
        GangJob gang(request.ports, log, stop_);
        gang.setDeadAdapterLimitMs(deadAdapterLimitMs_);
        gang.setProgressObserver(progress_);
        gang.setFinishObserver(finished_);
        report.gang = gang.run(request, PortErrorPolicy::EndRun);
        report.result = gangResult(*report.gang);
    } else {
        port_.setDeadAdapterLimitMs(deadAdapterLimitMs_);
        DownloadJob job(port_, log, &stop_);
        report.result = job.run(request, PortErrorPolicy::EndRun);
    }
    // A detection request leaves `method` at its default, so its verdict must not be worded by
    // method.
    report.verdict = detect
                         ? detectionVerdict(report.result)
                         : verdictOf(request.method, report.result, request.kind == JobKind::Erase);
    return report;
}

FileInfo JobRunner::describe(const JobRequest& request) const {
    return describeFile(request.fileName, request.method, request.rom, &stop_);
}

}  // namespace fennick
