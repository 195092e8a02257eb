// Host cost of the JTAG configuration stream: one device configured from a 1 MiB raw
// image against an adapter that answers every frame at once, so only our own work shows.
// Target: well under 1 microsecond of host time per configuration byte.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "altera/JRunner.h"
#include "platform/SerialPort.h"

namespace {

using namespace fennick;

// Answers each frame with its 3-byte reply (and a sample reply after a sampled frame),
// without waiting and without keeping what was written.
class InstantAdapter : public SerialPort {
  public:
    bool open(const std::string&) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    std::size_t read(std::uint8_t* buffer, std::size_t count) override {
        const std::size_t n = count < pending_ ? count : pending_;
        for (std::size_t i = 0; i < n; ++i) {
            buffer[i] = 0;
        }
        pending_ -= n;
        return n;
    }
    std::size_t write(const std::uint8_t* data, std::size_t count) override {
        bytesWritten_ += count;
        pending_ += 3;
        if (count > 2 && data[count - 1] == 0x40) {
            pending_ += 3;
        }
        return count;
    }
    void pause(int) override {}
    std::uint64_t bytesWritten() const { return bytesWritten_; }

  private:
    std::size_t pending_ = 0;
    std::uint64_t bytesWritten_ = 0;
};

constexpr std::size_t kImageBytes = 1 << 20;

void BM_ConfigureOneMegabyteImage(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("fennick-bench-jrunner-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path rbf = folder / "image.rbf";
    const std::filesystem::path cdf = folder / "chain.cdf";
    {
        std::vector<char> bytes(kImageBytes);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        }
        std::ofstream(rbf, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
        std::ofstream(cdf) << "JedecChain;\n\tP ActionCode(Cfg)\n\t\tDevice PartName(EP3C16F484) "
                              "File(\"image.rbf\");\nChainEnd;\n";
    }

    InstantAdapter adapter;
    JRunner runner;
    runner.setPort(&adapter);
    if (runner.describeChain(cdf.string()) != 0) {
        state.SkipWithError("chain description not accepted");
        return;
    }
    StopFlag stop{0};
    for (auto _ : state) {
        std::FILE* file = std::fopen(rbf.string().c_str(), "rb");
        runner.programDevice(file, 1, 0x020F20DD, &stop);
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageBytes);
    // Host time per configuration byte (shown in seconds per byte, scaled).
    state.counters["time_per_byte"] = benchmark::Counter(
        static_cast<double>(kImageBytes) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ConfigureOneMegabyteImage)->Unit(benchmark::kMillisecond);

}  // namespace
