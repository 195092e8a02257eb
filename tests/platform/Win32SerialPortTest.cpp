// The Win32 serial port against a real line: a Linux pseudo-terminal that wine maps to a
// COM port, served by fennick_pty_peer (tests/wine/PtyPeer.cpp), which echoes what it is
// asked to. scripts/test-windows.sh starts the peer and names the port in
// FENNICK_TEST_COM_PORT; without it these tests are skipped.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/AdapterPort.h"
#include "platform/Win32SerialPort.h"

namespace fennick {
namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class Win32SerialPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* name = std::getenv("FENNICK_TEST_COM_PORT");
        if (name == nullptr || *name == '\0') {
            GTEST_SKIP() << "FENNICK_TEST_COM_PORT is not set (scripts/test-windows.sh sets it)";
        }
        name_ = name;
        ASSERT_TRUE(port_.open(name_)) << name_ << ": " << port_.openFailure();
    }

    // Asks the peer to echo `data` after `delayMs`.
    void echo(const std::vector<std::uint8_t>& data, int delayMs = 0) {
        std::vector<std::uint8_t> command;
        if (delayMs > 0) {
            command = {'D', static_cast<std::uint8_t>(delayMs / 256),
                       static_cast<std::uint8_t>(delayMs % 256)};
        } else {
            command = {'E'};
        }
        command.push_back(static_cast<std::uint8_t>(data.size()));
        command.insert(command.end(), data.begin(), data.end());
        ASSERT_EQ(port_.write(command.data(), command.size()), command.size());
    }

    // Reads until `count` bytes came or `attempts` reads brought nothing more.
    std::vector<std::uint8_t> readAll(std::size_t count, int attempts = 20) {
        std::vector<std::uint8_t> got;
        while (got.size() < count && attempts-- > 0) {
            std::uint8_t buffer[256];
            const std::size_t n = port_.read(buffer, std::min(sizeof buffer, count - got.size()));
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

    std::string name_;
    Win32SerialPort port_;
};

TEST_F(Win32SerialPortTest, EveryByteValuePassesUnchangedBothWays) {
    // CR, LF, XON/XOFF, ^Z and 0xFF must pass as they are, in both directions.
    for (int half = 0; half < 2; ++half) {
        std::vector<std::uint8_t> bytes(128);
        for (int i = 0; i < 128; ++i) {
            bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(half * 128 + i);
        }
        echo(bytes);
        EXPECT_EQ(readAll(bytes.size()), bytes) << "half " << half;
    }
}

TEST_F(Win32SerialPortTest, ReadReturnsAsSoonAsTheBytesAreThere) {
    echo({1, 2, 3});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the reply is waiting
    std::uint8_t buffer[3];
    const auto start = Clock::now();
    EXPECT_EQ(port_.read(buffer, 3), 3u);
    EXPECT_LT(msSince(start), 2000);  // loose: it must not wait for the time-out
    EXPECT_EQ(buffer[2], 3);
}

TEST_F(Win32SerialPortTest, SilentReadEndsAfterItsTotalTimeout) {
    for (std::size_t n : {std::size_t{3}, std::size_t{6}}) {
        std::uint8_t buffer[8];
        const auto start = Clock::now();
        EXPECT_EQ(port_.read(buffer, n), 0u);
        const long long elapsed = msSince(start);
        // Windows' timers may fire a tick early.
        EXPECT_GE(elapsed, SerialPort::readTimeoutMs(n) - 20) << n;
        EXPECT_LT(elapsed, SerialPort::readTimeoutMs(n) + 2000) << n;  // scheduling slack
        EXPECT_FALSE(port_.hungUp());
    }
}

TEST_F(Win32SerialPortTest, PartialReplyIsReturnedAtTheTimeout) {
    echo({0xAA, 0x55});
    std::uint8_t buffer[6] = {};
    const auto start = Clock::now();
    EXPECT_EQ(port_.read(buffer, 6), 2u);
    EXPECT_GE(msSince(start), SerialPort::readTimeoutMs(6) - 20);
    EXPECT_EQ(buffer[0], 0xAA);
    EXPECT_EQ(buffer[1], 0x55);
}

TEST_F(Win32SerialPortTest, LateBytesWithinTheTimeoutStillCount) {
    // The total time-out runs from the call: a reply that starts late is still read whole.
    echo({7, 8, 9, 10, 11, 12}, 60);
    std::uint8_t buffer[6] = {};
    EXPECT_EQ(port_.read(buffer, 6), 6u);
    EXPECT_EQ(buffer[5], 12);
}

TEST_F(Win32SerialPortTest, DiscardQueuedDropsRepliesNobodyRead) {
    echo({1, 2, 3});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    port_.discardQueued();
    std::uint8_t buffer[3];
    EXPECT_EQ(port_.read(buffer, 3), 0u);
    // The port goes on working.
    echo({4, 5, 6});
    EXPECT_EQ(readAll(3), (std::vector<std::uint8_t>{4, 5, 6}));
}

TEST_F(Win32SerialPortTest, OpenDropsRepliesOfAnEarlierConnection) {
    echo({1, 2, 3});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(port_.open(name_));
    std::uint8_t buffer[3];
    EXPECT_EQ(port_.read(buffer, 3), 0u);
}

TEST_F(Win32SerialPortTest, EveryFormOfTheNameOpensThePort) {
    std::string lower = name_;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const std::string& name : {name_, lower, "\\\\.\\" + name_, name_ + ":"}) {
        EXPECT_TRUE(port_.open(name)) << name << ": " << port_.openFailure();
        EXPECT_EQ(port_.devicePath(), "\\\\.\\" + (name == lower ? lower : name_)) << name;
    }
}

TEST_F(Win32SerialPortTest, SecondOpenOfTheSamePortIsRefusedAsBusy) {
    Win32SerialPort second;
    if (second.open(name_)) {
        second.close();
        if (underWine()) {
            GTEST_SKIP() << "wine lets a second handle open a COM port; Windows does not";
        }
        FAIL() << "a second open of " << name_ << " succeeded";
    }
    EXPECT_FALSE(second.isOpen());
    EXPECT_NE(second.openFailure().find("another program"), std::string::npos)
        << second.openFailure();
}

TEST_F(Win32SerialPortTest, CloseWithTheLinePulse) {
    const auto start = Clock::now();
    port_.close();  // the modem-line calls may fail on a pseudo-terminal; the close happens
    EXPECT_GE(msSince(start), 100);
    EXPECT_FALSE(port_.isOpen());
    std::uint8_t buffer[3];
    EXPECT_EQ(port_.read(buffer, 3), 0u);
    EXPECT_EQ(port_.write(buffer, 3), 0u);
}

TEST_F(Win32SerialPortTest, AdapterPortOpensTheComPortByName) {
    port_.close();
    AdapterPort adapter;
    ASSERT_TRUE(adapter.open(name_)) << adapter.openFailure();
    const std::uint8_t command[] = {'E', 2, 0x42, 0x43};
    ASSERT_EQ(adapter.write(command, sizeof command), sizeof command);
    std::uint8_t buffer[2] = {};
    EXPECT_EQ(adapter.read(buffer, 2), 2u);
    EXPECT_EQ(buffer[1], 0x43);
}

// Last in this file: the peer replaces its pseudo-terminal, and the tests above need none.
TEST_F(Win32SerialPortTest, UnpluggedAdapterIsSeenAsAHangUp) {
    const std::uint8_t hangUp = 'H';
    ASSERT_EQ(port_.write(&hangUp, 1), 1u);
    // Reads come back empty at once or after their time-out until the port says it is gone;
    // a few of them are enough.
    std::uint8_t buffer[3];
    for (int attempt = 0; attempt < 50 && !port_.hungUp(); ++attempt) {
        EXPECT_EQ(port_.read(buffer, 3), 0u);
    }
    ASSERT_TRUE(port_.hungUp());
    // From then on a read answers at once.
    const auto start = Clock::now();
    EXPECT_EQ(port_.read(buffer, 3), 0u);
    EXPECT_LT(msSince(start), SerialPort::readTimeoutMs(3));
    // The peer's new line behind the same name opens again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(port_.open(name_)) << port_.openFailure();
    EXPECT_FALSE(port_.hungUp());
}

TEST(Win32SerialPort, OpenFailuresSayWhy) {
    struct Case {
        unsigned long error;
        const char* words;
    };
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, "no such device"},
        {ERROR_PATH_NOT_FOUND, "no such device"},
        {ERROR_SHARING_VIOLATION, "busy \u2014 another program has it open"},
        {ERROR_ACCESS_DENIED, "access denied \u2014 another program may have it open"},
        {ERROR_NOT_SUPPORTED, "not a serial port"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Win32SerialPort::describeOpenError(c.error), c.words) << c.error;
    }
    // Anything else in the system's own words, never empty.
    EXPECT_FALSE(Win32SerialPort::describeOpenError(ERROR_GEN_FAILURE).empty());

    Win32SerialPort port;
    EXPECT_FALSE(port.open("COM239"));
    EXPECT_EQ(port.openFailure(), "no such device");
    EXPECT_FALSE(port.isOpen());
    // A device that is not a serial port.
    EXPECT_FALSE(port.open("NUL"));
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.openFailure().empty());
}

TEST(Win32SerialPort, ClosedPortAnswersAtOnce) {
    Win32SerialPort port;
    std::uint8_t buffer[3] = {};
    const auto start = Clock::now();
    EXPECT_EQ(port.read(buffer, 3), 0u);
    EXPECT_EQ(port.write(buffer, 3), 0u);
    port.close();
    EXPECT_LT(msSince(start), SerialPort::readTimeoutMs(3));
    EXPECT_FALSE(port.hungUp());
}

}  // namespace
}  // namespace fennick
