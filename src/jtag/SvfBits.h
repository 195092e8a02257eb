#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fennick::jtag {

// A bit string of any length in shift order: bit 0 is the first bit shifted into TDI (the
// least significant bit of an SVF hex string).
class SvfBits {
  public:
    SvfBits() = default;
    explicit SvfBits(std::size_t length, bool value = false) { assign(length, value); }

    void assign(std::size_t length, bool value) {
        length_ = length;
        words_.assign((length + 63) / 64, value ? ~std::uint64_t{0} : 0);
        trim();
    }
    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }

    bool operator[](std::size_t bit) const { return ((words_[bit / 64] >> (bit % 64)) & 1U) != 0; }
    void set(std::size_t bit, bool value) {
        const std::uint64_t m = std::uint64_t{1} << (bit % 64);
        words_[bit / 64] = value ? (words_[bit / 64] | m) : (words_[bit / 64] & ~m);
    }
    bool any() const { return anyIn(0, length_); }
    bool all() const { return allIn(0, length_); }
    // Whether any / every bit of [first, first + count) is set.
    bool anyIn(std::size_t first, std::size_t count) const {
        for (std::size_t i = 0; i < count; i += 64) {
            const std::size_t n = count - i < 64 ? count - i : 64;
            if (bitsAt(first + i, n) != 0) {
                return true;
            }
        }
        return false;
    }
    bool allIn(std::size_t first, std::size_t count) const {
        for (std::size_t i = 0; i < count; i += 64) {
            const std::size_t n = count - i < 64 ? count - i : 64;
            if (bitsAt(first + i, n) != lowMask(n)) {
                return false;
            }
        }
        return true;
    }
    // Copies `count` bits of `from`, starting at its bit `first`, to this string's bit `at`,
    // a word at a time (scans of a configuration bitstream run to hundreds of megabits).
    void copyFrom(const SvfBits& from, std::size_t first, std::size_t count, std::size_t at) {
        for (std::size_t i = 0; i < count; i += 64) {
            const std::size_t n = count - i < 64 ? count - i : 64;
            putBitsAt(at + i, n, from.bitsAt(first + i, n));
        }
    }
    // The bits [first, first + count) as a new string.
    SvfBits slice(std::size_t first, std::size_t count) const {
        SvfBits out(count);
        out.copyFrom(*this, first, count, 0);
        return out;
    }
    // Up to 64 bits from bit `first` on, bit `first` in bit 0 of the answer.
    std::uint64_t bitsAt(std::size_t first, std::size_t count) const {
        const std::size_t word = first / 64;
        const std::size_t shift = first % 64;
        std::uint64_t value = words_[word] >> shift;
        if (shift != 0 && shift + count > 64) {
            value |= words_[word + 1] << (64 - shift);
        }
        return value & lowMask(count);
    }

    const std::vector<std::uint64_t>& words() const { return words_; }
    std::vector<std::uint64_t>& words() { return words_; }
    bool operator==(const SvfBits&) const = default;

    // Hex digits, most significant first, of the bits [first, first + count) (count = npos:
    // to the end).
    std::string hex(std::size_t first = 0, std::size_t count = static_cast<std::size_t>(-1)) const {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        if (count > length_ - first) {
            count = length_ - first;
        }
        std::string text((count + 3) / 4, '0');
        for (std::size_t d = 0; d < text.size(); ++d) {
            unsigned value = 0;
            for (std::size_t b = 0; b < 4; ++b) {
                const std::size_t bit = d * 4 + b;
                if (bit < count && (*this)[first + bit]) {
                    value |= 1U << b;
                }
            }
            text[text.size() - 1 - d] = kDigits[value];
        }
        return text;
    }

  private:
    static std::uint64_t lowMask(std::size_t count) {
        return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    }
    // Writes the low `count` (1..64) bits of `value` from bit `at` on.
    void putBitsAt(std::size_t at, std::size_t count, std::uint64_t value) {
        const std::size_t word = at / 64;
        const std::size_t shift = at % 64;
        const std::uint64_t mask = lowMask(count);
        value &= mask;
        words_[word] = (words_[word] & ~(mask << shift)) | (value << shift);
        if (shift != 0 && shift + count > 64) {
            const std::size_t high = 64 - shift;
            words_[word + 1] = (words_[word + 1] & ~(mask >> high)) | (value >> high);
        }
    }
    void trim() {
        if (length_ % 64 != 0 && !words_.empty()) {
            words_.back() &= (std::uint64_t{1} << (length_ % 64)) - 1;
        }
    }

    std::vector<std::uint64_t> words_;
    std::size_t length_ = 0;
};

}  // namespace fennick::jtag
