#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace fennick::test {

// Runs a program with captured standard output and standard error. Every wait is bounded:
// a program that outlives the time-out is killed and reported as timed out.
class ChildProcess {
  public:
    struct Result {
        int exitCode = -1;  // -1 when killed or not started
        bool timedOut = false;
        std::string out;
        std::string err;
    };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const std::vector<std::string>& argv);
    void signal(int signalNumber);
    // Reads both streams until the program ends (or the time-out), then reaps it.
    Result finish(int timeoutMs);
    // What standard error held so far, reading what is available within waitMs.
    const std::string& errSoFar(int waitMs);

    static Result run(const std::vector<std::string>& argv, int timeoutMs = 60000);

  private:
    void pump(int waitMs);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    Result result_;
};

}  // namespace fennick::test
