/*
 * Reads a chain description line by line into a table of JTAG devices and reports errors to the
 * log sink. describeChain empties the table, has readChainDescription fill it through a
 * three-state loop, then requires a positive instruction length for each counted device before
 * listing the chain. deviceCount_ ties the steps together: an entry's action code goes to the next
 * free record, at index deviceCount_, and after countDevice raises the count the other keywords go
 * to record deviceCount_ - 1. The action code must therefore be applied before its device is
 * counted.
 */
#include "altera/ChainDescription.h"

#include <climits>
#include <filesystem>

#include "altera/AlteraDeviceTable.h"
#include "altera/TextFormat.h"
#include "platform/Host.h"

namespace fennick {

namespace {

constexpr std::string_view kActionCodeKeyword = "ACTIONCODE";
constexpr std::string_view kPartNameKeyword = "PARTNAME";
constexpr std::string_view kPathKeyword = "PATH";
constexpr std::string_view kFileKeyword = "FILE";
constexpr std::string_view kInstructionRegKeyword = "INSTRUCTIONREG";

// Compared with values already turned to upper case, so these must stay in upper case too: Cfg in
// the description arrives as CFG.
constexpr std::string_view kConfigureValue = "CFG";
constexpr std::string_view kIgnoreValue = "IGN";
// Compared with the first word of the line as read, before upper-casing, so a lower-case p opens
// no entry.
constexpr std::string_view kEntryMarkerP = "P";
constexpr std::string_view kEntryMarkerN = "N";
constexpr std::string_view kEntryEnd = ";";

constexpr std::string_view kSofExtension = ".SOF";
constexpr std::string_view kRbfExtension = ".RBF";

void toUpper(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
}

// describeChain opens the file in binary mode, so a CRLF line still carries its carriage return.
// If only the newline counted, the marker word would keep that return and match nothing.
bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// A decimal integer as the C library's atoi reads it (leading blanks, optional sign,
// leading digits, 0 when there are none), saturating instead of overflowing.
std::int32_t parseDecimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Clamping after each digit keeps the next multiplication inside long long however many
        // digits follow. The cap is one above INT32_MAX so that -2147483648 still fits;
        // 99999999999 is capped here and lowered to 2147483647 below.
        if (magnitude > static_cast<long long>(INT32_MAX) + 1) {
            magnitude = static_cast<long long>(INT32_MAX) + 1;
        }
    }
    long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX) {
        signedValue = INT32_MAX;
    }
    return static_cast<std::int32_t>(signedValue);
}

// The value of a "FILE(...)" that stands later in the (upper-cased) line than the first
// "FILE", which the reader does not look past (a path like ".../OUTPUT_FILES/" hides the
// keyword that follows it). Only for messages; the run does not use it.
std::string laterFileValue(const std::string& line) {
    constexpr std::string_view kKeywordAndParenthesis = "FILE(";
    // In PATH("/OUTPUT_FILES/") FILE("TOP.SOF") the FILE inside the path is followed by S, not by
    // a parenthesis, so this search passes over it and yields TOP.SOF.
    const std::size_t at = line.find(kKeywordAndParenthesis);
    if (at == std::string::npos) {
        return {};
    }
    std::string value;
    for (std::size_t i = at + kKeywordAndParenthesis.size(); i < line.size(); ++i) {
        if (line[i] == ')') {
            return value;
        }
        if (line[i] != '"') {
            value.push_back(line[i]);
        }
    }
    return {};
}

}  // namespace

void ChainDescription::info(const std::string& text) {
    if (log_ != nullptr) {
        log_->writeInfo(text, true);
    }
}

void ChainDescription::logLine(const std::string& text) {
    if (log_ != nullptr) {
        log_->writeLog(text, true);
    }
}

void ChainDescription::reset() {
    chain_.reset();
    deviceCount_ = 0;
    familyIndex_ = 0;
    lineNumber_ = 0;
}

std::string ChainDescription::firstWord(std::string_view line) {
    std::string word;
    if (line.size() < 2) {
        return word;
    }
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
        ++i;
    }
    for (; i < line.size() && line[i] != ' ' && !isLineBreak(line[i]); ++i) {
        if (line[i] != '\t') {  // a tab inside the word is dropped, it does not end it
            word.push_back(line[i]);
        }
    }
    return word;
}

// Positions count from 1 so that 0 can mean not found. An empty needle also gives 0, whereas
// string_view::find would report a match at the start: without this check every blank line would
// look like an entry marker in readChainDescription.
int ChainDescription::findText(std::string_view needle, std::string_view haystack) {
    if (needle.empty()) {
        return 0;
    }
    const std::size_t pos = haystack.find(needle);
    if (pos == std::string_view::npos || pos >= static_cast<std::size_t>(INT_MAX)) {
        return 0;
    }
    return static_cast<int>(pos) + 1;
}

// Only the first occurrence of the keyword is examined, and its parenthesis must follow at once:
// FILE(A) gives A, while FILE (A) counts as absent. The caller's line stays upper-cased, which
// laterFileValue relies on.
int ChainDescription::extractKeywordValue(std::string_view keyword, std::string& line,
                                          std::string& value) {
    std::string upperKeyword(keyword);
    toUpper(upperKeyword);
    toUpper(line);
    value.clear();
    const int pos = findText(upperKeyword, line);
    if (pos == 0) {
        return 0;
    }
    int open = 0;
    bool sawValueCharacter = false;
    for (std::size_t i = static_cast<std::size_t>(pos - 1) + upperKeyword.size(); i < line.size();
         ++i) {
        const char c = line[i];
        if (c == '(') {
            ++open;
        } else if (c == ')') {
            // Empty parentheses are an error, but a quote already counts as a value character:
            // PATH() is reported and returns 0, PATH("") returns the position with an empty value.
            if (open == 1 && !sawValueCharacter) {
                info("Error: Invalid Action Code!");
                value.clear();
                return 0;
            }
            return pos;
        } else if (open == 0) {
            value.clear();
            return 0;
        } else if (c == '"') {
            sawValueCharacter = true;
        } else {
            sawValueCharacter = true;
            value.push_back(c);
        }
    }
    // No closing parenthesis on this line: the value's end is unknown, so it counts as
    // absent rather than running into whatever follows.
    value.clear();
    return 0;
}

// configureRequested keeps what the entry asked for apart from action, because the part lookup
// that runs later can turn the device into a bypassed one; configurableDevicesProblem tells the
// two cases apart by it.
int ChainDescription::applyActionCode(const std::string& value) {
    if (deviceCount_ < 0 || deviceCount_ >= kMaxChainDevices) {
        return 0;
    }
    DeviceRecord& record = chain_.devices[static_cast<std::size_t>(deviceCount_)];
    if (value == kIgnoreValue) {
        record.action = kActionBypass;
        record.configureRequested = false;
        return 1;
    }
    if (value == kConfigureValue) {
        record.action = kActionConfigure;
        record.configureRequested = true;
        return 1;
    }
    info(formatText("\nError: Invalid ActionCode: %s", value.c_str()));
    return 0;
}

bool ChainDescription::refuseLongValue(const char* keyword, const std::string& value,
                                       std::size_t limit) {
    if (value.size() <= limit) {
        return false;
    }
    logLine(
        formatText("Error: Chain Description File line %d: %s value longer than %zu characters!",
                   lineNumber_, keyword, limit));
    return true;
}

bool ChainDescription::applyDeviceKeywords(std::string& line, std::string& value) {
    if (deviceCount_ < 1 || deviceCount_ > kMaxChainDevices) {
        return false;
    }
    const std::size_t index = static_cast<std::size_t>(deviceCount_ - 1);
    DeviceRecord& record = chain_.devices[index];

    if (extractKeywordValue(kPartNameKeyword, line, value) != 0) {
        if (refuseLongValue("PARTNAME", value, kMaxPartNameLength)) {
            return false;
        }
        record.partname = value;
        AlteraDeviceTable::lookupDevice(chain_, deviceCount_, familyIndex_, log_);
    }
    if (extractKeywordValue(kPathKeyword, line, value) != 0) {
        if (refuseLongValue("PATH", value, kMaxPathLength)) {
            return false;
        }
        record.path = value;
    }
    if (extractKeywordValue(kFileKeyword, line, value) != 0) {
        // TOP.SOF is stored as TOP.RBF. The size test leaves a name that consists of the extension
        // alone as it is.
        if (value.size() > kSofExtension.size() && value.ends_with(kSofExtension)) {
            value.replace(value.size() - kSofExtension.size(), kSofExtension.size(), kRbfExtension);
        }
        if (refuseLongValue("FILE", value, kMaxFileLength)) {
            return false;
        }
        record.file = value;
    } else if (std::string named = laterFileValue(line); !named.empty()) {
        record.fileNotRead = std::move(named);
    }
    if (extractKeywordValue(kInstructionRegKeyword, line, value) != 0) {
        if (refuseLongValue("INSTRUCTIONREG", value, kMaxValueLength)) {
            return false;
        }
        // Text without leading digits gives 0 and a minus sign gives a negative length; both pass
        // here and are left for describeChain to refuse once the whole description is read.
        const std::int32_t length = parseDecimal(value);
        if (length > kMaxInstructionLength) {
            // Each bit of an instruction load is one exchange with the adapter: a length
            // like this would keep the job busy for hours.
            logLine(
                formatText("Error: Chain Description File line %d: instruction length %d "
                           "exceeds %d bits!",
                           lineNumber_, length, kMaxInstructionLength));
            return false;
        }
        record.inst_len = length;
        chain_.instLengths[index] = record.inst_len;
    }
    return true;
}

bool ChainDescription::countDevice() {
    if (deviceCount_ >= kMaxChainDevices) {
        logLine(
            formatText("Error: Chain Description File line %d: more than %d devices in the chain!",
                       lineNumber_, kMaxChainDevices));
        return false;
    }
    ++deviceCount_;
    return true;
}

// The line break is kept and counts towards the limit: 4095 characters plus a newline are
// accepted, 4096 plus a newline are too long. A last line without a newline is still returned.
// After tooLong the rest of the line stays unread, so the caller has to stop.
bool ChainDescription::readLine(std::FILE* file, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    int c = std::getc(file);
    if (c == EOF) {
        return false;
    }
    while (c != EOF) {
        if (line.size() >= kMaxLineLength) {
            tooLong = true;
            return true;
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n') {
            break;
        }
        c = std::getc(file);
    }
    return true;
}

// Clears only the line number, not the table or the device count, so a direct caller needs reset()
// first unless the devices should follow those already read. A marker line with an action code and
// a device line ending in a semicolon take the state to EntryStarted and back to BetweenEntries.
int ChainDescription::readChainDescription(std::FILE* file) {
    if (file == nullptr) {
        return 0;
    }
    ReadState state = ReadState::BetweenEntries;
    std::string line;
    std::string value;
    bool tooLong = false;
    lineNumber_ = 0;
    line.reserve(256);
    value.reserve(kMaxValueLength + 1);
    while (readLine(file, line, tooLong)) {
        ++lineNumber_;
        if (tooLong) {
            logLine(
                formatText("Error: Chain Description File line %d is longer than %zu characters!",
                           lineNumber_, kMaxLineLength));
            return 0;
        }
        switch (state) {
            case ReadState::BetweenEntries: {
                // The word is looked up inside the one-letter marker, not the other way round, so
                // only exactly P or N matches; a word such as PARTNAME does not.
                const std::string word = firstWord(line);
                if (findText(word, kEntryMarkerP) == 0 && findText(word, kEntryMarkerN) == 0) {
                    break;
                }
                // Checked before the action code is read: with a full table applyActionCode would
                // return 0 without a message.
                if (deviceCount_ >= kMaxChainDevices) {
                    (void)countDevice();  // reports the over-long chain
                    return 0;
                }
                state = ReadState::EntryStarted;
                if (extractKeywordValue(kActionCodeKeyword, line, value) != 0) {
                    if (applyActionCode(value) == 0) {
                        return 0;
                    }
                    if (findText(kEntryEnd, line) != 0) {
                        if (!countDevice() || !applyDeviceKeywords(line, value)) {
                            return 0;
                        }
                        state = ReadState::BetweenEntries;
                    }
                }
                break;
            }
            case ReadState::EntryStarted:
                // The action code may also stand on the second line. With two devices counted it
                // goes to devices[2]; countDevice then makes the count 3, and the keywords go to
                // the same record, 3 - 1.
                if (extractKeywordValue(kActionCodeKeyword, line, value) != 0 &&
                    applyActionCode(value) == 0) {
                    return 0;
                }
                if (!countDevice() || !applyDeviceKeywords(line, value)) {
                    return 0;
                }
                state = findText(kEntryEnd, line) != 0 ? ReadState::BetweenEntries
                                                       : ReadState::EntryContinues;
                break;
            case ReadState::EntryContinues:
                if (!applyDeviceKeywords(line, value)) {
                    return 0;
                }
                state = findText(kEntryEnd, line) != 0 ? ReadState::BetweenEntries
                                                       : ReadState::EntryContinues;
                break;
        }
    }
    return deviceCount_;
}

void ChainDescription::listChain() {
    info(
        "Debug: (1)jseq_max (2)jseq_conf_done (3)action (4)partname (5)path (6)file "
        "(7)inst_len (8)idcode");
    for (int m = 0; m < deviceCount_; ++m) {
        const DeviceRecord& d = chain_.devices[static_cast<std::size_t>(m)];
        // A device whose entry never set an action shows none (rather than a NUL byte).
        const std::string action = d.action != 0 ? std::string(1, d.action) : std::string();
        info(formatText("Debug: (1)%d (2)%d (3)%s (4)%s (5)%s (6)%s (7)%d (8)%0X", d.jseq_max,
                        d.jseq_conf_done, action.c_str(), d.partname.c_str(), d.path.c_str(),
                        d.file.c_str(), d.inst_len, d.idcode));
    }
}

int ChainDescription::describeChain(const std::string& fileName) {
    reset();
    std::error_code error;
    std::FILE* file = nullptr;
    // On some platforms a directory opens like a file and fails only when read, which would end as
    // an empty chain with no error message. The error_code overload keeps a missing path from
    // throwing; openFile then settles that case.
    if (!std::filesystem::is_directory(pathFromUtf8(fileName), error)) {
        file = openFile(fileName, "rb");
    }
    if (file == nullptr) {
        logLine("Error: Could not open Chain Description File (CDF): \"" + fileName + "\"!");
        return -1;
    }
    info("Info: Chain Description File: \"" + fileName + "\" opened..");
    const int count = readChainDescription(file);
    std::fclose(file);
    if (count == 0) {
        return -1;
    }
    // Done after the whole file is read because the length may come from the part lookup or from a
    // later INSTRUCTIONREG. The message shows the table index, so the first device is #0.
    for (int m = 0; m < deviceCount_; ++m) {
        // A negative length cannot be shifted: it is as good as none.
        if (chain_.instLengths[static_cast<std::size_t>(m)] <= 0) {
            logLine(formatText("Error: JTAG instruction length of device #%d NOT specified!", m));
            return -1;
        }
    }
    listChain();
    return 0;
}

}  // namespace fennick
