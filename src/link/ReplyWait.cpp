/*
 * Gathers a reply of known length over as many reads as it takes, until it is complete, the port
 * is gone, a stop is requested or the time limit passes. WaitClock adds up the time that decides
 * the limit.
 */
#include "link/ReplyWait.h"

#include <chrono>

namespace fennick {

// A steady clock keeps changes of the system time out of the measured waits.
long long WaitClock::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

bool portGone(const SerialPort& port) {
    return !port.isOpen() || port.hungUp();
}

}  // namespace

ReplyWaitResult readReply(SerialPort& port, std::uint8_t* buffer, std::size_t count,
                          const StopFlag* stop) {
    ReplyWaitResult result;
    WaitClock clock;
    result.got += clock.timedRead(count, [&] { return port.read(buffer, count); });
    if (result.got >= count) {
        return result;
    }
    result.late = true;
    const long long limit = port.deadAdapterLimitMs();
    for (;;) {
        // The order sets the outcome when several apply: a lost port is reported even if a stop
        // was requested as well.
        if (portGone(port)) {
            result.end = ReplyWaitEnd::Gone;
            return result;
        }
        if (stopRequested(stop)) {
            result.end = ReplyWaitEnd::Stopped;
            return result;
        }
        if (clock.elapsedMs() >= limit) {
            result.end = ReplyWaitEnd::Silent;
            return result;
        }
        // Bytes already received are kept: after 2 of 3, the next read asks for 1 byte at buffer +
        // 2.
        const std::size_t rest = count - result.got;
        result.got += clock.timedRead(rest, [&] { return port.read(buffer + result.got, rest); });
        if (result.got >= count) {
            port.noteLateReply(clock.elapsedMs());
            return result;
        }
    }
}

}  // namespace fennick
