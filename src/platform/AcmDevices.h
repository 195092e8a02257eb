#pragma once

#include <string>
#include <vector>

namespace fennick {

// The USB CDC-ACM serial devices present now, as device paths ("/dev/ttyACM0", ...) in
// the order of their numbers. The kernel lists every such device under /sys/class/tty
// as ttyACM<n>; `sysClassTty` names that folder (tests give a folder of their own).
// A missing or unreadable folder lists nothing.
std::vector<std::string> listAcmDevices(const std::string& sysClassTty = "/sys/class/tty");

}  // namespace fennick
