/*
 * Tests the CRC of VME files in three ways: against fixed values, by comparing byte-wise updates
 * with the one-call form, and against the CRC stored in real files. The last test needs the real
 * data folder and is skipped without it.
 */
#include "lattice/VmeCrc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fennick {
namespace {

TEST(VmeCrc, CheckValueOfTheNineDigits) {
    const std::string digits = "123456789";
    EXPECT_EQ(VmeCrc::of(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()),
              0x177F);
    EXPECT_EQ(VmeCrc::of(nullptr, 0), 0x0000);
}

TEST(VmeCrc, ByteByByteEqualsWholeBuffer) {
    const std::vector<std::uint8_t> data = {0x00, 0xFF, 0x65, 0x5F, 0x12, 0xF2, 0x7F, 0x80};
    // A fresh object and one after reset must start from the same value, 0, which is also the CRC
    // of no bytes at all.
    VmeCrc crc;
    for (std::uint8_t byte : data) {
        crc.update(byte);
    }
    EXPECT_EQ(crc.value(), VmeCrc::of(data.data(), data.size()));
    crc.reset();
    EXPECT_EQ(crc.value(), 0);
}

// The CRC blocks of published VME files cover everything after the block, up to the end
// of the program (their last byte is END_PROGRAM).
TEST(VmeCrc, MatchesTheCrcBlockOfPublishedFiles) {
    const std::filesystem::path dir = std::filesystem::path(FENNICK_REALDATA_DIR) / "vme";
    if (!std::filesystem::exists(dir)) {
        GTEST_SKIP() << "real VME files not present at " << dir;
    }
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".vme") {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        // The header reads below and the size() - 3 would run out of range on a shorter file.
        ASSERT_GT(bytes.size(), 3u);
        ASSERT_EQ(bytes[0], 0x65) << entry.path();
        // The block is the byte 0x65 followed by the CRC, high byte first: 65 12 34 means 0x1234.
        const std::uint16_t expected = static_cast<std::uint16_t>((bytes[1] << 8) | bytes[2]);
        EXPECT_EQ(VmeCrc::of(bytes.data() + 3, bytes.size() - 3), expected) << entry.path();
        ++checked;
    }
    // A folder without a single .vme file must fail instead of passing with nothing compared.
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace fennick
