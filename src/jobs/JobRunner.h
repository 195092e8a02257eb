#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "jobs/DownloadJob.h"
#include "jobs/FileInfo.h"
#include "jobs/GangJob.h"
#include "jobs/JobRequest.h"
#include "jobs/JobResult.h"
#include "jobs/Verdict.h"
#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick {

// How a job ended, as both front ends show it.
struct JobReport {
    // The job's result; for a gang, the gang's as one (gangResult).
    JobResult result;
    // The one-line verdict (verdictOf, detectionVerdict; for a gang the verdict on the gang's
    // result).
    Verdict verdict;
    // Every adapter's result, when the job ran on a gang.
    std::optional<GangReport> gang;
};

// Runs the jobs of one front end: a request on its one port (DownloadJob) or on every port
// of a gang at once (GangJob), and a look at a file (describeFile). It owns the jobs' stop
// flag: requestStop() stops the job under way, whichever it is; clearStop() makes the flag
// ready for the next job, and the front end calls it when it takes a job on (not when the
// job starts: a stop that comes in between counts).
//
// The window's worker and fennick-cli each have one runner; the port is the front end's
// (borrowed), a gang's adapters get ports of their own.
class JobRunner {
  public:
    using ProgressObserver = PortLogSink::ProgressObserver;
    using FinishObserver = std::function<void(std::size_t port, const GangPortResult&)>;

    explicit JobRunner(SerialPort& port) : port_(port) {}
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Runs a download, erase or detection on the calling thread, with its lines to `log`
    // (for a gang `log` receives every adapter's lines from their threads at once: it must
    // be safe for that). A port that does not open ends the job there.
    JobReport run(const JobRequest& request, LogSink& log);
    // What the request's file holds and whether its method would take it (the adapter is
    // not touched); the stop flag ends a long read early.
    FileInfo describe(const JobRequest& request) const;

    // A gang's adapters report their gauge positions (0-500) and their ends here, from
    // their threads.
    void setGangObservers(ProgressObserver progress, FinishObserver finished) {
        progress_ = std::move(progress);
        finished_ = std::move(finished);
    }
    // The dead-adapter limit of the jobs to come (SerialPort::setDeadAdapterLimitMs), for
    // the one port and every port of a gang.
    void setDeadAdapterLimitMs(long long milliseconds);

    // Any thread, and a signal handler: the flag is a lock-free atomic.
    void requestStop() noexcept { stop_.store(1); }
    void clearStop() noexcept { stop_.store(0); }
    bool stopRequested() const noexcept { return stop_.load() != 0; }

  private:
    SerialPort& port_;
    StopFlag stop_{0};
    long long deadAdapterLimitMs_ = SerialPort::kDefaultDeadAdapterLimitMs;
    ProgressObserver progress_;
    FinishObserver finished_;
};

}  // namespace fennick
