/*
 * Checks the simulated serial flash: how pages are programmed and erased, how parts are looked up
 * and how contents are saved. The look-ups return a pointer to a part's description, null for an
 * unknown part, and a model is built from that description with its contents erased.
 */
#include "sim/FlashModel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace fennick::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FlashModel, ProgrammingClearsBitsOnlyAndWrapsWithinItsPage) {
    // Programming over data that was not erased fails as on the real part.
    FlashModel flash(*FlashModel::findByName("M25P05"));
    const Bytes zeros(16, 0x00);
    const Bytes ones(16, 0xF0);
    EXPECT_TRUE(flash.programPage(0, zeros.data(), zeros.size()));
    // Writing 0xF0 over 0x00 would need four bits to go from 0 to 1, so the call reports failure
    // and the byte stays 0x00.
    EXPECT_FALSE(flash.programPage(0, ones.data(), ones.size()));
    EXPECT_EQ(flash.contents()[0], 0x00);
    // A write that runs past its page wraps to the page's start.
    EXPECT_TRUE(flash.programPage(256 + 250, ones.data(), 10));
    // Of the ten bytes, six fill 506 to 511 and four wrap to 256 to 259. So 259 is written, while
    // 260 and 512 stay erased.
    EXPECT_EQ(flash.contents()[256 + 255], 0xF0);
    EXPECT_EQ(flash.contents()[512], 0xFF);
    EXPECT_EQ(flash.contents()[256 + 3], 0xF0);
    EXPECT_EQ(flash.contents()[256 + 4], 0xFF);
    // 0x10000 is the first address past the end of this part.
    EXPECT_FALSE(flash.programPage(0x10000, ones.data(), 1));
    EXPECT_EQ(flash.bulkEraseMicros(0.0), 0);
    EXPECT_EQ(FlashModel(*FlashModel::findByName("EPCS128")).bulkEraseMicros(1.0), 3000000);
}

TEST(FlashModel, TypesByByteAndNameAndDump) {
    ASSERT_NE(FlashModel::findByTypeByte(FlashFamily::M25P, 0x10), nullptr);
    EXPECT_STREQ(FlashModel::findByTypeByte(FlashFamily::M25P, 0x10)->name, "M25P80");
    // The same type byte names a different part in each family.
    EXPECT_STREQ(FlashModel::findByTypeByte(FlashFamily::EPCS, 0x10)->name, "EPCS16");
    EXPECT_EQ(FlashModel::findByTypeByte(FlashFamily::EPCS, 0x02), nullptr);
    EXPECT_EQ(FlashModel::findByName("epcs4")->size, 0x80000U);
    EXPECT_EQ(FlashModel::findByName("M25P99"), nullptr);

    FlashModel flash(*FlashModel::findByName("M25P05"));
    const Bytes data = {1, 2, 3};
    flash.programPage(0x100, data.data(), data.size());
    const std::string path = ::testing::TempDir() + "fennick_flash_model.bin";
    ASSERT_TRUE(flash.dump(path));
    std::ifstream in(path, std::ios::binary);
    const Bytes dumped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(dumped, flash.contents());
    EXPECT_EQ(dumped.size(), 0x10000U);
    EXPECT_EQ(dumped[0x101], 2);
    std::remove(path.c_str());
    EXPECT_FALSE(flash.dump("/nonexistent-dir/x.bin"));
    flash.bulkErase();
    EXPECT_EQ(flash.contents()[0x101], 0xFF);
}

}  // namespace
}  // namespace fennick::sim
