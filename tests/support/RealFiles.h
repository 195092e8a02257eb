#pragma once

// Real programming files as parameters of a test: the names in a folder of the shared real
// data, and test names made from them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fennick::test {

// The regular files in `folder` ending in `extension` (every file when it is empty),
// sorted. When there are none (a plain clone has no real data) the list holds one empty
// name, so that one test reports the skip.
inline std::vector<std::string> realFileNames(const std::filesystem::path& folder,
                                              const std::string& extension) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) &&
            (extension.empty() || entry.path().extension() == extension)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        names.push_back("");
    }
    return names;
}

// The test's name for a file: its name with everything but letters and digits as '_'.
inline std::string realFileTestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string id = info.param.empty() ? "none" : info.param;
    for (char& c : id) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return id;
}

}  // namespace fennick::test
