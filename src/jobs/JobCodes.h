#pragma once

namespace fennick::job {

// The command code of a programming job is the method index of its page; the erase-only
// jobs have codes of their own.
inline constexpr int kXsvf = 0;
inline constexpr int kSpiFlash = 1;
inline constexpr int kSlaveSerial = 2;
inline constexpr int kJtagConfiguration = 3;
inline constexpr int kEpcs = 4;
inline constexpr int kPassiveSerial = 5;
inline constexpr int kVme = 6;
inline constexpr int kEraseSpiFlash = 101;
inline constexpr int kEraseEpcs = 102;

// XSVF download modes.
inline constexpr int kShortBuffer = 0;
inline constexpr int kLongBuffer = 1;

// Returned by CommandExecute::run for a code whose engine this build does not have.
inline constexpr int kNoEngine = -1000;
// Returned when the engine of the job could not be created for lack of memory.
inline constexpr int kOutOfMemory = -1001;

}  // namespace fennick::job
