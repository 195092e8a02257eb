/*
 * Looks at a programming file and says in words what is wrong with it. fileAccess sorts out
 * whether the path can be read at all; the functions ending in Problem look further and return an
 * empty text when they find nothing to report. Intel HEX is checked here digit by digit, while
 * .bit and .pof files go through their readers into an image that is then thrown away. The
 * functions share no state, so nothing is carried over from one check to the next.
 */
#include "writers/FileChecks.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "log/Numbers.h"
#include "platform/Host.h"
#include "writers/BitstreamReader.h"
#include "writers/ByteFile.h"
#include "writers/PofReader.h"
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

// A blank, a control character or a byte above 0x7E would be hard to make out in a message, so
// those are written in hex: a zero byte becomes "byte 0x00".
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
    // Five bytes are the count, two of address, the type and the checksum; past this point
    // bytes[0] and bytes[3] exist.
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
    // The checksum brings the byte sum to a multiple of 256. For "00000001FF" the first four bytes
    // add up to 1 and 0x100 - 1 = 0xFF; the outer mask turns 0x100 into 0 when the sum's low byte
    // is 0.
    const int expected = (0x100 - (sum & 0xFF)) & 0xFF;
    const int given = bytes[wanted - 1];
    if (given != expected) {
        return at(line, "checksum " + hexByte(given) + ", expected " + hexByte(expected));
    }
    // Later records do not clear the flag, so it tells whether an end record came up at all.
    if (bytes[3] == kEndOfFileType) {
        endOfFile = true;
    }
    return {};
}

std::string openErrorText(int error) {
    if (error == EACCES || error == EPERM) {
        return "permission denied";
    }
    return std::strerror(error);
}

std::string upperCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

// The problem is worded to follow the file's name ("is not found"); kind becomes Readable only
// after the type, the opening and the size have all passed.
FileAccess fileAccess(const std::string& fileName) {
    namespace fs = std::filesystem;
    FileAccess access;
    std::error_code error;
    // The error_code overload keeps status from throwing; a failed look shows up in the type
    // instead.
    const fs::file_status status = fileName.empty() ? fs::file_status(fs::file_type::not_found)
                                                    : fs::status(pathFromUtf8(fileName), error);
    // The type is settled before the file is opened, because opening a FIFO for reading can block
    // until something opens it for writing.
    switch (status.type()) {
        case fs::file_type::regular:
            break;
        case fs::file_type::directory:
            access.kind = FileAccess::Kind::Directory;
            access.problem = "is a directory, not a file";
            return access;
        case fs::file_type::fifo:
            access.kind = FileAccess::Kind::Fifo;
            access.problem = "is a named pipe (FIFO), not a file";
            return access;
        case fs::file_type::not_found:
        case fs::file_type::none:
            access.problem = "is not found";
            return access;
        default:
            access.kind = FileAccess::Kind::NotAFile;
            access.problem = "is a device or socket, not a file";
            return access;
    }
    // Opened once here, so that a file the user may not read is named as such rather than
    // taken for an empty one.
    std::FILE* file = openFile(fileName, "rb");
    if (file == nullptr) {
        access.kind = FileAccess::Kind::Unreadable;
        access.problem = "cannot be read: " + openErrorText(errno);
        return access;
    }
    std::fclose(file);
    access.size = fs::file_size(pathFromUtf8(fileName), error);
    if (error) {
        access.kind = FileAccess::Kind::Unreadable;
        access.problem = "cannot be read: " + error.message();
        return access;
    }
    access.kind = FileAccess::Kind::Readable;
    return access;
}

// Works as a small state machine: outside a record until ':', then collecting digits until the
// line ends, when recordProblem judges them. The first problem ends the check. A requested stop
// also gives an empty text, so the caller has to look at the flag to tell it from a good file.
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
            // "\r\n" is counted at its '\r', so the '\n' right after it must not raise the line
            // number again.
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
        // A second ':' on the line ends up here too and is reported as not a hex digit.
        if (value < 0) {
            return at(line, printable(c) + " is not a hex digit");
        }
        if (recordEnded) {
            return at(line, "a blank inside the record");
        }
        // Keeps a long line from growing digits without limit. The limit is 2 * 260 = 520; a 521st
        // digit still gets in and makes recordProblem refuse the odd count, a 522nd is refused
        // here.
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

std::string bitstreamProblem(const std::string& fileName, LogSink* info) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kImageCapacity));
    const BitstreamReader::Outcome outcome = BitstreamReader::load(fileName, image);
    if (outcome.read.status == readstatus::kLoaded) {
        return {};
    }
    // The info line goes out just for a file whose form was refused; a truncated one is told
    // through the refusal alone.
    if (info != nullptr && outcome.read.status == readstatus::kNotThisForm &&
        !outcome.failureLine.empty()) {
        info->writeInfo(outcome.failureLine, true);
    }
    return outcome.refusal;
}

bool isSerialConfigurationDevice(const std::string& device) {
    // EPCQ parts take the EPCS commands; both families are what the method programs.
    const std::string name = upperCase(device);
    // rfind with position 0 tests the start of the name alone, so "epcs16" matches and "XEPCS"
    // does not.
    return name.rfind("EPCS", 0) == 0 || name.rfind("EPCQ", 0) == 0;
}

std::string pofTargetDevice(const std::string& fileName) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kImageCapacity));
    return PofReader::load(fileName, image).texts.epcsType;
}

std::string pofProblem(const std::string& fileName) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kImageCapacity));
    const PofReader::Outcome pof = PofReader::load(fileName, image);
    const std::string& device = pof.texts.epcsType;
    // The device is judged first, so a truncated file for another device is refused for its
    // device. A file that names none passes this test.
    if (!device.empty() && !isSerialConfigurationDevice(device)) {
        return "the .pof is made for " + device + ", not for an EPCS serial configuration device";
    }
    if (pof.read.status == readstatus::kTruncated) {
        // The reader's line, as a clause: "the POF file is cut short: its data packet says
        // 6000 bytes, the file holds 100".
        std::string why = pof.failureLine;
        if (!why.empty() && why.back() == '.') {
            why.pop_back();
        }
        if (!why.empty()) {
            why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
        }
        return why;
    }
    return {};
}

}  // namespace fennick::filecheck
