#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/StopFlag.h"
#include "writers/ReadOutcome.h"

namespace fennick {

// Intel HEX records (.mcs, .hex, .hexout) into an image. Records are never rejected: the
// checksum is read but not compared, unknown record types are read through, and reading
// resynchronises at the next ":". Data addressed at or beyond the end of the image refuses
// the whole file.
class IntelHexReader {
  public:
    static constexpr int kData = 0;
    static constexpr int kEndOfFile = 1;
    static constexpr int kExtendedSegment = 2;
    static constexpr int kExtendedLinear = 4;

    // `stop` (may be null) is looked at every 64 KiB of the file; a stop request ends the
    // read with readstatus::kStopped.
    static ReadOutcome load(const std::string& fileName, std::span<std::uint8_t> image,
                            const StopFlag* stop = nullptr);

    // The value of one hexadecimal digit. Letters of either case count; no character is
    // rejected, so a stray character gives an out-of-range value rather than an error.
    static int digitValue(int code);
};

}  // namespace fennick
