#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <wx/thread.h>

#include "jobs/DownloadJob.h"
#include "platform/AdapterPort.h"

namespace fennick {

class WorkerWindow;

// The worker's argument fields, as the window fills them before posting a command.
struct WorkerRequest {
    std::string portName;    // download / erase: the port shown in ID_OPENPORTNAME
    std::string argument;    // check: the port name; download: the programming file
    std::string vendorText;  // download / erase: vendor page title
    std::string methodText;  // download / erase: method page title
    MethodId method = MethodId::Xsvf;
    int mode = 0;     // first job argument
    int romType = 0;  // second job argument
    // Download / erase / detection on several adapters at once (the port page's "Gang"):
    // with two or more names the job runs on all of them and portName is not used.
    std::vector<std::string> gangPorts;
};

// The worker thread: every action that touches the adapter runs here, one command at a
// time, so the window stays responsive. It owns the adapter's port.
//
// Hand-over: the window writes the argument fields, then the command field (release);
// the worker reads the command (acquire), then the fields, runs the command and writes
// the command back to 0 (release) after its last read of the fields.
class MyThread : public wxThread {
  public:
    static constexpr int kNoCommand = 0;
    static constexpr int kListPorts = 1;
    static constexpr int kCheckPort = 2;
    static constexpr int kDownload = 12;
    static constexpr int kQuit = 13;
    // Erase-only job of the page's ROM (job 101 or 102), posted by the ERASE buttons.
    static constexpr int kErase = 14;
    // Detection of the JTAG chain behind the checked port (or every gang port), posted by
    // the "Detect Chain" buttons.
    static constexpr int kDetect = 15;
    // "File Info": what the request's file holds and whether its method would take it,
    // written to the information box (stoppable; the adapter is not touched).
    static constexpr int kFileInfo = 16;

    static constexpr int kPollIntervalMs = 10;

    // The thread is joinable: the window posts kQuit when it closes and waits for it.
    explicit MyThread(WorkerWindow* window);
    ~MyThread() override;

    // Creates the thread with the default stack size and starts it.
    bool start();

    // Window thread. Returns false (and posts nothing) while a command is posted or runs.
    bool post(int command, const WorkerRequest& request = WorkerRequest());
    // A command has been posted and not yet finished. The window refuses new commands and
    // page changes while this holds.
    bool isBusy() const;
    // The busy flag proper: a command has been taken and runs.
    bool isRunning() const { return busy_.load(std::memory_order_acquire); }
    // The fields as last posted (window thread).
    const WorkerRequest& lastRequest() const { return request_; }
    int lastPostedCommand() const { return lastPosted_; }

    // How the last download, erase or detection ended; read it once the worker is idle.
    const JobResult& lastResult() const { return result_; }

    // Asks a running download or erase to stop (any thread).
    void requestStop();
    // The dead-adapter limit of the jobs to come (any thread): SerialPort's, for the one
    // port and every port of a gang.
    void setDeadAdapterLimitMs(long long milliseconds);
    long long deadAdapterLimitMs() const { return deadAdapterLimitMs_.load(); }

    // Window thread: waits for the running command to end, posts kQuit and joins the
    // thread. Safe to call more than once and when the thread never ran.
    void quitAndWait();

  protected:
    ExitCode Entry() override;

  private:
    void runCommand(int command);
    void listPorts();
    void checkPort();
    void download();
    void erase();
    void detect();
    void fileInfo();
    bool gangRequested() const { return request_.gangPorts.size() > 1; }
    // The download, erase or detection of the request on every gang port at once.
    enum class GangWork { Download, Erase, Detect };
    JobResult runGang(GangWork work);
    // The download the window asked for (an erase is the same without its file).
    DownloadRequest jobRequest() const;

    WorkerWindow* window_;
    AdapterPort port_;
    DownloadJob job_;
    // The stop flag of a gang's adapters; STOP sets it along with the single job's.
    StopFlag gangStop_{0};
    // The stop flag of a "File Info" look; STOP sets it too.
    StopFlag fileInfoStop_{0};

    std::atomic<int> command_{kNoCommand};
    std::atomic<bool> busy_{false};
    bool quit_ = false;  // worker thread only
    WorkerRequest request_;
    std::atomic<long long> deadAdapterLimitMs_{SerialPort::kDefaultDeadAdapterLimitMs};
    JobResult result_;  // written by the worker before it clears busy
    int lastPosted_ = kNoCommand;
    bool started_ = false;
    bool joined_ = false;

    std::mutex wakeMutex_;
    std::condition_variable wake_;
};

}  // namespace fennick
