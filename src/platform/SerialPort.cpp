/*
 * Implements the default waits of a port: pauseUnlessStopped sends its parts through the virtual
 * pause, so a port that overrides pause governs these waits too.
 */
#include "platform/SerialPort.h"

#include <algorithm>
#include <climits>

#include "platform/Sleep.h"

namespace fennick {

void SerialPort::pause(int milliseconds) {
    sleepMs(milliseconds);
}

bool SerialPort::pauseUnlessStopped(long long milliseconds, const StopFlag* stop) {
    if (stop == nullptr) {
        // Nothing to watch: one pause, as long as asked.
        while (milliseconds > 0) {
            // pause takes an int, so a longer wait is split.
            const int part = static_cast<int>(std::min<long long>(milliseconds, INT_MAX));
            pause(part);
            milliseconds -= part;
        }
        return true;
    }
    while (milliseconds > 0) {
        if (stopRequested(stop)) {
            return false;
        }
        // 25 ms is waited as 10, 10 and 5.
        const int slice = static_cast<int>(std::min<long long>(milliseconds, kStopSliceMs));
        pause(slice);
        milliseconds -= slice;
    }
    // Catches a stop raised during the last slice, or before a wait of 0.
    return !stopRequested(stop);
}

}  // namespace fennick
