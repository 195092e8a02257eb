#pragma once

#include <string>

#include "writers/WriterBase.h"

namespace fennick {

// Configures an Altera FPGA in passive-serial mode from a raw binary file: the image is
// streamed to the adapter, whose firmware clocks it into the device. No ROM, no erase.
class MicroBlaster : public WriterBase {
  public:
    static constexpr int kCommandLetter = 'M';
    static constexpr std::uint8_t kTypeByte = 0x00;
    static constexpr int kReplyDelayMs = 5;

    int loadFile(const std::string& fileName) override { return readRawFile(fileName); }
    std::int32_t transferSize() const override { return dataLength(); }

    // The stream's result, -2 for an empty file, or the loader's negative status. Failures
    // of the exchange are returned without a message.
    int runPassiveSerial(const std::string& fileName, int commandLetter, const StopFlag* stop);
};

}  // namespace fennick
