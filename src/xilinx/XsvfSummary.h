#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/StopFlag.h"

namespace fennick {

// What a look through a whole XSVF file finds without playing it: how often each command
// comes, the scans, waits and IDCODE checks, and whether the player could play it to its
// end. The file is read forwards once with the player's own operand rules.
struct XsvfSummary {
    static constexpr std::size_t kIdcodesShown = 8;

    std::array<std::uint64_t, 256> counts{};
    std::uint64_t commands = 0;
    std::uint64_t scanBits = 0;
    std::uint64_t capturedBits = 0;
    std::uint64_t tapMoves = 0;
    std::uint64_t waitMicroseconds = 0;
    std::uint64_t idcodeCount = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> idcodeChecks;  // the first few
    // Why the player could not play the file to its end (empty: it could): "the file
    // ends inside command #12 (XSDRTDO)", "the file ends without XCOMPLETE", ...
    std::string error;
};

// A stop request ends the look early; the summary then holds what was read so far and no
// error.
XsvfSummary summariseXsvf(const std::string& fileName, const StopFlag* stop = nullptr);

}  // namespace fennick
