/*
 * Reads a .bit file into the inherited image, keeps its section lines and streams it with
 * programRom, without runJob.
 */
#include "xilinx/XPSerialWriter.h"

namespace fennick {

int XPSerialWriter::readBitFile(const std::string& fileName) {
    BitstreamReader::Outcome outcome = BitstreamReader::load(fileName, writableImage());
    sectionLines_ = std::move(outcome.sectionLines);
    if (!outcome.failureLine.empty()) {
        infoLine(outcome.failureLine);
    }
    return acceptOutcome(outcome.read);
}

int XPSerialWriter::runSlaveSerial(const std::string& fileName, int commandLetter,
                                   const StopFlag* stop) {
    const int status = readBitFile(fileName);
    if (status < 0) {
        infoLine("Invalid file format." + fileName + "\n");
        explainRefusal(status);
        return status;
    }
    // No ROM is named, so the ROM size comparison does not apply; the overridden transferSize()
    // announces the data length.
    return programRom(commandLetter, RomType(), stop);
}

}  // namespace fennick
