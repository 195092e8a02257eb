#include "sim/PacedSimPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace fennick::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
// Windows' clock and sleeps may be a tick apart.
constexpr long long kTickMs = 5;

std::shared_ptr<SimBoard> makeBoard(BoardOptions options = {}) {
    std::string error;
    std::shared_ptr<SimBoard> board = SimBoard::create(options, error);
    EXPECT_TRUE(board) << error;
    return board;
}

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(PacedSimPort, ClosedUntilOpenedThenAnswersLikeTheAdapter) {
    PacedSimPort port(makeBoard());
    const Bytes start = {0x03, 'J', 0xFF};
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.write(start.data(), start.size()), 0U);

    ASSERT_TRUE(port.open("SIM"));
    ASSERT_EQ(port.write(start.data(), start.size()), start.size());
    Bytes reply(3);
    EXPECT_EQ(port.read(reply.data(), reply.size()), 3U);
    port.close();
    EXPECT_FALSE(port.isOpen());
}

TEST(PacedSimPort, WaitsTakeTheirRealTime) {
    // A silent adapter: the read's whole time-out passes on the clock, not only in the
    // simulation (lower bounds only, less a timer tick: a loaded machine may take longer).
    BoardOptions silent;
    silent.silent = true;
    PacedSimPort quiet(makeBoard(silent));
    ASSERT_TRUE(quiet.open("SIM"));
    const Bytes start = {0x03, 'J', 0xFF};
    quiet.write(start.data(), start.size());
    Bytes reply(3);
    auto begin = Clock::now();
    EXPECT_EQ(quiet.read(reply.data(), reply.size()), 0U);
    EXPECT_GE(msSince(begin), SerialPort::readTimeoutMs(3) - kTickMs);

    // The clock keeps up with the simulation as a whole, so a pause ends when the two
    // agree again.
    quiet.pause(60);
    EXPECT_GE(msSince(begin), SerialPort::readTimeoutMs(3) + 60 - kTickMs);

    // A reply latency is waited for too.
    BoardOptions latent;
    latent.latencyMicros = 80000;
    PacedSimPort slow(makeBoard(latent));
    ASSERT_TRUE(slow.open("SIM"));
    slow.write(start.data(), start.size());
    begin = Clock::now();
    EXPECT_EQ(slow.read(reply.data(), reply.size()), 3U);
    EXPECT_GE(msSince(begin), 80 - kTickMs);
}

TEST(PacedSimPort, AnUnpluggedAdapterHangsUp) {
    BoardOptions vanishing;
    vanishing.vanishAfterMessages = 1;
    PacedSimPort port(makeBoard(vanishing));
    ASSERT_TRUE(port.open("SIM"));
    const Bytes start = {0x03, 'J', 0xFF};
    port.write(start.data(), start.size());
    EXPECT_TRUE(port.hungUp());
    Bytes reply(3);
    EXPECT_EQ(port.read(reply.data(), reply.size()), 0U);
}

}  // namespace
}  // namespace fennick::sim
