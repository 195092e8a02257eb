#pragma once

#include <cstdint>
#include <string>

#include "log/LogSink.h"
#include "platform/StopFlag.h"

namespace fennick {

// What a VME file's header and CRC say, read without playing it: the version string, and
// the CRC the file carries against the CRC of everything after the CRC block.
struct VmeFileFacts {
    std::string version;  // the eight version bytes as text ('?' for unprintable bytes)
    bool knownVersion = false;
    bool hasCrc = false;  // the file starts with the CRC mark
    std::uint16_t expectedCrc = 0;
    std::uint16_t computedCrc = 0;
    bool stopped = false;  // a stop request ended the read early: nothing is known

    // A CRC block with a non-zero value that differs from the contents (0 turns the check
    // off, as the player does).
    bool crcMismatch() const { return hasCrc && expectedCrc != 0 && expectedCrc != computedCrc; }
};

VmeFileFacts readVmeFileFacts(const std::string& fileName, const StopFlag* stop = nullptr);

// Why the player would refuse the file before or after playing it: a name without the
// .vme extension, an unknown version, a CRC that does not match. Empty when it would take
// it. `info` (may be null) gets the player's own lines for the name and the CRC refusals
// (its extension error; its two CRC lines).
std::string vmeFileProblem(const std::string& fileName, const StopFlag* stop = nullptr,
                           LogSink* info = nullptr);

// The name ends with ".vme" in any case, as the player requires.
bool hasVmeExtension(const std::string& fileName);

}  // namespace fennick
