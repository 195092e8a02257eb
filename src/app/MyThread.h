#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <wx/thread.h>

#include "jobs/JobRunner.h"
#include "platform/AdapterPort.h"
#include "ui/WorkerCommand.h"

namespace fennick {

class WorkerWindow;

// The worker thread: every action that touches the adapter runs here, one command at a
// time, so the window stays responsive. It owns the adapter's port and the job runner.
//
// Hand-over: the window posts a command (a WorkerCommand, under the wake mutex); the worker
// takes it, marks itself busy before the command leaves the hand-over slot, runs it and
// clears busy when it is done.
class MyThread : public wxThread {
  public:
    // The thread is joinable: the window posts Quit when it closes and waits for it.
    explicit MyThread(WorkerWindow* window);
    ~MyThread() override;

    // Creates the thread with the default stack size and starts it.
    bool start();

    // Window thread. Returns false (and posts nothing) while a command is posted or runs.
    // A job (worker::RunJob) clears the runner's stop flag here, not when the worker starts
    // it: a STOP pressed right after the post counts.
    bool post(WorkerCommand command);
    // A command has been posted and not yet finished. The window refuses new commands and
    // page changes while this holds.
    bool isBusy() const;
    // The busy flag proper: a command has been taken and runs.
    bool isRunning() const { return busy_.load(std::memory_order_acquire); }
    // The command last posted, or null when none was (window thread).
    const WorkerCommand* lastPosted() const { return lastPosted_ ? &*lastPosted_ : nullptr; }
    // The request of the last posted command when it was a job, or null.
    const JobRequest* lastJob() const;

    // How the last download, erase or detection ended; read it once the worker is idle.
    const JobResult& lastResult() const { return result_; }

    // Asks the running job to stop (any thread).
    void requestStop() { runner_.requestStop(); }
    // The dead-adapter limit of the jobs to come (any thread): SerialPort's, for the one
    // port and every port of a gang.
    void setDeadAdapterLimitMs(long long milliseconds);
    long long deadAdapterLimitMs() const { return deadAdapterLimitMs_.load(); }

    // Window thread: waits for the running command to end, posts Quit and joins the
    // thread. Safe to call more than once and when the thread never ran.
    void quitAndWait();

    static constexpr int kPollIntervalMs = 10;

  protected:
    ExitCode Entry() override;

  private:
    // Runs one command on the worker thread; false for Quit.
    bool run(const WorkerCommand& command);
    void listPorts();
    void checkPort(const std::string& name);
    void runJob(const JobRequest& request);
    void fileInfo(const JobRequest& request);

    WorkerWindow* window_;
    AdapterPort port_;
    JobRunner runner_;

    std::atomic<bool> busy_{false};
    std::atomic<bool> pending_{false};     // a command waits in `posted_`
    std::optional<WorkerCommand> posted_;  // guarded by wakeMutex_
    std::atomic<long long> deadAdapterLimitMs_{SerialPort::kDefaultDeadAdapterLimitMs};
    JobResult result_;                         // written by the worker before it clears busy
    std::optional<WorkerCommand> lastPosted_;  // window thread
    bool started_ = false;
    bool joined_ = false;

    std::mutex wakeMutex_;
    std::condition_variable wake_;
};

}  // namespace fennick
