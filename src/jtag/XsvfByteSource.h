#pragma once

#include <cstdint>

namespace fennick {

// Where the XSVF player takes the bytes of its file from, strictly forwards.
//
// Contract:
//  - readXsvfByte answers the next byte; past the end of the file it answers 0xFF on every
//    call (the player then meets command 255 and stops with "unsupported command").
//  - pastEnd is true once a read has gone past the end. The player asks it only after a
//    read, so a source that receives the file in pieces needs to know no more than that.
class XsvfByteSource {
  public:
    static constexpr std::uint8_t kPastEndByte = 0xFF;

    virtual ~XsvfByteSource() = default;

    virtual std::uint8_t readXsvfByte() = 0;
    virtual bool pastEnd() const = 0;
};

}  // namespace fennick
