#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace fennick {

// A programming file read strictly forwards, one byte at a time, through a fixed buffer.
// A file that cannot be opened reads as empty. Every read past the end gives kEnd, so a
// parser never sees bytes that are not in the file.
class ByteFile {
  public:
    static constexpr int kEnd = -1;

    explicit ByteFile(const std::string& fileName);

    // The text of a value: up to its first zero byte, or all of it when it has none.
    static std::string textUpToZero(const std::uint8_t* bytes, std::size_t count);

    bool isOpen() const { return file_ != nullptr; }

    // The next byte (0-255), or kEnd.
    int next() {
        if (pos_ == fill_ && !refill()) {
            return kEnd;
        }
        return buffer_[pos_++];
    }

    // Skips up to `count` bytes; returns how many were skipped (fewer at the end).
    std::uint64_t skip(std::uint64_t count);

    // Copies up to `count` bytes to `out`; returns how many were copied.
    std::size_t read(std::uint8_t* out, std::size_t count);

  private:
    bool refill();

    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    static constexpr std::size_t kBufferSize = 64 * 1024;

    std::unique_ptr<std::FILE, Closer> file_;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kBufferSize);
    std::size_t pos_ = 0;
    std::size_t fill_ = 0;
};

}  // namespace fennick
