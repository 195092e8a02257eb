#pragma once

#include <cstdint>

namespace fennick {

// Status of a programming-file reader.
namespace readstatus {
inline constexpr int kLoaded = 0;
// The file is not of the reader's form (the bitstream reader's header checks).
inline constexpr int kNotThisForm = -1;
// The file holds more data than the image, or addresses a byte beyond it. Such a file is
// refused as a whole rather than cut, so a truncated design never reaches a device.
inline constexpr int kBeyondImage = -4;
// The file ends before the data its own length field (or packet length) announces: it was
// cut short, and the part that is missing must not go out as erased bytes.
inline constexpr int kTruncated = -8;
// The job was stopped while the file was being read; nothing was loaded.
inline constexpr int kStopped = -10;
}  // namespace readstatus

struct ReadOutcome {
    int status = readstatus::kLoaded;
    // Image bytes holding file data, counted from offset 0. 0 when the file was refused.
    std::int32_t dataLength = 0;
    // With kBeyondImage: how many image bytes the file would need (its data length, or one
    // past the highest address it writes), so that the refusal can say why. 0 = not known.
    std::int64_t needed = 0;
};

}  // namespace fennick
