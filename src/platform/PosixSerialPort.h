#pragma once

#include <string>

#include "platform/SerialPort.h"

namespace fennick {

// The adapter's port on a POSIX system: a tty device (or pseudo-terminal) put into raw
// mode and taken exclusively. The baud rate is left as it is: the adapter is a USB CDC
// device and ignores it.
class PosixSerialPort : public SerialPort {
  public:
    PosixSerialPort() = default;
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    bool open(const std::string& name) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }

    std::size_t read(std::uint8_t* buffer, std::size_t count) override;
    std::size_t write(const std::uint8_t* data, std::size_t count) override;
    void discardQueued() override;
    bool hungUp() const override { return hungUp_; }

    std::string openFailure() const override { return openFailure_; }

    // The user's words for an errno value of a failed open.
    static std::string describeOpenError(int error);

    // The device path of the open port, empty when closed.
    const std::string& devicePath() const { return path_; }

  private:
    void closeWithoutPulse();
    bool fail(int fd, int error);

    int fd_ = -1;
    bool hungUp_ = false;
    std::string path_;
    std::string openFailure_;
};

}  // namespace fennick
