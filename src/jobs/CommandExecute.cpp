/*
 * Runs one job through an engine entry taken from a method row. Both constructors settle the
 * request, the entry and the letter; run() then hands them with the port, log and stop flag to the
 * entry as one EngineCall. The entry pointer is null when a job code matched no row.
 */
#include "jobs/CommandExecute.h"

#include <utility>

#include "jobs/MethodTable.h"
#include "platform/Sleep.h"

namespace fennick {

namespace {
constexpr int kPauseAfterJobMs = 10;

// The reference points into the row, and the constructors keep its address, so the row must
// outlive the CommandExecute.
const EngineEntry& entryOf(const MethodRow& row, JobKind kind) {
    return kind == JobKind::Erase ? row.erase : row.run;
}
}  // namespace

CommandExecute::CommandExecute(SerialPort* port, const JobRequest& request, const MethodRow& row,
                               LogSink* log, const StopFlag* stop)
    : port_(port),
      log_(log),
      request_(request),
      entry_(&entryOf(row, request.kind)),
      letter_(row.letter),
      stop_(stop) {}

CommandExecute::CommandExecute(SerialPort* port, std::string fileName, int code, int mode,
                               int romType, LogSink* log, const StopFlag* stop)
    : port_(port), log_(log), entry_(nullptr), stop_(stop) {
    request_.fileName = std::move(fileName);
    request_.mode = mode;
    request_.rom = RomType::fromCode(romType);
    if (const MethodRow* row = findMethodByJobCode(code)) {
        // A row found by a code other than its jobCode is taken as an erase.
        request_.kind = row->jobCode == code ? JobKind::Download : JobKind::Erase;
        request_.method = row->id;
        request_.vendorText = row->vendorTitle;
        request_.methodText = row->methodTitle;
        entry_ = &entryOf(*row, request_.kind);
        letter_ = row->letter;
    }
}

JobResult CommandExecute::run() {
    JobResult result = JobResult::with(JobResult::Outcome::Failed, kNoEngine, "no engine");
    // Null means an unknown code; an empty entry means the method lacks this kind of job.
    if (entry_ != nullptr && *entry_) {
        EngineCall call;
        call.port = port_;
        call.request = request_;
        call.letter = letter_;
        call.log = log_;
        call.stop = stop_;
        result = (*entry_)(call);
        // The one place where a stop decides the outcome: everything the user sees
        // afterwards (verdict, exit status) follows from it. A job whose engine has
        // already shown its pass is past stopping.
        if (stopRequested(stop_) && !result.passShown) {
            // Only the outcome changes; the engine's code and reason stay.
            result.outcome = JobResult::Outcome::Stopped;
        }
    }
    sleepMs(kPauseAfterJobMs);
    return result;
}

}  // namespace fennick
