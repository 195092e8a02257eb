#include "jobs/CommandExecute.h"

#include <memory>
#include <utility>

#include "jobs/JobCodes.h"
#include "lattice/ispVME.h"
#include "platform/Sleep.h"

namespace fennick {

namespace {
constexpr int kPauseAfterJobMs = 10;
}

CommandExecute::CommandExecute(SerialPort* port, std::string fileName, int code, int mode,
                               int romType, LogSink* log)
    : port_(port),
      log_(log),
      fileName_(std::move(fileName)),
      code_(code),
      mode_(mode),
      romType_(romType) {}

bool CommandExecute::hasEngine(int code) {
    switch (code) {
        case job::kVme:
            return true;
        default:
            return false;
    }
}

int CommandExecute::run() {
    stop_.store(0);
    int result = job::kNoEngine;
    switch (code_) {
        case job::kVme: {
            auto engine = std::make_unique<ispVME>();
            result = engine->runVmeJob(port_, fileName_, log_, &stop_);
            break;
        }
        default:
            break;
    }
    (void)port_;
    (void)log_;
    (void)mode_;
    (void)romType_;
    sleepMs(kPauseAfterJobMs);
    return result;
}

}  // namespace fennick
