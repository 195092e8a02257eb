#pragma once

#include <atomic>
#include <cstdint>

namespace fennick {

// The job's stop request: one byte written by the window (or a signal handler of the
// command-line front end) and polled by the engine through its address.
using StopFlag = std::atomic<std::uint8_t>;

inline bool stopRequested(const StopFlag* stop) {
    return stop != nullptr && stop->load(std::memory_order_relaxed) != 0;
}

}  // namespace fennick
