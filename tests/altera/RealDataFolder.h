#pragma once

#include <cstdlib>
#include <filesystem>

namespace fennick::test {

// The folder of real programming files. The build points at the one beside the source
// tree; FENNICK_REALDATA_DIR in the environment overrides it (for checkouts elsewhere).
inline std::filesystem::path realDataFolder() {
    if (const char* fromEnvironment = std::getenv("FENNICK_REALDATA_DIR")) {
        if (*fromEnvironment != '\0') {
            return fromEnvironment;
        }
    }
    return FENNICK_REALDATA_DIR;
}

}  // namespace fennick::test
