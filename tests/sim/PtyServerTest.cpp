#include "sim/PtyServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/AdapterPort.h"
#include "platform/PosixSerialPort.h"
#include "sim/SimulatedPort.h"

namespace fennick::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes exchange(SerialPort& port, const Bytes& message, std::size_t replyBytes) {
    EXPECT_EQ(port.write(message.data(), message.size()), message.size());
    // A loaded machine may hold the simulator's thread past one read's time-out: the reply
    // is read on for a few more time-outs before it counts as missing.
    Bytes reply(replyBytes);
    std::size_t got = 0;
    for (int attempt = 0; attempt < 20 && got < replyBytes; ++attempt) {
        got += port.read(reply.data() + got, replyBytes - got);
    }
    reply.resize(got);
    return reply;
}

class Served : public ::testing::Test {
  protected:
    void start(BoardOptions options = {}) {
        std::string error;
        board = SimBoard::create(options, error);
        ASSERT_TRUE(board) << error;
        server = PtyServer::create(*board, error);
        ASSERT_TRUE(server) << error;
        thread = std::thread([this] { server->serve(); });
    }
    void TearDown() override {
        if (server) {
            server->stop();
        }
        if (thread.joinable()) {
            thread.join();
        }
    }

    std::unique_ptr<SimBoard> board;
    std::unique_ptr<PtyServer> server;
    std::thread thread;
};

TEST_F(Served, AnswersOverTheRealSerialPathAndSurvivesReopening) {
    start();
    PosixSerialPort port;
    ASSERT_TRUE(port.open(server->slavePath()));
    EXPECT_EQ(exchange(port, {0x03, 'J', 0x40}, 6), (Bytes{3, 'j', 0, 3, 'j', 0x04}));
    // The host goes away in the middle of a message; the next session starts clean.
    const Bytes half = {0x05, 'J', 0x22};
    port.write(half.data(), half.size());
    port.close();
    ASSERT_TRUE(port.open(server->slavePath()));
    EXPECT_EQ(exchange(port, {0x03, 'J', 0xFF}, 3), (Bytes{3, 'j', 0}));
    // Binary bytes travel untouched (no line discipline in the way).
    EXPECT_EQ(
        exchange(port,
                 {0x0D, 'J', 0x0A, 0x0D, 0x03, 0x11, 0x13, 0x7F, 0x1A, 0x04, 0x1C, 0x15, 0x40}, 6),
        (Bytes{3, 'j', 0, 3, 'j', 0x04}));
}

TEST_F(Served, LatencyDelaysEveryReply) {
    BoardOptions options;
    options.latencyMicros = 30000;
    start(options);
    PosixSerialPort port;
    ASSERT_TRUE(port.open(server->slavePath()));
    for (int i = 0; i < 2; ++i) {
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(exchange(port, {0x03, 'J', 0xFF}, 3), (Bytes{3, 'j', 0}));
        EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
    }
}

TEST_F(Served, VanishingAdapterEndsTheHostsReadsAtOnce) {
    BoardOptions options;
    options.vanishAfterMessages = 1;
    start(options);
    PosixSerialPort port;
    ASSERT_TRUE(port.open(server->slavePath()));
    EXPECT_TRUE(exchange(port, {0x03, 'J', 0xFF}, 3).empty());
    thread.join();
    EXPECT_TRUE(server->vanished());
    std::uint8_t byte = 0;
    EXPECT_EQ(port.read(&byte, 1), 0U);
}

TEST(SimulatedPort, SimNameOpensTheBuiltInAdapterAndKeepsTheBoardAcrossOpens) {
    std::string error;
    ASSERT_TRUE(registerSimulatedPort(BoardOptions{}, error)) << error;
    EXPECT_TRUE(AdapterPort::isVirtualPort(kSimulatedPortName));
    AdapterPort port;
    ASSERT_TRUE(port.open(kSimulatedPortName));
    // Walk to Shift-DR and leave the chain there; the next open sees the same chain.
    EXPECT_EQ(exchange(port,
                       {0x11, 'J', 0x22, 0x88, 0x80, 0x20, 0x88, 0x80, 0x22, 0x88, 0x80, 0x20, 0x88,
                        0x80, 0x20, 0x88, 0x80},
                       3),
              (Bytes{3, 'j', 0}));
    port.close();
    ASSERT_TRUE(port.open(kSimulatedPortName));
    // In Shift-DR after reset the Altera part's IDCODE (0x020B40DD) shows bit 0 = 1 at TDO,
    // then bit 1 = 0 after one clock.
    EXPECT_EQ(exchange(port, {0x03, 'J', 0x40}, 6), (Bytes{3, 'j', 0, 3, 'j', 0x04}));
    EXPECT_EQ(exchange(port, {0x05, 'J', 0x88, 0x80, 0x40}, 6), (Bytes{3, 'j', 0, 3, 'j', 0x00}));
    port.close();
    EXPECT_FALSE(port.isOpen());
}

}  // namespace
}  // namespace fennick::sim
