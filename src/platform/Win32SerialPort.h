#pragma once

#include <cstdint>
#include <string>

#include "platform/SerialPort.h"

namespace fennick {

// The adapter's port on Windows: a COM port opened exclusively (\\.\COMn), set to 8 data
// bits, no parity, no flow control, and with the system's time-outs (COMMTIMEOUTS) giving
// the read contract exactly: a read of n bytes returns when they have come or after
// 100 + 10 n ms. The baud rate is left as it is: the adapter is a USB CDC device and
// ignores it.
class Win32SerialPort : public SerialPort {
  public:
    Win32SerialPort() = default;
    ~Win32SerialPort() override;
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    bool open(const std::string& name) override;
    void close() override;
    bool isOpen() const override { return handle_ != nullptr; }

    std::size_t read(std::uint8_t* buffer, std::size_t count) override;
    std::size_t write(const std::uint8_t* data, std::size_t count) override;
    void discardQueued() override;
    bool hungUp() const override { return hungUp_; }

    std::string openFailure() const override { return openFailure_; }

    // The user's words for a Win32 error code of a failed open.
    static std::string describeOpenError(unsigned long error);

    // The device path of the open port, empty when closed.
    const std::string& devicePath() const { return path_; }

  private:
    void closeWithoutPulse();
    bool fail(unsigned long error);
    // Whether the device is still there after a read or write came short.
    bool deviceGone(unsigned long error) const;

    void* handle_ = nullptr;  // HANDLE; null when closed
    bool hungUp_ = false;
    std::string path_;
    std::string openFailure_;
};

}  // namespace fennick
