/*
 * Loads the flash data of a .pof into the caller's image and collects the texts stored beside it.
 * One forward pass reads the header, then at most six packets; each branch that goes on must
 * consume its packet's whole value, because the next tag is expected right behind it. A file
 * without a data packet still ends with kLoaded and a dataLength of 0, so callers have to look at
 * both.
 */
#include "writers/PofReader.h"

#include <algorithm>
#include <array>
#include <string>

#include "writers/ByteFile.h"

namespace fennick {

namespace {

constexpr int kTagBytes = 2;
constexpr int kLengthBytes = 4;

// Builds the value lowest byte first: the bytes 11 00 (hex) give 0x0011, tag 17. When the file
// ends inside the field the result is false and `value` is only partly filled.
bool readLittleEndian(ByteFile& file, int width, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < width; ++i) {
        const int c = file.next();
        if (c == ByteFile::kEnd) {
            return false;
        }
        value |= static_cast<std::uint32_t>(c) << (8 * i);
    }
    return true;
}

}  // namespace

PofReader::Outcome PofReader::load(const std::string& fileName, std::span<std::uint8_t> image) {
    Outcome out;
    ByteFile file(fileName);
    std::array<std::uint8_t, kWorkBufferSize> work{};

    std::size_t got = file.read(work.data(), kHeaderSize);
    out.texts.fileType = ByteFile::textUpToZero(work.data(), got);

    for (int packet = 0; packet < kPacketsRead; ++packet) {
        std::uint32_t tag = 0;
        std::uint32_t rawLength = 0;
        // A packet header cut by the end of the file has no tag and no length.
        if (!readLittleEndian(file, kTagBytes, tag) ||
            !readLittleEndian(file, kLengthBytes, rawLength)) {
            break;
        }
        const std::int64_t length = static_cast<std::int32_t>(rawLength);
        // A negative length counts as an empty value, so the next packet header is read straight
        // after this one.
        const std::uint64_t valueBytes = length > 0 ? static_cast<std::uint64_t>(length) : 0;

        if (tag == kTagData) {
            if (valueBytes < static_cast<std::uint64_t>(kPrefixSize)) {
                // Too short to hold its prefix: consumed, loads nothing.
                file.skip(valueBytes);
                out.read.dataLength = 0;
                continue;
            }
            const std::uint64_t dataBytes = valueBytes - kPrefixSize;
            // Compared before the value is read, so an oversized packet writes nothing to the
            // image.
            if (dataBytes > image.size()) {
                return {{readstatus::kBeyondImage, 0, static_cast<std::int64_t>(dataBytes)},
                        out.texts,
                        {}};
            }
            file.skip(kPrefixSize);
            const std::size_t got = file.read(image.data(), static_cast<std::size_t>(dataBytes));
            if (got < dataBytes) {
                out.read = {readstatus::kTruncated, 0};
                out.failureLine = "The POF file is cut short: its data packet says " +
                                  std::to_string(dataBytes) + " bytes, the file holds " +
                                  std::to_string(got) + ".";
                return out;
            }
            out.read.dataLength = static_cast<std::int32_t>(dataBytes);
        } else if (tag == kTagDeviceInfo || tag == kTagEpcsType || tag == kTagTitle ||
                   tag == kTagPageInfo) {
            // A text of 300 bytes is read up to 256 and the other 44 are skipped, which leaves the
            // file at the next packet header.
            const std::size_t held =
                static_cast<std::size_t>(std::min<std::uint64_t>(valueBytes, work.size()));
            got = file.read(work.data(), held);
            file.skip(valueBytes - held);
            std::string text;
            if (tag == kTagPageInfo) {
                // With 12 bytes or fewer no text follows the prefix, and below 12 the unsigned
                // subtraction would wrap around.
                if (got > static_cast<std::size_t>(kPrefixSize)) {
                    text = ByteFile::textUpToZero(work.data() + kPrefixSize, got - kPrefixSize);
                }
            } else {
                text = ByteFile::textUpToZero(work.data(), got);
            }
            if (tag == kTagDeviceInfo) {
                out.texts.deviceInfo = text;
            } else if (tag == kTagEpcsType) {
                out.texts.epcsType = text;
            } else if (tag == kTagTitle) {
                out.texts.title = text;
            } else {
                out.texts.pageInfo = text;
            }
        } else {
            file.skip(valueBytes);
        }
    }
    return out;
}

}  // namespace fennick
