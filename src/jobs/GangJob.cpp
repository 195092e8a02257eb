/*
 * Runs one job on several adapters side by side, a thread for each port, and folds the outcomes
 * into a report, a single job result and a summary table. Download, erase and detection each hand
 * runOnEveryPort a function that starts the job and a judge that words its verdict. Every thread
 * logs through a PortLogSink of its own, which passes whole, prefixed lines to the shared sink.
 * The report's slots are laid out before the first thread starts and each thread fills only its
 * own, so they need no lock. The observers are read from the threads without one, so they must be
 * set before a run.
 */
#include "jobs/GangJob.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

#include "jobs/ChainDetection.h"
#include "jobs/CommandExecute.h"
#include "platform/AdapterPort.h"

namespace fennick {

PortLogSink::PortLogSink(std::string portName, std::size_t index, LogSink& shared,
                         ProgressObserver progress)
    : prefix_(std::string("[").append(portName).append("] ")),
      index_(index),
      shared_(shared),
      progress_(std::move(progress)) {}

// Text held from earlier calls goes out in one call with the text that ends the line: "Erasing"
// held, then " done" as a line, gives "[SIM3] Erasing done". Only `asLine` ends a log line here; a
// line break inside `text` is passed on as it is, unlike in writeInfo.
void PortLogSink::writeLog(const std::string& text, bool asLine) {
    if (!asLine) {
        heldLog_ += text;
        return;
    }
    // A line end with nothing before it is a blank line of the port's own: nothing to
    // show beside the other ports' lines.
    if (heldLog_.empty() && text.empty()) {
        return;
    }
    shared_.writeLog(prefix_ + heldLog_ + text, true);
    heldLog_.clear();
}

// Splits at line breaks inside the text too, so each line gets the prefix. With "a" held, "b\nc"
// without `asLine` writes "ab" and holds "c". An empty line is passed on as the prefix alone.
void PortLogSink::writeInfo(const std::string& text, bool asLine) {
    heldInfo_ += text;
    if (asLine) {
        heldInfo_ += '\n';
    }
    std::size_t start = 0;
    for (std::size_t end = heldInfo_.find('\n'); end != std::string::npos;
         end = heldInfo_.find('\n', start)) {
        shared_.writeInfo(prefix_ + heldInfo_.substr(start, end - start), true);
        start = end + 1;
    }
    // `start` is one past the last line break found, so this leaves just the unfinished tail; with
    // no line break it is 0 and nothing is erased.
    heldInfo_.erase(0, start);
}

// Without an observer the progress is dropped. The clamp holds the position within 0 to
// kProgressRange whatever progressPosition makes of `done` and `total`.
void PortLogSink::showProgress(std::int32_t done, std::int32_t total) {
    if (progress_) {
        progress_(index_,
                  std::clamp(progressPosition(kProgressRange, done, total), 0, kProgressRange));
    }
}

void PortLogSink::writeConsole(const std::string& line, ConsoleSource source) {
    shared_.writeConsole(prefix_ + line, source);
}

// An information line that a job left open would otherwise be lost when its sink is destroyed at
// the end of the thread.
void PortLogSink::flush() {
    if (!heldLog_.empty()) {
        shared_.writeLog(prefix_ + heldLog_, true);
        heldLog_.clear();
    }
    if (!heldInfo_.empty()) {
        shared_.writeInfo(prefix_ + heldInfo_, true);
        heldInfo_.clear();
    }
}

// A gang without ports has not succeeded: without the check for empty, 0 == 0 would pass as a
// success.
bool GangReport::allSucceeded() const {
    return !fileRefused && !ports.empty() && succeededCount() == ports.size();
}

std::size_t GangReport::succeededCount() const {
    return static_cast<std::size_t>(
        std::count_if(ports.begin(), ports.end(),
                      [](const GangPortResult& port) { return port.result.succeeded(); }));
}

bool GangReport::anyStopped() const {
    return std::any_of(ports.begin(), ports.end(), [](const GangPortResult& port) {
        return port.result.outcome == JobResult::Outcome::Stopped;
    });
}

GangJob::GangJob(std::vector<std::string> ports, LogSink& shared, const StopFlag& stop)
    : ports_(std::move(ports)), shared_(shared), stop_(stop) {}

GangReport GangJob::run(const JobRequest& request, PortErrorPolicy policy) {
    switch (request.kind) {
        case JobKind::Erase:
            return erase(request, policy);
        case JobKind::Detect:
            return detectChains();
        case JobKind::Download:
            return download(request, policy);
        // Leaves the switch for the call below, so each adapter still gets a row with a Failed
        // result and a verdict instead of the report being empty.
        case JobKind::Info:
            break;
    }
    // A look at a file needs no adapter: nothing runs on any of them.
    return runOnEveryPort(
        [](DownloadJob&, std::size_t) {
            return JobResult::with(JobResult::Outcome::Failed, CommandExecute::kNoEngine,
                                   "no adapter job");
        },
        [&](const JobResult& result) { return verdictOf(request.method, result); });
}

GangReport GangJob::download(const JobRequest& request, PortErrorPolicy policy) {
    shared_.writeLog("Start download. [" + request.vendorText + ":" + request.methodText + "] on " +
                         std::to_string(ports_.size()) + " adapters",
                     true);
    // One check for every adapter: they all program the same file. Without an engine
    // each adapter's job says so itself.
    const MethodRow* row = findMethod(request.method);
    if (row != nullptr && row->run) {
        // The one refusal is copied to every port, so gangResult and gangSummaryLines find the
        // usual row per adapter. No thread starts on this path, so neither observer is called and
        // the seconds stay 0.
        if (const std::optional<JobResult> refused =
                refuseProgrammingFile(*row, request.fileName, shared_, &stop_)) {
            GangReport report;
            // A refusal with another outcome leaves the flag false, and gangResult then goes by
            // the ports' own outcomes.
            report.fileRefused = refused->outcome == JobResult::Outcome::FileRefused;
            for (const std::string& port : ports_) {
                GangPortResult refusal;
                refusal.port = port;
                refusal.result = *refused;
                refusal.verdict = verdictOf(request.method, refusal.result);
                report.ports.push_back(std::move(refusal));
            }
            return report;
        }
    }
    return runOnEveryPort(
        [&](DownloadJob& job, std::size_t index) {
            return job.downloadCheckedFile(request.onPort(ports_[index]), policy);
        },
        [&](const JobResult& result) { return verdictOf(request.method, result); });
}

GangReport GangJob::erase(const JobRequest& request, PortErrorPolicy policy) {
    return runOnEveryPort(
        [&](DownloadJob& job, std::size_t index) {
            return job.erase(request.onPort(ports_[index]), policy);
        },
        [&](const JobResult& result) { return verdictOf(request.method, result, true); });
}

GangReport GangJob::detectChains() {
    shared_.writeLog("Detect JTAG chains on " + std::to_string(ports_.size()) + " adapters", true);
    // One table per adapter, sized before the threads start: each job fills its own element, and
    // they are read only after runOnEveryPort has joined the threads.
    std::vector<std::vector<std::string>> tables(ports_.size());
    GangReport report = runOnEveryPort(
        [&](DownloadJob& job, std::size_t index) {
            return job.detectChain(detectRequest({ports_[index]}), &tables[index]);
        },
        detectionVerdict);
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        const std::string prefix = "[" + ports_[i] + "] ";
        for (const std::string& line : tables[i]) {
            shared_.writeInfo(prefix + line, true);
        }
    }
    return report;
}

GangReport GangJob::runOnEveryPort(const PortJob& run, const Judge& judge) {
    GangReport report;
    // Sized once, up front: growing the vector later would move the slots that running threads
    // hold references to.
    report.ports.resize(ports_.size());
    std::vector<std::thread> threads;
    // Takes the vector's memory before any thread runs. An allocation that failed later would
    // throw past threads not yet joined, and destroying a joinable std::thread ends the program.
    threads.reserve(ports_.size());
    // Each thread gets a copy of this lambda, but what it captures stays a reference to this
    // call's locals and arguments. They remain valid because the function joins every thread
    // before it returns.
    const auto runPort = [&](std::size_t i) {
        GangPortResult& mine = report.ports[i];
        PortLogSink sink(ports_[i], i, shared_, progress_);
        const auto started = std::chrono::steady_clock::now();
        try {
            // The port and the job live only inside the try block, so both are gone before the
            // verdict is written. The sink stands outside it because the verdict goes through it
            // after an exception too.
            AdapterPort port;
            port.setDeadAdapterLimitMs(deadAdapterLimitMs_);
            DownloadJob job(port, sink, &stop_);
            mine.result = run(job, i);
        } catch (const std::exception& error) {
            // Nothing may leave an adapter's thread; the job did not finish, so it is a
            // failure, never a success.
            mine.result = JobResult::with(JobResult::Outcome::Failed, -1,
                                          std::string("the job broke off: ") + error.what());
        }
        mine.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        mine.verdict = judge(mine.result);
        sink.writeLog(mine.verdict.text, true);
        sink.writeLog("Result: " + std::to_string(mine.result.code), true);
        sink.flush();
        // Comes last, when the slot is complete and the adapter's lines are written out. Calls for
        // different adapters can overlap.
        if (finished_) {
            finished_(i, mine);
        }
    };
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        // Set before the thread starts, so the finish observer finds the port's name in the
        // result.
        report.ports[i].port = ports_[i];
        try {
            threads.emplace_back(runPort, i);
        } catch (const std::system_error& error) {
            // No thread exists for this slot, so the calling thread fills it, reports it and goes
            // on to the next port; the adapters already started keep running.
            GangPortResult& mine = report.ports[i];
            mine.result =
                JobResult::with(JobResult::Outcome::Failed, -1,
                                std::string("no thread for this adapter: ") + error.what());
            mine.verdict = judge(mine.result);
            shared_.writeLog("[" + ports_[i] + "] " + mine.verdict.text, true);
            if (finished_) {
                finished_(i, mine);
            }
        }
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return report;
}

namespace {

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.resize(width, ' ');
    }
    return text;
}

std::string rightAligned(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// snprintf cuts a text that does not fit, so an extreme value is shortened and never runs past the
// buffer.
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

}  // namespace

// The order of the tests decides mixed gangs: one stopped adapter makes the whole result Stopped,
// even if others failed. With SIM3 and SIM7 failing out of 8, the reason is "2 of 8 adapters
// failed (SIM3, SIM7)" and the code is SIM3's.
JobResult gangResult(const GangReport& report) {
    JobResult result;
    std::string failed;
    bool firstFailure = true;
    for (const GangPortResult& port : report.ports) {
        // The adapters run at the same time, so the longest time counts, while the bytes add up,
        // those of failed adapters included.
        result.seconds = std::max(result.seconds, port.seconds);
        result.bytes += port.result.bytes;
        if (!port.result.succeeded()) {
            failed += (failed.empty() ? "" : ", ") + port.port;
            // A flag, not a test of the code, marks the first failure, since an unsuccessful
            // result may carry code 0.
            if (firstFailure) {
                result.code = port.result.code;
                firstFailure = false;
            }
        }
    }
    const std::string total = std::to_string(report.ports.size());
    if (report.allSucceeded()) {
        result.outcome = JobResult::Outcome::Succeeded;
        result.done = total + " adapters succeeded";
    } else if (report.anyStopped()) {
        result.outcome = JobResult::Outcome::Stopped;
    } else {
        // A refused file is refused for every adapter alike: one reason says it.
        result.outcome = report.fileRefused && !report.ports.empty()
                             ? JobResult::Outcome::FileRefused
                             : JobResult::Outcome::Failed;
        // front() is reached only with the FileRefused outcome, which is chosen above only when
        // there are ports.
        result.reason = result.outcome == JobResult::Outcome::FileRefused
                            ? report.ports.front().result.reason
                            : std::to_string(report.ports.size() - report.succeededCount()) +
                                  " of " + total + " adapters failed (" + failed + ")";
    }
    return result;
}

std::vector<std::string> gangSummaryLines(const GangReport& report) {
    // The starting widths are the lengths of the headings "Port" and "Verdict"; the widest entry
    // stretches its column.
    std::size_t portWidth = 4;
    std::size_t verdictWidth = 7;
    for (const GangPortResult& port : report.ports) {
        portWidth = std::max(portWidth, port.port.size());
        verdictWidth = std::max(verdictWidth, port.verdict.text.size());
    }
    // These two columns do not grow: a longer value is printed in full and pushes its row out of
    // line.
    constexpr std::size_t kTimeWidth = 9;
    constexpr std::size_t kBytesWidth = 10;
    const std::string gap = "  ";
    std::vector<std::string> lines;
    lines.push_back(padded("Port", portWidth) + gap + padded("Verdict", verdictWidth) + gap +
                    rightAligned("Time", kTimeWidth) + gap + rightAligned("Bytes", kBytesWidth));
    for (const GangPortResult& port : report.ports) {
        lines.push_back(padded(port.port, portWidth) + gap +
                        padded(port.verdict.text, verdictWidth) + gap +
                        rightAligned(secondsText(port.seconds), kTimeWidth) + gap +
                        rightAligned(std::to_string(port.result.bytes), kBytesWidth));
    }
    lines.push_back(std::to_string(report.succeededCount()) + " of " +
                    std::to_string(report.ports.size()) + " adapters succeeded.");
    return lines;
}

}  // namespace fennick
