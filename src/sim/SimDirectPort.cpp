/*
 * Runs the adapter firmware directly under the caller's calls, with now_ as the clock in
 * microseconds. write() hands bytes to the firmware at the current time, and read() jumps now_ to
 * the moment a reply falls due or to its deadline, without sleeping. Access to the firmware in
 * these methods is made under the board's mutex.
 */
#include "sim/SimDirectPort.h"

#include <algorithm>
#include <mutex>

namespace fennick::sim {

namespace {
constexpr std::int64_t kMicrosPerMs = 1000;
}

SimDirectPort::SimDirectPort(SimBoard& board) : board_(board), firmware_(board) {}

bool SimDirectPort::open(const std::string& /*name*/) {
    std::lock_guard<std::mutex> lock(board_.mutex());
    firmware_.resetSession();
    open_ = true;
    // Vanishing is permanent: once the message limit is reached, reopening fails.
    return !vanished_;
}

void SimDirectPort::close() {
    std::lock_guard<std::mutex> lock(board_.mutex());
    firmware_.resetSession();
    open_ = false;
}

std::size_t SimDirectPort::read(std::uint8_t* buffer, std::size_t count) {
    if (!isOpen() || count == 0) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(board_.mutex());
    const std::int64_t deadline = now_ + readTimeoutMs(count) * kMicrosPerMs;
    std::size_t got = 0;
    while (got < count) {
        got += firmware_.takeReplies(buffer + got, count - got, now_);
        if (got == count) {
            break;
        }
        // With now_ at 0, a deadline of 100000 and a reply due at 30000, the clock moves to 30000
        // and the loop collects it. With nothing due in time it moves to 100000 and the bytes
        // gathered so far are returned.
        if (firmware_.hasPendingReply() && firmware_.nextReplyTime() <= deadline) {
            now_ = std::max(now_, firmware_.nextReplyTime());
            continue;
        }
        now_ = deadline;
        break;
    }
    return got;
}

std::size_t SimDirectPort::write(const std::uint8_t* data, std::size_t count) {
    if (!isOpen()) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(board_.mutex());
    firmware_.receive(data, count, now_);
    const std::int64_t limit = board_.options().vanishAfterMessages;
    if (limit > 0 && static_cast<std::int64_t>(firmware_.messagesHandled()) >= limit) {
        vanished_ = true;
    }
    return count;
}

void SimDirectPort::pause(int milliseconds) {
    if (milliseconds > 0) {
        now_ += milliseconds * kMicrosPerMs;
    }
}

}  // namespace fennick::sim
