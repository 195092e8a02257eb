/*
 * Plays a serial line in memory. A write is recorded and passed to the responder, which may queue
 * reply bytes; read() then drains that queue from the front. Short reads and pauses move a counter
 * instead of waiting, so a test can check the waits exactly. The free functions supply a scripted
 * responder and strip the headers from the recorded frames.
 */
#include "support/TestPort.h"

#include <algorithm>

namespace fennick::test {

bool TestPort::open(const std::string& name) {
    openedNames_.push_back(name);
    opened_ = openSucceeds_;
    return opened_;
}

void TestPort::close() {
    if (opened_) {
        // A second close in a row is not counted and adds no pause.
        ++closeCount_;
        pause(110);
    }
    opened_ = false;
}

std::size_t TestPort::read(std::uint8_t* buffer, std::size_t count) {
    ++readCalls_;
    if (!opened_) {
        return 0;
    }
    std::size_t n = std::min(count, rx_.size());
    for (std::size_t i = 0; i < n; ++i) {
        buffer[i] = rx_.front();
        rx_.pop_front();
    }
    // A short read is charged the whole timeout for count, even if part of it arrived.
    if (n < count) {
        ++shortReads_;
        virtualTimeMs_ += readTimeoutMs(count);
    }
    return n;
}

std::size_t TestPort::write(const std::uint8_t* data, std::size_t count) {
    if (!opened_ || !acceptWrites_) {
        return 0;
    }
    // Recorded before the responder runs, so the responder is handed the stored copy, and its
    // replies are queued before write() returns.
    writes_.emplace_back(data, data + count);
    if (responder_) {
        responder_(writes_.back(), *this);
    }
    return count;
}

bool TestPort::pauseUnlessStopped(long long milliseconds, const StopFlag* stop) {
    if (stopRequested(stop)) {
        return false;
    }
    pause(static_cast<int>(milliseconds));
    return true;
}

void TestPort::pause(int milliseconds) {
    // Zero and negative waits are recorded too, but leave the virtual time alone.
    pauses_.push_back(milliseconds);
    if (milliseconds > 0) {
        virtualTimeMs_ += milliseconds;
    }
}

void TestPort::queueReply(const Bytes& bytes) {
    rx_.insert(rx_.end(), bytes.begin(), bytes.end());
}

TestPort::Bytes TestPort::allWritten() const {
    Bytes all;
    for (const Bytes& w : writes_) {
        all.insert(all.end(), w.begin(), w.end());
    }
    return all;
}

void TestPort::clearRecord() {
    // The opened names, the close count and unread reply bytes survive this.
    writes_.clear();
    pauses_.clear();
    virtualTimeMs_ = 0;
    readCalls_ = 0;
    shortReads_ = 0;
}

TestPort::Responder bitBangResponder(std::function<int()> tdo) {
    return [tdo = std::move(tdo)](const TestPort::Bytes& written, TestPort& port) {
        port.queueReply({0x00, 0x00, 0x00});
        // A frame ending in the sample code thus gets 6 bytes in all; a bare two-byte header gets
        // 3.
        if (written.size() > 2 && written.back() == 0x40) {
            port.queueReply({0x00, 0x00, static_cast<std::uint8_t>(tdo() ? 0x04 : 0x00)});
        }
    };
}

std::vector<std::uint8_t> frameCommands(const TestPort& port) {
    std::vector<std::uint8_t> commands;
    for (const TestPort::Bytes& frame : port.writes()) {
        if (frame.size() > 2) {
            commands.insert(commands.end(), frame.begin() + 2, frame.end());
        }
    }
    return commands;
}

std::size_t commandCount(const TestPort& port, std::uint8_t code) {
    const std::vector<std::uint8_t> commands = frameCommands(port);
    return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), code));
}

}  // namespace fennick::test
