/*
 * Creates temporary folders and files for tests. Both ways of making a folder combine the process
 * id with one shared counter, so names differ between calls and between processes running at once.
 * ScratchFile's constructors pass their bytes to create(), and its destructor removes the folder
 * with all its contents.
 */
#include "support/ScratchFile.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fennick::test {

namespace {
std::atomic<unsigned> counter{0};
}

std::string makeScratchFolder(const std::string& prefix) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" +
                                                         std::to_string(counter.fetch_add(1)));
    // An earlier process with the same id may have left a folder of this name, and the caller
    // expects an empty one.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

ScratchFile::ScratchFile(const std::string& name, const std::vector<std::uint8_t>& content) {
    create(name, reinterpret_cast<const char*>(content.data()), content.size());
}

ScratchFile::ScratchFile(const std::string& name, std::string_view content) {
    create(name, content.data(), content.size());
}

void ScratchFile::create(const std::string& name, const char* data, std::size_t size) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("fennick_scratch_" + std::to_string(::getpid()) +
                                                   "_" + std::to_string(counter.fetch_add(1)));
    // Only the folder itself is created, so name must not lead into a subfolder.
    fs::create_directories(folder);
    folder_ = folder.string();
    path_ = (folder / name).string();
    std::ofstream out(path_, std::ios::binary);
    out.write(data, static_cast<std::streamsize>(size));
    if (!out) {
        throw std::runtime_error("cannot write scratch file " + path_);
    }
}

ScratchFile::~ScratchFile() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(folder_, ignored);
}

}  // namespace fennick::test
