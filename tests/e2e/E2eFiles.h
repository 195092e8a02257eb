#pragma once

// Where the end-to-end tests find the built programs and the examples, and how they read
// back a file a program wrote.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fennick::test {

inline std::string cliPath() {
    return std::string(FENNICK_BINARY_DIR) + "/src/fennick-cli";
}

inline std::string example(const std::string& name) {
    return std::string(FENNICK_SOURCE_DIR) + "/examples/" + name;
}

inline std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
}

}  // namespace fennick::test
