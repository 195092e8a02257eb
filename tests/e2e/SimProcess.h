#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace fennick::test {

// The built fennick-sim running in the background for one test: started with the given
// options, it prints its pty path, which this class reads. The destructor stops it.
class SimProcess {
  public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the simulator; false (with `error`) when it does not print its paths in time
    // (`paths` of them: the --count it is given).
    bool start(const std::vector<std::string>& options, std::string& error, std::size_t paths = 1);
    const std::string& ptyPath() const { return path_; }
    // Every path printed, in order (--count N prints N).
    const std::vector<std::string>& ptyPaths() const { return paths_; }
    // Sends SIGTERM and waits (bounded) for the exit; answers the exit status or -1.
    int stop();
    // Whether the process has ended by itself (e.g. the adapter vanished).
    bool exited();

    static std::string binaryPath();

  private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    int status_ = -1;
    std::string path_;
    std::vector<std::string> paths_;
};

}  // namespace fennick::test
