/*
 * Builds, cuts and converts bit strings packed into 64-bit words. The builders go through
 * push_back, which starts a new word at each multiple of 64 and leaves the unused high bits zero.
 * countOnes and the comparison rely on those zeros, so code that writes to words_ directly must
 * keep them.
 */
#include "sim/PackedBits.h"

#include <bit>

namespace fennick::sim {

namespace {
constexpr std::size_t kByteBits = 8;
}

PackedBits PackedBits::fromValue(std::uint64_t value, std::size_t count) {
    PackedBits bits;
    for (std::size_t i = 0; i < count; ++i) {
        // The range test comes first because shifting by 64 or more is undefined.
        bits.push_back(i < kWordBits && ((value >> i) & 1U) != 0);
    }
    return bits;
}

PackedBits PackedBits::fromBytesLsbFirst(const std::vector<std::uint8_t>& bytes,
                                         std::size_t count) {
    return fromBytes(bytes, count, false);
}

PackedBits PackedBits::fromBytesMsbFirst(const std::vector<std::uint8_t>& bytes,
                                         std::size_t count) {
    return fromBytes(bytes, count, true);
}

PackedBits PackedBits::fromBytes(const std::vector<std::uint8_t>& bytes, std::size_t count,
                                 bool msbFirst) {
    PackedBits bits;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t byte = i / kByteBits;
        // Bit 9 lies in byte 1 at offset 1, so the shift is 6 when the most significant bit comes
        // first and 1 otherwise. Bits past the last byte become zeros.
        const std::size_t shift = msbFirst ? kByteBits - 1 - i % kByteBits : i % kByteBits;
        bits.push_back(byte < bytes.size() && ((bytes[byte] >> shift) & 1U) != 0);
    }
    return bits;
}

PackedBits PackedBits::fromBitList(const std::vector<std::uint8_t>& list) {
    PackedBits bits;
    for (const std::uint8_t bit : list) {
        bits.push_back(bit != 0);
    }
    return bits;
}

void PackedBits::append(const PackedBits& other) {
    for (std::size_t i = 0; i < other.size(); ++i) {
        push_back(other[i]);
    }
}

void PackedBits::clear() {
    // Both must be cleared together, since push_back decides from size_ whether a new word is
    // needed.
    words_.clear();
    size_ = 0;
}

std::uint64_t PackedBits::value(std::size_t offset, std::size_t count) const {
    std::uint64_t v = 0;
    // The range may cross a word boundary: with 70 bits stored, value(60, 8) gathers bits 60 to 67
    // into bits 0 to 7.
    for (std::size_t i = 0; i < count && i < kWordBits && offset + i < size_; ++i) {
        if ((*this)[offset + i]) {
            v |= std::uint64_t{1} << i;
        }
    }
    return v;
}

PackedBits PackedBits::slice(std::size_t offset, std::size_t count) const {
    PackedBits part;
    // Comparing i - offset with count avoids the sum offset + count, which could overflow for a
    // very large count. An offset past the end gives an empty result.
    for (std::size_t i = offset; i < size_ && i - offset < count; ++i) {
        part.push_back((*this)[i]);
    }
    return part;
}

std::size_t PackedBits::countOnes() const {
    std::size_t ones = 0;
    for (const std::uint64_t word : words_) {
        ones += static_cast<std::size_t>(std::popcount(word));
    }
    return ones;
}

std::vector<std::uint8_t> PackedBits::bytesLsbFirst() const {
    return bytes(false);
}

std::vector<std::uint8_t> PackedBits::bytesMsbFirst() const {
    return bytes(true);
}

std::vector<std::uint8_t> PackedBits::bytes(bool msbFirst) const {
    // Rounds up to whole bytes, so 10 bits take 2 bytes and no bits take none.
    std::vector<std::uint8_t> out((size_ + kByteBits - 1) / kByteBits, 0);
    for (std::size_t i = 0; i < size_; ++i) {
        if ((*this)[i]) {
            const std::size_t shift = msbFirst ? kByteBits - 1 - i % kByteBits : i % kByteBits;
            out[i / kByteBits] = static_cast<std::uint8_t>(out[i / kByteBits] | (1U << shift));
        }
    }
    return out;
}

std::string PackedBits::text() const {
    std::string out;
    out.reserve(size_);
    for (std::size_t i = 0; i < size_; ++i) {
        out += (*this)[i] ? '1' : '0';
    }
    return out;
}

}  // namespace fennick::sim
