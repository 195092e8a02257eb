#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "writers/ReadOutcome.h"

namespace fennick {

// Xilinx configuration bitstream files (.bit): three length-prefixed header sections, three
// keyed text sections ("b", "c", "d") and the keyed bitstream ("e", 4-byte length), which
// goes into the image from offset 0. One descriptive line is kept per section.
class BitstreamReader {
  public:
    static constexpr int kSections = 7;
    static constexpr int kLongestHeaderSection = 256;
    // Text sections are held in a buffer of this size; longer texts are cut to it.
    static constexpr std::size_t kWorkBufferSize = 256;
    static constexpr int kKeyBase = 95;  // the key of section k is the character k + 95

    struct Outcome {
        ReadOutcome read;
        std::array<std::string, kSections> sectionLines;
        // The information-box line describing a refused header, empty when there is none.
        std::string failureLine;
        // Why the file was refused, in a few words that say where and what ("section 3 at
        // byte 26 has key 0x42, expected 'b'"); empty when it was loaded.
        std::string refusal;
    };

    static Outcome load(const std::string& fileName, std::span<std::uint8_t> image);
};

}  // namespace fennick
