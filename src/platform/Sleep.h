#pragma once

namespace fennick {

// Sleeps the calling thread; values of 0 or less return at once.
void sleepMs(int milliseconds);

}  // namespace fennick
