#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/StopFlag.h"

namespace fennick {

// The adapter's port as the engines see it.
//
// The worker owns one SerialPort object for the life of the program and opens and closes
// it; engines borrow a pointer to the object and use whatever it holds at each transfer.
// They never open or close it.
//
// Contract of every implementation:
//  - open() replaces whatever was open (the old connection is dropped without the line
//    pulse) and returns false when the port could not be opened, leaving it closed.
//  - read(n) returns as soon as n bytes have arrived, or when readTimeoutMs(n) has passed
//    since the call, with what arrived (possibly 0 bytes). It never returns more than n.
//  - write() returns the number of bytes the port accepted.
//  - A closed port reads 0 bytes at once and accepts no byte.
//  - pause(ms) is the time base of every wait on the adapter (the exchanges sleep through
//    it), so a test port can run in virtual time.
//  - discardQueued() drops whatever waits in either direction: replies the adapter sent
//    that nobody read, and bytes written that have not left yet. open() does the same, so
//    a fresh job never reads a reply meant for an earlier one.
//  - hungUp() is true once the device has gone away under an open port (an unplugged
//    adapter); reads then return at once with nothing.
//
// Besides the line itself a port carries the dead-adapter limit: how long the link keeps
// waiting for a reply that missed the read time-out before it gives the adapter up (a busy
// host or a slow USB hub delays replies without the adapter being gone), and the record of
// the replies that came late in the current job.
class SerialPort {
  public:
    virtual ~SerialPort() = default;

    virtual bool open(const std::string& name) = 0;
    // Raises RTS and DTR, waits 100 ms, lowers both, waits 10 ms and closes. Modem-line
    // errors are ignored (a pseudo-terminal has no modem lines). Does nothing when closed.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual std::size_t read(std::uint8_t* buffer, std::size_t count) = 0;
    virtual std::size_t write(const std::uint8_t* data, std::size_t count) = 0;

    virtual void pause(int milliseconds);
    virtual void discardQueued() {}
    virtual bool hungUp() const { return false; }

    // Waits `milliseconds` through pause() in slices short enough that a stop request is
    // seen within kStopSliceMs; answers false (at once) when the job was asked to stop.
    // Without a stop flag the wait is one pause.
    // A port in virtual time may take the whole wait at once (no thread can stop it
    // meanwhile), as long as it answers false when the stop was already requested.
    virtual bool pauseUnlessStopped(long long milliseconds, const StopFlag* stop);
    static constexpr int kStopSliceMs = 10;

    // Why the last open() failed, in a few words for the user ("no such device"); empty
    // after a successful open or when the port cannot tell.
    virtual std::string openFailure() const { return {}; }

    // Total read time-out for a read of `count` bytes: 100 ms plus 10 ms per byte.
    static constexpr int kReadTimeoutConstantMs = 100;
    static constexpr int kReadTimeoutPerByteMs = 10;
    static constexpr long long readTimeoutMs(std::size_t count) {
        return kReadTimeoutConstantMs + kReadTimeoutPerByteMs * static_cast<long long>(count);
    }

    // The dead-adapter limit in milliseconds: a reply may take this long, counted from the
    // start of its wait, before the adapter counts as gone. Set by the front end (any
    // thread) before a job; read by the job's link.
    static constexpr long long kDefaultDeadAdapterLimitMs = 2000;
    static constexpr long long kMaxDeadAdapterLimitMs = 3600 * 1000;
    void setDeadAdapterLimitMs(long long milliseconds) {
        deadAdapterLimitMs_.store(milliseconds < 0                        ? 0
                                  : milliseconds > kMaxDeadAdapterLimitMs ? kMaxDeadAdapterLimitMs
                                                                          : milliseconds,
                                  std::memory_order_relaxed);
    }
    long long deadAdapterLimitMs() const {
        return deadAdapterLimitMs_.load(std::memory_order_relaxed);
    }

    // Replies that missed their specified wait but came within the limit, since the last
    // reset (the start of a job). Touched only by the job's thread.
    struct LateReplies {
        std::uint64_t count = 0;
        long long slowestMs = 0;
    };
    void noteLateReply(long long waitedMs) {
        ++lateReplies_.count;
        if (waitedMs > lateReplies_.slowestMs) {
            lateReplies_.slowestMs = waitedMs;
        }
    }
    const LateReplies& lateReplies() const { return lateReplies_; }
    void resetLateReplies() { lateReplies_ = {}; }

  private:
    std::atomic<long long> deadAdapterLimitMs_{kDefaultDeadAdapterLimitMs};
    LateReplies lateReplies_;
};

}  // namespace fennick
