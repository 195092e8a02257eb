#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/DownloadJob.h"
#include "jobs/JobResult.h"
#include "jobs/Verdict.h"
#include "log/LogSink.h"
#include "platform/StopFlag.h"

namespace fennick {

// The log sink of one adapter in a gang: every line it is given reaches the shared sink
// whole and with the port's name in front ("[SIM3] Start download. [...]"), so the lines of
// adapters that run side by side never mix inside a line. Text written without ending
// the line is held until the line ends (or flush()). Progress goes to the gang's observer
// as a gauge position (0-500), never to the shared sink's one gauge.
class PortLogSink : public LogSink {
  public:
    using ProgressObserver = std::function<void(std::size_t port, std::int32_t position)>;

    PortLogSink(std::string portName, std::size_t index, LogSink& shared,
                ProgressObserver progress = nullptr);

    void writeLog(const std::string& text, bool asLine) override;
    void writeInfo(const std::string& text, bool asLine) override;
    void showProgress(std::int32_t done, std::int32_t total) override;
    // The information box is the gang's, shared by every adapter: one adapter's job
    // does not empty it.
    void clearInfo() override {}
    void writeConsole(const std::string& line, ConsoleSource source) override;

    // Writes out what is held of an unfinished log or information line.
    void flush();

    // "[SIM3] ".
    const std::string& prefix() const { return prefix_; }

  private:
    std::string prefix_;
    std::size_t index_;
    LogSink& shared_;
    ProgressObserver progress_;
    std::string heldLog_;
    std::string heldInfo_;
};

// How one adapter of a gang ended.
struct GangPortResult {
    std::string port;
    JobResult result;
    Verdict verdict;
    double seconds = 0.0;  // wall time of this adapter's job, port opening included
};

struct GangReport {
    std::vector<GangPortResult> ports;
    // The file was checked once for all adapters and refused (missing, or not fit to
    // send); no port was opened.
    bool fileRefused = false;

    bool allSucceeded() const;
    std::size_t succeededCount() const;
    // Any adapter stopped at the user's request.
    bool anyStopped() const;
};

// One job on several adapters at once: the programming file is checked once, then every
// port gets a thread, a port object, a prefixed log sink and a DownloadJob of its own and
// runs the same download (or erase). The adapters share only the stop flag and the
// read-only request, so one that fails, vanishes or hangs to the end of its bounded waits
// neither stops nor slows the others. The shared flag stops them all.
//
// `shared` receives the lines of every adapter from several threads at once: it must be
// safe for that (ConsoleSink and the window's LogManager are).
class GangJob {
  public:
    // `stop` is the job's stop flag (its runner's): set, it stops every adapter.
    GangJob(std::vector<std::string> ports, LogSink& shared, const StopFlag& stop);
    GangJob(const GangJob&) = delete;
    GangJob& operator=(const GangJob&) = delete;

    // Called from the adapters' threads with each adapter's gauge position (0-500).
    void setProgressObserver(PortLogSink::ProgressObserver observer) {
        progress_ = std::move(observer);
    }
    // Called from an adapter's thread as soon as that adapter's job has ended.
    void setFinishObserver(std::function<void(std::size_t port, const GangPortResult&)> observer) {
        finished_ = std::move(observer);
    }

    // The request's job by its kind (download, erase or detection) on every port.
    GangReport run(const JobRequest& request, PortErrorPolicy policy = PortErrorPolicy::EndRun);

    // The request's ports are not used: every port of the gang is. The file is
    // checked once (refuseProgrammingFile) before any port is opened.
    GangReport download(const JobRequest& request,
                        PortErrorPolicy policy = PortErrorPolicy::EndRun);
    GangReport erase(const JobRequest& request, PortErrorPolicy policy = PortErrorPolicy::EndRun);
    // Detects the JTAG chain behind every adapter at once (DownloadJob::detectChain). The
    // tables are written when every adapter has ended, one block per adapter in the order
    // of the ports, each line led by its port's name, so no two tables mix; an adapter
    // that found nothing has only its verdict. Each GangPortResult's verdict is
    // detectionVerdict's.
    GangReport detectChains();

    // The dead-adapter limit of every adapter's port (SerialPort::setDeadAdapterLimitMs).
    void setDeadAdapterLimitMs(long long milliseconds) { deadAdapterLimitMs_ = milliseconds; }

    const std::vector<std::string>& ports() const { return ports_; }

  private:
    using PortJob = std::function<JobResult(DownloadJob& job, std::size_t index)>;
    using Judge = std::function<Verdict(const JobResult& result)>;
    GangReport runOnEveryPort(const PortJob& job, const Judge& judge);

    std::vector<std::string> ports_;
    LogSink& shared_;
    const StopFlag& stop_;
    PortLogSink::ProgressObserver progress_;
    std::function<void(std::size_t, const GangPortResult&)> finished_;
    long long deadAdapterLimitMs_ = SerialPort::kDefaultDeadAdapterLimitMs;
};

// The gang's outcome as one job result, for a front end that shows a single verdict (the
// window): succeeded when every adapter did ("8 adapters succeeded", its bytes the sum,
// its time the longest adapter's); stopped when any adapter was stopped; otherwise failed,
// with the adapters that did not succeed named in the reason and the first one's code.
JobResult gangResult(const GangReport& report);

// The summary table of a gang, one line each: a heading, one row per adapter in the
// order given (port, verdict, time, bytes), and a closing count:
//   Port          Verdict                                        Time      Bytes
//   SIM1          OK: 262,144 bytes written to M25P20 in 2.4 s   2.5 s    262144
//   ...
//   6 of 8 adapters succeeded.
std::vector<std::string> gangSummaryLines(const GangReport& report);

}  // namespace fennick
