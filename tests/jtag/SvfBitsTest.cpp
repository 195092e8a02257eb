/*
 * Checks bit-vector copies, slices and range tests against plain bool vectors, then the text
 * produced for a failed scan comparison. Random bools are turned into an SvfBits one bit at a
 * time, so the expected values never pass through the ranged copy under test. The generator has a
 * fixed seed, which makes a failing offset and count repeatable. The message test needs no pins or
 * board: it builds a scan by hand and passes all-zero captured bits straight to describeMismatch.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "jtag/SvfBits.h"
#include "jtag/SvfPinPlayer.h"

namespace fennick::jtag {
namespace {

// Index i of the vector becomes bit i. Only single-bit set calls are used, which keeps this
// independent of copyFrom and slice.
SvfBits fromBools(const std::vector<bool>& bools) {
    SvfBits bits(bools.size());
    for (std::size_t i = 0; i < bools.size(); ++i) {
        bits.set(i, bools[i]);
    }
    return bits;
}

std::vector<bool> randomBools(std::size_t length, std::mt19937& random) {
    std::vector<bool> bools(length);
    for (std::size_t i = 0; i < length; ++i) {
        bools[i] = (random() & 1U) != 0;
    }
    return bools;
}

TEST(SvfBits, WordCopiesAndRangeTestsAgreeWithTheBitsOneByOne) {
    // Copies go a word at a time across word edges on both sides; every offset and length
    // around the edges is checked against the bits themselves.
    std::mt19937 random(7);
    // 300 bits cover the furthest read in the loops: offset 129 plus count 170 ends at 299. A
    // larger offset or count needs a longer source.
    const std::vector<bool> source = randomBools(300, random);
    const SvfBits from = fromBools(source);
    const std::size_t offsets[] = {0, 1, 7, 31, 63, 64, 65, 100, 127, 128, 129};
    const std::size_t counts[] = {1, 2, 8, 63, 64, 65, 100, 128, 129, 170};
    for (const std::size_t first : offsets) {
        for (const std::size_t at : offsets) {
            for (const std::size_t count : counts) {
                SCOPED_TRACE("first " + std::to_string(first) + " at " + std::to_string(at) +
                             " count " + std::to_string(count));
                // The target has random bits on both sides of the copied range: `at` bits before
                // it and 40 after. Comparing the whole vector then catches a copy that spills over
                // either end, not just wrong bits inside.
                std::vector<bool> target = randomBools(at + count + 40, random);
                SvfBits into = fromBools(target);
                into.copyFrom(from, first, count, at);
                for (std::size_t i = 0; i < count; ++i) {
                    target[at + i] = source[first + i];
                }
                ASSERT_EQ(into, fromBools(target));

                const SvfBits slice = from.slice(first, count);
                ASSERT_EQ(slice.size(), count);
                bool any = false;
                bool all = true;
                for (std::size_t i = 0; i < count; ++i) {
                    ASSERT_EQ(slice[i], source[first + i]);
                    any = any || source[first + i];
                    all = all && source[first + i];
                }
                EXPECT_EQ(from.anyIn(first, count), any);
                EXPECT_EQ(from.allIn(first, count), all);
            }
        }
    }
    // Ranges of one value, where the answers are certain.
    SvfBits ones(200, true);
    ones.set(130, false);
    // The second argument is a count, not an end: 3 and 127 cover bits 3..129 and stop just before
    // the cleared bit 130, while a count of 128 includes it.
    EXPECT_TRUE(ones.allIn(3, 127));
    EXPECT_FALSE(ones.allIn(3, 128));
    // Bit 130 is clear but bit 131 is set, so one set bit at the end of the range is enough.
    EXPECT_TRUE(ones.anyIn(130, 2));
    SvfBits zeros(200);
    zeros.set(199, true);
    EXPECT_FALSE(zeros.anyIn(0, 199));
    EXPECT_TRUE(zeros.anyIn(150, 50));
}

// A scan with its header, data and trailer, comparing every bit, where exactly one
// compared bit comes back wrong.
struct Mismatch {
    const char* what;
    std::size_t header, data, trailer;
    std::size_t badBit;  // in shift order, header bits first
    const char* message;
};

TEST(SvfPinPlayer, AMismatchMessageShowsTheRegionAndWindowOfTheFirstBadBit) {
    const Mismatch cases[] = {
        {"in the header: the whole scan", 4, 8, 4, 1,
         "line 9: TDO mismatch in SDR 8 (+ 4 header, 4 trailer bits): expected 0002, captured "
         "0000, mask 0002"},
        {"in the data of a long scan: a window in the data's own bit numbers", 3, 200, 0, 133,
         "line 9: TDO mismatch in SDR 200 (+ 3 header, 0 trailer bits): expected "
         "0000000000000004, captured 0000000000000000, mask 0000000000000004 (bits 191..128 "
         "of 200)"},
        {"in the trailer of a long scan: a window of the whole scan", 0, 150, 2, 151,
         "line 9: TDO mismatch in SDR 150 (+ 0 header, 2 trailer bits): expected 800000, "
         "captured 000000, mask 800000 (bits 151..128 of 152)"},
    };
    for (const Mismatch& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t total = c.header + c.data + c.trailer;
        SvfOperation scan;
        scan.kind = SvfOperation::Kind::Scan;
        scan.line = 9;
        scan.headerBits = c.header;
        scan.dataBits = c.data;
        scan.tdi.assign(total, false);
        scan.expected.assign(total, false);
        scan.mask.assign(total, false);
        scan.expected.set(c.badBit, true);
        scan.mask.set(c.badBit, true);
        scan.compare = true;
        // The captured bits are all zero, so the single expected and masked one is the only
        // mismatch. In the second case, scan bit 133 less 3 header bits is data bit 130, which is
        // bit 2 of the window 191..128 and prints as 4. In the third, bit 151 is bit 23 of a
        // 24-bit window, hence 800000.
        EXPECT_EQ(describeMismatch(scan, SvfBits(total)), c.message);
    }
}

}  // namespace
}  // namespace fennick::jtag
