#pragma once

#include <string>

#include "jobs/JobRequest.h"
#include "jobs/JobResult.h"
#include "jobs/MethodTable.h"
#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick {

// Runs one programming job on the calling thread: hands the method's engine (its download
// or its erase-only job) the request, the row's protocol letter, the port, the log sink and
// the stop flag, and says how the job ended.
class CommandExecute {
  public:
    // The job of the request's kind (an erase runs the row's erase-only job, anything else
    // its download). `stop` is the job's stop flag, owned and cleared by whoever runs the
    // job and polled by the engine; null: the job cannot be stopped.
    CommandExecute(SerialPort* port, const JobRequest& request, const MethodRow& row, LogSink* log,
                   const StopFlag* stop = nullptr);
    // The job whose command code is `code` (the built-in methods' download and erase codes),
    // with the request's file, mode and ROM.
    CommandExecute(SerialPort* port, std::string fileName, int code, int mode, int romType,
                   LogSink* log, const StopFlag* stop = nullptr);

    // Runs the job. A code that no method has runs nothing (outcome failed, code
    // kNoEngine). A job that was asked to stop ends as stopped, whatever its code, unless
    // its engine had already shown that it passed (JobResult::passShown).
    JobResult run();

    // The code of a job that no method runs.
    static constexpr int kNoEngine = -1000;

  private:
    SerialPort* port_;
    LogSink* log_;
    JobRequest request_;
    const EngineEntry* entry_;  // null: no engine
    int letter_ = 0;
    const StopFlag* stop_;
};

}  // namespace fennick
