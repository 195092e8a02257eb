// Intel HEX records (.mcs, .hex, .hexout) into the 2 MiB image.
#include <vector>

#include "FuzzSupport.h"
#include "writers/IntelHexReader.h"
#include "writers/WriterBase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::vector<std::uint8_t> image(fennick::kImageCapacity);
    const std::string path = fennick::fuzz::writeScratch("input.mcs", data, size);
    (void)fennick::IntelHexReader::load(path, image);
    return 0;
}
