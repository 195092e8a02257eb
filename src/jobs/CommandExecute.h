#pragma once

#include <string>

#include "jobs/JobResult.h"
#include "jobs/MethodTable.h"
#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick {

// Runs one programming job on the calling thread: finds the method whose download or
// erase-only job has the command code, hands its engine the port, the log sink and the
// stop flag, and says how the job ended.
class CommandExecute {
  public:
    // `stop` is the job's stop flag, set by the front end and polled by the engine; it is
    // cleared by whoever starts the job. Without one the runner keeps a flag of its own,
    // cleared when run() starts and set by requestStop().
    CommandExecute(SerialPort* port, std::string fileName, int code, int mode, int romType,
                   LogSink* log, StopFlag* stop = nullptr);
    // The same for an engine entry of a method's row (its download or its erase), as the
    // front ends' jobs run it: the row itself, no command code between.
    CommandExecute(SerialPort* port, std::string fileName, const EngineEntry& entry, int mode,
                   int romType, LogSink* log, StopFlag* stop = nullptr);

    // Runs the job. A code that no method has runs nothing (outcome failed, code
    // kNoEngine). A job that was asked to stop ends as stopped, whatever its code, unless
    // its engine had already shown that it passed (JobResult::passShown).
    JobResult run();

    // Safe from any thread while run() is under way.
    void requestStop() { stop_->store(1); }

    // The code of a job that no method runs.
    static constexpr int kNoEngine = -1000;

  private:
    SerialPort* port_;
    LogSink* log_;
    std::string fileName_;
    const EngineEntry* entry_;  // null: no engine
    int mode_;
    int romType_;
    StopFlag ownStop_{0};
    StopFlag* stop_;
    bool ownsStop_;
};

}  // namespace fennick
