#pragma once

#include <string>

#include "writers/PofReader.h"
#include "writers/WriterBase.h"

namespace fennick {

// Programs and erases an Altera EPCS serial configuration device. The reader is chosen by
// the file name's extension; only the loaded data is sent.
class SRunner : public WriterBase {
  public:
    static constexpr int kCommandLetter = 'L';

    enum class FileKind { Pof, Hex, Raw };
    // By the characters after the last "." of the name (folders ignored), case-sensitively:
    // "pof", then "hex" or "hexout"; anything else is a raw image.
    static FileKind kindOf(const std::string& fileName);

    int loadFile(const std::string& fileName) override;
    std::int32_t transferSize() const override { return dataLength(); }

    // Loads the flash data of a Programmer Object File and keeps its five texts.
    int readPofFile(const std::string& fileName);

    const std::string& fileType() const { return texts_.fileType; }
    const std::string& deviceInfo() const { return texts_.deviceInfo; }
    const std::string& epcsType() const { return texts_.epcsType; }
    const std::string& title() const { return texts_.title; }
    const std::string& pageInfo() const { return texts_.pageInfo; }

  private:
    PofReader::Texts texts_;
};

}  // namespace fennick
