#include "app/MyThread.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <wx/utils.h>

#include "app/WorkerWindow.h"
#include "jobs/FileInfo.h"
#include "jobs/GangJob.h"
#include "jobs/PortCommands.h"

namespace fennick {

namespace {
// Calls the overload for the alternative a variant holds.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;
}  // namespace

MyThread::MyThread(WorkerWindow* window)
    : wxThread(wxTHREAD_JOINABLE), window_(window), runner_(port_) {}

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
    // The worker sets busy before it takes a command out of the slot, so there is no gap
    // in which a second post could overwrite the first.
    return busy_.load(std::memory_order_acquire) || pending_.load(std::memory_order_acquire);
}

const JobRequest* MyThread::lastJob() const {
    const auto* job = lastPosted_ ? std::get_if<worker::RunJob>(&*lastPosted_) : nullptr;
    return job != nullptr ? &job->request : nullptr;
}

bool MyThread::post(WorkerCommand command) {
    if (isBusy() || joined_) {
        return false;
    }
    if (std::holds_alternative<worker::RunJob>(command)) {
        runner_.clearStop();
    }
    lastPosted_ = command;
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        posted_ = std::move(command);
        pending_.store(true, std::memory_order_release);
    }
    wake_.notify_one();
    window_->commandPosted();
    return true;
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
        posted_ = worker::Quit{};
        pending_.store(true, std::memory_order_release);
    }
    wake_.notify_one();
    Wait();
    joined_ = true;
}

wxThread::ExitCode MyThread::Entry() {
    for (;;) {
        WorkerCommand command;
        {
            std::unique_lock<std::mutex> lock(wakeMutex_);
            wake_.wait(lock, [this] { return posted_.has_value(); });
            busy_.store(true, std::memory_order_release);
            command = std::move(*posted_);
            posted_.reset();
            pending_.store(false, std::memory_order_release);
        }
        const bool goOn = run(command);
        busy_.store(false, std::memory_order_release);
        if (!goOn) {
            break;
        }
        window_->commandEnded();
    }
    return static_cast<ExitCode>(nullptr);
}

bool MyThread::run(const WorkerCommand& command) {
    return std::visit(Overloaded{
                          [this](const worker::ListPorts&) {
                              listPorts();
                              return true;
                          },
                          [this](const worker::CheckPort& check) {
                              checkPort(check.name);
                              return true;
                          },
                          [this](const worker::RunJob& job) {
                              runJob(job.request);
                              return true;
                          },
                          [](const worker::Quit&) { return false; },
                      },
                      command);
}

void MyThread::listPorts() {
    window_->portListCleared();
    const std::vector<std::string> found = fennick::listPorts(port_, window_->log());
    for (const std::string& name : found) {
        window_->portFound(name);
    }
    window_->portScanFinished();
}

void MyThread::checkPort(const std::string& name) {
    const bool good = fennick::checkPort(port_, window_->log(), name);
    window_->portChecked(name, good);
}

void MyThread::runJob(const JobRequest& request) {
    if (request.kind == JobKind::Info) {
        fileInfo(request);
        return;
    }
    LogSink& log = window_->log();
    runner_.setDeadAdapterLimitMs(deadAdapterLimitMs_.load());
    // The one gauge follows a gang's slowest adapter; one that has ended counts as full.
    std::mutex gaugeMutex;
    std::vector<std::int32_t> positions(request.ports.size(), 0);
    auto showSlowest = [&](std::size_t port, std::int32_t position) {
        std::lock_guard<std::mutex> lock(gaugeMutex);
        positions[port] = position;
        log.showProgress(*std::min_element(positions.begin(), positions.end()), 0);
    };
    runner_.setGangObservers(showSlowest, [&](std::size_t port, const GangPortResult&) {
        showSlowest(port, kProgressRange);
    });
    // A port that does not open ends the job there, as on the command line: the engine
    // would only meet the closed port and fail in its own words after a long wait.
    const JobReport report = runner_.run(request, log);
    runner_.setGangObservers(nullptr, nullptr);
    if (report.gang) {
        // The table is written as it is, without stamps, so its columns line up.
        for (const std::string& line : gangSummaryLines(*report.gang)) {
            log.writeLog(line + "\n", false);
        }
    }
    result_ = report.result;
    if (request.kind == JobKind::Detect) {
        window_->chainDetected(result_);
    } else {
        window_->jobFinished(result_, request.method, request.kind == JobKind::Erase);
    }
}

void MyThread::setDeadAdapterLimitMs(long long milliseconds) {
    deadAdapterLimitMs_.store(milliseconds);
}

void MyThread::fileInfo(const JobRequest& request) {
    const FileInfo info = runner_.describe(request);
    std::string text = info.text;
    if (info.stopped) {
        text += "Stopped: the file was not read to its end.\n";
    } else {
        text += info.valid ? "The method takes this file.\n" : "Refused: " + info.refusal + "\n";
    }
    window_->log().writeInfo(text, false);
    window_->fileInfoFinished();
}

}  // namespace fennick
