#pragma once

#include <string>

#include "jobs/JobResult.h"
#include "jobs/MethodTable.h"
#include "log/LogSink.h"

namespace fennick {

// What the worker tells the window besides log lines. Called on the worker's thread; the
// window carries each call out on its own thread in order with the log (LogManager::post).
class WorkerWindow {
  public:
    virtual ~WorkerWindow() = default;

    virtual LogSink& log() = 0;

    // Port scan: the list is emptied, each port found is added as it is found, and at the
    // end the last one found is taken as the port to check.
    virtual void portListCleared() = 0;
    virtual void portFound(const std::string& name) = 0;
    virtual void portScanFinished() = 0;

    // Port check: the name as the user typed it, and whether it opened.
    virtual void portChecked(const std::string& name, bool good) = 0;

    // A download or erase of `method` has ended as `result` (STOP goes away, the verdict
    // shows).
    virtual void jobFinished(const JobResult& result, MethodId method, bool erase) = 0;

    // A command has been posted (window thread, right after the post) and the worker has
    // finished one and is idle again (worker thread). In between the controls that would
    // start another command stay disabled.
    virtual void commandPosted() {}
    virtual void commandEnded() {}

    // A chain detection has ended as `result` (its table is already in the information
    // box).
    virtual void chainDetected(const JobResult& result) { (void)result; }

    // A "File Info" look has ended (its text is already in the information box).
    virtual void fileInfoFinished() {}
};

}  // namespace fennick
