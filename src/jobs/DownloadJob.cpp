#include "jobs/DownloadJob.h"

#include <filesystem>
#include <system_error>

#include "jobs/CommandExecute.h"
#include "jobs/JobCodes.h"
#include "jobs/JobVerdictSink.h"
#include "xilinx/XsvfTransport.h"

namespace fennick {

namespace {

const char* const kComPortError = "Com-port error. Please select correct communication port.";

// The information-box lines of the file check. Returns false when the file is missing.
// Only a regular file counts: a directory or a FIFO would leave the engine reading
// nothing or waiting forever.
bool checkFile(const std::string& name, LogSink& log) {
    std::error_code ec;
    const std::filesystem::path path(name);
    if (!name.empty() && std::filesystem::is_regular_file(path, ec)) {
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec) {
            log.writeInfo(name + " is exist.  ", true);
            log.writeInfo("File Size:[" + std::to_string(size) + "]\n", true);
            return true;
        }
    }
    log.writeInfo(name + " is not found.\n", true);
    return false;
}

void reportMissingEngine(LogSink& log, const std::string& vendorText,
                         const std::string& methodText) {
    log.writeLog("This build of Fennick has no engine for [" + vendorText + ":" + methodText +
                     "]; nothing was run.",
                 true);
}

}  // namespace

DownloadJob::DownloadJob(SerialPort& port, LogSink& log) : port_(port), log_(log) {}

bool DownloadJob::hasEngine(int code) {
    return CommandExecute::hasEngine(code);
}

void DownloadJob::requestStop() {
    stop_.store(1);
    stopSeen_.store(true);
    std::lock_guard<std::mutex> lock(currentMutex_);
    if (current_ != nullptr) {
        current_->requestStop();
    }
}

bool DownloadJob::stopRequested() const {
    return stopSeen_.load();
}

bool DownloadJob::openPort(const std::string& portName) {
    return port_.open(portName);
}

void DownloadJob::closePort() {
    if (port_.isOpen()) {
        port_.close();
    }
}

int DownloadJob::runEngine(int code, const std::string& fileName, int mode, int romType,
                           LogSink& sink) {
    if (code == job::kXsvf) {
        // Called directly, with this job's stop flag, so that its result can be reported.
        // The player's end-of-run console lines are not shown: standard output carries the
        // information box on the command line, and the window has no console.
        return runXsvfJob(&port_, fileName, mode, &sink, &stop_, nullptr);
    }
    CommandExecute runner(&port_, fileName, code, mode, romType, &sink);
    {
        std::lock_guard<std::mutex> lock(currentMutex_);
        current_ = &runner;
    }
    const int result = runner.run();
    {
        std::lock_guard<std::mutex> lock(currentMutex_);
        current_ = nullptr;
    }
    return result;
}

JobOutcome DownloadJob::download(const DownloadRequest& request, PortErrorPolicy policy) {
    JobOutcome outcome;
    log_.writeLog("Start download. [" + request.vendorText + ":" + request.methodText + "]", true);
    stop_.store(0);
    stopSeen_.store(false);

    if (!hasEngine(request.method)) {
        reportMissingEngine(log_, request.vendorText, request.methodText);
        outcome.stage = JobOutcome::Stage::EngineMissing;
        outcome.result = job::kNoEngine;
        return outcome;
    }

    if (!checkFile(request.fileName, log_)) {
        log_.writeLog("File not found:" + request.fileName, true);
        log_.writeLog("ERROR:" + std::to_string(kFileMissingResult), true);
        outcome.stage = JobOutcome::Stage::FileMissing;
        outcome.result = kFileMissingResult;
        return outcome;
    }

    if (!openPort(request.portName)) {
        log_.writeLog(kComPortError, true);
        if (policy == PortErrorPolicy::EndRun) {
            outcome.stage = JobOutcome::Stage::PortError;
            outcome.result = kPortErrorResult;
            return outcome;
        }
    }
    log_.writeLog(request.fileName, true);

    JobVerdictSink verdict(log_);
    const int result =
        runEngine(request.method, request.fileName, request.mode, request.romType, verdict);
    if (request.method == job::kXsvf && result != 0) {
        log_.writeLog("ERROR:" + std::to_string(result), true);
    }
    closePort();

    outcome.stage = JobOutcome::Stage::Ran;
    outcome.result = result;
    outcome.stopped = stopSeen_.load();
    outcome.succeeded = !outcome.stopped && verdict.succeeded(request.method, result);
    return outcome;
}

JobOutcome DownloadJob::erase(const EraseRequest& request, PortErrorPolicy policy) {
    JobOutcome outcome;
    const bool epcs = request.method == job::kEpcs;
    const int code = epcs ? job::kEraseEpcs : job::kEraseSpiFlash;
    log_.writeLog(std::string(epcs ? "Erase EPCS FLASH ROM. [" : "Erase SPI FLASH ROM. [") +
                      request.vendorText + ":" + request.methodText + "]",
                  true);
    stop_.store(0);
    stopSeen_.store(false);

    if ((request.method != job::kSpiFlash && !epcs) || !hasEngine(code)) {
        reportMissingEngine(log_, request.vendorText, request.methodText);
        outcome.stage = JobOutcome::Stage::EngineMissing;
        outcome.result = job::kNoEngine;
        return outcome;
    }

    if (!openPort(request.portName)) {
        log_.writeLog(kComPortError, true);
        if (policy == PortErrorPolicy::EndRun) {
            outcome.stage = JobOutcome::Stage::PortError;
            outcome.result = kPortErrorResult;
            return outcome;
        }
    }

    JobVerdictSink verdict(log_);
    const int result = runEngine(code, std::string(), request.mode, request.romType, verdict);
    closePort();

    outcome.stage = JobOutcome::Stage::Ran;
    outcome.result = result;
    outcome.stopped = stopSeen_.load();
    outcome.succeeded = !outcome.stopped && verdict.succeeded(code, result);
    return outcome;
}

}  // namespace fennick
