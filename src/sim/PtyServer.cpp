/*
 * Serves the simulated adapter's firmware on a pseudo-terminal that a host opens like a serial
 * port. create prepares the terminal and a wake pipe, and serve then loops: wait, hand received
 * bytes to the firmware, collect the replies that are due and write them out. outbox_ holds
 * replies the terminal has not yet taken. The board's mutex guards the firmware calls in the loop
 * and is released while waiting. stop ends the loop through a flag and the pipe.
 */
#include "sim/PtyServer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace fennick::sim {

namespace {

constexpr std::int64_t kIdleWaitMicros = 1000000;
// While no host has the port open the master reports a hang-up at once; look again this
// often for the next open.
constexpr int kNoHostPollMs = 5;
constexpr std::size_t kReadChunk = 65536;

// The firmware's receive and reply times and the wait in serve all use this monotonic clock, so
// changes to the wall clock do not disturb them.
std::int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::unique_ptr<PtyServer> PtyServer::create(SimBoard& board, std::string& error) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return nullptr;
    }
    std::array<char, 256> name{};
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name.data(), name.size()) != 0) {
        // The message is built before the close, which could change errno.
        error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
        ::close(master);
        return nullptr;
    }
    (void)fcntl(master, F_SETFD, FD_CLOEXEC);
    (void)fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    // Put the line in raw mode from the start, so nothing is echoed or translated even
    // before the host has set it up itself.
    int slave = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Failing to open or set up the slave side is not treated as an error.
    if (slave >= 0) {
        termios tio{};
        if (tcgetattr(slave, &tio) == 0) {
            cfmakeraw(&tio);
            (void)tcsetattr(slave, TCSANOW, &tio);
        }
        ::close(slave);
    }

    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        ::close(master);
        return nullptr;
    }
    return std::unique_ptr<PtyServer>(new PtyServer(board, master, name.data(), wake[0], wake[1]));
}

PtyServer::PtyServer(SimBoard& board, int master, std::string slavePath, int wakeRead,
                     int wakeWrite)
    : board_(board),
      firmware_(board),
      master_(master),
      slavePath_(std::move(slavePath)),
      wakeRead_(wakeRead),
      wakeWrite_(wakeWrite) {}

PtyServer::~PtyServer() {
    closeMaster();
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void PtyServer::closeMaster() {
    // The -1 keeps the destructor from closing the descriptor again after serve has closed it.
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

void PtyServer::stop() {
    // Set the flag before writing the byte, so a loop woken by the pipe already sees it. The
    // write's result can be ignored: if the pipe is full, it is readable anyway.
    stopping_ = true;
    const char byte = 1;
    (void)!::write(wakeWrite_, &byte, 1);
}

bool PtyServer::flushOutbox() {
    while (!outbox_.empty()) {
        ssize_t n = ::write(master_, outbox_.data(), outbox_.size());
        if (n > 0) {
            // A write may take only part of the data; the rest stays in order at the front.
            outbox_.erase(outbox_.begin(), outbox_.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n < 0 && errno == EAGAIN;  // false: the host is gone
    }
    return true;
}

void PtyServer::serve() {
    std::vector<std::uint8_t> buffer(kReadChunk);
    bool hostPresent = false;
    const std::int64_t vanishAfter = board_.options().vanishAfterMessages;

    while (!stopping_ && master_ >= 0) {
        std::int64_t waitMicros = kIdleWaitMicros;
        {
            std::lock_guard<std::mutex> lock(board_.mutex());
            if (firmware_.hasPendingReply()) {
                // An overdue reply gives a wait of zero. One due in 2500 microseconds gives 0
                // seconds and 2500000 nanoseconds below, a precision that poll's milliseconds
                // would lose.
                waitMicros = std::max<std::int64_t>(0, firmware_.nextReplyTime() - nowMicros());
            }
        }
        // POLLOUT is asked for only while output is waiting; a writable terminal would otherwise
        // end every wait at once.
        pollfd fds[2] = {{master_, static_cast<short>(POLLIN | (outbox_.empty() ? 0 : POLLOUT)), 0},
                         {wakeRead_, POLLIN, 0}};
        const timespec timeout{static_cast<time_t>(waitMicros / 1000000),
                               static_cast<long>((waitMicros % 1000000) * 1000)};
        const int ready = ::ppoll(fds, 2, &timeout, nullptr);
        // After an interrupted wait both revents are still zero, so the pass goes on to collect
        // replies and then waits again.
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (fds[1].revents != 0) {
            break;
        }

        // Input is tested before the hang-up, so bytes a host left behind are read before its
        // session is dropped.
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t n = ::read(master_, buffer.data(), buffer.size());
            if (n > 0) {
                hostPresent = true;
                std::lock_guard<std::mutex> lock(board_.mutex());
                firmware_.receive(buffer.data(), static_cast<std::size_t>(n), nowMicros());
                // Zero or less turns this off. Once the count is reached the master closes at
                // once, and replies not yet written are never sent.
                if (vanishAfter > 0 &&
                    static_cast<std::int64_t>(firmware_.messagesHandled()) >= vanishAfter) {
                    closeMaster();
                    vanished_ = true;
                    return;
                }
            }
        } else if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) {
            // No host has the port open (never opened, or closed): drop the session and
            // look again shortly.
            if (hostPresent) {
                // hostPresent makes this happen once per departed host, not on every look.
                std::lock_guard<std::mutex> lock(board_.mutex());
                firmware_.resetSession();
                outbox_.clear();
                hostPresent = false;
            }
            // Only the wake pipe is polled here, because the master would report its hang-up
            // immediately and the loop would spin. A stop request still cuts the wait short.
            pollfd wake{wakeRead_, POLLIN, 0};
            (void)::poll(&wake, 1, kNoHostPollMs);
            continue;
        }

        {
            std::lock_guard<std::mutex> lock(board_.mutex());
            std::array<std::uint8_t, 4096> replies{};
            std::size_t n = 0;
            // Takes replies in pieces of up to 4096 bytes until none is due. Later ones stay in
            // the firmware and set the next wait.
            while ((n = firmware_.takeReplies(replies.data(), replies.size(), nowMicros())) > 0) {
                outbox_.insert(outbox_.end(), replies.data(), replies.data() + n);
            }
        }
        // A full terminal counts as success and keeps the rest for the next POLLOUT; only a real
        // failure discards it.
        if (!flushOutbox()) {
            outbox_.clear();
        }
    }
}

}  // namespace fennick::sim
