#include "platform/Win32SerialPort.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "platform/PortNames.h"
#include "platform/Win32Text.h"

namespace fennick {

namespace {

// A write that the device does not take within this budget is cut short: a stalled or
// unplugged adapter must never hang the job.
constexpr DWORD kWriteTimeoutConstantMs = 1000;
constexpr DWORD kWriteTimeoutPerByteMs = 1;

// One ReadFile or WriteFile moves at most this much, so the system's total time-out of a
// call (constant + per byte * count) cannot overflow.
constexpr std::size_t kMaxTransfer = 1u << 20;

HANDLE asHandle(void* handle) {
    return static_cast<HANDLE>(handle);
}

void setModemLine(HANDLE handle, DWORD function) {
    // A port without modem lines (some drivers, wine on a pseudo-terminal) refuses; fine.
    (void)EscapeCommFunction(handle, function);
}

}  // namespace

Win32SerialPort::~Win32SerialPort() {
    closeWithoutPulse();
}

std::string Win32SerialPort::describeOpenError(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DEV_NOT_EXIST:
            return "no such device";
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            return "busy — another program has it open";
        case ERROR_ACCESS_DENIED:
            // Windows answers this both for a port in use and for one we may not use.
            return "access denied — another program may have it open";
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
        case ERROR_INVALID_HANDLE:
            return "not a serial port";
        default:
            break;
    }
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::string message = length > 0 ? utf8FromWide(text, static_cast<int>(length)) : "";
    if (text != nullptr) {
        LocalFree(text);
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(error) : message;
}

bool Win32SerialPort::fail(unsigned long error) {
    if (handle_ != nullptr) {
        CloseHandle(asHandle(handle_));
        handle_ = nullptr;
    }
    path_.clear();
    openFailure_ = describeOpenError(error);
    return false;
}

bool Win32SerialPort::open(const std::string& name) {
    closeWithoutPulse();
    openFailure_.clear();
    const std::string path = devicePathForPort(name);
    // Not shared: a second program (or a second job) cannot open the adapter meanwhile.
    HANDLE handle = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return fail(GetLastError());
    }
    handle_ = handle;

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle, &dcb)) {  // not a communications device
        return fail(ERROR_NOT_SUPPORTED);
    }
    // A raw line: every byte value passes unchanged both ways, nothing is held back by
    // flow control. DTR and RTS are raised while the port is open, as a POSIX open does.
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    if (dcb.BaudRate == 0) {
        dcb.BaudRate = CBR_115200;  // some drivers refuse a state without a rate
    }
    if (!SetCommState(handle, &dcb)) {
        return fail(GetLastError());
    }

    // The read contract in the system's own terms: no interval limit, a total of
    // 100 ms + 10 ms per byte requested.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 0;
    timeouts.ReadTotalTimeoutMultiplier = kReadTimeoutPerByteMs;
    timeouts.ReadTotalTimeoutConstant = kReadTimeoutConstantMs;
    timeouts.WriteTotalTimeoutMultiplier = kWriteTimeoutPerByteMs;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutConstantMs;
    if (!SetCommTimeouts(handle, &timeouts)) {
        // Without them a read could wait for ever.
        return fail(GetLastError());
    }
    // Replies queued for an earlier connection (a job stopped between a frame and its
    // reply) would otherwise answer this job's first frames.
    (void)PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    path_ = path;
    hungUp_ = false;
    return true;
}

void Win32SerialPort::close() {
    if (handle_ == nullptr) {
        return;
    }
    setModemLine(asHandle(handle_), SETRTS);
    setModemLine(asHandle(handle_), SETDTR);
    pause(100);
    setModemLine(asHandle(handle_), CLRDTR);
    setModemLine(asHandle(handle_), CLRRTS);
    pause(10);
    closeWithoutPulse();
}

void Win32SerialPort::discardQueued() {
    if (handle_ != nullptr) {
        (void)PurgeComm(asHandle(handle_),
                        PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    }
}

void Win32SerialPort::closeWithoutPulse() {
    if (handle_ != nullptr) {
        CloseHandle(asHandle(handle_));
    }
    handle_ = nullptr;
    hungUp_ = false;
    path_.clear();
}

bool Win32SerialPort::deviceGone(unsigned long error) const {
    switch (error) {
        case ERROR_OPERATION_ABORTED:  // a purge from our own discardQueued
        case ERROR_IO_PENDING:
            return false;
        default:
            break;
    }
    // An unplugged USB adapter fails every call (ERROR_BAD_COMMAND, ERROR_GEN_FAILURE,
    // ERROR_ACCESS_DENIED, ERROR_DEVICE_REMOVED ... depending on the driver); asking the
    // port for its state tells a gone device from a quiet one.
    COMSTAT status{};
    DWORD errors = 0;
    return ClearCommError(asHandle(handle_), &errors, &status) == 0;
}

std::size_t Win32SerialPort::read(std::uint8_t* buffer, std::size_t count) {
    if (handle_ == nullptr || count == 0 || hungUp_) {
        return 0;
    }
    // The system's total time-out counts from the call, as the contract does; a read larger
    // than one call may move is cut to what the first call brings (never the case here).
    const DWORD want = static_cast<DWORD>(std::min(count, kMaxTransfer));
    DWORD got = 0;
    if (!ReadFile(asHandle(handle_), buffer, want, &got, nullptr)) {
        hungUp_ = deviceGone(GetLastError());
        return got;
    }
    if (got < want && deviceGone(ERROR_SUCCESS)) {
        // A short read with a device that no longer answers: the adapter is gone, and
        // nothing more will come.
        hungUp_ = true;
    }
    return got;
}

std::size_t Win32SerialPort::write(const std::uint8_t* data, std::size_t count) {
    if (handle_ == nullptr || count == 0) {
        return 0;
    }
    std::size_t sent = 0;
    while (sent < count) {
        const DWORD chunk = static_cast<DWORD>(std::min(count - sent, kMaxTransfer));
        DWORD written = 0;
        if (!WriteFile(asHandle(handle_), data + sent, chunk, &written, nullptr)) {
            sent += written;
            hungUp_ = deviceGone(GetLastError());
            break;
        }
        sent += written;
        if (written < chunk) {
            break;  // the write time-out passed
        }
    }
    return sent;
}

}  // namespace fennick
