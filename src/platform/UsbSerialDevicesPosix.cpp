/*
 * Scans the running system by giving the two-argument overload the standard folders.
 */
#include "platform/UsbSerialDevices.h"

namespace fennick {

std::vector<UsbSerialDevice> listUsbSerialDevices() {
    return listUsbSerialDevices(kSysClassTty, "/dev");
}

}  // namespace fennick
