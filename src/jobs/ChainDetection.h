#pragma once

#include <string>
#include <vector>

#include "jobs/JobResult.h"
#include "jobs/Verdict.h"
#include "jtag/ChainDetector.h"
#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick {

// One chain detection on an adapter: what was found, the table to show and how it ended.
struct ChainDetection {
    jtag::ChainScan scan;
    // The table (jtag::chainTable); empty when nothing was found.
    std::vector<std::string> table;
    // Succeeded with done "2 devices found"; Failed with the reason ("TDO is always 0: no
    // power, or TDO not connected", "the adapter stopped answering"); Stopped.
    JobResult result;
};

// Detects the JTAG chain behind the adapter on `port` (open, borrowed) in bit-bang frames:
// the start code goes out with the first frame, the end code with the last. Writes nothing
// itself: the caller shows the table and the verdict. `log` (may be null) receives the
// link's time-out lines as console lines; `stop` (may be null) ends the detection early.
ChainDetection detectChainOnPort(SerialPort* port, LogSink* log, const StopFlag* stop);

// The one-line verdict on a detection: "OK: 2 devices found", "FAILED: <reason>",
// "STOPPED: the detection did not finish".
Verdict detectionVerdict(const JobResult& result);

// What a detection's job result code is.
namespace detect {
inline constexpr int kFound = 0;
inline constexpr int kNotFound = 1;
}  // namespace detect

}  // namespace fennick
