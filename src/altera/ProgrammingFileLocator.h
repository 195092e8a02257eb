#pragma once

#include <string>

namespace fennick {

// Finds the programming file a chain description names. Descriptions are mostly written
// on Windows and the reader upper-cases their paths, so on a file system that tells case
// apart the file is looked for, in this order:
//  1. `path` + `file` as written, every backslash turned into "/";
//  2. the same path, each part matched without regard to case;
//  3. the file name alone, without regard to case, in the folder of the description.
class ProgrammingFileLocator {
  public:
    struct Result {
        std::string joined;  // path + file with "/" separators
        std::string found;   // the file to open; empty when none was found
    };

    static Result locate(const std::string& path, const std::string& file,
                         const std::string& descriptionName);

    // `joined` with each part that does not exist as written replaced by an entry of its
    // folder whose name differs only in case; empty when some part has no such entry.
    static std::string matchIgnoringCase(const std::string& joined);
};

}  // namespace fennick
