// Xilinx bitstream files (.bit) into the 2 MiB image.
#include <vector>

#include "FuzzSupport.h"
#include "writers/BitstreamReader.h"
#include "writers/WriterBase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Made once and reused, which spares a 2 MiB allocation for every input; nothing in this
    // function clears it between two inputs.
    static std::vector<std::uint8_t> image(fennick::kImageCapacity);
    const std::string path = fennick::fuzz::writeScratch("input.bit", data, size);
    (void)fennick::BitstreamReader::load(path, image);
    return 0;
}
