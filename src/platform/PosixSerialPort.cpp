#include "platform/PosixSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/sysmacros.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/PortNames.h"

namespace fennick {

namespace {

using Clock = std::chrono::steady_clock;

// A write that the device does not take within this budget is cut short: a stalled or
// unplugged adapter must never hang the job.
constexpr long long kWriteTimeoutConstantMs = 1000;
constexpr long long kWriteTimeoutPerByteMs = 1;

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Terminals that are no serial line to an adapter: the virtual consoles (/dev/tty0 ...
// /dev/tty63, major 4), and /dev/tty, /dev/console and /dev/ptmx (major 5). Writing a
// frame to one of them would put binary data on a screen or into a shell. Found from the
// device number, before the device is opened at all. Empty for any other path.
std::string notASerialLine(const std::string& path) {
#if defined(__linux__)
    constexpr unsigned kTtyMajor = 4;
    constexpr unsigned kLastVirtualConsoleMinor = 63;
    constexpr unsigned kTtyAuxMajor = 5;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        return {};
    }
    const unsigned deviceMajor = major(st.st_rdev);
    const unsigned deviceMinor = minor(st.st_rdev);
    if (deviceMajor == kTtyMajor && deviceMinor <= kLastVirtualConsoleMinor) {
        return "not a serial port (a virtual console)";
    }
    if (deviceMajor == kTtyAuxMajor) {
        return "not a serial port (the terminal or console device)";
    }
#else
    (void)path;
#endif
    return {};
}

void setModemLines(int fd, int lines, bool raise) {
    // Pseudo-terminals have no modem lines; the call fails there and that is fine.
    (void)ioctl(fd, raise ? TIOCMBIS : TIOCMBIC, &lines);
}

}  // namespace

PosixSerialPort::~PosixSerialPort() {
    closeWithoutPulse();
}

std::string PosixSerialPort::describeOpenError(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "permission denied — add yourself to the dialout group (sudo usermod -aG "
                   "dialout $USER) and log in again";
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "no such device";
        case EBUSY:
        case EWOULDBLOCK:
            return "busy — another program has it open";
        case ENOTTY:
        case EISDIR:
            return "not a serial port";
        default:
            return std::strerror(error);
    }
}

bool PosixSerialPort::fail(int fd, int error) {
    if (fd >= 0) {
        ::close(fd);
    }
    openFailure_ = describeOpenError(error);
    return false;
}

bool PosixSerialPort::open(const std::string& name) {
    closeWithoutPulse();
    openFailure_.clear();
    const std::string path = devicePathForPort(name);
    if (std::string why = notASerialLine(path); !why.empty()) {
        openFailure_ = std::move(why);
        return false;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return fail(-1, errno);
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {  // not a terminal device
        return fail(fd, ENOTTY);
    }
    // TIOCEXCL keeps other (non-root) programs out; the advisory lock also keeps out a
    // second open by a program running as root, which TIOCEXCL does not stop.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return fail(fd, errno == EWOULDBLOCK ? EBUSY : errno);
    }
    (void)ioctl(fd, TIOCEXCL);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        return fail(fd, errno);
    }
    // Replies queued for an earlier connection (a job stopped between a frame and its
    // reply) would otherwise answer this job's first frames.
    (void)tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    path_ = path;
    hungUp_ = false;
    return true;
}

void PosixSerialPort::close() {
    if (fd_ < 0) {
        return;
    }
    setModemLines(fd_, TIOCM_RTS, true);
    setModemLines(fd_, TIOCM_DTR, true);
    pause(100);
    setModemLines(fd_, TIOCM_DTR, false);
    setModemLines(fd_, TIOCM_RTS, false);
    pause(10);
    closeWithoutPulse();
}

void PosixSerialPort::discardQueued() {
    if (fd_ >= 0) {
        (void)tcflush(fd_, TCIOFLUSH);
    }
}

void PosixSerialPort::closeWithoutPulse() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    hungUp_ = false;
    path_.clear();
}

std::size_t PosixSerialPort::read(std::uint8_t* buffer, std::size_t count) {
    if (fd_ < 0 || count == 0) {
        return 0;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs(count));
    std::size_t got = 0;
    while (got < count) {
        pollfd p{fd_, POLLIN, 0};
        int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (ready == 0) {
            break;  // the total time-out has passed
        }
        if (p.revents & POLLIN) {
            ssize_t n = ::read(fd_, buffer + got, count - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
        }
        // Hang-up or error: the adapter is gone. Nothing more will arrive before the
        // deadline, so waiting it out would only slow the job down.
        hungUp_ = true;
        break;
    }
    return got;
}

std::size_t PosixSerialPort::write(const std::uint8_t* data, std::size_t count) {
    if (fd_ < 0 || count == 0) {
        return 0;
    }
    const auto deadline =
        Clock::now() +
        std::chrono::milliseconds(kWriteTimeoutConstantMs +
                                  kWriteTimeoutPerByteMs * static_cast<long long>(count));
    std::size_t sent = 0;
    while (sent < count) {
        ssize_t n = ::write(fd_, data + sent, count - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            hungUp_ = errno == EIO || errno == ENXIO || errno == ENODEV;
            break;
        }
        pollfd p{fd_, POLLOUT, 0};
        int wait = remainingMs(deadline);
        if (wait == 0 || ::poll(&p, 1, wait) <= 0 || (p.revents & (POLLERR | POLLHUP))) {
            break;
        }
    }
    return sent;
}

}  // namespace fennick
