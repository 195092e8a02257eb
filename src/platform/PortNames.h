#pragma once

#include <string>
#include <vector>

namespace fennick {

// Port names as users type them, per system (PortNamesPosix.cpp, PortNamesWin32.cpp).

// Turns a port name as the user typed it into the device path that is opened.
// POSIX: a name beginning with "/" is used as it is, any other name gets "/dev/" in front.
// Windows: a name not beginning with a backslash gets "\\.\" in front ("COM5" becomes
// "\\.\COM5"; "\\.\COM12" stays as it is).
// On both, one trailing ":" is removed.
std::string devicePathForPort(const std::string& name);

// The names the port scan probes, in order: "/dev/ttyACM0" ... "/dev/ttyACM99" on POSIX
// (the kernel's names for USB CDC-ACM devices, which the adapter is), "COM0" ... "COM99"
// on Windows.
std::vector<std::string> portScanCandidates();

// Whether the system has a device under the port name; nothing is opened.
bool portDeviceExists(const std::string& name);

// One text per device: two names that open the same device give the same key
// ("ttyACM0" and "/dev/ttyACM0"; on Windows also "com5" and "COM5").
std::string portDeviceKey(const std::string& name);

// How this system names the adapters' devices, for messages: "/dev/ttyACM*".
const char* adapterDeviceNames();

// The port name that opens the built-in simulated adapter instead of a device.
inline constexpr const char* kSimulatedPortName = "SIM";

}  // namespace fennick
