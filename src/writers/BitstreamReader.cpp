/*
 * Parses a .bit file front to back in one pass and copies its bitstream into the caller's image.
 * load first takes the length-prefixed sections, then the keyed ones, and ends at the bitstream
 * section or at the first refusal. position follows the file offset for the messages; it does not
 * steer the reading, which goes on wherever ByteFile stands. The bytes of a section must therefore
 * be used up before the next one is read.
 */
#include "writers/BitstreamReader.h"

#include <algorithm>
#include <cstdio>

#include "writers/ByteFile.h"

namespace fennick {

namespace {

constexpr int kHeaderSections = 3;
constexpr int kBitstreamSection = 6;
constexpr int kLengthFieldBytes = 2;
constexpr int kKeyFieldBytes = 1;

// Results over 63 characters are cut, so file names are joined on outside it.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// A big-endian 16-bit length. At the end of the file the missing bytes read as -1, which
// makes the length negative, so it covers no bytes.
int readLength16(ByteFile& file) {
    // Two statements, because the operands of one expression could be evaluated in either order
    // and swap the bytes.
    const int high = file.next();
    const int low = file.next();
    return high * 256 + low;
}

// Where the header went wrong: a file that ends early (a key read past its end) is told
// apart from one whose bytes are not a .bit header at all.
std::string keyRefusal(int section, int position, int key) {
    if (key == ByteFile::kEnd) {
        return "the file ends before section " + std::to_string(section) +
               " (its header is cut short)";
    }
    // Section 3 gives 3 + 95 = 98, 'b'; section 6 gives 101, 'e'.
    const char expected = static_cast<char>(section + BitstreamReader::kKeyBase);
    return "section " + std::to_string(section) + " at byte " + std::to_string(position) +
           format(" has key 0x%02X, expected '%c'", key, expected);
}

}  // namespace

BitstreamReader::Outcome BitstreamReader::load(const std::string& fileName,
                                               std::span<std::uint8_t> image) {
    Outcome out;
    ByteFile file(fileName);
    std::array<std::uint8_t, kWorkBufferSize> work{};
    int position = 0;

    for (int section = 0; section < kHeaderSections; ++section) {
        const int length = readLength16(file);
        std::string line = format("POS=%3d L=%2d ", position, length);
        // The limit also protects work: a length of 256 just fills the buffer, 257 is refused.
        // Raising kLongestHeaderSection alone would let the read below run past the buffer's end.
        if (length > kLongestHeaderSection) {
            out.read = {readstatus::kNotThisForm, 0};
            out.failureLine = line + "\nInvalid file format : " + fileName + "\n";
            out.refusal = "section " + std::to_string(section) + " at byte " +
                          std::to_string(position) + " has length " + std::to_string(length) +
                          ", more than " + std::to_string(kLongestHeaderSection);
            return out;
        }
        // A length below zero must not reach the cast, which would make it a huge count.
        const std::size_t got =
            length > 0 ? file.read(work.data(), static_cast<std::size_t>(length)) : 0;
        if (section < kHeaderSections - 1) {
            for (std::size_t i = 0; i < got; ++i) {
                line += format(" %02X", work[i]);
            }
            out.sectionLines[section] = line;
        } else {
            out.sectionLines[section] =
                line + " [" + ByteFile::textUpToZero(work.data(), got) + "]";
        }
        // Header lengths of 9, 1 and 10 put the sections at bytes 0, 11 and 14, and section 3 at
        // byte 26.
        position += kLengthFieldBytes + length;
    }

    for (int section = kHeaderSections; section < kSections; ++section) {
        const int key = file.next();
        int length = readLength16(file);
        std::string line = format("POS=%3d ID=%02X", position, key & 0xFF);
        if (key != section + kKeyBase) {
            out.read = {readstatus::kNotThisForm, 0};
            out.failureLine = line + "\nInvalid file format" + fileName + "\n";
            out.refusal = keyRefusal(section, position, key);
            return out;
        }
        if (section == kBitstreamSection) {
            // length already holds the upper half of the 4-byte field: bytes 00 05 34 E0 give 5 *
            // 65536 + 13536 = 341216. The sum is 64-bit because an upper half of 32768 or more
            // would overflow a 32-bit int.
            const int low = readLength16(file);
            const std::int64_t total = static_cast<std::int64_t>(length) * 65536 + low;
            line += format(" L=%2lld/%06llX ", static_cast<long long>(total),
                           static_cast<unsigned long long>(total));
            out.sectionLines[section] = line;
            // Compared before the read, so an oversized bitstream leaves the image untouched.
            if (total > static_cast<std::int64_t>(image.size())) {
                out.read = {readstatus::kBeyondImage, 0, total};
                out.refusal = "the bitstream holds " + std::to_string(total) +
                              " bytes, more than the image's " + std::to_string(image.size());
                return out;
            }
            const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(total, 0));
            // On a short read, the bytes that were there have already overwritten the start of the
            // image.
            const std::size_t got = file.read(image.data(), wanted);
            if (got < wanted) {
                // Half a bitstream would configure nothing, and the rest would go out as
                // 0xFF: the file is refused.
                out.read = {readstatus::kTruncated, 0};
                out.failureLine = "The bitstream is cut short: its length field says " +
                                  std::to_string(wanted) + " bytes, the file holds " +
                                  std::to_string(got) + ".";
                out.refusal = "the bitstream is cut short: its length field says " +
                              std::to_string(wanted) + " bytes, the file holds " +
                              std::to_string(got);
                return out;
            }
            out.read = {readstatus::kLoaded, static_cast<std::int32_t>(wanted)};
            return out;
        }
        line += format(" L=%2d", length);
        const std::size_t held =
            length > 0 ? std::min(static_cast<std::size_t>(length), work.size()) : 0;
        const std::size_t got = file.read(work.data(), held);
        if (length > 0) {
            // The part that did not fit is passed over so that the next key is read from its
            // place: of 300 bytes, 256 are held and 44 skipped.
            file.skip(static_cast<std::uint64_t>(length) - held);
        }
        out.sectionLines[section] = line + " [" + ByteFile::textUpToZero(work.data(), got) + "]";
        position += kKeyFieldBytes + kLengthFieldBytes + length;
    }
    return out;  // not reached: the bitstream section ends the loop
}

}  // namespace fennick
