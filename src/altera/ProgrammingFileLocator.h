#pragma once

#include <cstdint>
#include <string>

namespace fennick {

// Finds the programming file a chain description names. Descriptions are mostly written
// on Windows and the reader upper-cases their paths, so on a file system that tells case
// apart the file is looked for, in this order:
//  1. `path` + `file` as written, every backslash turned into "/";
//  2. the same path, each part matched without regard to case;
//  3. the file name alone, without regard to case, in the folder of the description.
// A relative path is tried from the description's folder before the current directory:
// descriptions name their files relative to themselves ("../epm3128/", "output_files/").
//
// The description is a file like any other and may name anything, so what it names is
// only used when it is what the run sends: a regular file (not a device, a pipe or a
// folder) whose name ends in ".rbf" (the reader has already turned ".sof" into ".RBF"),
// no larger than the largest configuration of a part the device table knows. Paths are
// followed wherever they lead (real descriptions go up to sibling folders); these checks
// are what keep "/etc/passwd" or a 3 GB file out of the chain.
class ProgrammingFileLocator {
  public:
    // Above the largest uncompressed configuration of any part in the device table (the
    // Stratix IV EP4SE680's is about 33 MB).
    static constexpr std::uint64_t kLargestConfigurationBytes = 64ULL * 1024 * 1024;

    struct Result {
        std::string joined;   // path + file with "/" separators
        std::string found;    // the full path of the file to open; empty when none may be
        std::string refusal;  // why the named file may not be used; empty otherwise
    };

    static Result locate(const std::string& path, const std::string& file,
                         const std::string& descriptionName);

    // `joined` with each part that does not exist as written replaced by an entry of its
    // folder whose name differs only in case; empty when some part has no such entry.
    static std::string matchIgnoringCase(const std::string& joined);
};

}  // namespace fennick
