#include "altera/ProgrammingFileLocator.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fennick {

namespace fs = std::filesystem;

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

bool isRegularFile(const fs::path& p) {
    std::error_code error;
    return fs::is_regular_file(p, error);
}

bool exists(const fs::path& p) {
    std::error_code error;
    return fs::exists(p, error);
}

// The entry of `folder` whose name equals `name` but for case; the first in name order
// when several do, so the choice does not depend on the directory's order.
std::string findEntryIgnoringCase(const fs::path& folder, const std::string& name) {
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
    if (error) {
        return {};
    }
    std::vector<std::string> matches;
    for (const fs::directory_entry& entry : it) {
        std::string candidate = entry.path().filename().string();
        if (equalIgnoringCase(candidate, name)) {
            matches.push_back(std::move(candidate));
        }
    }
    if (matches.empty()) {
        return {};
    }
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string ProgrammingFileLocator::matchIgnoringCase(const std::string& joined) {
    if (joined.empty()) {
        return {};
    }
    std::string result;
    std::size_t start = 0;
    if (joined.front() == '/') {
        result = "/";
        start = 1;
    }
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) {
            end = joined.size();
        }
        const std::string part = joined.substr(start, end - start);
        const bool last = end == joined.size();
        if (!part.empty()) {
            std::string next = result + part;
            if (part != "." && part != ".." && !exists(next)) {
                const std::string match = findEntryIgnoringCase(fs::path(result), part);
                if (match.empty()) {
                    return {};
                }
                next = result + match;
            }
            result = next;
            if (!last) {
                result += '/';
            }
        }
        start = end + 1;
    }
    return result;
}

ProgrammingFileLocator::Result ProgrammingFileLocator::locate(const std::string& path,
                                                              const std::string& file,
                                                              const std::string& descriptionName) {
    Result result;
    result.joined = path + file;
    std::replace(result.joined.begin(), result.joined.end(), '\\', '/');

    if (isRegularFile(result.joined)) {
        result.found = result.joined;
        return result;
    }
    const std::string matched = matchIgnoringCase(result.joined);
    if (!matched.empty() && isRegularFile(matched)) {
        result.found = matched;
        return result;
    }
    const std::size_t slash = result.joined.rfind('/');
    const std::string name =
        slash == std::string::npos ? result.joined : result.joined.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        return result;
    }
    const fs::path folder = fs::path(descriptionName).parent_path();
    const std::string entry = findEntryIgnoringCase(folder, name);
    if (!entry.empty()) {
        const fs::path candidate = folder / entry;
        if (isRegularFile(candidate)) {
            result.found = candidate.string();
        }
    }
    return result;
}

}  // namespace fennick
