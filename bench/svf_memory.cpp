// Peak memory of an SVF job's file work on a 200 MB SVF (target: below 64 MB): the file is
// made at run time in the temporary folder (never kept), then checked and converted to
// XSVF as SHORT mode does (the XSVF goes to /dev/null). Reports the process's peak
// resident size; the run is its own process, so nothing else counts.
//
//   build/bench/fennick_bench_svf_memory

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "SvfText.h"
#include "jtag/SvfTransport.h"

namespace {

constexpr std::uint64_t kFileBytes = 200ull << 20;

double peakMegabytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void BM_Svf200MBPeakMemory(benchmark::State& state) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("fennick-bench-" + std::to_string(getpid()) + ".svf");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        state.SkipWithError("cannot write the temporary SVF file");
        return;
    }
    const std::uint64_t bytes = fennick::bench::writeSvf(file, kFileBytes);
    std::fclose(file);
    const double before = peakMegabytes();
    std::string message;
    fennick::jtag::SvfFileSummary summary;
    for (auto _ : state) {
        if (!fennick::jtag::convertSvfToXsvf(path.string(), "/dev/null", message, &summary)) {
            state.SkipWithError(message.c_str());
            break;
        }
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * bytes * 2));  // check + convert
    state.counters["svf_MB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["peak_rss_MB_before"] = before;
    state.counters["peak_rss_MB"] = peakMegabytes();
    state.counters["scans"] = static_cast<double>(summary.scans);
}
BENCHMARK(BM_Svf200MBPeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
