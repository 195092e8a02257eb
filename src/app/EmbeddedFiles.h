#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace fennick {

// A file built into the program (the connector view's pictures), generated from assets/
// at build time.
struct EmbeddedFile {
    std::string_view name;  // "board.gif"
    const unsigned char* data;
    std::size_t size;
};

std::span<const EmbeddedFile> embeddedFiles();

// The built-in file of that name, or null.
inline const EmbeddedFile* findEmbeddedFile(std::string_view name) {
    for (const EmbeddedFile& file : embeddedFiles()) {
        if (file.name == name) {
            return &file;
        }
    }
    return nullptr;
}

}  // namespace fennick
