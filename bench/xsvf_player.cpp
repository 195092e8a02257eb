// How fast the host plays XSVF: the player, the bit-bang pins and the frame layer against an
// adapter that answers at once, so only host time is measured. Reported as pin commands per
// second (items_per_second); the target is at least 50 million.
//
//   build/bench/fennick_bench_xsvf_player --benchmark_min_time=0.5
//
// Build with optimisation (-DCMAKE_BUILD_TYPE=Release) for figures worth comparing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "jtag/LinkJtagPins.h"
#include "jtag/TapState.h"
#include "jtag/XsvfMemorySource.h"
#include "link/BitBangLink.h"
#include "platform/SerialPort.h"
#include "xilinx/XsvfPlayer.h"

namespace {

using namespace fennick;

// Answers every frame with its 3-byte reply, and a sample frame with the sample reply (TDO
// low), without any delay. Counts the pin commands it receives.
class InstantAdapter : public SerialPort {
  public:
    bool open(const std::string&) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    std::size_t write(const std::uint8_t* data, std::size_t count) override {
        if (count > 2) {
            commands += count - 2;
            pendingReply_ += kFrameReplySize;
            if (data[count - 1] == pin::kSampleTdo) {
                pendingReply_ += kSampleReplySize;
            }
        }
        return count;
    }
    std::size_t read(std::uint8_t* buffer, std::size_t count) override {
        const std::size_t n = std::min(count, pendingReply_);
        std::memset(buffer, 0, n);
        pendingReply_ -= n;
        return n;
    }

    std::uint64_t commands = 0;

  private:
    std::size_t pendingReply_ = 0;
};

// Byte by byte: g++ 12 at -O3 warns falsely about vector::insert of an initializer list.
void append(std::vector<std::uint8_t>& file, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) {
        file.push_back(byte);
    }
}

void put32(std::vector<std::uint8_t>& file, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        file.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Long shifts without capture and long waits: what erasing and programming a device is made
// of. About 1.9 million pin commands per round.
std::vector<std::uint8_t> streamingFile(int rounds) {
    std::vector<std::uint8_t> file;
    append(file, {xsvf::XSIR, 8, 0x10, xsvf::XSDRSIZE});
    put32(file, 56000);
    for (int r = 0; r < rounds; ++r) {
        for (std::uint8_t command : {xsvf::XSDRB, xsvf::XSDRC, xsvf::XSDRE}) {
            file.push_back(command);
            for (int i = 0; i < 7000; ++i) {
                file.push_back(static_cast<std::uint8_t>(i * 37 + r));
            }
        }
        file.push_back(xsvf::XRUNTEST);
        put32(file, 100000);
        append(file, {xsvf::XSIR, 8, 0x10, xsvf::XRUNTEST});
        put32(file, 0);
        const std::uint8_t idle = jtag::xsvfCode(jtag::TapState::Idle);
        append(file, {xsvf::XWAIT, idle, idle});
        put32(file, 100000);
    }
    file.push_back(xsvf::XCOMPLETE);
    return file;
}

// Verify-style shifts: every bit captured and compared, so every bit is one frame exchange.
std::vector<std::uint8_t> capturingFile(int shifts) {
    std::vector<std::uint8_t> file = {xsvf::XSDRSIZE};
    put32(file, 32);
    file.push_back(xsvf::XTDOMASK);
    put32(file, 0xFFFFFFFF);
    for (int i = 0; i < shifts; ++i) {
        file.push_back(xsvf::XSDRTDO);
        put32(file, static_cast<std::uint32_t>(i));
        put32(file, 0);  // the instant adapter's TDO is always low
    }
    file.push_back(xsvf::XCOMPLETE);
    return file;
}

void playOnInstantAdapter(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    InstantAdapter adapter;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        BitBangLink link(&adapter, nullptr, BitBangVariant::xsvf());
        jtag::LinkJtagPins pins(link);
        XsvfMemorySource source(file);
        link.sendStartCode();
        link.appendCommand(pin::kTmsHigh);
        const int result = playXsvf(pins, source, nullptr, nullptr);
        link.sendEndCode();
        if (result != xsvf::kSuccess) {
            state.SkipWithError("the generated file did not play");
            break;
        }
        frames += link.framesSent();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(adapter.commands));
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_XsvfStreamingShiftsAndWaits(benchmark::State& state) {
    static const std::vector<std::uint8_t> file = streamingFile(4);
    playOnInstantAdapter(state, file);
}
BENCHMARK(BM_XsvfStreamingShiftsAndWaits)->Unit(benchmark::kMillisecond);

void BM_XsvfCapturedShifts(benchmark::State& state) {
    static const std::vector<std::uint8_t> file = capturingFile(2000);
    playOnInstantAdapter(state, file);
}
BENCHMARK(BM_XsvfCapturedShifts)->Unit(benchmark::kMillisecond);

}  // namespace
