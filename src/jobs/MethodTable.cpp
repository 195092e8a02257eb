/*
 * Holds one process-wide list of method rows and answers questions about it by linear search: by
 * id, command-line name, job code, position, vendor or file extension. The list starts as the
 * built-in rows and can be extended and cut back again. Lookups hand out pointers into the list
 * itself, so a caller must not keep one across a change to the table. The remaining functions turn
 * a row and a chosen position into the mode value or ROM type a job needs, falling back to a
 * default when the position is out of range.
 */
#include "jobs/MethodTable.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "link/RomTypes.h"

namespace fennick {

namespace {

// The code of a method that is not in the table (no job runs it).
constexpr int kNoSuchJob = -1000;

// Built on the first call, so it does not depend on the initialisation order of other source
// files. That first construction is thread-safe; later changes to the rows are not locked.
std::vector<MethodRow>& table() {
    static std::vector<MethodRow> rows = builtInMethods();
    return rows;
}

// Counted from a fresh builtInMethods() list and not from table(), so rows already added cannot
// inflate it.
std::size_t builtInCount() {
    static const std::size_t count = builtInMethods().size();
    return count;
}

}  // namespace

const char* outcomeName(JobResult::Outcome outcome) {
    switch (outcome) {
        case JobResult::Outcome::Succeeded:
            return "succeeded";
        case JobResult::Outcome::Failed:
            return "failed";
        case JobResult::Outcome::Stopped:
            return "stopped";
        case JobResult::Outcome::FileRefused:
            return "file refused";
        case JobResult::Outcome::PortError:
            return "port error";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new outcome lacks a case.
    return "failed";
}

const std::vector<MethodRow>& methodTable() {
    return table();
}

void addMethod(MethodRow row) {
    (void)builtInCount();
    // Growing the vector may move every row, which invalidates pointers and references obtained
    // earlier from the lookups.
    table().push_back(std::move(row));
}

void removeAddedMethods() {
    // Built-in rows occupy the front and additions go to the end, so cutting from the built-in
    // count leaves the former untouched. With nothing added the range is empty.
    table().erase(table().begin() + static_cast<std::ptrdiff_t>(builtInCount()), table().end());
}

const MethodRow* findMethod(MethodId id) {
    for (const MethodRow& row : table()) {
        // The first match wins: an added row that repeats an earlier row's id is not found this
        // way, though methodAt still reaches it.
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

const MethodRow* findMethodByCliName(const std::string& name) {
    for (const MethodRow& row : table()) {
        if (name == row.cliName) {
            return &row;
        }
    }
    return nullptr;
}

const MethodRow* findMethodByJobCode(int code) {
    for (const MethodRow& row : table()) {
        // The two codes mark "none" differently: a negative jobCode, but a zero eraseJobCode. Code
        // 0 therefore finds the row whose download is 0 and does not match the rows that cannot
        // erase.
        if ((row.jobCode >= 0 && row.jobCode == code) ||
            (row.eraseJobCode != 0 && row.eraseJobCode == code)) {
            return &row;
        }
    }
    return nullptr;
}

const MethodRow* methodAt(int index) {
    if (index < 0 || index >= static_cast<int>(table().size())) {
        return nullptr;
    }
    return &table()[static_cast<std::size_t>(index)];
}

int methodIndex(MethodId id) {
    for (std::size_t i = 0; i < table().size(); ++i) {
        if (table()[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int jobCode(MethodId id) {
    const MethodRow* row = findMethod(id);
    // An unknown method gives -1000, distinct from the -1 default of a row that has no download.
    return row != nullptr ? row->jobCode : kNoSuchJob;
}

int eraseJobCode(MethodId id) {
    const MethodRow* row = findMethod(id);
    return row != nullptr ? row->eraseJobCode : 0;
}

std::vector<VendorPage> vendorPages() {
    std::vector<VendorPage> pages;
    for (const MethodRow& row : table()) {
        // Titles are compared as text, not by pointer, so rows with separate but equal literals
        // share a page.
        const bool seen = std::any_of(pages.begin(), pages.end(), [&](const VendorPage& page) {
            return page.title == row.vendorTitle;
        });
        if (!seen) {
            pages.push_back(VendorPage{row.vendorTitle});
        }
    }
    return pages;
}

std::vector<const MethodRow*> methodsOfVendor(const std::string& vendorTitle) {
    std::vector<const MethodRow*> rows;
    for (const MethodRow& row : table()) {
        if (vendorTitle == row.vendorTitle) {
            rows.push_back(&row);
        }
    }
    return rows;
}

std::vector<RomType> romChoices(RomFamily family) {
    std::vector<RomType> types;
    if (family == RomFamily::SpiFlash) {
        // Both ends are included, and position i in the list is code kFirstSpiRom + i; jobRomType
        // relies on that order.
        for (int code = kFirstSpiRom; code <= kLastSpiRom; ++code) {
            types.push_back(RomType::fromCode(code));
        }
    } else if (family == RomFamily::Epcs) {
        for (int code = kFirstEpcsRom; code <= kLastEpcsRom; ++code) {
            types.push_back(RomType::fromCode(code));
        }
    }
    return types;
}

RomType defaultRomType(RomFamily family) {
    switch (family) {
        case RomFamily::SpiFlash:
            return RomType::fromCode(kDefaultSpiRom);
        case RomFamily::Epcs:
            return RomType::fromCode(kDefaultEpcsRom);
        case RomFamily::None:
            break;
    }
    return RomType();
}

int jobModeValue(const MethodRow& row, int modePosition) {
    if (row.modes.empty()) {
        return 0;
    }
    if (modePosition < 0 || modePosition >= static_cast<int>(row.modes.size())) {
        // The default is used as an index without a further check, so a row with modes must keep
        // defaultMode inside its list.
        modePosition = row.defaultMode;
    }
    return row.modes[static_cast<std::size_t>(modePosition)].value;
}

RomType jobRomType(const MethodRow& row, int romPosition) {
    const std::vector<RomType> types = romChoices(row.rom);
    if (types.empty()) {
        return RomType();
    }
    if (romPosition < 0 || romPosition >= static_cast<int>(types.size())) {
        return defaultRomType(row.rom);
    }
    return types[static_cast<std::size_t>(romPosition)];
}

std::string fileExtension(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension, while
    // "a.b/C.BIT" gives ".bit".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string extension = fileName.substr(dot);
    for (char& c : extension) {
        // The cast matters for bytes above 127: tolower is undefined for negative values other
        // than EOF.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

std::vector<const MethodRow*> methodsReadingFile(const std::string& fileName) {
    const std::string extension = fileExtension(fileName);
    std::vector<const MethodRow*> rows;
    if (extension.empty()) {
        return rows;
    }
    for (const MethodRow& row : methodTable()) {
        const auto reads = [&](const std::vector<std::string>& list) {
            return std::find(list.begin(), list.end(), extension) != list.end();
        };
        // The match is exact, dot included, so a row's lists must be in lower case. A row naming
        // the extension in both lists is still added once.
        if (reads(row.extensions) || reads(row.alsoReads)) {
            rows.push_back(&row);
        }
    }
    return rows;
}

}  // namespace fennick
