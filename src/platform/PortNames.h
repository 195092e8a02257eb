#pragma once

#include <string>
#include <vector>

namespace fennick {

// Turns a port name as the user typed it into the device path that is opened:
// a name beginning with "/" is used as it is, any other name gets "/dev/" in front,
// and one trailing ":" is removed.
std::string devicePathForPort(const std::string& name);

// The names the port scan probes, in order: "/dev/ttyACM0" ... "/dev/ttyACM99"
// (the kernel's names for USB CDC-ACM devices, which the adapter is).
std::vector<std::string> portScanCandidates();

// The port name that opens the built-in simulated adapter instead of a device.
inline constexpr const char* kSimulatedPortName = "SIM";

}  // namespace fennick
