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
    bool any() const {
        for (std::uint64_t w : words_) {
            if (w != 0) {
                return true;
            }
        }
        return false;
    }
    bool all() const {
        for (std::size_t i = 0; i < length_; i += 64) {
            const std::size_t n = length_ - i < 64 ? length_ - i : 64;
            const std::uint64_t full = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
            if ((words_[i / 64] & full) != full) {
                return false;
            }
        }
        return true;
    }
    // Copies `count` bits of `from`, starting at its bit `first`, to this string's bit `at`.
    void copyFrom(const SvfBits& from, std::size_t first, std::size_t count, std::size_t at) {
        for (std::size_t i = 0; i < count; ++i) {
            set(at + i, from[first + i]);
        }
    }
    // The bits [first, first + count) as a new string.
    SvfBits slice(std::size_t first, std::size_t count) const {
        SvfBits out(count);
        out.copyFrom(*this, first, count, 0);
        return out;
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
    void trim() {
        if (length_ % 64 != 0 && !words_.empty()) {
            words_.back() &= (std::uint64_t{1} << (length_ % 64)) - 1;
        }
    }

    std::vector<std::uint64_t> words_;
    std::size_t length_ = 0;
};

}  // namespace fennick::jtag
