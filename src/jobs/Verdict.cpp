/*
 * Reduces a job's result to one line and a kind. Success and stop return from their own cases; the
 * other outcomes leave the switch and share the failure text at the end.
 */
#include "jobs/Verdict.h"

#include <cstdio>

#include "jobs/ResultText.h"

namespace fennick {

namespace {

std::string seconds(double value) {
    char text[32];
    // One decimal is kept, so 13.64 becomes "13.6 s"; snprintf cuts an overlong number to fit the
    // buffer.
    std::snprintf(text, sizeof text, "%.1f s", value);
    return text;
}

}  // namespace

Verdict verdictOf(MethodId method, const JobResult& result, bool erase) {
    Verdict verdict;
    switch (result.outcome) {
        case JobResult::Outcome::Succeeded: {
            verdict.kind = Verdict::Kind::Ok;
            std::string done = result.done.empty() ? std::string("done") : result.done;
            // A time of zero or less is left out of the text.
            if (result.seconds > 0.0) {
                done += " in " + seconds(result.seconds);
            }
            verdict.text = "OK: " + done;
            return verdict;
        }
        case JobResult::Outcome::Stopped: {
            verdict.kind = Verdict::Kind::Stopped;
            const MethodRow* row = findMethod(method);
            std::string left = "the job did not finish: run it again";
            // An erase-only job has its own advice, because the row's leftWhenStopped describes an
            // interrupted download.
            if (erase) {
                left = "flash partly erased: erase again";
            } else if (row != nullptr && row->leftWhenStopped != nullptr) {
                left = row->leftWhenStopped;
            }
            verdict.text = "STOPPED: " + left;
            return verdict;
        }
        case JobResult::Outcome::FileRefused:
        case JobResult::Outcome::PortError:
        case JobResult::Outcome::Failed:
            break;
    }
    verdict.kind = Verdict::Kind::Failed;
    // A reason given by the job wins over the sentence for its code. A failed result needs one or
    // the other, since code 0 translates to "success".
    const std::string reason =
        result.reason.empty() ? resultSentence(method, result.code) : result.reason;
    verdict.text = std::string("FAILED: ") +
                   (result.outcome == JobResult::Outcome::FileRefused ? "file refused: " : "") +
                   reason;
    return verdict;
}

}  // namespace fennick
