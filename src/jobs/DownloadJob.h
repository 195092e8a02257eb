#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/JobResult.h"
#include "jobs/MethodTable.h"
#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"
#include "writers/FileChecks.h"

namespace fennick {

// What a download needs, as the window's DOWNLOAD button or the command line fills it.
struct DownloadRequest {
    std::string portName;    // the port to open ("/dev/ttyACM0", "ttyACM0", "SIM", ...)
    std::string vendorText;  // vendor page title, "XILINX"
    std::string methodText;  // method page title, "SPI Direct"
    MethodId method = MethodId::Xsvf;
    std::string fileName;
    int mode = 0;     // XSVF download mode, or the command letter of the bulk protocol
    int romType = 0;  // ROM type of the SPI / EPCS methods
};

// What an erase needs; the method's erase-only job runs.
struct EraseRequest {
    std::string portName;
    std::string vendorText;
    std::string methodText;
    MethodId method = MethodId::SpiFlash;
    int mode = 0;
    int romType = 0;
};

// A request for the method of `row`, with its page titles, as the command line makes it.
DownloadRequest requestForMethod(const MethodRow& row, const std::string& portName,
                                 const std::string& fileName, int mode, int romType);
// The erase of the method, port and options a download request names.
EraseRequest eraseRequestOf(const DownloadRequest& download);

// What to do when the port does not open: carry on (the engine then meets the closed
// port and reports it in its own words), or end the run there. Both front ends end it: a
// job against a closed port only fails later and less clearly.
enum class PortErrorPolicy { ContinueJob, EndRun };

// The file check of a download: for a readable regular file "<name> is exist.  " and
// "File Size:[<size>]\n" (information box); otherwise "<name> is not found.\n" (or what
// else it is: "<name> is a directory, not a file.\n", "<name> cannot be read: permission
// denied.\n"). Only a regular file counts: a directory or a FIFO would leave the engine
// reading nothing or waiting for ever.
filecheck::FileAccess checkProgrammingFileAccess(const std::string& name, LogSink& log);

// Every check of a download's file before a port is opened, with its lines: the file
// check above ("File not found:<name>", "ERROR:-1" when the file is missing; "File
// refused: <name> is a directory, not a file", "ERROR:-1" when it is no readable file),
// then the method's content check ("File refused: <why>", "ERROR:-1", after the lines its
// reader would have shown in the information box). Answers the job's result when the
// file must not be sent (file refused; stopped, when `stop` was set during the content
// check), nothing when it may be.
std::optional<JobResult> refuseProgrammingFile(const MethodRow& row, const std::string& fileName,
                                               LogSink& log, const StopFlag* stop);

// The worker's download and erase sequences, shared by the window's worker and the
// command-line front end so the two cannot drift apart. One object per front end; it
// borrows the front end's port and log sink. download() and erase() run on the calling
// thread (the worker); requestStop() may be called from any thread.
//
// download():
//   "Start download. [vendor:method]" (log); stop flag cleared; file check lines (info);
//   missing file: "File not found:<name>", "ERROR:-1" (log), end;
//   port open; on failure the reason ("Port [name]: no such device") when the port gives
//   one, then "Com-port error. Please select correct communication port.";
//   the file name (log); the method's job through CommandExecute; when replies of the
//   adapter came late (after the read time-out, within the dead-adapter limit) one line
//   "12 replies came late, the slowest after 340 ms" (log); an "ERROR:<r>" line for a
//   non-zero result of the methods that log one (XSVF);
//   finally the port is closed (with the line pulse) so the next job can open it again.
// erase():
//   "Erase SPI FLASH ROM. [vendor:method]" or "Erase EPCS FLASH ROM. [vendor:method]" (log),
//   port open (same error line and policy), the method's erase-only job, port closed.
class DownloadJob {
  public:
    // `stop` is the front end's stop flag for the jobs of this object (a signal handler
    // may set it); the front end then owns clearing it. Without one the object keeps its
    // own, cleared at the start of each job and set by requestStop().
    DownloadJob(SerialPort& port, LogSink& log, StopFlag* stop = nullptr);
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    JobResult download(const DownloadRequest& request,
                       PortErrorPolicy policy = PortErrorPolicy::ContinueJob);
    // download() without the file check, for a caller that has checked the file once
    // for several jobs (a gang of adapters) and written its lines itself.
    JobResult downloadCheckedFile(const DownloadRequest& request,
                                  PortErrorPolicy policy = PortErrorPolicy::ContinueJob);
    JobResult erase(const EraseRequest& request,
                    PortErrorPolicy policy = PortErrorPolicy::ContinueJob);
    // Detects the JTAG chain behind the adapter on `portName`:
    //   "Detect JTAG chain. [port]" (log); stop flag cleared; port open (a port that does
    //   not open ends the run with the port's reason and the port error line, whatever the
    //   policy: there is nothing to detect on a closed port); the information box
    //   emptied; the detection; the table (see jtag::chainTable), line by line to the
    //   information box, or (the box left alone) into `table` when
    //   it is given (a gang shows every adapter's table as one block); port closed.
    // The verdict is the caller's (detectionVerdict).
    JobResult detectChain(const std::string& portName, std::vector<std::string>* table = nullptr);

    // Asks the running job to stop; the engine sees it at its next poll.
    void requestStop() { stop_->store(1); }
    // True when a stop was requested during the last download or erase.
    bool stopRequested() const { return fennick::stopRequested(stop_); }

    // The result given for a file that is missing and for a port that did not open.
    static constexpr int kFileMissingResult = -1;
    static constexpr int kPortErrorResult = -1;
    // A file refused by its method's check before the port opened.
    static constexpr int kFileRefusedResult = -1;
    // A job stopped before its port opened: nothing was sent, and nothing passed.
    static constexpr int kStoppedBeforeSendingResult = -1002;

  private:
    JobResult download(const DownloadRequest& request, PortErrorPolicy policy, bool checkFile);
    bool openPort(const std::string& portName);
    void closePort();
    void startJob();
    // One log line when replies came late in the job (see SerialPort::LateReplies).
    void reportLateReplies();

    SerialPort& port_;
    LogSink& log_;
    StopFlag ownStop_{0};
    StopFlag* stop_;
    bool ownsStop_;
};

}  // namespace fennick
