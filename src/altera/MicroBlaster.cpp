/*
 * Loads a programming file and streams its image in a single exchange; a failed load or an empty
 * image returns before anything is streamed.
 */
#include "altera/MicroBlaster.h"

namespace fennick {

int MicroBlaster::runPassiveSerial(const std::string& fileName, int commandLetter,
                                   const StopFlag* stop) {
    const int status = loadFile(fileName);
    if (status < 0) {
        infoLine("Invalid file format.");
        explainRefusal(status);
        return status;
    }
    const std::int32_t size = transferSize();
    // Must come before the cast to unsigned below, which would turn a negative size into a huge
    // one.
    if (size <= 0) {
        infoLine("Data lenth is zero.");
        return writer::kEmptyImage;
    }
    const StreamResult result = exchange().streamImage(
        image(), static_cast<std::uint32_t>(dataLength()), static_cast<std::uint8_t>(commandLetter),
        kTypeByte, static_cast<std::uint32_t>(size), 0, kReplyDelayMs, stop);
    return result.code;
}

}  // namespace fennick
