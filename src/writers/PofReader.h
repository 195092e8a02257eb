#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "writers/ReadOutcome.h"

namespace fennick {

// Programmer Object Files (.pof) for the EPCS writer: a 12-byte header, then packets of
// tag (2 bytes), length (4 bytes, signed) and value, all little-endian. Only the first six
// packets are read; the flash data is the value of tag 17 after its 12-byte prefix.
class PofReader {
  public:
    static constexpr int kHeaderSize = 12;
    static constexpr int kPacketsRead = 6;
    static constexpr int kTagDeviceInfo = 1;
    static constexpr int kTagEpcsType = 2;
    static constexpr int kTagTitle = 3;
    static constexpr int kTagData = 17;
    static constexpr int kTagPageInfo = 26;
    static constexpr int kPrefixSize = 12;  // of the data and page-information values
    // Texts are held in a buffer of this size; longer values are cut to it.
    static constexpr std::size_t kWorkBufferSize = 256;

    struct Texts {
        std::string fileType;
        std::string deviceInfo;
        std::string epcsType;
        std::string title;
        std::string pageInfo;
    };

    struct Outcome {
        ReadOutcome read;
        Texts texts;
        // Why the file was refused, for the information box; empty when it was not.
        std::string failureLine;
    };

    static Outcome load(const std::string& fileName, std::span<std::uint8_t> image);
};

}  // namespace fennick
