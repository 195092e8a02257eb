/*
 * Runs the simulator as a child process whose standard output is a pipe. start() forks, then reads
 * the pipe until the wanted number of lines has come or 10 s have passed. exited() reaps the child
 * without blocking, and stop() polls it after SIGTERM, turning to SIGKILL after 5 s. They share
 * pid_, where a value of -1 means that nothing is left to signal or reap.
 */
#include "SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace fennick::test {

namespace {
constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;
}  // namespace

std::string SimProcess::binaryPath() {
    return std::string(FENNICK_BINARY_DIR) + "/src/fennick-sim";
}

SimProcess::~SimProcess() {
    stop();
}

bool SimProcess::start(const std::vector<std::string>& options, std::string& error,
                       std::size_t paths) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of programs the test starts later; the copy that dup2
    // makes in the child does not inherit the flag.
    if (pipe2(out, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return false;
    }
    std::vector<std::string> args = {binaryPath()};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(out[1]);
    // With the parent's write end closed, read() returns 0 once the simulator has ended, which the
    // loop below reports as an error.
    outFd_ = out[0];
    if (pid_ < 0) {
        error = "fork failed";
        return false;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    std::string line;
    while (static_cast<std::size_t>(std::count(line.begin(), line.end(), '\n')) < paths) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{outFd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            error = "fennick-sim printed no path";
            return false;
        }
        char buf[256];
        const ssize_t n = ::read(outFd_, buf, sizeof buf);
        if (n <= 0) {
            error = "fennick-sim ended before printing its path";
            return false;
        }
        line.append(buf, static_cast<std::size_t>(n));
    }
    path_ = line.substr(0, line.find('\n'));
    // For "a\nb\n" the first pass takes position 0 up to 1, the second 2 up to 3, and the next
    // search finds nothing and ends the loop.
    for (std::size_t start = 0, end = line.find('\n'); end != std::string::npos;
         start = end + 1, end = line.find('\n', start)) {
        paths_.push_back(line.substr(start, end - start));
    }
    return true;
}

bool SimProcess::exited() {
    if (pid_ <= 0) {
        return true;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // A reaped process id may be reused by the system, so it must not be signalled again.
        pid_ = -1;
        return true;
    }
    return false;
}

int SimProcess::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
        while (!exited()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                pid_ = -1;
                status_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (outFd_ >= 0) {
        ::close(outFd_);
        outFd_ = -1;
    }
    return status_;
}

}  // namespace fennick::test
