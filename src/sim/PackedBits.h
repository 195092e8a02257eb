#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fennick::sim {

// A string of bits kept 64 to a word, bit 0 first. Recorded scans of a bitstream run to
// millions of bits, so they are never kept one per byte.
class PackedBits {
  public:
    PackedBits() = default;
    // The low `count` bits of `value`, bit 0 first (bits past 64 are zero).
    static PackedBits fromValue(std::uint64_t value, std::size_t count);
    // `count` bits of `bytes`, bit 0 being the least significant bit of byte 0.
    static PackedBits fromBytesLsbFirst(const std::vector<std::uint8_t>& bytes, std::size_t count);
    // `count` bits of `bytes`, bit 0 being the most significant bit of byte 0.
    static PackedBits fromBytesMsbFirst(const std::vector<std::uint8_t>& bytes, std::size_t count);
    // One bit per element, non-zero for a one.
    static PackedBits fromBitList(const std::vector<std::uint8_t>& bits);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool operator[](std::size_t index) const {
        return ((words_[index / kWordBits] >> (index % kWordBits)) & 1U) != 0;
    }
    void push_back(bool bit) {
        if (size_ % kWordBits == 0) {
            words_.push_back(0);
        }
        if (bit) {
            words_.back() |= std::uint64_t{1} << (size_ % kWordBits);
        }
        ++size_;
    }
    void append(const PackedBits& other);
    void clear();

    // Bits [offset, offset + count) with bit `offset` as bit 0 of the answer; bits past
    // the end read as zero. At most 64 bits.
    std::uint64_t value(std::size_t offset = 0, std::size_t count = kWordBits) const;
    // Bits [offset, offset + count), cut at the end.
    PackedBits slice(std::size_t offset, std::size_t count) const;
    std::size_t countOnes() const;

    // The bits packed eight to a byte, bit 0 in the least (or most) significant bit of
    // byte 0; the last byte is padded with zeros.
    std::vector<std::uint8_t> bytesLsbFirst() const;
    std::vector<std::uint8_t> bytesMsbFirst() const;
    // "0110..." in shift order, for test messages.
    std::string text() const;

    // Bits past size() are always zero, so the words compare as the bits do.
    bool operator==(const PackedBits& other) const = default;

  private:
    static constexpr std::size_t kWordBits = 64;

    static PackedBits fromBytes(const std::vector<std::uint8_t>& bytes, std::size_t count,
                                bool msbFirst);
    std::vector<std::uint8_t> bytes(bool msbFirst) const;

    std::vector<std::uint64_t> words_;
    std::size_t size_ = 0;
};

}  // namespace fennick::sim
