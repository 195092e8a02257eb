#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick {

// How a reply wait ended.
enum class ReplyWaitEnd {
    Complete,  // every byte came (in time, or late but within the dead-adapter limit)
    Gone,      // the port is closed or hung up: the adapter was unplugged
    Silent,    // the dead-adapter limit passed without the whole reply
    Stopped,   // the job was asked to stop while the reply was late
};

struct ReplyWaitResult {
    std::size_t got = 0;
    ReplyWaitEnd end = ReplyWaitEnd::Complete;
    bool late = false;  // the reply missed the port's read time-out
};

// Reads a reply of `count` bytes. The first read is the port's own (its read time-out,
// 100 ms + 10 ms per byte). A reply that has not come by then is waited for further, read
// by read, until the port's dead-adapter limit has passed since the wait began; a reply
// that comes within it is used as if it had come in time, and is noted on the port as a
// late reply. A port that is closed or hung up ends the wait at once, and so does a stop
// request (seen between reads, at most one read time-out apart).
ReplyWaitResult readReply(SerialPort& port, std::uint8_t* buffer, std::size_t count,
                          const StopFlag* stop);

// Time spent in the reads of a wait, in milliseconds, as the wait counts it: the real time
// of each read, but never less than the read time-out for a read that came up short (a port
// in virtual time returns at once).
class WaitClock {
  public:
    // Runs one read through `read` (which answers the bytes it got) and counts its time.
    template <typename Read>
    std::size_t timedRead(std::size_t count, Read&& read) {
        const long long before = nowMs();
        const std::size_t got = read();
        long long spent = nowMs() - before;
        if (got < count && spent < SerialPort::readTimeoutMs(count)) {
            spent = SerialPort::readTimeoutMs(count);
        }
        elapsedMs_ += spent;
        return got;
    }
    // Counts a pause the wait made (real or virtual).
    void addPause(long long milliseconds) { elapsedMs_ += milliseconds; }
    long long elapsedMs() const { return elapsedMs_; }

  private:
    static long long nowMs();
    long long elapsedMs_ = 0;
};

}  // namespace fennick
