#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "writers/ReadOutcome.h"

namespace fennick {

// Raw images (.rbf, .rpd and anything else the EPCS writer does not recognise): the file's
// bytes are the image, from offset 0.
class RawImageReader {
  public:
    static ReadOutcome load(const std::string& fileName, std::span<std::uint8_t> image);
};

}  // namespace fennick
