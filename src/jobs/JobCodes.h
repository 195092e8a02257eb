#pragma once

namespace fennick::job {

// XSVF download modes: the adapter plays the streamed file, or the host plays it pin by pin.
inline constexpr int kShortBuffer = 0;
inline constexpr int kLongBuffer = 1;

}  // namespace fennick::job
