// "J" frames per second that the simulated adapter serves over a real pseudo-terminal at
// zero latency: the host writes a frame and waits for its 3-byte reply, as the JTAG engines
// do. Target: at least 20,000 frames/s. The "frames/s" counter is the figure to read.
// BM_JFramesInProcess measures the firmware model alone (no pty), which shows how much of
// a pty round trip is the simulator's own work; the rest is the kernel and the scheduler.

#include <benchmark/benchmark.h>

#include <array>
#include <thread>

#include "platform/PosixSerialPort.h"
#include "sim/PtyServer.h"
#include "sim/SimBoard.h"
#include "sim/SimDirectPort.h"

namespace {

using fennick::sim::BoardOptions;
using fennick::sim::PtyServer;
using fennick::sim::SimBoard;

// A full frame of configuration-data clocking (TDI, TCK high, TCK low), as the Altera run
// sends it, optionally ending with a TDO sample.
std::array<std::uint8_t, 255> makeFrame(bool sample) {
    std::array<std::uint8_t, 255> frame{};
    frame[0] = 255;
    frame[1] = 'J';
    const std::uint8_t pattern[3] = {0x11, 0x88, 0x80};
    for (std::size_t i = 2; i < frame.size(); ++i) {
        frame[i] = pattern[(i - 2) % 3];
    }
    if (sample) {
        frame[254] = 0x40;
    }
    return frame;
}

void runFrames(benchmark::State& state, bool sample) {
    std::string error;
    auto board = SimBoard::create(BoardOptions{}, error);
    auto server = board ? PtyServer::create(*board, error) : nullptr;
    if (!server) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::thread thread([&] { server->serve(); });
    fennick::PosixSerialPort port;
    if (!port.open(server->slavePath())) {
        server->stop();
        thread.join();
        state.SkipWithError("cannot open the pty");
        return;
    }
    const auto frame = makeFrame(sample);
    const std::size_t replyBytes = sample ? 6 : 3;
    std::array<std::uint8_t, 6> reply{};
    std::int64_t frames = 0;
    std::int64_t shortReplies = 0;
    for (auto _ : state) {
        port.write(frame.data(), frame.size());
        if (port.read(reply.data(), replyBytes) != replyBytes) {
            ++shortReplies;
        }
        ++frames;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["short_replies"] = static_cast<double>(shortReplies);
    port.close();
    server->stop();
    thread.join();
}

void BM_JFramesInProcess(benchmark::State& state) {
    std::string error;
    auto board = SimBoard::create(BoardOptions{}, error);
    fennick::sim::SimDirectPort port(*board);
    const auto frame = makeFrame(false);
    std::array<std::uint8_t, 3> reply{};
    std::int64_t frames = 0;
    for (auto _ : state) {
        port.write(frame.data(), frame.size());
        benchmark::DoNotOptimize(port.read(reply.data(), reply.size()));
        ++frames;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_JFramesOverPty(benchmark::State& state) {
    runFrames(state, false);
}
void BM_JFramesWithSampleOverPty(benchmark::State& state) {
    runFrames(state, true);
}

}  // namespace

BENCHMARK(BM_JFramesInProcess);
BENCHMARK(BM_JFramesOverPty)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_JFramesWithSampleOverPty)->UseRealTime()->MinTime(1.0);
