/*
 * Maps typed port names to device nodes under /dev; the existence check and the comparison key
 * both go through devicePathForPort, so they agree with the path that is opened.
 */
#include <filesystem>
#include <system_error>

#include "platform/PortNames.h"

namespace fennick {

namespace {
constexpr int kScanCount = 100;
}

std::string devicePathForPort(const std::string& name) {
    std::string path = (!name.empty() && name.front() == '/') ? name : "/dev/" + name;
    // Runs after the prefix is added, so "ttyACM0:" becomes "/dev/ttyACM0" and an empty name
    // becomes "/dev/".
    if (!path.empty() && path.back() == ':') {
        path.pop_back();
    }
    return path;
}

std::vector<std::string> portScanCandidates() {
    std::vector<std::string> names;
    names.reserve(kScanCount);
    for (int n = 0; n < kScanCount; ++n) {
        names.push_back("/dev/ttyACM" + std::to_string(n));
    }
    return names;
}

bool portDeviceExists(const std::string& name) {
    std::error_code ec;
    // With the error_code overload a failed lookup answers false instead of throwing.
    return std::filesystem::exists(devicePathForPort(name), ec);
}

std::string portDeviceKey(const std::string& name) {
    return devicePathForPort(name);
}

const char* adapterDeviceNames() {
    return "/dev/ttyACM*";
}

}  // namespace fennick
