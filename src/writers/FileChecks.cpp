#include "writers/FileChecks.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "log/Numbers.h"
#include "platform/Host.h"
#include "writers/BitstreamReader.h"
#include "writers/ByteFile.h"
#include "writers/WriterBase.h"

namespace fennick::filecheck {

namespace {

// The longest record: ':' + count, address, type (4 bytes) + 255 data bytes + checksum,
// two digits a byte. Anything longer on one line is not a record.
constexpr std::size_t kLongestRecordDigits = 2 * (4 + 255 + 1);
constexpr int kEndOfFileType = 1;
constexpr std::uint64_t kLinesBetweenStopChecks = 4096;

int hexDigit(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::string hexByte(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

std::string printable(int c) {
    if (c >= 0x21 && c < 0x7F) {
        return std::string("'") + static_cast<char>(c) + "'";
    }
    return "byte " + hexByte(c);
}

std::string at(std::uint64_t line, const std::string& what) {
    return "line " + groupedNumber(static_cast<std::int64_t>(line)) + ": " + what;
}

// Checks the digits of one record (what follows its ':', blanks removed).
std::string recordProblem(const std::vector<int>& digits, std::uint64_t line, bool& endOfFile) {
    std::vector<int> bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(digits[i] * 16 + digits[i + 1]);
    }
    if (bytes.size() < 5) {
        return at(line, "record too short to hold its count, address, type and checksum");
    }
    const std::size_t count = static_cast<std::size_t>(bytes[0]);
    const std::size_t wanted = count + 5;
    if (bytes.size() < wanted) {
        return at(line, "record shorter than its count (" + std::to_string(count) +
                            " data bytes, " + std::to_string(bytes.size() - 5) + " present)");
    }
    if (bytes.size() > wanted || digits.size() % 2 != 0) {
        return at(line, "record longer than its count (" + std::to_string(count) + " data bytes)");
    }
    int sum = 0;
    for (std::size_t i = 0; i + 1 < wanted; ++i) {
        sum += bytes[i];
    }
    const int expected = (0x100 - (sum & 0xFF)) & 0xFF;
    const int given = bytes[wanted - 1];
    if (given != expected) {
        return at(line, "checksum " + hexByte(given) + ", expected " + hexByte(expected));
    }
    if (bytes[3] == kEndOfFileType) {
        endOfFile = true;
    }
    return {};
}

}  // namespace

std::string intelHexProblem(const std::string& fileName, const StopFlag* stop) {
    ByteFile file(fileName);
    if (!file.isOpen()) {
        return "the file cannot be read";
    }
    std::uint64_t line = 1;
    bool endOfFile = false;
    bool inRecord = false;
    bool recordEnded = false;  // blanks after the digits: only more blanks may follow
    bool afterCarriageReturn = false;
    std::vector<int> digits;
    digits.reserve(kLongestRecordDigits + 2);
    for (;;) {
        const int c = file.next();
        // A line ends at "\n", "\r\n" or a lone "\r"; a record ends with its line.
        const bool lineEnd = c == ByteFile::kEnd || c == '\n' || c == '\r';
        if (lineEnd) {
            if (inRecord) {
                std::string problem = recordProblem(digits, line, endOfFile);
                if (!problem.empty()) {
                    return problem;
                }
            }
            if (c == ByteFile::kEnd) {
                break;
            }
            inRecord = false;
            recordEnded = false;
            digits.clear();
            if (!(c == '\n' && afterCarriageReturn)) {
                ++line;
            }
            afterCarriageReturn = c == '\r';
            if (line % kLinesBetweenStopChecks == 0 && stopRequested(stop)) {
                return {};
            }
            continue;
        }
        afterCarriageReturn = false;
        if (!inRecord) {
            // Text outside records is passed over, as the loader does; a record starts at ':'.
            inRecord = c == ':';
            continue;
        }
        if (c == ' ' || c == '\t') {
            recordEnded = !digits.empty();
            continue;
        }
        const int value = hexDigit(c);
        if (value < 0) {
            return at(line, printable(c) + " is not a hex digit");
        }
        if (recordEnded) {
            return at(line, "a blank inside the record");
        }
        if (digits.size() > kLongestRecordDigits) {
            return at(line, "record longer than any record can be");
        }
        digits.push_back(value);
    }
    if (!endOfFile) {
        return "no end-of-file record (the file may be cut short)";
    }
    return {};
}

std::string rawImageProblem(const std::string& fileName) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(pathFromUtf8(fileName), error);
    if (error) {
        return "the file cannot be read";
    }
    if (size == 0) {
        return "the file is empty";
    }
    return {};
}

std::string bitstreamProblem(const std::string& fileName) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kImageCapacity));
    const BitstreamReader::Outcome outcome = BitstreamReader::load(fileName, image);
    if (outcome.read.status == readstatus::kNotThisForm) {
        return "not a Xilinx bitstream (its header is not a .bit header)";
    }
    return {};
}

}  // namespace fennick::filecheck
