#include "app/MyThread.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include <wx/utils.h>

#include "app/WorkerWindow.h"
#include "jobs/FileInfo.h"
#include "jobs/GangJob.h"
#include "jobs/PortCommands.h"

namespace fennick {

MyThread::MyThread(WorkerWindow* window)
    : wxThread(wxTHREAD_JOINABLE), window_(window), job_(port_, window->log()) {}

MyThread::~MyThread() {
    quitAndWait();
}

bool MyThread::start() {
    if (started_) {
        return true;
    }
    if (Create() != wxTHREAD_NO_ERROR || Run() != wxTHREAD_NO_ERROR) {
        return false;
    }
    started_ = true;
    return true;
}

bool MyThread::isBusy() const {
    // Between the post and the worker taking the command the busy flag is not yet set;
    // a second post in that gap would overwrite the fields of the first.
    return busy_.load(std::memory_order_acquire) ||
           command_.load(std::memory_order_acquire) != kNoCommand;
}

bool MyThread::post(int command, const WorkerRequest& request) {
    if (isBusy() || joined_) {
        return false;
    }
    request_ = request;
    lastPosted_ = command;
    if (command == kFileInfo) {
        // Cleared here, not when the worker starts: a STOP pressed right after the post
        // counts.
        fileInfoStop_.store(0);
    }
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        command_.store(command, std::memory_order_release);
    }
    wake_.notify_one();
    window_->commandPosted();
    return true;
}

void MyThread::requestStop() {
    job_.requestStop();
    gangStop_.store(1);
    fileInfoStop_.store(1);
}

void MyThread::quitAndWait() {
    if (!started_ || joined_) {
        return;
    }
    // The running command writes through the window's log sink until it ends, so the
    // window must not go before it.
    while (isBusy()) {
        wxMilliSleep(kPollIntervalMs);
    }
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        command_.store(kQuit, std::memory_order_release);
    }
    wake_.notify_one();
    Wait();
    joined_ = true;
}

wxThread::ExitCode MyThread::Entry() {
    while (!quit_) {
        const int command = command_.load(std::memory_order_acquire);
        switch (command) {
            case kListPorts:
            case kCheckPort:
            case kDownload:
            case kErase:
            case kDetect:
            case kFileInfo:
                busy_.store(true, std::memory_order_release);
                runCommand(command);
                command_.store(kNoCommand, std::memory_order_release);
                busy_.store(false, std::memory_order_release);
                window_->commandEnded();
                break;
            case kQuit:
                quit_ = true;
                command_.store(kNoCommand, std::memory_order_release);
                break;
            default:
                break;
        }
        if (quit_) {
            break;
        }
        // Poll every 10 ms; a post wakes the worker at once.
        std::unique_lock<std::mutex> lock(wakeMutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(kPollIntervalMs), [this] {
            const int c = command_.load(std::memory_order_acquire);
            return c == kListPorts || c == kCheckPort || c == kDownload || c == kErase ||
                   c == kDetect || c == kFileInfo || c == kQuit;
        });
    }
    return static_cast<ExitCode>(nullptr);
}

void MyThread::runCommand(int command) {
    switch (command) {
        case kListPorts:
            listPorts();
            break;
        case kCheckPort:
            checkPort();
            break;
        case kDownload:
            download();
            break;
        case kErase:
            erase();
            break;
        case kDetect:
            detect();
            break;
        case kFileInfo:
            fileInfo();
            break;
        default:
            break;
    }
}

void MyThread::listPorts() {
    window_->portListCleared();
    const std::vector<std::string> found = fennick::listPorts(port_, window_->log());
    for (const std::string& name : found) {
        window_->portFound(name);
    }
    window_->portScanFinished();
}

void MyThread::checkPort() {
    const std::string name = request_.argument;
    const bool good = fennick::checkPort(port_, window_->log(), name);
    window_->portChecked(name, good);
}

DownloadRequest MyThread::jobRequest() const {
    DownloadRequest request;
    request.portName = request_.portName;
    request.vendorText = request_.vendorText;
    request.methodText = request_.methodText;
    request.method = request_.method;
    request.fileName = request_.argument;
    request.mode = request_.mode;
    request.romType = request_.romType;
    return request;
}

void MyThread::download() {
    const DownloadRequest request = jobRequest();
    // A port that does not open ends the job there, as on the command line: the engine would
    // only meet the closed port and fail in its own words after a long wait.
    result_ = gangRequested() ? runGang(GangWork::Download)
                              : job_.download(request, PortErrorPolicy::EndRun);
    window_->jobFinished(result_, request.method, false);
}

void MyThread::erase() {
    const EraseRequest request = eraseRequestOf(jobRequest());
    result_ =
        gangRequested() ? runGang(GangWork::Erase) : job_.erase(request, PortErrorPolicy::EndRun);
    window_->jobFinished(result_, request.method, true);
}

void MyThread::detect() {
    result_ = gangRequested() ? runGang(GangWork::Detect) : job_.detectChain(request_.portName);
    window_->chainDetected(result_);
}

void MyThread::setDeadAdapterLimitMs(long long milliseconds) {
    port_.setDeadAdapterLimitMs(milliseconds);
    deadAdapterLimitMs_.store(milliseconds);
}

void MyThread::fileInfo() {
    const FileInfo info =
        describeFile(request_.argument, request_.method, request_.romType, &fileInfoStop_);
    std::string text = info.text;
    if (info.stopped) {
        text += "Stopped: the file was not read to its end.\n";
    } else {
        text += info.valid ? "The method takes this file.\n" : "Refused: " + info.refusal + "\n";
    }
    window_->log().writeInfo(text, false);
    window_->fileInfoFinished();
}

JobResult MyThread::runGang(GangWork work) {
    gangStop_.store(0);
    LogSink& log = window_->log();
    GangJob gang(request_.gangPorts, log, gangStop_);
    gang.setDeadAdapterLimitMs(deadAdapterLimitMs_.load());
    // The one gauge follows the slowest adapter; one that has ended counts as full.
    std::mutex gaugeMutex;
    std::vector<std::int32_t> positions(request_.gangPorts.size(), 0);
    auto showSlowest = [&](std::size_t port, std::int32_t position) {
        std::lock_guard<std::mutex> lock(gaugeMutex);
        positions[port] = position;
        log.showProgress(*std::min_element(positions.begin(), positions.end()), 0);
    };
    gang.setProgressObserver(showSlowest);
    gang.setFinishObserver(
        [&](std::size_t port, const GangPortResult&) { showSlowest(port, kProgressRange); });

    GangReport report;
    // Each adapter's own port goes in as the gang runs.
    const DownloadRequest request = jobRequest();
    switch (work) {
        case GangWork::Download:
            report = gang.download(request);
            break;
        case GangWork::Erase:
            report = gang.erase(eraseRequestOf(request));
            break;
        case GangWork::Detect:
            report = gang.detectChains();
            break;
    }
    // The table is written as it is, without stamps, so its columns line up.
    for (const std::string& line : gangSummaryLines(report)) {
        log.writeLog(line + "\n", false);
    }
    return gangResult(report);
}

}  // namespace fennick
