#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "jobs/JobOutcome.h"
#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick {

class CommandExecute;

// What a download needs, as the window's DOWNLOAD button or the command line fills it.
struct DownloadRequest {
    std::string portName;    // the port to open ("/dev/ttyACM0", "ttyACM0", "SIM", ...)
    std::string vendorText;  // vendor page title, "XILINX"
    std::string methodText;  // method page title, "SPI Direct"
    int method = 0;          // method index 0-6 (= the job code)
    std::string fileName;
    int mode = 0;     // XSVF download mode, or the command letter of the bulk protocol
    int romType = 0;  // ROM type of the SPI / EPCS methods
};

// What an erase needs: method job::kSpiFlash or job::kEpcs; it runs job 101 or 102.
struct EraseRequest {
    std::string portName;
    std::string vendorText;
    std::string methodText;
    int method = 0;
    int mode = 0;
    int romType = 0;
};

// What to do when the port does not open. The window carries on (the engine then meets
// the closed port and reports it in its own words); the command line ends the run.
enum class PortErrorPolicy { ContinueJob, EndRun };

// The worker's download and erase sequences, shared by the window's worker and the
// command-line front end so the two cannot drift apart. One object per front end; it
// borrows the front end's port and log sink. download() and erase() run on the calling
// thread (the worker); requestStop() may be called from any thread.
//
// download():
//   "Start download. [vendor:method]" (log); stop flag cleared; file check lines (info);
//   missing file: "File not found:<name>", "ERROR:-1" (log), end;
//   port open; on failure "Com-port error. Please select correct communication port.";
//   the file name (log); the job: method 0 through the XSVF transport, with an
//   "ERROR:<r>" line for a non-zero result, methods 1-6 through CommandExecute;
//   finally the port is closed (with the line pulse) so the next job can open it again.
// erase():
//   "Erase SPI FLASH ROM. [vendor:method]" or "Erase EPCS FLASH ROM. [vendor:method]" (log),
//   port open (same error line and policy), job 101 / 102, port closed.
class DownloadJob {
  public:
    DownloadJob(SerialPort& port, LogSink& log);
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    JobOutcome download(const DownloadRequest& request,
                        PortErrorPolicy policy = PortErrorPolicy::ContinueJob);
    JobOutcome erase(const EraseRequest& request,
                     PortErrorPolicy policy = PortErrorPolicy::ContinueJob);

    // Asks the running job to stop; the engine sees it at its next poll. A request made
    // before the job's engine starts is cleared when it starts, as the job runner does.
    void requestStop();
    // True when a stop was requested during the last download or erase.
    bool stopRequested() const;

    // True when this build can run the method's job (0-6, or the erase codes 101 / 102).
    static bool hasEngine(int code);

    // The result given for a file that is missing and for a port that did not open.
    static constexpr int kFileMissingResult = -1;
    static constexpr int kPortErrorResult = -1;

  private:
    int runEngine(int code, const std::string& fileName, int mode, int romType, LogSink& sink);
    bool openPort(const std::string& portName);
    void closePort();

    SerialPort& port_;
    LogSink& log_;
    StopFlag stop_{0};
    std::atomic<bool> stopSeen_{false};
    std::mutex currentMutex_;
    CommandExecute* current_ = nullptr;
};

}  // namespace fennick
