#include "writers/IntelHexReader.h"

#include "writers/ByteFile.h"

namespace fennick {

namespace {

constexpr int kStartCode = ':';
constexpr int kLetterThreshold = 0x40;
constexpr int kCaseBit = 0x20;
constexpr int kDigitZero = 0x30;
constexpr int kLetterOffset = 0x37;
constexpr std::int64_t kSegmentScale = 16;
constexpr std::int64_t kLinearScale = 65536;

// How many bytes are read between two looks at the stop flag: a file of gigabytes takes
// minutes to read, and STOP must end that too.
constexpr std::uint64_t kBytesBetweenStopChecks = 64 * 1024;

// Reads records field by field. A file that ends inside a record ends the load there; so
// does a stop request, which reads as the end of the file.
class HexScanner {
  public:
    HexScanner(ByteFile& file, const StopFlag* stop) : file_(file), stop_(stop) {}

    bool stopped() const { return stopped_; }

    bool findStart() {
        for (;;) {
            int c = next();
            if (c == ByteFile::kEnd) {
                return false;
            }
            if (c == kStartCode) {
                return true;
            }
        }
    }

    // One byte from two digits; false at the end of the file.
    bool byte(int& value) {
        const int high = next();
        if (high == ByteFile::kEnd) {
            return false;
        }
        const int low = next();
        if (low == ByteFile::kEnd) {
            return false;
        }
        value = (IntelHexReader::digitValue(high) * 16 + IntelHexReader::digitValue(low)) & 0xFF;
        return true;
    }

  private:
    int next() {
        if (++count_ % kBytesBetweenStopChecks == 0 && stopRequested(stop_)) {
            stopped_ = true;
        }
        return stopped_ ? ByteFile::kEnd : file_.next();
    }

    ByteFile& file_;
    const StopFlag* stop_;
    std::uint64_t count_ = 0;
    bool stopped_ = false;
};

}  // namespace

int IntelHexReader::digitValue(int code) {
    if (code > kLetterThreshold) {
        code &= ~kCaseBit;
    }
    const int value = code - kDigitZero;
    return value <= 9 ? value : code - kLetterOffset;
}

ReadOutcome IntelHexReader::load(const std::string& fileName, std::span<std::uint8_t> image,
                                 const StopFlag* stop) {
    ByteFile file(fileName);
    HexScanner scan(file, stop);
    const auto capacity = static_cast<std::int64_t>(image.size());
    std::int64_t base = 0;
    std::int64_t highest = -1;
    for (;;) {
        if (!scan.findStart()) {
            break;
        }
        int count = 0;
        int addressHigh = 0;
        int addressLow = 0;
        int type = 0;
        if (!scan.byte(count) || !scan.byte(addressHigh) || !scan.byte(addressLow) ||
            !scan.byte(type)) {
            break;
        }
        const std::int64_t address = addressHigh * 256 + addressLow;
        bool complete = true;
        if (type == kData) {
            for (int i = 0; i < count; ++i) {
                int value = 0;
                if (!scan.byte(value)) {
                    complete = false;
                    break;
                }
                const std::int64_t position = base + address + i;
                if (position >= capacity) {
                    return {readstatus::kBeyondImage, 0, position + 1};
                }
                image[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(value);
                if (position > highest) {
                    highest = position;
                }
            }
        } else if (type == kEndOfFile) {
            // Only the checksum follows; records after it are still read.
        } else if (type == kExtendedSegment || type == kExtendedLinear) {
            int high = 0;
            int low = 0;
            complete = scan.byte(high) && scan.byte(low);
            const std::int64_t value = high * 256 + low;
            base = value * (type == kExtendedSegment ? kSegmentScale : kLinearScale) + address;
        } else {
            for (int i = 0; i < count && complete; ++i) {
                int ignored = 0;
                complete = scan.byte(ignored);
            }
        }
        int checksum = 0;
        if (!complete || !scan.byte(checksum)) {
            break;
        }
    }
    if (scan.stopped()) {
        return {readstatus::kStopped, 0};
    }
    // Measured from offset 0, not from the lowest address in the file.
    return {readstatus::kLoaded, static_cast<std::int32_t>(highest + 1)};
}

}  // namespace fennick
