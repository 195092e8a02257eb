/*
 * Writes the given bytes to a uniquely named temporary file and removes it on destruction, so the
 * object has to outlive each use of its path.
 */
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fennick::xsvftest {

// A file in the temporary folder that lives as long as the object.
class XsvfTempFile {
  public:
    explicit XsvfTempFile(const std::vector<std::uint8_t>& bytes) {
        // The process id separates test processes that run at once, the counter the files within
        // one.
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("fennick_xsvf_" + std::to_string(::getpid()) + "_" +
                 std::to_string(counter.fetch_add(1)) + ".xsvf");
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    ~XsvfTempFile() {
        // With an error_code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    XsvfTempFile(const XsvfTempFile&) = delete;
    XsvfTempFile& operator=(const XsvfTempFile&) = delete;

    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace fennick::xsvftest
