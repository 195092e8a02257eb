/*
 * Takes a request through to a JobResult: finds the method's row, checks the file, opens the port,
 * runs the engine through CommandExecute and closes the port again. Chain detection shares the
 * port and late-reply steps but needs no row and no engine. Late replies are cleared when a job
 * starts and reported before the port closes. What the user reads goes to the log on the way,
 * while the result carries the outcome, the code and the time taken.
 */
#include "jobs/DownloadJob.h"

#include <chrono>

#include "jobs/ChainDetection.h"
#include "jobs/CommandExecute.h"
#include "jobs/PortCommands.h"
#include "platform/Host.h"

namespace fennick {

namespace {

const char* const kComPortError = "Com-port error. Please select correct communication port.";

// The steady clock never jumps when the system time is set, so a duration cannot turn negative.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// "12 replies came late, the slowest after 340 ms" (one reply: "1 reply came late, after
// 340 ms"); empty when none did.
std::string lateRepliesText(const SerialPort::LateReplies& late) {
    if (late.count == 0) {
        return {};
    }
    const std::string ms = std::to_string(late.slowestMs) + " ms";
    if (late.count == 1) {
        return "1 reply came late, after " + ms;
    }
    return std::to_string(late.count) + " replies came late, the slowest after " + ms;
}

// Shared ending of download() and erase() for an unknown method and for a row without the wanted
// engine. It gives the same code as CommandExecute does for a job code without a method. Both
// callers reach it before the port is opened, so there is nothing to close.
JobResult reportMissingEngine(LogSink& log, const std::string& vendorText,
                              const std::string& methodText) {
    log.writeLog("This build of Fennick has no engine for [" + vendorText + ":" + methodText +
                     "]; nothing was run.",
                 true);
    return JobResult::with(JobResult::Outcome::Failed, CommandExecute::kNoEngine, "no engine");
}

}  // namespace

// Shows the findings as info lines and leaves the decision to the caller: a missing file and an
// unreadable one both come back as an access that is not readable, told apart by its kind.
filecheck::FileAccess checkProgrammingFileAccess(const std::string& name, LogSink& log) {
    const filecheck::FileAccess access = filecheck::fileAccess(name);
    if (access.readable()) {
        log.writeInfo(name + " is exist.  ", true);
        log.writeInfo("File Size:[" + std::to_string(access.size) + "]\n", true);
    } else {
        // "<name> is not found.\n", or what else keeps it from being read.
        log.writeInfo(name + " " + access.problem + ".\n", true);
    }
    return access;
}

DownloadJob::DownloadJob(SerialPort& port, LogSink& log, const StopFlag* stop)
    : port_(port), log_(log), stop_(stop) {}

// The port keeps the count of late replies, so it is cleared here for reportLateReplies() to speak
// of this job alone.
void DownloadJob::startJob() {
    port_.resetLateReplies();
}

void DownloadJob::reportLateReplies() {
    const std::string line = lateRepliesText(port_.lateReplies());
    if (!line.empty()) {
        log_.writeLog(line, true);
    }
}

// Logs just the specific reason. The callers add kComPortError after a false return and decide
// whether the job goes on.
bool DownloadJob::openPort(const std::string& portName) {
    if (port_.open(portName)) {
        return true;
    }
    // The reason stands above the general port error, which stays the job's last word.
    const std::string why = portFailureLine(port_, portName);
    if (!why.empty()) {
        log_.writeLog(why, true);
    }
    return false;
}

// Does nothing on a port that is not open, which is the case after a failed open that the policy
// let pass.
void DownloadJob::closePort() {
    if (port_.isOpen()) {
        // A stopped job may leave a reply to its last frame on the way; it must not be
        // read by the next job.
        if (stopRequested()) {
            port_.discardQueued();
        }
        port_.close();
    }
}

// Returns nullopt when the job may go on, otherwise the finished result. The checks run in order:
// missing, unreadable, then the row's own content check if it has one. A problem found by that
// check outranks a stop, so the stop flag is looked at only when the check reports nothing.
std::optional<JobResult> refuseProgrammingFile(const MethodRow& row, const std::string& fileName,
                                               LogSink& log, const StopFlag* stop) {
    const filecheck::FileAccess access = checkProgrammingFileAccess(fileName, log);
    if (access.kind == filecheck::FileAccess::Kind::Missing) {
        log.writeLog("File not found:" + fileName, true);
        log.writeLog("ERROR:" + std::to_string(DownloadJob::kFileMissingResult), true);
        return JobResult::with(JobResult::Outcome::FileRefused, DownloadJob::kFileMissingResult,
                               "file not found");
    }
    if (!access.readable()) {
        const std::string problem = fileName + " " + access.problem;
        log.writeLog("File refused: " + problem, true);
        log.writeLog("ERROR:" + std::to_string(DownloadJob::kFileRefusedResult), true);
        return JobResult::with(JobResult::Outcome::FileRefused, DownloadJob::kFileRefusedResult,
                               problem);
    }
    // A file that would put wrong data on the board is refused before the port is opened.
    if (row.checkFile) {
        const std::string problem = row.checkFile(fileName, stop, &log);
        if (!problem.empty()) {
            log.writeLog("File refused: " + problem, true);
            log.writeLog("ERROR:" + std::to_string(DownloadJob::kFileRefusedResult), true);
            return JobResult::with(JobResult::Outcome::FileRefused, DownloadJob::kFileRefusedResult,
                                   problem);
        }
        // The content check is given the stop flag too, so an empty answer after a stop does not
        // prove that the file passed.
        if (fennick::stopRequested(stop)) {
            return JobResult::with(JobResult::Outcome::Stopped,
                                   DownloadJob::kStoppedBeforeSendingResult,
                                   "stopped before the port opened");
        }
    }
    return std::nullopt;
}

// The policy does not reach detectChain(), which ends on a port that will not open whatever the
// caller chose.
JobResult DownloadJob::run(const JobRequest& request, PortErrorPolicy policy) {
    switch (request.kind) {
        case JobKind::Download:
            return download(request, policy);
        case JobKind::Erase:
            return erase(request, policy);
        case JobKind::Detect:
            return detectChain(request);
        case JobKind::Info:
            break;
    }
    return JobResult::with(JobResult::Outcome::Failed, CommandExecute::kNoEngine, "no adapter job");
}

JobResult DownloadJob::download(const JobRequest& request, PortErrorPolicy policy) {
    return download(request, policy, true);
}

// Skips refuseProgrammingFile() entirely, including the test that the file exists and its info
// lines, so the caller must have checked the file beforehand.
JobResult DownloadJob::downloadCheckedFile(const JobRequest& request, PortErrorPolicy policy) {
    return download(request, policy, false);
}

JobResult DownloadJob::download(const JobRequest& request, PortErrorPolicy policy, bool checkFile) {
    log_.writeLog("Start download. [" + request.vendorText + ":" + request.methodText + "]", true);
    startJob();

    const MethodRow* row = findMethod(request.method);
    // This also guards the later uses of *row.
    if (row == nullptr || !row->run) {
        return reportMissingEngine(log_, request.vendorText, request.methodText);
    }

    if (checkFile) {
        if (std::optional<JobResult> refused =
                refuseProgrammingFile(*row, request.fileName, log_, stop_)) {
            return *refused;
        }
    }

    // Under any policy but EndRun the engine is still called after a failed open, and its result
    // becomes the job's result.
    if (!openPort(request.portName())) {
        log_.writeLog(kComPortError, true);
        if (policy == PortErrorPolicy::EndRun) {
            return JobResult::with(JobResult::Outcome::PortError, kPortErrorResult,
                                   "the port did not open");
        }
    }
    log_.writeLog(request.fileName, true);

    CommandExecute runner(&port_, request, *row, &log_, stop_);
    // The time covers the engine and the pause at the end of CommandExecute::run(), but not the
    // file check or the opening of the port.
    const auto started = std::chrono::steady_clock::now();
    JobResult result = runner.run();
    result.seconds = secondsSince(started);
    reportLateReplies();
    // A stopped job can log this line as well, since a stop changes the outcome and keeps the
    // engine's code.
    if (row->logsErrorResult && result.code != 0) {
        log_.writeLog("ERROR:" + std::to_string(result.code), true);
    }
    closePort();
    return result;
}

JobResult DownloadJob::erase(const JobRequest& request, PortErrorPolicy policy) {
    const MethodRow* row = findMethod(request.method);
    // Worked out before the null check because the start line is logged for an unknown method too,
    // which then gets the SPI wording.
    const bool epcs = row != nullptr && row->rom == RomFamily::Epcs;
    log_.writeLog(std::string(epcs ? "Erase EPCS FLASH ROM. [" : "Erase SPI FLASH ROM. [") +
                      request.vendorText + ":" + request.methodText + "]",
                  true);
    startJob();

    if (row == nullptr || !row->erase) {
        return reportMissingEngine(log_, request.vendorText, request.methodText);
    }

    if (!openPort(request.portName())) {
        log_.writeLog(kComPortError, true);
        if (policy == PortErrorPolicy::EndRun) {
            return JobResult::with(JobResult::Outcome::PortError, kPortErrorResult,
                                   "the port did not open");
        }
    }

    // CommandExecute picks the entry by request.kind, not by the method called here, so the kind
    // must be Erase for the row's erase job to run.
    CommandExecute runner(&port_, request, *row, &log_, stop_);
    const auto started = std::chrono::steady_clock::now();
    JobResult result = runner.run();
    result.seconds = secondsSince(started);
    reportLateReplies();
    closePort();
    return result;
}

// With a table the caller receives the lines and the info box is left alone; without one they go
// to the box. When the port does not open, neither the table nor the box is touched.
JobResult DownloadJob::detectChain(const JobRequest& request, std::vector<std::string>* table) {
    const std::string& portName = request.portName();
    log_.writeLog("Detect JTAG chain. [" + portName + "]", true);
    startJob();
    if (!openPort(portName)) {
        log_.writeLog(kComPortError, true);
        return JobResult::with(JobResult::Outcome::PortError, kPortErrorResult,
                               "the port did not open");
    }
    if (table == nullptr) {
        // What the box showed before is no part of this chain.
        log_.clearInfo();
    }
    const auto started = std::chrono::steady_clock::now();
    ChainDetection detection = detectChainOnPort(&port_, &log_, stop_);
    detection.result.seconds = secondsSince(started);
    reportLateReplies();
    // An empty result is assigned too, so lines left in the caller's table from before do not
    // survive a detection that found nothing.
    if (table != nullptr) {
        *table = detection.table;
    } else {
        for (const std::string& line : detection.table) {
            log_.writeInfo(line, true);
        }
    }
    closePort();
    return detection.result;
}

}  // namespace fennick
