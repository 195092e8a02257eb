#pragma once

#include <string>

#include "jobs/JobResult.h"
#include "jobs/MethodTable.h"

namespace fennick {

// The one-line verdict on a job, as the command line prints it and the window shows it:
//   "OK: 8,192 bytes written to M25P80 in 13.6 s"
//   "FAILED: the adapter stopped answering"
//   "STOPPED: flash partly written: erase or program again"
struct Verdict {
    enum class Kind { Ok, Failed, Stopped };
    Kind kind = Kind::Failed;
    std::string text;
};

// The verdict on a download (erase = false) or an erase-only job of `method`.
Verdict verdictOf(MethodId method, const JobResult& result, bool erase = false);

}  // namespace fennick
