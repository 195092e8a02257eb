#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fennick::test {

// A file with given content under its own fresh temporary folder, removed with the object.
// The name (with its extension) is kept, since some readers are chosen by extension.
// A new empty folder under the system's temporary folder, named after `prefix`; the caller
// removes it.
std::string makeScratchFolder(const std::string& prefix);

class ScratchFile {
  public:
    ScratchFile(const std::string& name, const std::vector<std::uint8_t>& content);
    ScratchFile(const std::string& name, std::string_view content);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return path_; }

  private:
    void create(const std::string& name, const char* data, std::size_t size);

    std::string folder_;
    std::string path_;
};

}  // namespace fennick::test
