// The VME player against an instant in-memory adapter: how fast the host decodes a VME
// file and produces pin commands. The adapter link is the bottleneck in real use, so the
// engine should stay far above it (target: 20 million pin commands per second).
//
//   build/bench/fennick_bench_vme_player --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "lattice/VmeCodes.h"
#include "lattice/ispVME.h"
#include "log/LogSink.h"
#include "platform/SerialPort.h"

namespace {

using namespace fennick;
using Bytes = std::vector<std::uint8_t>;

// Answers every frame at once; counts what it was sent.
class InstantAdapter : public SerialPort {
  public:
    bool open(const std::string&) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    // Hands out zeros, but never more than the replies still owed, so a read with nothing pending
    // returns 0.
    std::size_t read(std::uint8_t* buffer, std::size_t count) override {
        const std::size_t n = std::min(count, pending_);
        for (std::size_t i = 0; i < n; ++i) {
            buffer[i] = 0;
        }
        pending_ -= n;
        return n;
    }
    // Takes each call as one whole frame: two leading bytes, then one pin command per byte. A
    // 255-byte frame adds 253 commands and 3 reply bytes, or 6 if its last command is the 0x40
    // sample.
    std::size_t write(const std::uint8_t* data, std::size_t count) override {
        commands_ += count - 2;
        pending_ += 3;
        if (data[count - 1] == 0x40) {
            pending_ += 3;
        }
        return count;
    }
    void pause(int) override {}
    std::uint64_t commands() const { return commands_; }

  private:
    // Reply bytes owed by earlier writes and not yet read.
    std::size_t pending_ = 0;
    std::uint64_t commands_ = 0;
};

// Drops all output, so the cost of logging stays out of the figures.
class NullSink : public LogSink {
  public:
    void writeLog(const std::string&, bool) override {}
    void writeInfo(const std::string&, bool) override {}
    void showProgress(std::int32_t, std::int32_t) override {}
    void clearInfo() override {}
};

// Writes seven bits a byte, lowest group first, with the top bit set on each byte but the last.
// 4096 becomes 80 20 and 14 becomes 0E; the do-while makes zero a single 00 byte.
void number(Bytes& out, std::uint32_t value) {
    do {
        std::uint8_t byte = value & 0x7F;
        value >>= 7;
        out.push_back(value != 0 ? static_cast<std::uint8_t>(byte | 0x80) : byte);
    } while (value != 0);
}

constexpr std::uint32_t kFieldBits = 4096;
// 512 bytes. The zero-run case below fills the field in groups of 16, so the size must stay a
// multiple of 16.
constexpr std::size_t kFieldBytes = kFieldBits / 8;

// A compressed program whose repeated body shifts a 4096-bit TDI field taken from the
// file on every pass, the fields cycling through the four compression methods.
Bytes compressedBodiesProgram(int passes) {
    Bytes out = {'_', '_', '_', '_', '1', '2', '.', '1', vme::kModeCompressed};
    out.push_back(vme::op::kEndDr);
    out.push_back(vme::state::kIdle);
    // Built apart from the file because its length is written ahead of it. The placeholder stands
    // where each pass takes its TDI data from the file.
    const Bytes body = [] {
        Bytes b = {vme::op::kSdr};
        number(b, kFieldBits);
        b.insert(b.end(),
                 {vme::field::kTdi, vme::kPlaceholder, vme::field::kEnd, vme::op::kBodyEnd});
        return b;
    }();
    // The order is body size, repeat count, then the body once; the data for the passes follows
    // it. Here the size is 7 bytes, and 2000 passes are written as D0 0F.
    out.insert(out.end(), {vme::op::kBodySize, vme::kBodySizeMarker});
    number(out, static_cast<std::uint32_t>(body.size()));
    out.push_back(vme::op::kBodyRepeat);
    number(out, static_cast<std::uint32_t>(passes));
    out.insert(out.end(), body.begin(), body.end());
    std::uint32_t seed = 12345;
    // A fixed seed gives the same file on each run. Bits 16 to 23 are used because the low bits of
    // such a generator repeat after short periods.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    // Adds one field per pass, in playing order, so the number of fields matches the repeat count
    // above.
    for (int pass = 0; pass < passes; ++pass) {
        switch (pass % 4) {
            case 0:  // plain
                out.push_back(vme::kMethodPlain);
                for (std::size_t i = 0; i < kFieldBytes; ++i) {
                    out.push_back(next());
                }
                break;
            case 1:  // zero runs: a byte, then 15 zeros, over and over
                out.push_back(vme::kMethodZeroRuns);
                for (std::size_t i = 0; i < kFieldBytes; i += 16) {
                    // Setting the low bit keeps this byte from being zero, since a zero starts a
                    // run. The 14 counts the zeros after the first, so three file bytes stand for
                    // 1 + 15 = 16, and the whole field takes 96 after the method byte.
                    out.push_back(static_cast<std::uint8_t>(next() | 1));
                    out.push_back(0x00);
                    number(out, 14);
                }
                break;
            case 2:  // nibble pattern of period 6
                // The first byte is both the method and the period: six nibbles, packed in the
                // three bytes after it, repeat to fill all 512 bytes.
                out.insert(out.end(), {6, 0x12, 0x34, 0x56});
                break;
            default: {  // bit stream: every fourth byte literal, the rest the fill byte
                out.push_back(vme::kMethodBitStream);
                out.push_back(0xA5);
                std::uint32_t acc = 0;
                int bits = 0;
                // Packs bits highest first and writes out a byte whenever eight have gathered.
                auto put = [&](unsigned value, int count) {
                    for (int i = count - 1; i >= 0; --i) {
                        acc = (acc << 1) | ((value >> i) & 1u);
                        if (++bits == 8) {
                            out.push_back(static_cast<std::uint8_t>(acc));
                            acc = 0;
                            bits = 0;
                        }
                    }
                };
                for (std::size_t i = 0; i < kFieldBytes; ++i) {
                    // A 1 bit announces a literal of eight bits, a 0 bit stands for the fill byte.
                    // Four field bytes cost 9 + 3 = 12 bits, so the field packs into 192 bytes.
                    if (i % 4 == 0) {
                        put(1, 1);
                        put(next(), 8);
                    } else {
                        put(0, 1);
                    }
                }
                // Pads a last partial byte with zeros on the right. At 4096 bits the stream ends
                // on a byte boundary and nothing is left over.
                if (bits > 0) {
                    out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
                }
                break;
            }
        }
    }
    out.push_back(vme::op::kEndProgram);
    return out;
}

// A plain program of long data shifts straight from the file, every eighth one read back
// against a mask (one frame exchange per bit read).
Bytes plainShiftsProgram(int shifts) {
    Bytes out = {'_', '_', '_', '_', '1', '2', '.', '1', vme::kModePlain};
    std::uint32_t seed = 777;
    for (int s = 0; s < shifts; ++s) {
        out.push_back(vme::op::kSdr);
        // Shifts 7, 15, 23 and so on are read back. They carry 64 bits rather than 4096, which
        // keeps the costly bit-by-bit exchanges from dominating the run.
        const bool read = s % 8 == 7;
        const std::uint32_t bits = read ? 64 : kFieldBits;
        number(out, bits);
        out.push_back(vme::field::kTdi);
        for (std::uint32_t i = 0; i < bits / 8; ++i) {
            seed = seed * 1103515245u + 12345u;
            out.push_back(static_cast<std::uint8_t>(seed >> 16));
        }
        if (read) {
            // The expected data is all zeros because InstantAdapter replies with zeros, and the
            // full mask has every bit compared.
            out.push_back(vme::field::kTdo);
            out.insert(out.end(), bits / 8, 0x00);
            out.push_back(vme::field::kMask);
            out.insert(out.end(), bits / 8, 0xFF);
        }
        out.push_back(vme::field::kEnd);
    }
    out.push_back(vme::op::kEndProgram);
    return out;
}

// The process id keeps runs at the same time apart. The temporary stream closes at the end of its
// statement, so the file is complete before the path is returned.
std::string writeProgram(const std::string& name, const Bytes& bytes) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("fennick_bench_" + std::to_string(::getpid()) + "_" + name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return path.string();
}

void play(benchmark::State& state, const Bytes& program, const std::string& name) {
    const std::string path = writeProgram(name, program);
    NullSink sink;
    StopFlag stop{0};
    std::uint64_t commands = 0;
    int result = 0;
    for (auto _ : state) {
        // A fresh adapter and engine for each pass, so no owed replies or engine state carry over;
        // the command count is therefore summed outside.
        InstantAdapter adapter;
        ispVME engine;
        result = engine.runVmeJob(&adapter, path, &sink, &stop);
        commands += adapter.commands();
    }
    // Removed before the result is checked, so a failed run leaves no file behind either.
    std::filesystem::remove(path);
    if (result < 0) {
        state.SkipWithError("the generated program did not play");
    }
    // Counts the program as stored, so for compressed bodies this is the rate of file bytes, not
    // of decoded data.
    state.SetBytesProcessed(static_cast<std::int64_t>(program.size()) *
                            static_cast<std::int64_t>(state.iterations()));
    state.counters["pin_commands"] =
        benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
}

void BM_VmeCompressedBodies(benchmark::State& state) {
    // 2000 passes give each method 500 fields: about 404,000 file bytes for 1,024,000 bytes of
    // shift data.
    static const Bytes program = compressedBodiesProgram(2000);
    play(state, program, "bodies.vme");
}
BENCHMARK(BM_VmeCompressedBodies)->Unit(benchmark::kMillisecond);

void BM_VmePlainShifts(benchmark::State& state) {
    static const Bytes program = plainShiftsProgram(800);
    play(state, program, "plain.vme");
}
BENCHMARK(BM_VmePlainShifts)->Unit(benchmark::kMillisecond);

}  // namespace
