/*
 * Judges a VME file without playing it. The name is tested first, so a wrong extension costs no
 * file access; then one pass over the file collects the version bytes and the CRC together. The
 * version verdict comes before the CRC verdict, and the first problem found is the one returned.
 */
#include "lattice/VmeFileCheck.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "lattice/VmeCodes.h"
#include "lattice/VmeCrc.h"
#include "writers/ByteFile.h"

namespace fennick {

namespace {

constexpr std::uint64_t kBytesBetweenStopChecks = 1 << 20;
constexpr const char* kExtension = ".vme";
constexpr const char* kExtensionError = "Error: VME files must end with the extension *.vme";

// The digits and newline take 7 characters, so a label over 40 characters would lose its end to
// truncation.
std::string crcLine(const char* label, std::uint16_t value) {
    char text[48];
    std::snprintf(text, sizeof text, "%s0x%.4X\n", label, static_cast<unsigned>(value));
    return text;
}

}  // namespace

bool hasVmeExtension(const std::string& fileName) {
    const std::size_t length = std::char_traits<char>::length(kExtension);
    if (fileName.size() < length) {
        return false;
    }
    // Only the file name is lowered, so kExtension must stay lower case. The cast matters because
    // std::tolower is undefined for negative char values.
    return std::equal(
        fileName.end() - static_cast<std::ptrdiff_t>(length), fileName.end(), kExtension,
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

VmeFileFacts readVmeFileFacts(const std::string& fileName, const StopFlag* stop) {
    VmeFileFacts facts;
    ByteFile file(fileName);
    std::array<char, vme::kVersionLength> version{};
    std::size_t have = 0;
    int first = file.next();
    if (first == vme::kCrcMark) {
        facts.hasCrc = true;
        const int high = file.next();
        const int low = file.next();
        // High byte first; a byte missing at the end of the file counts as 0xFF, so 0x12 followed
        // by the end gives 0x12FF.
        facts.expectedCrc =
            static_cast<std::uint16_t>(((high < 0 ? 0xFF : high) << 8) | (low < 0 ? 0xFF : low));
        first = file.next();
    }
    VmeCrc crc;
    std::uint64_t read = 0;
    for (int c = first; c != ByteFile::kEnd; c = file.next()) {
        // The version bytes are kept and also go into the CRC; only the CRC block itself stays
        // out.
        if (have < version.size()) {
            version[have++] = static_cast<char>(c);
        }
        crc.update(static_cast<std::uint8_t>(c));
        if (++read % kBytesBetweenStopChecks == 0 && stopRequested(stop)) {
            facts.stopped = true;
            return facts;
        }
    }
    facts.computedCrc = crc.value();
    for (std::size_t i = 0; i < have; ++i) {
        const unsigned char c = static_cast<unsigned char>(version[i]);
        facts.version += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    // A file shorter than the version field never matches, whatever its bytes.
    for (const char* candidate : vme::kVersions) {
        facts.knownVersion =
            facts.knownVersion ||
            (have == version.size() && std::equal(version.begin(), version.end(), candidate));
    }
    return facts;
}

std::string vmeFileProblem(const std::string& fileName, const StopFlag* stop, LogSink* info) {
    if (!hasVmeExtension(fileName)) {
        // The player's own words, in the information box as it writes them.
        if (info != nullptr) {
            info->writeInfo(std::string(kExtensionError) + "\n\n", false);
        }
        return "VME files must end with the extension .vme";
    }
    const VmeFileFacts facts = readVmeFileFacts(fileName, stop);
    // Must precede the version test, since a stopped read leaves knownVersion false. The empty
    // answer equals that for a good file, so callers have to look at the stop flag themselves.
    if (facts.stopped) {
        return {};
    }
    if (!facts.knownVersion) {
        return "not a VME file of a known version";
    }
    if (facts.crcMismatch()) {
        if (info != nullptr) {
            info->writeInfo(crcLine("Expected CRC:   ", facts.expectedCrc), false);
            info->writeInfo(crcLine("Calculated CRC: ", facts.computedCrc), false);
        }
        char text[160];
        std::snprintf(text, sizeof text,
                      "the file's CRC does not match its contents (0x%04X in the file, 0x%04X "
                      "calculated): the file is damaged",
                      static_cast<unsigned>(facts.expectedCrc),
                      static_cast<unsigned>(facts.computedCrc));
        return text;
    }
    return {};
}

}  // namespace fennick
