// The VME reader of ispVME: the file and its header, the three byte sources (file,
// repeated body, retry block), progress while the file is read, the file's CRC,
// variable-length numbers and the decoding of data fields.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <limits>

#include "lattice/ispVME.h"
#include "platform/Host.h"

namespace fennick {

using namespace vme;

namespace {

constexpr std::size_t kFileChunk = 64 * 1024;
constexpr std::int32_t kSmallFileProgressStep = 100;
constexpr std::uint64_t kSmallFileLimit = 20000;
constexpr std::uint64_t kProgressSteps = 200;
// A real data byte can have this value too, so readVmeNumber looks at sourceExhausted_ to tell the
// end from data.
constexpr std::uint8_t kEndOfSource = 0xFF;
constexpr std::uint8_t kNumberContinues = 0x80;
constexpr std::uint8_t kNumberBits = 0x7F;
constexpr unsigned kNumberShift = 7;
constexpr unsigned kNumberWidth = 32;

}  // namespace

// Resets what an earlier file left behind, opens the file and checks its version text. On success
// the file stays open, placed at the byte after the version. The source flags have to be cleared
// first, or readVmeByte would take the header from an old body or retry block.
int ispVME::openVmeFile(const std::string& fileName) {
    dataType_ = static_cast<std::uint16_t>(dataType_ & ~(dtype::kBodySource | dtype::kRetrySource));
    body_.clear();
    bodySize_ = bodyIndex_ = 0;
    retry_.clear();
    retrySize_ = retryIndex_ = 0;
    maxDataLength_ = 0;

    std::error_code error;
    const std::filesystem::path path = pathFromUtf8(fileName);
    const bool isDirectory = std::filesystem::is_directory(path, error);
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        size = 0;
    }
    fileSize_ = size;
    progressStep_ = kSmallFileProgressStep;
    if (fileSize_ > kSmallFileLimit) {
        // Larger files get about 200 steps: 1,000,000 bytes give a step of 5000 and a total of
        // 201. The limit also keeps the step at 100 or more, so the divisions by it never meet a
        // zero.
        progressStep_ = static_cast<std::int32_t>(std::min<std::uint64_t>(
            fileSize_ / kProgressSteps, std::numeric_limits<std::int32_t>::max()));
    }
    progressTotal_ = static_cast<std::int32_t>(
        std::min<std::uint64_t>(fileSize_ / static_cast<std::uint64_t>(progressStep_) + 1,
                                std::numeric_limits<std::int32_t>::max()));

    char line[48];
    std::snprintf(line, sizeof line, "Filesize : %d",
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(fileSize_)));
    if (log_ != nullptr) {
        log_->writeInfo(line, true);
    }

    // A directory is refused up front because on some platforms fopen succeeds on one and just the
    // reads fail.
    file_.reset(isDirectory ? nullptr : openFile(fileName, "rb"));
    if (!file_) {
        return kCannotOpen;
    }
    fileBuffer_.assign(kFileChunk, 0);
    filePos_ = fileFill_ = 0;
    fileEnded_ = false;
    bytesRead_ = 0;
    lastProgressIndex_ = 0;
    nextProgressAt_ = progressStep_;

    crc_.reset();
    // Zero means that no CRC is checked, and readVmeByte then leaves the CRC alone. It has to be
    // set before the first read, so that the mark byte stays out of the sum.
    expectedCrc_ = 0;
    std::array<char, kVersionLength> version{};
    std::size_t have = 0;
    const std::uint8_t first = readVmeByte();
    if (first == kCrcMark) {
        // The CRC itself counts neither for progress nor for the CRC.
        const int high = readFileByte();
        const int low = readFileByte();
        // The high byte comes first: 0x12 0x34 gives 0x1234. From here on the bytes read from the
        // file, the version text included, enter the CRC.
        expectedCrc_ = static_cast<std::uint16_t>(((high < 0 ? kEndOfSource : high) << 8) |
                                                  (low < 0 ? kEndOfSource : low));
    } else {
        // Without a mark this byte is already the first character of the version.
        version[have++] = static_cast<char>(first);
    }
    while (have < version.size()) {
        version[have++] = static_cast<char>(readVmeByte());
    }
    for (const char* known : kVersions) {
        if (std::memcmp(version.data(), known, version.size()) == 0) {
            return kPass;
        }
    }
    closeVmeFile();
    return kWrongFileType;
}

void ispVME::closeVmeFile() {
    file_.reset();
    std::vector<std::uint8_t>().swap(fileBuffer_);
    filePos_ = fileFill_ = 0;
}

// Returns -1 at the end, after a read error or without an open file. The end is remembered, so
// fread is not tried again.
int ispVME::readFileByte() {
    if (filePos_ >= fileFill_) {
        if (fileEnded_ || !file_ || fileBuffer_.empty()) {
            return -1;
        }
        fileFill_ = std::fread(fileBuffer_.data(), 1, fileBuffer_.size(), file_.get());
        filePos_ = 0;
        if (fileFill_ == 0) {
            fileEnded_ = true;
            return -1;
        }
    }
    return fileBuffer_[filePos_++];
}

// Reports when the step number changes, not for each byte. With a step of 100 the first report
// comes at byte 100 with index 1 and the next is due at 200.
void ispVME::countFileByte() {
    ++bytesRead_;
    if (bytesRead_ >= nextProgressAt_) {
        const std::int64_t index = bytesRead_ / progressStep_;
        if (index != lastProgressIndex_) {
            lastProgressIndex_ = index;
            if (log_ != nullptr) {
                log_->showProgress(static_cast<std::int32_t>(index), progressTotal_);
            }
        }
        nextProgressAt_ = (index + 1) * progressStep_;
    }
}

// A body takes precedence over a retry block, and both over the file. Their bytes bypass progress
// and CRC, so replaying a block does not count twice. The end gives 0xFF and sets
// sourceExhausted_, which the next successful read clears.
std::uint8_t ispVME::readVmeByte() {
    if ((dataType_ & dtype::kBodySource) != 0) {
        if (bodyIndex_ < bodySize_ && bodyIndex_ < body_.size()) {
            sourceExhausted_ = false;
            return body_[bodyIndex_++];
        }
        sourceExhausted_ = true;
        return kEndOfSource;
    }
    if ((dataType_ & dtype::kRetrySource) != 0) {
        if (retryIndex_ < retrySize_ && retryIndex_ < retry_.size()) {
            sourceExhausted_ = false;
            return retry_[retryIndex_++];
        }
        sourceExhausted_ = true;
        return kEndOfSource;
    }
    const int byte = readFileByte();
    if (byte < 0) {
        sourceExhausted_ = true;
        return kEndOfSource;
    }
    sourceExhausted_ = false;
    countFileByte();
    if (expectedCrc_ != 0) {
        crc_.update(static_cast<std::uint8_t>(byte));
    }
    return static_cast<std::uint8_t>(byte);
}

// Seven bits per byte, lowest group first, with the top bit saying that more follows: 0x96 0x01 is
// 22 + (1 << 7) = 150. Bits above 32 are dropped, yet their bytes are still consumed so that the
// reader stays in step.
bool ispVME::readVmeNumber(std::uint32_t& value) {
    value = 0;
    unsigned shift = 0;
    for (;;) {
        const std::uint8_t byte = readVmeByte();
        if (sourceExhausted_) {
            return false;
        }
        if (shift < kNumberWidth) {
            value |= static_cast<std::uint32_t>(byte & kNumberBits) << shift;
            shift += kNumberShift;
        }
        if ((byte & kNumberContinues) == 0) {
            return true;
        }
    }
}

bool ispVME::readCount(std::uint16_t& value) {
    std::uint32_t number = 0;
    if (!readVmeNumber(number)) {
        return false;
    }
    // Keeps the low 16 bits, so 0x10005 becomes 5. If the number cannot be read, the caller's
    // value stays untouched.
    value = static_cast<std::uint16_t>(number);
    return true;
}

// Reads whole bytes, 2 for 12 bits, and enlarges the target if needed without ever shrinking it.
// In plain mode it returns true even if the source ends, with 0xFF for the missing bytes.
bool ispVME::readDataField(std::vector<std::uint8_t>& target, std::uint16_t lengthBits) {
    const std::size_t bytes = (static_cast<std::size_t>(lengthBits) + 7) / 8;
    if (target.size() < bytes) {
        target.resize(bytes, 0);
    }
    // In a repeated body the placeholder 0x55 says: this field's bytes come from the file.
    const bool fromBody = (dataType_ & dtype::kBodySource) != 0;
    bool switched = false;
    auto switchToFile = [&] {
        dataType_ = static_cast<std::uint16_t>(dataType_ & ~dtype::kBodySource);
        switched = true;
    };

    bool ok = true;
    if ((dataType_ & dtype::kCompressed) == 0) {
        for (std::size_t i = 0; i < bytes; ++i) {
            std::uint8_t byte = readVmeByte();
            // Only the first byte can be the placeholder; a later 0x55 is data.
            if (i == 0 && fromBody && byte == kPlaceholder) {
                switchToFile();
                byte = readVmeByte();
            }
            target[i] = byte;
        }
    } else {
        std::uint8_t method = readVmeByte();
        // In a compressed field the placeholder stands where the method byte would be, so the real
        // method has to be read after the switch.
        if (fromBody && method == kPlaceholder) {
            switchToFile();
            method = readVmeByte();
        }
        ok = decodeCompressed(method, target, bytes);
    }
    // Done before a failure is returned as well, so the run goes on in the body behind the
    // placeholder.
    if (switched) {
        dataType_ = static_cast<std::uint16_t>(dataType_ | dtype::kBodySource);
    }
    return ok;
}

// Fills the first bytes of target, which must already be that long. Each method has to consume
// exactly its own input, since the end mark or next field code follows directly.
bool ispVME::decodeCompressed(std::uint8_t method, std::vector<std::uint8_t>& target,
                              std::size_t bytes) {
    switch (method) {
        case kMethodPlain:
            for (std::size_t i = 0; i < bytes; ++i) {
                target[i] = readVmeByte();
            }
            return true;
        case kMethodZeroRuns:
        case kMethodOneRuns: {
            const std::uint8_t runByte = method == kMethodZeroRuns ? 0x00 : 0xFF;
            std::size_t i = 0;
            while (i < bytes) {
                const std::uint8_t byte = readVmeByte();
                target[i++] = byte;
                if (byte == runByte) {
                    // The number counts the repeats after the byte just stored: in a zero-run
                    // field of 6 bytes, 00 03 12 34 gives 00 00 00 00 12 34. A lone run byte
                    // therefore still needs a count of 0 behind it.
                    std::uint32_t run = 0;
                    if (!readVmeNumber(run)) {
                        return false;
                    }
                    // A run longer than the field is cut at the field's end.
                    const std::size_t count = std::min<std::size_t>(run, bytes - i);
                    std::fill_n(target.begin() + static_cast<std::ptrdiff_t>(i), count, runByte);
                    i += count;
                }
            }
            return true;
        }
        case kMethodBitStream: {
            // One bit per output byte: 0 means the fill byte, 1 means that eight literal bits
            // follow, highest first. The stream 0x52 0x80 for two bytes gives the fill byte and
            // then 0x4A. Unused bits of the last byte are dropped.
            const std::uint8_t fill = readVmeByte();
            std::uint8_t current = 0;
            int bitsLeft = 0;
            auto nextBit = [&]() -> unsigned {
                if (bitsLeft == 0) {
                    current = readVmeByte();
                    bitsLeft = 8;
                }
                --bitsLeft;
                return (current >> bitsLeft) & 1u;
            };
            for (std::size_t i = 0; i < bytes; ++i) {
                if (nextBit() == 0) {
                    target[i] = fill;
                    continue;
                }
                unsigned value = 0;
                for (int b = 0; b < 8; ++b) {
                    value = (value << 1) | nextBit();
                }
                target[i] = static_cast<std::uint8_t>(value);
            }
            return true;
        }
        default: {
            // A nibble pattern of period `method`, repeated as often as it fits whole.
            const std::size_t period = method;
            // A method byte is at most 255, and (255 + 1) / 2 = 128 bytes hold that many nibbles.
            std::array<std::uint8_t, 128> pattern{};
            const std::size_t patternBytes = (period + 1) / 2;
            for (std::size_t i = 0; i < patternBytes; ++i) {
                pattern[i] = readVmeByte();
            }
            // The nibbles are merged in with OR, so old content has to go first. It also leaves
            // zeros behind the last whole repeat: a period of 5 nibbles from 12 34 50 in a 6-byte
            // field gives 12 34 51 23 45 00.
            std::fill_n(target.begin(), bytes, 0);
            const std::size_t nibbles = 2 * bytes;
            const std::size_t repeats = nibbles / period;
            for (std::size_t i = 0; i < period; ++i) {
                const std::uint8_t nibble = (i % 2 == 0)
                                                ? static_cast<std::uint8_t>(pattern[i / 2] >> 4)
                                                : static_cast<std::uint8_t>(pattern[i / 2] & 0x0F);
                for (std::size_t r = 0; r < repeats; ++r) {
                    const std::size_t p = i + r * period;
                    target[p / 2] |= (p % 2 == 0) ? static_cast<std::uint8_t>(nibble << 4) : nibble;
                }
            }
            return true;
        }
    }
}

// Passes an earlier error or early end through unchanged, since the file was then not read to its
// end and the sum would not be comparable. To be called after the run, when the program's bytes
// have gone through readVmeByte.
int ispVME::checkVmeCrc(int result) {
    if (result != kPass || expectedCrc_ == 0 || expectedCrc_ == crc_.value()) {
        return result;
    }
    char line[48];
    std::snprintf(line, sizeof line, "Expected CRC:   0x%.4X\n",
                  static_cast<unsigned>(expectedCrc_));
    info(line);
    std::snprintf(line, sizeof line, "Calculated CRC: 0x%.4X\n",
                  static_cast<unsigned>(crc_.value()));
    info(line);
    return kCrcError;
}

}  // namespace fennick
