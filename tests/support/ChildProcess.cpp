/*
 * Starts a program with its output streams on two pipes and collects what it writes. start() forks
 * and executes, pump() polls both pipes and hands readable ones to drain(), and finish() pumps
 * until both are closed, then reaps the child. A descriptor of -1 means that stream has ended,
 * which is what the loops test.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace fennick::test {

namespace {
using Clock = std::chrono::steady_clock;

// End of file closes the descriptor and sets it to -1; a read error leaves it open for a later
// attempt.
void drain(int& fd, std::string& into) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
        ::close(fd);
        fd = -1;
    }
}
}  // namespace

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) {
        ::close(outFd_);
    }
    if (errFd_ >= 0) {
        ::close(errFd_);
    }
}

bool ChildProcess::start(const std::vector<std::string>& argv) {
    int out[2], err[2];
    // Close-on-exec shuts the child's pipe ends at execv, while the dup2 copies lack the flag and
    // stay open.
    if (pipe2(out, O_CLOEXEC) != 0) {
        return false;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execv(args[0], args.data());
        // Reached only if execv fails; finish() then reports exit code 127.
        _exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
    return pid_ > 0;
}

void ChildProcess::signal(int signalNumber) {
    if (pid_ > 0) {
        ::kill(pid_, signalNumber);
    }
}

void ChildProcess::pump(int waitMs) {
    // poll skips negative descriptors, so a stream that has ended needs no special case.
    pollfd p[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (::poll(p, 2, waitMs) <= 0) {
        return;
    }
    // A closed pipe with nothing left to read may report POLLHUP alone, and drain() must still run
    // to see the end.
    if (p[0].revents & (POLLIN | POLLHUP)) {
        drain(outFd_, result_.out);
    }
    if (p[1].revents & (POLLIN | POLLHUP)) {
        drain(errFd_, result_.err);
    }
}

const std::string& ChildProcess::errSoFar(int waitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    // Pumps at least once, even with waitMs 0.
    do {
        pump(10);
    } while (Clock::now() < deadline && (outFd_ >= 0 || errFd_ >= 0));
    return result_.err;
}

ChildProcess::Result ChildProcess::finish(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while ((outFd_ >= 0 || errFd_ >= 0) && Clock::now() < deadline) {
        pump(50);
    }
    if (outFd_ >= 0 || errFd_ >= 0) {
        result_.timedOut = true;
        ::kill(pid_, SIGKILL);
    }
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
        result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Once reaped, the process id may be reused, so neither signal() nor the destructor may use it
    // again.
    pid_ = -1;
    return result_;
}

ChildProcess::Result ChildProcess::run(const std::vector<std::string>& argv, int timeoutMs) {
    ChildProcess child;
    if (!child.start(argv)) {
        return {};
    }
    return child.finish(timeoutMs);
}

}  // namespace fennick::test
