// Loading speed of the programming-file readers (MB/s of file read), each on a file that
// fills the whole 2 MiB image. Run: build/bench/fennick_bench_readers
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/HexText.h"
#include "support/ScratchFile.h"
#include "writers/BitstreamReader.h"
#include "writers/IntelHexReader.h"
#include "writers/PofReader.h"
#include "writers/RawImageReader.h"
#include "writers/WriterBase.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using fennick::test::ScratchFile;

// Built on the first call and kept for the run, so the four test files carry the same image.
const Bytes& fullImage() {
    static const Bytes data = fennick::test::patternBytes(fennick::kImageCapacity);
    return data;
}

Bytes pofFile() {
    // The length covers the 12-byte prefix as well as the image and is stored low byte first: for
    // 2 MiB, 0x200000 + 12 = 0x20000C, written as 0C 00 20 00.
    const std::uint32_t n = fennick::kImageCapacity + 12;
    const Bytes head = {'P',
                        'O',
                        'F',
                        0,
                        0,
                        0,
                        1,
                        0,
                        7,
                        0,
                        0,
                        0,
                        17,
                        0,
                        static_cast<std::uint8_t>(n),
                        static_cast<std::uint8_t>(n >> 8),
                        static_cast<std::uint8_t>(n >> 16),
                        static_cast<std::uint8_t>(n >> 24),
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0};  // the data's 12-byte prefix
    // Sized once, then filled: the 30 head bytes, then the image straight after the prefix.
    Bytes f(head.size() + fullImage().size());
    std::copy(head.begin(), head.end(), f.begin());
    std::copy(fullImage().begin(), fullImage().end(), f.begin() + static_cast<long>(head.size()));
    return f;
}

// The last four literal bytes, 00 20 00 00, are the data length with the high byte first:
// 0x200000, the 2 MiB appended below. Unlike the length in pofFile it is a fixed value, so it has
// to change together with kImageCapacity.
Bytes bitFile() {
    Bytes f = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01,
               0x61, 0x00, 0x02, 'n',  0x00, 'b',  0x00, 0x02, 'p',  0x00, 'c',  0x00, 0x02,
               'd',  0x00, 'd',  0x00, 0x02, 't',  0x00, 'e',  0x00, 0x20, 0x00, 0x00};
    f.insert(f.end(), fullImage().begin(), fullImage().end());
    return f;
}

// Load takes the path and the image buffer and returns the data length. The caller makes the file
// beforehand, which keeps that work out of the timed loop.
template <typename Load>
void runReader(benchmark::State& state, const ScratchFile& file, Load load) {
    // One buffer serves all iterations, so its allocation is not timed; it is not reset to 0xFF
    // between loads.
    Bytes image(fennick::kImageCapacity, 0xFF);
    for (auto _ : state) {
        benchmark::DoNotOptimize(load(file.path(), image));
        // Makes the compiler assume the image is read here, so the loader's stores count as
        // needed.
        benchmark::ClobberMemory();
    }
    // Counts file bytes, not image bytes: Intel HEX spends two characters on each data byte, so
    // its file is more than twice the size of the image.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(file.path())));
}

void BM_IntelHexReader(benchmark::State& state) {
    // Static because the library may call this function several times while it settles on an
    // iteration count; the file is then made only once.
    static const ScratchFile file("full.mcs", fennick::test::hexFile(fullImage(), 0, 16));
    runReader(state, file, [](const std::string& name, Bytes& image) {
        return fennick::IntelHexReader::load(name, image).dataLength;
    });
}
BENCHMARK(BM_IntelHexReader)->Unit(benchmark::kMillisecond);

void BM_RawImageReader(benchmark::State& state) {
    static const ScratchFile file("full.rpd", fullImage());
    runReader(state, file, [](const std::string& name, Bytes& image) {
        return fennick::RawImageReader::load(name, image).dataLength;
    });
}
BENCHMARK(BM_RawImageReader)->Unit(benchmark::kMillisecond);

void BM_PofReader(benchmark::State& state) {
    static const ScratchFile file("full.pof", pofFile());
    runReader(state, file, [](const std::string& name, Bytes& image) {
        return fennick::PofReader::load(name, image).read.dataLength;
    });
}
BENCHMARK(BM_PofReader)->Unit(benchmark::kMillisecond);

void BM_BitstreamReader(benchmark::State& state) {
    static const ScratchFile file("full.bit", bitFile());
    runReader(state, file, [](const std::string& name, Bytes& image) {
        return fennick::BitstreamReader::load(name, image).read.dataLength;
    });
}
BENCHMARK(BM_BitstreamReader)->Unit(benchmark::kMillisecond);

}  // namespace
