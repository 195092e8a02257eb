// SVF reading and the XSVF conversion, in MB/s of SVF text on one core (target: at least
// 100 MB/s for parse + conversion).
//
//   build/bench/fennick_bench_svf_reader --benchmark_min_time=1

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SvfText.h"
#include "jtag/SvfReader.h"
#include "jtag/SvfXsvfWriter.h"

namespace {

using fennick::jtag::SvfOperation;
using fennick::jtag::SvfReader;
using fennick::jtag::SvfXsvfWriter;

// Generated once, on the first call. svfText adds whole chunks until it reaches 32 MiB, so the
// text runs somewhat over; the rates therefore use svf.size().
const std::string& text() {
    static const std::string svf = fennick::bench::svfText(32u << 20);
    return svf;
}

void BM_SvfParse(benchmark::State& state) {
    const std::string& svf = text();
    std::uint64_t ops = 0;
    for (auto _ : state) {
        SvfReader reader(svf.data(), svf.size());
        SvfOperation op;
        while (reader.next(op)) {
            ++ops;
        }
        // The loop above ends on false from next(), at the end of the text or on an error, and
        // failed() tells the two apart.
        if (reader.failed()) {
            state.SkipWithError(reader.error().c_str());
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * svf.size()));
    // Uses the count, so the compiler cannot discard the work behind it.
    benchmark::DoNotOptimize(ops);
}
BENCHMARK(BM_SvfParse)->Unit(benchmark::kMillisecond);

// What SHORT mode and --svf-to-xsvf do: read from a file, convert, hand the bytes on.
void BM_SvfParseAndConvertFromFile(benchmark::State& state) {
    const std::string& svf = text();
    std::FILE* file = std::tmpfile();
    std::fwrite(svf.data(), 1, svf.size(), file);
    std::uint64_t xsvfBytes = 0;
    for (auto _ : state) {
        // Writing left the position at the end of the file, and so does a full pass; C also
        // requires a reposition between writing a stream and reading it.
        std::rewind(file);
        SvfReader reader(file);
        std::vector<std::uint8_t> out;
        SvfXsvfWriter writer(out);
        SvfOperation op;
        while (reader.next(op)) {
            if (!writer.add(op)) {
                state.SkipWithError(writer.error().c_str());
                return;
            }
            // The writer appends to out, so its size is added before clearing. Emptying it after
            // each operation keeps the buffer small however long the file is.
            xsvfBytes += out.size();
            out.clear();
        }
    }
    std::fclose(file);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * svf.size()));
    state.counters["xsvf_bytes_per_svf_byte"] =
        static_cast<double>(xsvfBytes) / static_cast<double>(state.iterations() * svf.size());
}
BENCHMARK(BM_SvfParseAndConvertFromFile)->Unit(benchmark::kMillisecond);

}  // namespace
