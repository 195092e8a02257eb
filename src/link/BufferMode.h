#pragma once

namespace fennick::job {

// The two ways the adapter plays a JTAG file: SHORT BUFFER streams XSVF to the adapter,
// which plays it ("E" pieces); LONG BUFFER plays it on the host, every pin change a
// bit-bang command ("J" frames).
inline constexpr int kShortBuffer = 0;
inline constexpr int kLongBuffer = 1;

}  // namespace fennick::job
