/*
 * Blocks the calling thread for a positive number of milliseconds, using the standard library.
 */
#include "platform/Sleep.h"

#include <chrono>
#include <thread>

namespace fennick {

void sleepMs(int milliseconds) {
    if (milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

}  // namespace fennick
