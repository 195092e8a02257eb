#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/JobRequest.h"
#include "jobs/JobResult.h"
#include "jobs/MethodTable.h"
#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"
#include "writers/FileChecks.h"

namespace fennick {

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

// The download, erase and detection sequences of one adapter, shared by the window's
// worker and the command-line front end (through JobRunner) so the two cannot drift apart.
// It borrows the front end's port, log sink and stop flag. The jobs run on the calling
// thread (the worker).
//
// download():
//   "Start download. [vendor:method]" (log); file check lines (info);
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
// Each job runs on the request's first port.
class DownloadJob {
  public:
    // `stop` is the job's stop flag, owned and cleared by whoever runs the job (JobRunner);
    // null: the jobs cannot be stopped.
    DownloadJob(SerialPort& port, LogSink& log, const StopFlag* stop = nullptr);
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    // The request's job by its kind (download, erase or detection; an info request runs
    // nothing here).
    JobResult run(const JobRequest& request, PortErrorPolicy policy = PortErrorPolicy::ContinueJob);

    JobResult download(const JobRequest& request,
                       PortErrorPolicy policy = PortErrorPolicy::ContinueJob);
    // download() without the file check, for a caller that has checked the file once
    // for several jobs (a gang of adapters) and written its lines itself.
    JobResult downloadCheckedFile(const JobRequest& request,
                                  PortErrorPolicy policy = PortErrorPolicy::ContinueJob);
    JobResult erase(const JobRequest& request,
                    PortErrorPolicy policy = PortErrorPolicy::ContinueJob);
    // Detects the JTAG chain behind the adapter on the request's port:
    //   "Detect JTAG chain. [port]" (log); port open (a port that does
    //   not open ends the run with the port's reason and the port error line, whatever the
    //   policy: there is nothing to detect on a closed port); the information box
    //   emptied; the detection; the table (see jtag::chainTable), line by line to the
    //   information box, or (the box left alone) into `table` when
    //   it is given (a gang shows every adapter's table as one block); port closed.
    // The verdict is the caller's (detectionVerdict).
    JobResult detectChain(const JobRequest& request, std::vector<std::string>* table = nullptr);

    // True when the job's stop flag is set.
    bool stopRequested() const { return fennick::stopRequested(stop_); }

    // The result given for a file that is missing and for a port that did not open.
    static constexpr int kFileMissingResult = -1;
    static constexpr int kPortErrorResult = -1;
    // A file refused by its method's check before the port opened.
    static constexpr int kFileRefusedResult = -1;
    // A job stopped before its port opened: nothing was sent, and nothing passed.
    static constexpr int kStoppedBeforeSendingResult = -1002;

  private:
    JobResult download(const JobRequest& request, PortErrorPolicy policy, bool checkFile);
    bool openPort(const std::string& portName);
    void closePort();
    void startJob();
    // One log line when replies came late in the job (see SerialPort::LateReplies).
    void reportLateReplies();

    SerialPort& port_;
    LogSink& log_;
    const StopFlag* stop_;
};

}  // namespace fennick
