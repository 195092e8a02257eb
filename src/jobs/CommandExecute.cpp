#include "jobs/CommandExecute.h"

#include <utility>

#include "jobs/MethodTable.h"
#include "platform/Sleep.h"

namespace fennick {

namespace {
constexpr int kPauseAfterJobMs = 10;

// The engine entry a command code names: a row's download or erase-only job (empty: none).
const EngineEntry& entryOfCode(int code) {
    static const EngineEntry none;
    const MethodRow* row = findMethodByJobCode(code);
    if (row == nullptr) {
        return none;
    }
    return row->jobCode == code ? row->run : row->erase;
}
}  // namespace

CommandExecute::CommandExecute(SerialPort* port, std::string fileName, int code, int mode,
                               int romType, LogSink* log, StopFlag* stop)
    : CommandExecute(port, std::move(fileName), entryOfCode(code), mode, romType, log, stop) {}

CommandExecute::CommandExecute(SerialPort* port, std::string fileName, const EngineEntry& entry,
                               int mode, int romType, LogSink* log, StopFlag* stop)
    : port_(port),
      log_(log),
      fileName_(std::move(fileName)),
      entry_(&entry),
      mode_(mode),
      romType_(romType),
      stop_(stop != nullptr ? stop : &ownStop_),
      ownsStop_(stop == nullptr) {}

JobResult CommandExecute::run() {
    if (ownsStop_) {
        stop_->store(0);
    }
    JobResult result = JobResult::with(JobResult::Outcome::Failed, kNoEngine, "no engine");
    const EngineEntry& entry = *entry_;
    if (entry) {
        EngineCall call;
        call.port = port_;
        call.fileName = fileName_;
        call.mode = mode_;
        call.romType = romType_;
        call.log = log_;
        call.stop = stop_;
        result = entry(call);
        // The one place where a stop decides the outcome: everything the user sees
        // afterwards (verdict, exit status) follows from it. A job whose engine has
        // already shown its pass is past stopping.
        if (stopRequested(stop_) && !result.passShown) {
            result.outcome = JobResult::Outcome::Stopped;
        }
    }
    sleepMs(kPauseAfterJobMs);
    return result;
}

}  // namespace fennick
