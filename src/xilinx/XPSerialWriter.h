#pragma once

#include <array>
#include <string>

#include "writers/BitstreamReader.h"
#include "writers/WriterBase.h"

namespace fennick {

// Configures a Xilinx FPGA in slave-serial mode from a .bit file: the bitstream is streamed
// to the adapter, which clocks it into the device. There is no ROM and no erase.
class XPSerialWriter : public WriterBase {
  public:
    static constexpr int kCommandLetter = 'H';

    int loadFile(const std::string& fileName) override { return readBitFile(fileName); }
    std::int32_t transferSize() const override { return dataLength(); }

    // 0 when the header and bitstream were read, -1 when the file is not a bitstream file,
    // readstatus::kBeyondImage when the bitstream does not fit the image.
    int readBitFile(const std::string& fileName);

    int runSlaveSerial(const std::string& fileName, int commandLetter, const StopFlag* stop);

    // One descriptive line per header section, as read by the last readBitFile.
    const std::array<std::string, BitstreamReader::kSections>& sectionLines() const {
        return sectionLines_;
    }

  private:
    std::array<std::string, BitstreamReader::kSections> sectionLines_;
};

}  // namespace fennick
