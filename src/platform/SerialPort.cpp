#include "platform/SerialPort.h"

#include <algorithm>

#include "platform/Sleep.h"

namespace fennick {

void SerialPort::pause(int milliseconds) {
    sleepMs(milliseconds);
}

bool SerialPort::pauseUnlessStopped(long long milliseconds, const StopFlag* stop) {
    while (milliseconds > 0) {
        if (stopRequested(stop)) {
            return false;
        }
        const int slice = static_cast<int>(std::min<long long>(milliseconds, kStopSliceMs));
        pause(slice);
        milliseconds -= slice;
    }
    return !stopRequested(stop);
}

}  // namespace fennick
