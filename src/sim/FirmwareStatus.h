#pragma once

#include <cstdint>

namespace fennick::sim {

// The failure codes of the simulated adapter: byte 4 of a final reply ("i", the method's
// letter in lower case, or "e"). 0 is success. The host passes any of them on as the job's
// result; docs/sim.md lists them for users.
namespace status {
inline constexpr std::uint8_t kSuccess = 0;
// 1-6: the result of the XSVF player in an "e" reply (TDO mismatch, retries exhausted,
// illegal command, illegal state, data overflow; 1 for anything else).
inline constexpr std::uint8_t kFlashWriteFailed = 16;   // a byte did not read back as written
inline constexpr std::uint8_t kFlashTypeMismatch = 17;  // the fitted flash is not the type named
inline constexpr std::uint8_t kUnknownRomType = 18;     // type byte names no part of the family
inline constexpr std::uint8_t kImageTooLarge = 19;      // size in the start frame exceeds the ROM
inline constexpr std::uint8_t kDoneNotSeen = 20;        // serial configuration: DONE stayed low
inline constexpr std::uint8_t kFrameOutOfOrder = 21;    // data frame offset or piece echo wrong
inline constexpr std::uint8_t kUnexpectedData = 22;     // a data frame with no download running
inline constexpr std::uint8_t kMalformedMessage = 23;   // bad length for its letter, unknown letter
inline constexpr std::uint8_t kXsvfUnavailable = 24;    // this adapter cannot play XSVF
inline constexpr std::uint8_t kEmptyDownload = 25;      // start frame announcing 0 bytes
inline constexpr std::uint8_t kXsvfTooLarge = 26;       // XSVF file larger than the adapter's store
}  // namespace status

}  // namespace fennick::sim
