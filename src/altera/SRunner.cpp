/*
 * Picks the reader for a configuration file by its extension and loads the data into the writer's
 * image, keeping the texts as well when the file is a POF.
 */
#include "altera/SRunner.h"

namespace fennick {

SRunner::FileKind SRunner::kindOf(const std::string& fileName) {
    // Both separators count on every platform, so a dot in a folder name starts no extension:
    // "v1.2/image" is a raw image.
    const std::size_t folder = fileName.find_last_of("/\\");
    const std::string name = folder == std::string::npos ? fileName : fileName.substr(folder + 1);
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (extension == "pof") {
        return FileKind::Pof;
    }
    if (extension == "hex" || extension == "hexout") {
        return FileKind::Hex;
    }
    return FileKind::Raw;
}

int SRunner::loadFile(const std::string& fileName) {
    switch (kindOf(fileName)) {
        case FileKind::Pof:
            return readPofFile(fileName);
        case FileKind::Hex:
            return readHexFile(fileName);
        case FileKind::Raw:
            break;
    }
    return readRawFile(fileName);
}

int SRunner::readPofFile(const std::string& fileName) {
    PofReader::Outcome outcome = PofReader::load(fileName, writableImage());
    // Replaced whatever the outcome, so the texts belong to the last POF tried, not to an earlier
    // one.
    texts_ = std::move(outcome.texts);
    if (!outcome.failureLine.empty()) {
        infoLine(outcome.failureLine);
    }
    return acceptOutcome(outcome.read);
}

}  // namespace fennick
