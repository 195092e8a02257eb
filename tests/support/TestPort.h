#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/SerialPort.h"

namespace fennick::test {

// An in-memory port for tests. It records every write, answers through a responder that
// sees each write (or through bytes queued by the test), and runs in virtual time: a read
// that comes up short and every pause add to virtualTimeMs() instead of sleeping.
class TestPort : public SerialPort {
  public:
    using Bytes = std::vector<std::uint8_t>;
    // Called after every accepted write with the bytes written; it may queue replies.
    using Responder = std::function<void(const Bytes& written, TestPort& port)>;

    TestPort() { opened_ = true; }

    bool open(const std::string& name) override;
    void close() override;
    bool isOpen() const override { return opened_; }
    std::size_t read(std::uint8_t* buffer, std::size_t count) override;
    std::size_t write(const std::uint8_t* data, std::size_t count) override;
    void pause(int milliseconds) override;
    // Virtual time: one pause of the whole wait, so pauses() shows waits as the engine
    // asked for them.
    bool pauseUnlessStopped(long long milliseconds, const StopFlag* stop) override;

    void setResponder(Responder responder) { responder_ = std::move(responder); }
    void queueReply(const Bytes& bytes);
    void setOpenSucceeds(bool succeeds) { openSucceeds_ = succeeds; }
    // When false, writes accept no byte (as a dead port would).
    void setAcceptWrites(bool accept) { acceptWrites_ = accept; }

    const std::vector<Bytes>& writes() const { return writes_; }
    Bytes allWritten() const;
    std::size_t pendingReplyBytes() const { return rx_.size(); }
    long long virtualTimeMs() const { return virtualTimeMs_; }
    const std::vector<int>& pauses() const { return pauses_; }
    int readCalls() const { return readCalls_; }
    int shortReads() const { return shortReads_; }
    const std::vector<std::string>& openedNames() const { return openedNames_; }
    int closeCount() const { return closeCount_; }
    void clearRecord();

  private:
    bool opened_ = false;
    bool openSucceeds_ = true;
    bool acceptWrites_ = true;
    Responder responder_;
    std::deque<std::uint8_t> rx_;
    std::vector<Bytes> writes_;
    std::vector<int> pauses_;
    std::vector<std::string> openedNames_;
    long long virtualTimeMs_ = 0;
    int readCalls_ = 0;
    int shortReads_ = 0;
    int closeCount_ = 0;
};

// A responder for "J" frames: answers every frame with 3 bytes and, for a frame that ends
// with the sample code, 3 more bytes whose third byte carries `tdo()` in bit 2.
TestPort::Responder bitBangResponder(std::function<int()> tdo = [] { return 0; });

// The pin commands of every frame written to the port, frame headers removed.
std::vector<std::uint8_t> frameCommands(const TestPort& port);
// How many times `code` was written among the pin commands.
std::size_t commandCount(const TestPort& port, std::uint8_t code);

}  // namespace fennick::test
