#include "platform/SerialPort.h"

#include "platform/Sleep.h"

namespace fennick {

void SerialPort::pause(int milliseconds) {
    sleepMs(milliseconds);
}

}  // namespace fennick
