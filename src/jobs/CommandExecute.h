#pragma once

#include <string>

#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick {

// Runs one programming job on the calling thread: creates the engine that the command
// code names, hands it the port and the log sink, calls its entry and destroys it.
class CommandExecute {
  public:
    CommandExecute(SerialPort* port, std::string fileName, int code, int mode, int romType,
                   LogSink* log);

    // Runs the job and returns the engine's result (job::kNoEngine when this build has no
    // engine for the code). Clears the stop flag first.
    int run();

    // The window ignores the result: Entry runs the job and always answers 0.
    int Entry() {
        (void)run();
        return 0;
    }

    // Safe from any thread while run() is under way.
    void requestStop() { stop_.store(1); }
    StopFlag* stopFlag() { return &stop_; }

    // True when this build has an engine for the code.
    static bool hasEngine(int code);

  private:
    SerialPort* port_;
    LogSink* log_;
    std::string fileName_;
    int code_;
    int mode_;
    int romType_;
    StopFlag stop_{0};
};

}  // namespace fennick
