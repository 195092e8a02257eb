/*
 * Drives the serial port class against real pseudo-terminals, so opening, raw byte transfer,
 * time-outs, locking and failure texts go through the kernel and not a mock. A test typically
 * creates a Pty, opens its slave by name through the port, and then plays the adapter by reading
 * or writing the master descriptor. Timing checks measure with a steady clock and leave slack for
 * a loaded machine. The last part covers the adapter port, which picks between a registered
 * in-memory port and a device by name.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "platform/AdapterPort.h"
#include "platform/PosixSerialPort.h"

namespace fennick {
namespace {

using Clock = std::chrono::steady_clock;

// A real pseudo-terminal: the test holds the master side, the port opens the slave.
class Pty {
  public:
    // If a step fails, slave_ stays empty, which is what ok() tests; callers must assert ok()
    // before using the name. The name is copied at once because ptsname returns a buffer that
    // later calls may overwrite.
    Pty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            slave_ = ptsname(master_);
            termios tio{};
            tcgetattr(master_, &tio);
            // Raw mode stops the terminal layer from echoing bytes or translating line ends.
            cfmakeraw(&tio);
            tcsetattr(master_, TCSANOW, &tio);
        }
    }
    ~Pty() {
        if (master_ >= 0) {
            close(master_);
        }
    }
    bool ok() const { return !slave_.empty(); }
    const std::string& slave() const { return slave_; }
    int master() const { return master_; }

    // Gathers bytes until count have arrived or the deadline passes, and returns what it has, so a
    // short result means a time-out. Polling in 50 ms slices lets the deadline be checked between
    // waits.
    std::vector<std::uint8_t> readMaster(std::size_t count, int timeoutMs = 2000) {
        std::vector<std::uint8_t> out;
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count && Clock::now() < deadline) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
                std::uint8_t buf[512];
                // Asking for no more than the missing bytes leaves any surplus queued for a later
                // call.
                ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
                if (n > 0) {
                    out.insert(out.end(), buf, buf + n);
                }
            }
        }
        return out;
    }

  private:
    int master_ = -1;
    std::string slave_;
};

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(PosixSerialPort, EveryByteValuePassesUnchangedBothWays) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PosixSerialPort port;
    ASSERT_TRUE(port.open(pty.slave()));
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<std::uint8_t>(i);
    }
    // Host to adapter: CR, LF, XON/XOFF, ^C, ^D and 0xFF must not be touched by the line
    // discipline.
    ASSERT_EQ(port.write(all.data(), all.size()), all.size());
    // Comparing whole vectors catches lost, added and reordered bytes as well as changed ones.
    EXPECT_EQ(pty.readMaster(256), all);
    // Adapter to host.
    ASSERT_EQ(::write(pty.master(), all.data(), all.size()), 256);
    // A single read must gather the full 256 bytes, even if the kernel hands them over in pieces.
    std::vector<std::uint8_t> got(256);
    EXPECT_EQ(port.read(got.data(), got.size()), 256u);
    EXPECT_EQ(got, all);
}

TEST(PosixSerialPort, ReadReturnsAsSoonAsTheBytesAreThere) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PosixSerialPort port;
    ASSERT_TRUE(port.open(pty.slave()));
    const std::uint8_t reply[3] = {1, 2, 3};
    ASSERT_EQ(::write(pty.master(), reply, 3), 3);
    std::uint8_t buf[3];
    auto start = Clock::now();
    EXPECT_EQ(port.read(buf, 3), 3u);
    EXPECT_LT(msSince(start), 2000);  // loose: it must not wait for the time-out
}

TEST(PosixSerialPort, SilentReadEndsAfterItsTotalTimeout) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PosixSerialPort port;
    ASSERT_TRUE(port.open(pty.slave()));
    // Two lengths are tried because the limit is computed from the number of bytes requested.
    for (std::size_t n : {std::size_t{3}, std::size_t{6}}) {
        std::uint8_t buf[8];
        auto start = Clock::now();
        EXPECT_EQ(port.read(buf, n), 0u);
        long long elapsed = msSince(start);
        // The 5 ms allowance absorbs rounding, since msSince cuts off fractions of a millisecond.
        EXPECT_GE(elapsed, SerialPort::readTimeoutMs(n) - 5) << n;
        EXPECT_LT(elapsed, SerialPort::readTimeoutMs(n) + 2000) << n;  // scheduling slack
    }
}

TEST(PosixSerialPort, PartialReplyIsReturnedAtTheTimeout) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PosixSerialPort port;
    ASSERT_TRUE(port.open(pty.slave()));
    const std::uint8_t part[2] = {0xAA, 0x55};
    ASSERT_EQ(::write(pty.master(), part, 2), 2);
    std::uint8_t buf[6] = {};
    // Six bytes are requested and two exist, so the returned count is the caller's sole sign of
    // how much of the buffer is valid.
    EXPECT_EQ(port.read(buf, 6), 2u);
    EXPECT_EQ(buf[0], 0xAA);
    EXPECT_EQ(buf[1], 0x55);
}

TEST(PosixSerialPort, SecondOpenOfTheSamePortFails) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PosixSerialPort first;
    PosixSerialPort second;
    ASSERT_TRUE(first.open(pty.slave()));
    EXPECT_FALSE(second.open(pty.slave()));
    EXPECT_FALSE(second.isOpen());
    // Closing must release the claim on the device; the same second object, after its failed open,
    // can then succeed.
    first.close();
    EXPECT_TRUE(second.open(pty.slave()));
}

TEST(PosixSerialPort, ClosedPortAnswersAtOnce) {
    PosixSerialPort port;
    EXPECT_FALSE(port.isOpen());
    std::uint8_t buf[6];
    auto start = Clock::now();
    EXPECT_EQ(port.read(buf, 6), 0u);
    EXPECT_EQ(port.write(buf, 6), 0u);
    // The bound is far below a read time-out, so a closed port that waited before answering 0
    // would be noticed.
    EXPECT_LT(msSince(start), 50);
    port.close();  // closing a closed port does nothing
}

TEST(PosixSerialPort, OpenFailuresSayWhy) {
    char name[] = "/tmp/fennick_notatty_XXXXXX";
    // mkstemp creates a real regular file, so the path exists and opens but is no terminal. The
    // descriptor is closed because just the name is needed.
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    struct Case {
        std::string port;
        const char* why;
    };
    const Case cases[] = {
        {"ttyACM_fennick_absent", "no such device"},
        {"/dev/fennick/absent/ttyACM0", "no such device"},
        {"", "not a serial port"},  // the bare "/dev/" is a folder
        {name, "not a serial port"},
    };
    for (const Case& c : cases) {
        PosixSerialPort port;
        EXPECT_FALSE(port.open(c.port)) << c.port;
        EXPECT_EQ(port.openFailure(), c.why) << c.port;
    }
    unlink(name);

    // A good open forgets the last failure.
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PosixSerialPort port;
    // The failure comes first on the same object, so the empty text after the good open shows a
    // reset and not merely an initial value.
    EXPECT_FALSE(port.open("ttyACM_fennick_absent"));
    ASSERT_TRUE(port.open(pty.slave()));
    EXPECT_EQ(port.openFailure(), "");
}

// Terminals that are not a line to an adapter are refused from their device number, before
// they are opened: a frame written to a virtual console would land on a screen. A
// pseudo-terminal (the simulated adapter's) is still a port.
TEST(PosixSerialPort, ConsolesAndTheTerminalDeviceAreNoPorts) {
    struct Case {
        const char* path;
        unsigned major;
        const char* why;
    };
    const Case cases[] = {
        {"/dev/tty0", 4, "not a serial port (a virtual console)"},
        {"/dev/tty1", 4, "not a serial port (a virtual console)"},
        {"/dev/tty", 5, "not a serial port (the terminal or console device)"},
        {"/dev/console", 5, "not a serial port (the terminal or console device)"},
        {"/dev/ptmx", 5, "not a serial port (the terminal or console device)"},
    };
    int checked = 0;
    for (const Case& c : cases) {
        struct stat st {};
        // A path is tested just when it is a character device with the expected major number. A
        // system that maps /dev/console to another kind of terminal, with a major other than 5, is
        // passed over instead of failing.
        if (::stat(c.path, &st) != 0 || !S_ISCHR(st.st_mode) || major(st.st_rdev) != c.major) {
            continue;  // not on this system
        }
        ++checked;
        PosixSerialPort port;
        EXPECT_FALSE(port.open(c.path)) << c.path;
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(port.openFailure(), c.why) << c.path;
    }
    if (checked == 0) {
        std::cout << "no console or terminal device here: only the pseudo-terminal is checked\n";
    }
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PosixSerialPort port;
    EXPECT_TRUE(port.open(pty.slave())) << port.openFailure();
}

TEST(PosixSerialPort, HeldPortIsBusy) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PosixSerialPort holder;
    ASSERT_TRUE(holder.open(pty.slave()));
    PosixSerialPort second;
    EXPECT_FALSE(second.open(pty.slave()));
    EXPECT_EQ(second.openFailure(), "busy \u2014 another program has it open");
}

// Opens `path` as a user without rights to it and answers the port's reason. As root the
// test forks and drops to the user "nobody" in the child (root opens anything).
std::string reasonWithoutPermission(const std::string& path) {
    if (geteuid() != 0) {
        PosixSerialPort port;
        return port.open(path) ? std::string("opened") : port.openFailure();
    }
    // The child has its own copy of memory after the fork, so its answer has to travel back
    // through a pipe.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return "no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        constexpr uid_t kNobody = 65534;
        std::string answer;
        // The order matters: groups and group id are dropped while still root, because after
        // setuid the process may no longer change them.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
            answer = "could not drop privileges";
        } else {
            PosixSerialPort port;
            answer = port.open(path) ? std::string("opened") : port.openFailure();
        }
        (void)!write(pipeFds[1], answer.data(), answer.size());
        // _exit skips exit handlers and the flushing of inherited stdio buffers, so the child
        // neither repeats buffered test output nor goes on to run further tests.
        _exit(0);
    }
    // The parent must close its own write end, or the read loop below would never see end of file
    // once the child is gone.
    close(pipeFds[1]);
    std::string answer;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    // Collects the child so that no zombie remains; the status itself is not examined.
    waitpid(child, &status, 0);
    return answer;
}

TEST(PosixSerialPort, PortWithoutPermissionTellsHowToGetIt) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    // Mode 0 takes the rights from the owner too, so the check also works when the tests run as an
    // ordinary user who owns the slave.
    ASSERT_EQ(chmod(pty.slave().c_str(), 0), 0);
    const std::string why = reasonWithoutPermission(pty.slave());
    if (why == "could not drop privileges") {
        GTEST_SKIP() << "running as root and cannot drop to another user";
    }
    EXPECT_EQ(why,
              "permission denied \u2014 add yourself to the dialout group (sudo usermod -aG "
              "dialout $USER) and log in again");
}

TEST(PosixSerialPort, CloseWithTheLinePulseOnAPseudoTerminal) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PosixSerialPort port;
    ASSERT_TRUE(port.open(pty.slave() + ":"));  // trailing colon is dropped
    EXPECT_EQ(port.devicePath(), pty.slave());
    auto start = Clock::now();
    port.close();  // modem-line calls fail on a pty; the close still happens
    // The lower bound shows that the pulse keeps its duration of at least 100 ms even where the
    // modem lines cannot be set.
    EXPECT_GE(msSince(start), 100);
    EXPECT_FALSE(port.isOpen());
}

TEST(PosixSerialPort, HangUpOfTheOtherSideEndsReadsWithoutWaiting) {
    // Held by pointer so that the master can be closed in mid-test while the port still has the
    // slave open.
    auto pty = std::make_unique<Pty>();
    ASSERT_TRUE(pty->ok());
    PosixSerialPort port;
    ASSERT_TRUE(port.open(pty->slave()));
    pty.reset();  // the adapter vanishes
    std::uint8_t buf[3];
    EXPECT_EQ(port.read(buf, 3), 0u);
    auto start = Clock::now();
    (void)port.write(buf, 3);
    // The write may succeed or fail; what counts is that it does not block once the other side is
    // gone.
    EXPECT_LT(msSince(start), 3000);
}

// A port object standing in for a device under a reserved name.
class LoopbackPort : public SerialPort {
  public:
    bool open(const std::string&) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    // Hands out queued bytes in the order written and returns at once, with 0 when none are left.
    // With three bytes queued, a read of two takes the first two and leaves the third.
    std::size_t read(std::uint8_t* b, std::size_t n) override {
        std::size_t k = std::min(n, data_.size());
        std::copy(data_.begin(), data_.begin() + static_cast<long>(k), b);
        data_.erase(data_.begin(), data_.begin() + static_cast<long>(k));
        return k;
    }
    std::size_t write(const std::uint8_t* d, std::size_t n) override {
        if (!open_)
            return 0;
        data_.insert(data_.end(), d, d + n);
        return n;
    }

  private:
    bool open_ = false;
    std::vector<std::uint8_t> data_;
};

TEST(AdapterPort, VirtualNamesOpenTheirPortOtherNamesADevice) {
    // A factory is registered, not a port object, so opening the name can create a port of its
    // own. The lookup is case-sensitive, as the next two checks show.
    AdapterPort::registerVirtualPort("LOOP", [] { return std::make_unique<LoopbackPort>(); });
    EXPECT_TRUE(AdapterPort::isVirtualPort("LOOP"));
    EXPECT_FALSE(AdapterPort::isVirtualPort("loop"));
    AdapterPort port;
    ASSERT_TRUE(port.open("LOOP"));
    const std::uint8_t msg[3] = {3, 'J', 0x40};
    EXPECT_EQ(port.write(msg, 3), 3u);
    std::uint8_t back[3];
    EXPECT_EQ(port.read(back, 3), 3u);
    EXPECT_EQ(back[2], 0x40);

    Pty pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(port.open(pty.slave()));  // replaces the virtual port
    EXPECT_EQ(port.write(msg, 3), 3u);
    // Bytes reaching the master prove that the device is now in use; the loopback port would have
    // kept them in its own queue.
    EXPECT_EQ(pty.readMaster(3), std::vector<std::uint8_t>(msg, msg + 3));
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.open("ttyACM_fennick_absent"));
    // After the failed open nothing may remain connected, so the write reports 0 bytes and does
    // not reach the earlier pseudo-terminal.
    EXPECT_EQ(port.write(msg, 3), 0u);
}

}  // namespace
}  // namespace fennick
