/*
 * Feeds byte streams to a simulated FPGA and checks whether it reports itself configured at the
 * end. A helper runs one whole configuration, and both tests go through it: one with short
 * hand-made streams, the other with real programming files from disk. The mode given at
 * construction decides which marker in the stream counts.
 */
#include "sim/SerialConfigFpga.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fennick::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

bool configure(SerialConfigFpga& fpga, const Bytes& stream, std::size_t chunk) {
    fpga.beginConfiguration();
    for (std::size_t i = 0; i < stream.size(); i += chunk) {
        // The last piece may be shorter than the chunk: 5 bytes in chunks of 128 make one call
        // with 5. A chunk of 0 would never advance through a non-empty stream.
        fpga.receive(stream.data() + i, std::min(chunk, stream.size() - i));
    }
    return fpga.finishConfiguration();
}

TEST(SerialConfigFpga, DoneRisesOnlyForAStreamOfItsKind) {
    struct Case {
        const char* what;
        SerialConfigFpga::Mode mode;
        Bytes stream;
        bool done;
    };
    // The passive rows turn on the first byte that is not 0xFF: FF 6B 6A stays unconfigured
    // although 0x6A follows.
    const std::vector<Case> cases = {
        {"sync word",
         SerialConfigFpga::Mode::SlaveSerial,
         {0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66, 1},
         true},
        {"Spartan-3A short sync",
         SerialConfigFpga::Mode::SlaveSerial,
         {0xFF, 0xAA, 0x99, 0x30, 0xA1},
         true},
        {"no sync", SerialConfigFpga::Mode::SlaveSerial, {0xFF, 0xAA, 0x98, 0x55, 0x66}, false},
        {"bit-swapped sync of a PROM image",
         SerialConfigFpga::Mode::SlaveSerial,
         {0xFF, 0x55, 0x99, 0xAA, 0x66},
         false},
        {"preamble", SerialConfigFpga::Mode::PassiveSerial, {0xFF, 0xFF, 0x6A, 0x00}, true},
        {"preamble first", SerialConfigFpga::Mode::PassiveSerial, {0x6A, 0xFF}, true},
        {"other first byte", SerialConfigFpga::Mode::PassiveSerial, {0xFF, 0x6B, 0x6A}, false},
        {"only idle bytes", SerialConfigFpga::Mode::PassiveSerial, {0xFF, 0xFF}, false},
    };
    for (const Case& c : cases) {
        SerialConfigFpga fpga(c.mode);
        // Byte by byte as well as in one piece: the sync word may straddle two frames.
        EXPECT_EQ(configure(fpga, c.stream, 1), c.done) << c.what;
        EXPECT_EQ(configure(fpga, c.stream, c.stream.size()), c.done) << c.what;
        // Both runs used the same object, so the count must start again with each configuration: a
        // five-byte stream gives 5 here, not 10.
        EXPECT_EQ(fpga.bytesReceived(), c.stream.size()) << c.what;
    }
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SerialConfigFpga, RealBitstreamsAndRawFilesConfigure) {
    const fs::path root = FENNICK_REALDATA_DIR;
    if (!fs::is_directory(root / "bit") || !fs::is_directory(root / "rbf")) {
        GTEST_SKIP() << "real programming files not found at " << root;
    }
    int files = 0;
    // Whole files: a .bit header holds no sync word of its own, and a raw file is the
    // stream itself.
    for (const auto& [folder, mode] : {std::pair{"bit", SerialConfigFpga::Mode::SlaveSerial},
                                       std::pair{"rbf", SerialConfigFpga::Mode::PassiveSerial}}) {
        // There is no filter on the extension, so whatever lies directly in the folder is fed as a
        // stream.
        for (const auto& entry : fs::directory_iterator(root / folder)) {
            SerialConfigFpga fpga(mode);
            EXPECT_TRUE(configure(fpga, readFile(entry.path()), 128)) << entry.path();
            ++files;
        }
    }
    // Without this count, empty folders would pass, as the loop would check nothing.
    EXPECT_GE(files, 8);
}

}  // namespace
}  // namespace fennick::sim
