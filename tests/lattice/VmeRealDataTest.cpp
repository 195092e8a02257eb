// Published VME files: each opens, passes or fails its header check as it should, and
// plays against the simulator's chain to its end or to its first verification failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "VmeProgram.h"

namespace fennick {
namespace {

namespace fs = std::filesystem;
using test::VmeRun;
using Bytes = std::vector<std::uint8_t>;

fs::path realVmeDir() {
    return fs::path(FENNICK_REALDATA_DIR) / "vme";
}

std::vector<fs::path> realFiles() {
    std::vector<fs::path> files;
    if (fs::exists(realVmeDir())) {
        for (const auto& entry : fs::directory_iterator(realVmeDir())) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

Bytes readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A Lattice ECP5 as far as these files look at it: 8-bit IR, IDCODE at 0xE0, a status
// register at 0x3C reporting DONE and no error, and at 0x3A the SPI pass-through register
// with an IS25LP032 answering 0x15 to its read-signature command.
sim::JtagDeviceProfile ecp5(std::uint32_t idcode) {
    sim::JtagDeviceProfile device = test::bareDevice();
    device.idcode = idcode;
    device.scanRegisters = {test::reportingRegister(0x3C, 32, 0x00000100),
                            test::reportingRegister(0x3A, 40, 0xA8ull << 32)};
    return device;
}

// What each known file needs from the chain and how it ends against it. Files
// added to the folder later are played too, with no expectation beyond a sound ending.
struct Known {
    std::uint32_t idcode;
    int result;
};
const std::map<std::string, Known> kKnown = {
    {"passthru-v17-45K-sram.vme", {0x41112043, 0}},
    {"passthru_ulx3s_v20_12k_sram.vme", {0x21111043, 0}},
    {"passthru_ulx3s_v20_12k_flash_is25lp032d.vme", {0x21111043, 0}},
};

TEST(VmeRealData, HeaderCheck) {
    const auto files = realFiles();
    if (files.empty()) {
        GTEST_SKIP() << "real VME files not present at " << realVmeDir();
    }
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        ispVME engine;
        EXPECT_EQ(engine.openVmeFile(file.string()), file.extension() == ".vme" ? 0 : -3);
        engine.closeVmeFile();
        if (file.extension() != ".vme") {
            // The job refuses it by its name before opening it.
            VmeRun run;
            EXPECT_EQ(run.playFile(file.string()), 1);
            EXPECT_EQ(run.sink.infoText().find("Filesize"), std::string::npos);
        }
    }
}

// Played to the end, the run has read the whole program, so the file's CRC is checked.
TEST(VmeRealData, PlaysToTheEndAgainstAMatchingChain) {
    const auto files = realFiles();
    if (files.empty()) {
        GTEST_SKIP() << "real VME files not present at " << realVmeDir();
    }
    for (const fs::path& file : files) {
        if (file.extension() != ".vme") {
            continue;
        }
        SCOPED_TRACE(file.filename().string());
        auto known = kKnown.find(file.filename().string());
        VmeRun run({ecp5(known != kKnown.end() ? known->second.idcode : 0x21111043)});
        const int result = run.playFile(file.string());
        if (known != kKnown.end()) {
            EXPECT_EQ(result, known->second.result) << run.sink.infoText();
            EXPECT_EQ(run.engine->bytesRead() + 2, static_cast<std::int64_t>(fs::file_size(file)));
            EXPECT_NE(run.engine->expectedCrc(), 0);
            EXPECT_EQ(run.engine->computedCrc(), run.engine->expectedCrc());
        } else {
            EXPECT_TRUE(result == 0 || result == 1 || result == -1) << result;
        }
        EXPECT_EQ(test::commandCount(run.port, 0x0F), 1u);
    }
}

// Against a chain whose IDCODE is wrong, every file stops at its first verification.
TEST(VmeRealData, StopsAtTheFirstVerificationFailure) {
    const auto files = realFiles();
    if (files.empty()) {
        GTEST_SKIP() << "real VME files not present at " << realVmeDir();
    }
    for (const fs::path& file : files) {
        if (file.extension() != ".vme") {
            continue;
        }
        SCOPED_TRACE(file.filename().string());
        sim::JtagDeviceProfile stranger = test::bareDevice();  // another IDCODE, and no SPI
        stranger.idcode = 0x01234567;                          // flash behind it
        VmeRun run({stranger});
        EXPECT_EQ(run.playFile(file.string()), -1);
        EXPECT_NE(run.sink.infoText().find("Failed due to verification fail\n\n"),
                  std::string::npos);
        EXPECT_LT(run.engine->bytesRead(), 1000);
    }
}

// Damaged copies of the file's first 4,000 bytes (in the temporary folder only): cut short
// anywhere or with a bit flipped, each ends with an error, never with a pass, a crash or
// a hang.
TEST(VmeRealData, DamagedCopiesEndWithAnError) {
    const fs::path source = realVmeDir() / "passthru_ulx3s_v20_12k_flash_is25lp032d.vme";
    if (!fs::exists(source)) {
        GTEST_SKIP() << "real VME file not present: " << source;
    }
    const Bytes original = readAll(source);
    ASSERT_GT(original.size(), 4000u);
    const Bytes head(original.begin(), original.begin() + 4000);
    std::vector<Bytes> damaged;
    for (std::size_t cut : {4u, 11u, 12u, 40u, 111u, 500u, 1501u, 3999u}) {
        damaged.emplace_back(head.begin(), head.begin() + static_cast<long>(cut));
    }
    for (std::size_t at = 3; at < head.size(); at += 97) {
        Bytes copy = head;
        copy[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
        damaged.push_back(copy);
    }
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        VmeRun run({ecp5(0x21111043)});
        const int result = run.playFile(test::writeFile("damaged.vme", damaged[i]));
        EXPECT_LT(result, 0);
        EXPECT_NE(run.sink.infoText().find("| FAIL! |"), std::string::npos);
    }
}

}  // namespace
}  // namespace fennick
