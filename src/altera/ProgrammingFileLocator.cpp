/*
 * Turns the path and file name given by a chain description into one file that may be opened, or
 * into a reason why it may not. locate() joins the two, checks the extension before it looks at
 * the disk, lets firstExisting() try the candidate paths and then falls back to a search of the
 * description's own folder. The file chosen that way must still pass the checks on its kind and
 * size before it is reported as found. The file system queries here take an error code, so a path
 * that cannot be examined counts as absent or is refused.
 */
#include "altera/ProgrammingFileLocator.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/Host.h"

namespace fennick {

namespace fs = std::filesystem;

namespace {

// Changes A to Z alone, whatever the locale. The bytes of other UTF-8 characters are compared as
// they are, so "É" and "é" stay different.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

bool isRegularFile(const std::string& name) {
    std::error_code error;
    return fs::is_regular_file(pathFromUtf8(name), error);
}

bool exists(const std::string& name) {
    std::error_code error;
    return fs::exists(pathFromUtf8(name), error);
}

// The entry of `folder` whose name equals `name` but for case; the first in name order
// when several do, so the choice does not depend on the directory's order.
std::string findEntryIgnoringCase(const fs::path& folder, const std::string& name) {
    std::error_code error;
    // A bare file name has an empty parent path, which cannot be opened as a directory; "." stands
    // for the current one.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
    if (error) {
        return {};
    }
    std::vector<std::string> matches;
    for (const fs::directory_entry& entry : it) {
        std::string candidate = utf8FromPath(entry.path().filename());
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
    // Holds the part of the path settled so far, ending in "/" before the next part is added. With
    // "epm3128/top.rbf" on disk, "../EPM3128/TOP.RBF" grows through "../" and "../epm3128/" to
    // "../epm3128/top.rbf".
    std::string result;
    std::size_t start = 0;
    if (joined.front() == '/') {
        result = "/";
        start = 1;
    }
    // After the last part start is one past the size, which ends the loop. A trailing "/" gives
    // one more, empty part first.
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) {
            end = joined.size();
        }
        const std::string part = joined.substr(start, end - start);
        const bool last = end == joined.size();
        // Empty parts add nothing, so "a//b" becomes "a/b".
        if (!part.empty()) {
            std::string next = result + part;
            // A part that exists as written wins over entries that differ in case. "." and ".."
            // are not searched for, because a directory listing leaves them out.
            if (part != "." && part != ".." && !exists(next)) {
                const std::string match = findEntryIgnoringCase(pathFromUtf8(result), part);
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

namespace {

bool endsWithRbf(const std::string& name) {
    static const std::string kExtension = ".rbf";
    // The strict comparison refuses a name that consists of the extension alone.
    return name.size() > kExtension.size() &&
           equalIgnoringCase(name.substr(name.size() - kExtension.size()), kExtension);
}

// The path as the log shows it: absolute, without "." and ".." steps.
std::string fullPath(const std::string& name) {
    const fs::path p = pathFromUtf8(name);
    std::error_code error;
    const fs::path absolute = fs::absolute(p, error);
    return utf8FromPath((error ? p : absolute).lexically_normal());
}

// The first of `candidates` that exists as written or (part by part) without regard to
// case; empty when none does.
std::string firstExisting(const std::vector<std::string>& candidates) {
    // Each candidate is tried both ways before the next one, so a file beside the description that
    // differs in case wins over an exact match in the current directory.
    for (const std::string& candidate : candidates) {
        if (exists(candidate)) {
            return candidate;
        }
        const std::string matched = ProgrammingFileLocator::matchIgnoringCase(candidate);
        if (!matched.empty() && exists(matched)) {
            return matched;
        }
    }
    return {};
}

}  // namespace

ProgrammingFileLocator::Result ProgrammingFileLocator::locate(const std::string& path,
                                                              const std::string& file,
                                                              const std::string& descriptionName) {
    Result result;
    // No separator is put between the two, so a path that names a folder must bring its own.
    result.joined = path + file;
    std::replace(result.joined.begin(), result.joined.end(), '\\', '/');

    const std::size_t slash = result.joined.rfind('/');
    const std::string name =
        slash == std::string::npos ? result.joined : result.joined.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        // The description names no file: found and refusal both stay empty.
        return result;
    }
    if (!endsWithRbf(name)) {
        result.refusal =
            "the description names \"" + name + "\", which is not a raw configuration file (.rbf)";
        return result;
    }

    const fs::path folder = pathFromUtf8(descriptionName).parent_path();
    std::vector<std::string> candidates;
    if (!result.joined.empty() && result.joined.front() != '/' && !folder.empty()) {
        candidates.push_back(utf8FromPath(folder / pathFromUtf8(result.joined)));
    }
    candidates.push_back(result.joined);
    std::string chosen = firstExisting(candidates);
    if (chosen.empty()) {
        // The folders the description gave are dropped here. "jobs/chain.cdf" naming
        // "C:/WORK/TOP.RBF" can still find "jobs/top.rbf".
        const std::string entry = findEntryIgnoringCase(folder, name);
        if (!entry.empty()) {
            chosen = utf8FromPath(folder / pathFromUtf8(entry));
        }
    }
    // An empty refusal beside an empty found tells the caller that the file is missing, not
    // forbidden.
    if (chosen.empty()) {
        return result;
    }

    const std::string shown = fullPath(chosen);
    if (!isRegularFile(chosen)) {
        result.refusal = shown + " is not a regular file";
        return result;
    }
    std::error_code error;
    const std::uintmax_t size = fs::file_size(pathFromUtf8(chosen), error);
    if (error) {
        result.refusal = shown + " cannot be read";
        return result;
    }
    // A file of exactly 67108864 bytes still passes.
    if (size > kLargestConfigurationBytes) {
        result.refusal = shown + " has " + std::to_string(size) +
                         " bytes; no part in the device table takes a configuration of more "
                         "than " +
                         std::to_string(kLargestConfigurationBytes) + " bytes";
        return result;
    }
    result.found = shown;
    return result;
}

}  // namespace fennick
