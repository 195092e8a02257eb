#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fennick::sim {

enum class FlashFamily { M25P, EPCS };

// A part the adapter can meet: its name, its size and the type byte the host sends for it.
struct FlashType {
    FlashFamily family;
    const char* name;
    std::uint32_t size;
    std::uint8_t typeByte;
};

// A serial NOR flash (M25P or EPCS). Erasing sets every byte to 0xFF; programming can only
// clear bits, within one 256-byte page (an address past the page's end wraps to its start,
// as on the real parts). The contents survive from job to job and can be dumped to a file.
class FlashModel {
  public:
    static constexpr std::size_t kPageSize = 256;
    static constexpr std::uint8_t kErased = 0xFF;
    // A bulk erase of the largest part (16 MiB) takes this long at scale 1.
    static constexpr double kLargestEraseMs = 3000.0;
    static constexpr std::uint32_t kLargestSize = 0x1000000;

    static const std::vector<FlashType>& types();
    // The part of `family` whose type byte is `typeByte`, or nullptr.
    static const FlashType* findByTypeByte(FlashFamily family, std::uint8_t typeByte);
    // The part named `name` ("M25P80", "EPCS4"; case-insensitive), or nullptr.
    static const FlashType* findByName(const std::string& name);

    explicit FlashModel(const FlashType& type);

    const FlashType& type() const { return *type_; }
    std::uint32_t size() const { return type_->size; }
    const std::vector<std::uint8_t>& contents() const { return contents_; }

    void bulkErase();
    // Bulk-erase time in microseconds, proportional to the size; `scale` 0 makes it instant.
    std::int64_t bulkEraseMicros(double scale) const;
    // Programs `count` bytes at `address` within its page. Answers false when a byte does
    // not read back as written (a bit that was already 0 was asked to be 1) or the address
    // lies outside the part; the bits are programmed all the same, as on the real part.
    bool programPage(std::uint32_t address, const std::uint8_t* data, std::size_t count);
    // Writes the whole contents to `path`; false (with errno set) when that fails.
    bool dump(const std::string& path) const;

    std::uint64_t pagesProgrammed() const { return pagesProgrammed_; }
    std::uint64_t erases() const { return erases_; }

  private:
    const FlashType* type_;
    std::vector<std::uint8_t> contents_;
    std::uint64_t pagesProgrammed_ = 0;
    std::uint64_t erases_ = 0;
};

}  // namespace fennick::sim
