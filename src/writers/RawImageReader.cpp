#include "writers/RawImageReader.h"

#include <filesystem>
#include <system_error>

#include "platform/Host.h"
#include "writers/ByteFile.h"

namespace fennick {

ReadOutcome RawImageReader::load(const std::string& fileName, std::span<std::uint8_t> image) {
    ByteFile file(fileName);
    const std::size_t got = file.read(image.data(), image.size());
    // One byte more than the image holds is enough to refuse the file; the rest is not read.
    if (got == image.size() && file.next() != ByteFile::kEnd) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(pathFromUtf8(fileName), error);
        return {readstatus::kBeyondImage, 0, error ? 0 : static_cast<std::int64_t>(size)};
    }
    return {readstatus::kLoaded, static_cast<std::int32_t>(got)};
}

}  // namespace fennick
