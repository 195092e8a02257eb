#pragma once

#include <string>

#include "writers/WriterBase.h"

namespace fennick {

// Programs and erases the M25P-family SPI configuration flash of a Xilinx board from a PROM
// file (Intel HEX). The whole ROM is sent: frames past the file's data are filler frames.
class XSPIWriter : public WriterBase {
  public:
    static constexpr int kCommandLetter = 'I';

    // Every file is read as Intel HEX, whatever its extension.
    int loadFile(const std::string& fileName) override { return readHexFile(fileName); }
};

}  // namespace fennick
