/*
 * Serves a ScriptedAdapter over a pseudo-terminal from a thread of its own. The constructor opens
 * both sides and starts serve(), which reads the master, feeds the model and writes its reply
 * back. The mutex guards the model, which configure() and snapshot() reach from the test's thread.
 */
#include "support/PtyAdapter.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace fennick::test {

namespace {
// Also bounds how long an idle serve() takes to notice done_.
constexpr int kPollMs = 10;
constexpr std::size_t kChunk = 4096;
}  // namespace

PtyAdapter::PtyAdapter() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        return;
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        return;
    }
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        return;
    }
    termios tio{};
    if (tcgetattr(slave_, &tio) == 0) {
        // Raw mode stops the terminal from echoing, buffering lines or translating bytes of the
        // binary frames.
        cfmakeraw(&tio);
        tcsetattr(slave_, TCSANOW, &tio);
    }
    thread_ = std::thread([this] { serve(); });
}

PtyAdapter::~PtyAdapter() {
    // The thread must be joined before the descriptors close, since serve() still uses the master.
    done_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
    if (slave_ >= 0) {
        ::close(slave_);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
}

void PtyAdapter::serve() {
    std::vector<std::uint8_t> buffer(kChunk);
    while (!done_.load()) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0 || !(p.revents & POLLIN)) {
            continue;
        }
        const ssize_t n = ::read(master_, buffer.data(), buffer.size());
        if (n <= 0) {
            continue;
        }
        ScriptedAdapter::Bytes reply;
        {
            // The lock covers only the model, so a slow write does not hold up configure() or
            // snapshot().
            std::lock_guard<std::mutex> lock(mutex_);
            reply = adapter_.feed(ScriptedAdapter::Bytes(buffer.begin(), buffer.begin() + n));
        }
        std::size_t sent = 0;
        while (sent < reply.size() && !done_.load()) {
            // A write may take only part of the reply; the rest follows in later rounds, and an
            // error other than EAGAIN or EINTR drops it.
            const ssize_t w = ::write(master_, reply.data() + sent, reply.size() - sent);
            if (w > 0) {
                sent += static_cast<std::size_t>(w);
            } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                break;
            }
        }
    }
}

}  // namespace fennick::test
