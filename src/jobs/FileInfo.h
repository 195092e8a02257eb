#pragma once

#include <string>
#include <utility>

#include "jobs/MethodTable.h"
#include "link/RomTypes.h"

namespace fennick {

// What a programming file holds and whether a method would take it, found without an
// adapter: the text of `fennick-cli --info` and of the window's "File Info" button.
struct FileInfo {
    bool valid = false;    // the method would accept the file
    std::string text;      // lines, each ending in "\n"
    std::string refusal;   // why the method would refuse it (one line), when !valid
    bool stopped = false;  // the stop flag ended the look early: the text is incomplete

    // Marks the file as one the method would refuse, for this reason.
    void refuse(std::string reason) {
        valid = false;
        refusal = std::move(reason);
    }
};

// Describes `fileName` as `method` reads it. `rom` is the ROM the job would write
// (none when none was chosen: then only the image limit applies and the text names the
// smallest ROM that holds the data). Never writes to the adapter or to a log; a damaged
// or hostile file gives a refusal, never more than a bounded read of it. A set stop flag
// ends the long reads (XSVF, VME, the download's file check) early.
FileInfo describeFile(const std::string& fileName, MethodId method, RomType rom,
                      const StopFlag* stop = nullptr);

// The file descriptions the built-in methods' rows name (MethodRow::describe).
namespace describe {
void xsvf(FileInfo& info, const DescribeCall& call);
void intelHex(FileInfo& info, const DescribeCall& call);
void bitstream(FileInfo& info, const DescribeCall& call);
void chainDescription(FileInfo& info, const DescribeCall& call);
// POF, Intel HEX or a raw image, as SRunner picks its reader.
void epcsFile(FileInfo& info, const DescribeCall& call);
// A raw image that no ROM limits.
void rawImage(FileInfo& info, const DescribeCall& call);
void vme(FileInfo& info, const DescribeCall& call);
void svf(FileInfo& info, const DescribeCall& call);
}  // namespace describe

}  // namespace fennick
