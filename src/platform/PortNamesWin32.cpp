/*
 * Maps typed port names to Win32 device paths and asks the system which of them exist.
 * devicePathForPort does the normalising for the other functions: the existence check takes its
 * prefix off again, and the key folds its result to upper case.
 */
#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "platform/PortNames.h"
#include "platform/Win32Text.h"

namespace fennick {

namespace {

constexpr int kScanCount = 100;
constexpr const char* kDevicePrefix = "\\\\.\\";

}  // namespace

std::string devicePathForPort(const std::string& name) {
    // COM10 and above open only with the prefix, so it is added to the low numbers too.
    std::string path = (!name.empty() && name.front() == '\\') ? name : kDevicePrefix + name;
    if (!path.empty() && path.back() == ':') {
        path.pop_back();
    }
    return path;
}

std::vector<std::string> portScanCandidates() {
    std::vector<std::string> names;
    names.reserve(kScanCount);
    for (int n = 0; n < kScanCount; ++n) {
        names.push_back("COM" + std::to_string(n));
    }
    return names;
}

bool portDeviceExists(const std::string& name) {
    // The system's MS-DOS device names hold every serial port it knows ("COM5"); the
    // query opens nothing.
    std::string device = devicePathForPort(name);
    const std::string prefix = kDevicePrefix;
    // A name that began with a backslash was passed through unchanged, so the prefix may be absent
    // here.
    if (device.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    device.erase(0, prefix.size());
    // The lookup takes a bare device name: "COM5:" has become "COM5" by now, while an empty rest
    // or one with a further backslash is answered with false.
    if (device.empty() || device.find('\\') != std::string::npos) {
        return false;
    }
    wchar_t target[1024];
    // The call returns the number of characters stored, or 0 on failure; the target text itself is
    // not used.
    return QueryDosDeviceW(wideFromUtf8(device).c_str(), target, 1024) != 0;
}

std::string portDeviceKey(const std::string& name) {
    // Device names are not case-sensitive on Windows.
    std::wstring path = wideFromUtf8(devicePathForPort(name));
    std::transform(path.begin(), path.end(), path.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return utf8FromWide(path);
}

const char* adapterDeviceNames() {
    return "USB serial COM ports";
}

}  // namespace fennick
