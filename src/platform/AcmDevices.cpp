/*
 * Scans a folder for ACM device names and returns their device paths in numeric order. Errors go
 * to an error code rather than an exception, and end the scan with what was found so far.
 */
#include "platform/AcmDevices.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fennick {

namespace {

constexpr std::string_view kAcmPrefix = "ttyACM";
// The kernel numbers ACM devices below this (its minor-number limit is far lower).
constexpr std::size_t kMaxNumberDigits = 6;

// The number of a name "ttyACM<digits>", or -1.
long acmNumber(const std::string& name) {
    if (name.rfind(kAcmPrefix, 0) != 0) {
        return -1;
    }
    const std::string digits = name.substr(kAcmPrefix.size());
    // At most six digits means at most 999999, so stol cannot go out of range. The explicit digit
    // check also refuses signs and spaces, which stol would accept.
    if (digits.empty() || digits.size() > kMaxNumberDigits ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    return std::stol(digits);
}

}  // namespace

std::vector<std::string> listAcmDevices(const std::string& sysClassTty) {
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    std::filesystem::directory_iterator it(sysClassTty, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const long number = acmNumber(name);
        if (number >= 0) {
            found.emplace_back(number, "/dev/" + name);
        }
    }
    // Pairs sort by number first, so ttyACM2 comes before ttyACM10, unlike in a plain text sort.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& entry : found) {
        paths.push_back(std::move(entry.second));
    }
    return paths;
}

}  // namespace fennick
