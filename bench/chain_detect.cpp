// One chain detection (two parts with IDCODEs and 10-bit instruction registers) over the
// simulated adapter: in process (the host's and the model's work alone) and over a real
// pseudo-terminal at zero latency (a round trip per frame). The counters to read: "frames"
// per detection (95 for this chain: one per TDO sample plus the fill and the last frame)
// and the time per detection (wall time over the pty); on a USB link each frame costs
// about a millisecond more, so the target is a detection of a two-device chain in well
// under half a second there.

#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "jobs/ChainDetection.h"
#include "platform/PosixSerialPort.h"
#include "sim/PtyServer.h"
#include "sim/SimBoard.h"
#include "sim/SimDirectPort.h"

namespace {

using fennick::sim::BoardOptions;
using fennick::sim::SimBoard;

constexpr const char* kChain = "EP4CE22F17,EP2C35F672";

std::unique_ptr<SimBoard> makeBoard(std::string& error) {
    BoardOptions options;
    options.chain = kChain;
    return SimBoard::create(options, error);
}

void report(benchmark::State& state, const fennick::ChainDetection& last) {
    state.counters["frames"] = static_cast<double>(last.scan.exchanges);
    state.counters["samples"] = static_cast<double>(last.scan.samples);
    if (!last.result.succeeded()) {
        state.SkipWithError(last.result.reason.c_str());
    }
}

void BM_DetectInProcess(benchmark::State& state) {
    std::string error;
    auto board = makeBoard(error);
    fennick::sim::SimDirectPort port(*board);
    fennick::ChainDetection last;
    for (auto _ : state) {
        last = fennick::detectChainOnPort(&port, nullptr, nullptr);
    }
    report(state, last);
}
BENCHMARK(BM_DetectInProcess);

void BM_DetectOverPty(benchmark::State& state) {
    std::string error;
    auto board = makeBoard(error);
    auto server = board ? fennick::sim::PtyServer::create(*board, error) : nullptr;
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
    fennick::ChainDetection last;
    for (auto _ : state) {
        last = fennick::detectChainOnPort(&port, nullptr, nullptr);
    }
    report(state, last);
    port.close();
    server->stop();
    thread.join();
}
BENCHMARK(BM_DetectOverPty)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
