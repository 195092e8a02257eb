#pragma once

// The serial port class of the system the program is built for.

#ifdef _WIN32
#include "platform/Win32SerialPort.h"
namespace fennick {
using DeviceSerialPort = Win32SerialPort;
}
#else
#include "platform/PosixSerialPort.h"
namespace fennick {
using DeviceSerialPort = PosixSerialPort;
}
#endif
