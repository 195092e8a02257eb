/*
 * Reads SVF text from a file or from memory and yields one operation for each successful call of
 * next(). readStatement() cuts the text up to a ';' into tokens, then next() looks at the first
 * word and has parseScan(), doState() or doRuntest() check the rest. Headers, trailers and end
 * states yield no operation: they change members that later scans read, so the order of statements
 * matters. state_ follows the TAP state each operation will leave, which lets STATE paths be
 * checked while reading. The first error is kept with its line and ends the reading, so a false
 * from next() means either the end of the input or an error.
 */
#include "jtag/SvfReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace fennick::jtag {

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
constexpr double kSlowestTckHz = 1e6;  // the time of a wait is honoured at this rate or slower
constexpr std::size_t kMaxCommentLength = 200;

// Character classes by table: the reader looks at every byte of the file.
constexpr std::uint8_t kNotHex = 0xFF;
// These are flag bits, not an enumeration: a white space byte carries both, so its kind is 3.
constexpr std::uint8_t kSpace = 1;
constexpr std::uint8_t kWordEnd = 2;  // white space, ';', '(', ')', '!', '/'

// Both tables are indexed by the byte as an unsigned value. `hex` holds the digit's value or
// kNotHex, `kind` the flags above.
struct CharTables {
    std::uint8_t hex[256];
    std::uint8_t kind[256];
};

// Runs at compile time, so the tables need no set-up before the first reader is made.
constexpr CharTables makeTables() {
    CharTables t{};
    for (int c = 0; c < 256; ++c) {
        t.hex[c] = kNotHex;
        t.kind[c] = 0;
    }
    for (int c = '0'; c <= '9'; ++c) {
        t.hex[c] = static_cast<std::uint8_t>(c - '0');
    }
    // One pass fills both cases: 'c' and 'C' each give 12.
    for (int c = 'a'; c <= 'f'; ++c) {
        t.hex[c] = static_cast<std::uint8_t>(c - 'a' + 10);
        t.hex[c - 'a' + 'A'] = static_cast<std::uint8_t>(c - 'a' + 10);
    }
    for (const int c : {' ', '\t', '\r', '\n', '\f', '\v'}) {
        t.kind[c] = kSpace | kWordEnd;
    }
    for (const int c : {';', '(', ')', '!', '/'}) {
        t.kind[c] = kWordEnd;
    }
    return t;
}

constexpr CharTables kTables = makeTables();

// A negative c, the end of the input, is not white space.
bool isSpace(int c) {
    return c >= 0 && (kTables.kind[c & 0xFF] & kSpace) != 0;
}

// The end of the input (-1) is masked to entry 255, which is no digit, so it gives -1 like any
// other non-digit.
int hexValue(int c) {
    const std::uint8_t v = kTables.hex[c & 0xFF];
    return v == kNotHex ? -1 : v;
}

std::string trim(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isSpace(static_cast<unsigned char>(text[first]))) {
        ++first;
    }
    while (last > first && isSpace(static_cast<unsigned char>(text[last - 1]))) {
        --last;
    }
    return text.substr(first, last - first);
}

// Visible ASCII is quoted as it stands; the rest is shown by value, so a tab reads "byte 0x09" and
// cannot upset the message.
std::string printable(int c) {
    if (c >= 0x21 && c < 0x7F) {
        return std::string("'") + static_cast<char>(c) + "'";
    }
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", static_cast<unsigned>(c) & 0xFFU);
    return text;
}

}  // namespace

// The wait is the larger of its clock count and its time at kSlowestTckHz: 100 clocks with 0.5 s
// give 500000. The time is rounded up, so a fraction of a clock does not shorten the wait.
std::uint64_t waitClocks(const SvfOperation& wait) {
    const double fromTime = std::ceil(wait.seconds * kSlowestTckHz);
    // The reader refuses longer waits; clamp anyway so a hand-made operation cannot overflow.
    const std::uint64_t timeClocks = fromTime >= static_cast<double>(SvfReader::kMaxWaitClocks)
                                         ? SvfReader::kMaxWaitClocks
                                         : static_cast<std::uint64_t>(fromTime);
    return std::max(wait.clocks, timeClocks);
}

SvfReader::SvfReader(std::FILE* file) : file_(file), buffer_(kBufferSize) {
    data_ = buffer_.data();
}

// The text is not copied and must outlive the reader. With eof_ set from the start, the whole text
// counts as the one and last buffer.
SvfReader::SvfReader(const char* text, std::size_t size) : memory_(text), memorySize_(size) {
    data_ = memory_;
    end_ = size;
    eof_ = true;
}

// Overwrites the buffer from its start, so it may be called only when every byte up to end_ has
// been taken. A short read is not the end of the file; only a read of zero bytes is. A null file
// reads as empty.
bool SvfReader::fill() {
    if (memory_ != nullptr || eof_ || file_ == nullptr) {
        return false;
    }
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    pos_ = 0;
    if (end_ == 0) {
        eof_ = true;
        return false;
    }
    return true;
}

// Takes hex digits up to the end of the run or of the buffer, whichever comes first; the caller
// calls again for the remainder. `digits` counts what the file wrote, `into` leaves out the
// leading zeros: "000A0" adds 5 to `digits` but stores "A0". An all-zero string leaves `into`
// empty, which parseHex() reads as zeros.
std::size_t SvfReader::takeHexRun(std::string& into, std::size_t& digits) {
    std::size_t at = pos_;
    // Leading zeros carry nothing.
    if (into.empty()) {
        while (at < end_ && data_[at] == '0') {
            ++at;
        }
    }
    const std::size_t first = at;
    while (at < end_ && kTables.hex[static_cast<unsigned char>(data_[at])] != kNotHex) {
        ++at;
    }
    // The run is appended in one piece rather than digit by digit, as the hex strings make up the
    // bulk of a large file.
    into.append(data_ + first, at - first);
    const std::size_t taken = at - pos_;
    digits += taken;
    consumed_ += taken;
    pos_ = at;
    return taken;
}

// Stores the word in upper case, so commands, keywords and state names match in either case.
// Returns 0 when the next byte ends the word, which is how the caller knows it is complete.
std::size_t SvfReader::takeWordRun(std::string& into) {
    std::size_t at = pos_;
    while (at < end_) {
        const char c = data_[at];
        if ((kTables.kind[static_cast<unsigned char>(c)] & kWordEnd) != 0) {
            break;
        }
        into.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        ++at;
    }
    const std::size_t taken = at - pos_;
    consumed_ += taken;
    pos_ = at;
    return taken;
}

// Leaves the newline unread, so the caller's white space loop counts it in line_. Text past
// kMaxCommentLength is skipped but not stored.
void SvfReader::skipToLineEnd(bool keep) {
    std::string text;
    const bool collect = keep && !commentsDone_;
    for (;;) {
        const int c = peekChar();
        if (c < 0 || c == '\n') {
            break;
        }
        ++pos_;
        ++consumed_;
        if (collect && text.size() < kMaxCommentLength) {
            text.push_back(static_cast<char>(c));
        }
    }
    if (collect) {
        text = trim(text);
        // Blank comments are not stored and so do not use up the kMaxComments places. Once those
        // are full, later comments are skipped without being collected.
        if (!text.empty()) {
            comments_.push_back(text);
            commentsDone_ = comments_.size() >= kMaxComments;
        }
    }
}

// The first error stays, since later ones may only follow from it. It returns false so that a
// caller can report and leave in one statement.
bool SvfReader::fail(std::uint64_t line, const std::string& text) {
    if (error_.empty()) {
        error_ = "line " + std::to_string(line) + ": " + text;
    }
    return false;
}

// On true, the first tokenCount_ entries of tokens_ hold a statement of at least one token,
// without its ';'. On false, error_ tells an error from a clean end of the input.
bool SvfReader::readStatement() {
    tokenCount_ = 0;
    statementLine_ = 0;
    for (;;) {
        int c = peekChar();
        if (c < 0) {
            if (tokenCount_ != 0) {
                return fail(statementLine_, "the file ends inside a statement (a ';' is missing)");
            }
            return false;
        }
        if (isSpace(c)) {
            // Runs over the buffered bytes directly for speed. White space that goes on in the
            // next buffer is picked up by the next turn of the outer loop.
            while (pos_ < end_ && isSpace(static_cast<unsigned char>(data_[pos_]))) {
                line_ += data_[pos_] == '\n' ? 1 : 0;
                ++pos_;
                ++consumed_;
            }
            continue;
        }
        if (c == '!') {
            getChar();
            skipToLineEnd(true);
            continue;
        }
        if (c == '/') {
            getChar();
            if (peekChar() != '/') {
                return fail(line_, "unexpected '/' (comments begin with '//' or '!')");
            }
            getChar();
            skipToLineEnd(true);
            continue;
        }
        if (c == ';') {
            getChar();
            if (tokenCount_ == 0) {
                continue;  // an empty statement
            }
            return true;
        }
        // Once the file's statements have begun, comments are no longer the file's header;
        // keep collecting anyway: vendor tools put useful text between operations too.
        if (tokenCount_ == kMaxStatementWords) {
            return fail(statementLine_, "a statement of more than " +
                                            std::to_string(kMaxStatementWords) +
                                            " words (a ';' is missing?)");
        }
        // tokens_ grows when a statement needs more entries than any before it and is not shrunk,
        // so the strings keep their storage. Entries from tokenCount_ on are left over from
        // earlier statements and must not be read.
        if (tokenCount_ == tokens_.size()) {
            tokens_.emplace_back();
        }
        Token& token = tokens_[tokenCount_++];
        token.line = line_;
        token.text.clear();
        token.digits = 0;
        if (tokenCount_ == 1) {
            statementLine_ = line_;
        }
        if (c == '(') {
            token.type = Token::Type::Hex;
            const std::uint64_t openLine = line_;
            getChar();
            // A hex string may be broken by white space and lines, which are dropped. Anything
            // else up to the ')' is an error, including a comment.
            for (;;) {
                c = peekChar();
                if (c < 0) {
                    return fail(openLine, "a hex string is not closed (')' is missing)");
                }
                if (hexValue(c) >= 0) {
                    takeHexRun(token.text, token.digits);
                    // A coarse limit that stops an unclosed '(' from collecting the rest of the
                    // file. For a limit of 32 bits it lets 9 digits through; parseHex() makes the
                    // exact check against the scan's length.
                    if (token.text.size() > maxScanBits_ / 4 + 1) {
                        return fail(openLine, "a hex string is longer than the " +
                                                  std::to_string(maxScanBits_) +
                                                  " bits a scan may have");
                    }
                    continue;
                }
                getChar();
                if (c == ')') {
                    break;
                }
                if (isSpace(c)) {
                    continue;
                }
                return fail(line_, printable(c) + " inside a hex string");
            }
            continue;
        }
        if (c == ')') {
            return fail(line_, "')' without '('");
        }
        token.type = Token::Type::Word;
        // A word ends at white space, ';', a parenthesis, a comment ('/' starts one; a lone
        // '/' fails above) or the end of the file.
        while (peekChar() >= 0 && takeWordRun(token.text) > 0) {
            if (token.text.size() > 64) {
                return fail(token.line, "a word longer than 64 characters");
            }
        }
        if (tokenCount_ == 1 && (token.text == "PIO" || token.text == "PIOMAP")) {
            // Refused before their parameters, which are not hex strings.
            return fail(statementLine_, token.text +
                                            " (parallel vectors) is not supported: the adapter has "
                                            "only the JTAG pins");
        }
    }
}

// The whole word must be a finite number that begins with a digit or '.', after an optional '+',
// which from_chars itself does not accept. This refuses "-5", "INF" and "12X". An index past the
// statement gives false, so callers may pass i + 1 unchecked. After a false, `value` may have
// changed: "12X" leaves 12 in it.
bool SvfReader::parseNumber(std::size_t index, double& value) {
    if (index >= tokenCount_ || tokens_[index].type != Token::Type::Word) {
        return false;
    }
    const std::string& text = tokens_[index].text;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last && std::isfinite(value) && first != last &&
           (std::isdigit(static_cast<unsigned char>(*first)) || *first == '.');
}

// Accepts whole decimal numbers from 0 to maxScanBits_.
bool SvfReader::parseLength(std::size_t index, std::size_t& length) {
    const std::string command = tokens_[0].text;
    if (index >= tokenCount_ || tokens_[index].type != Token::Type::Word) {
        return fail(statementLine_, command + " needs a length");
    }
    const std::string& text = tokens_[index].text;
    std::uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too big for 64 bits gets the same message as one above the limit, rather than being
    // called no number.
    if (ec == std::errc::result_out_of_range ||
        (ec == std::errc() && ptr == text.data() + text.size() && value > maxScanBits_)) {
        return fail(tokens_[index].line, command + " " + text + " is longer than the " +
                                             std::to_string(maxScanBits_) +
                                             " bits a scan may have");
    }
    if (ec != std::errc() || ptr != text.data() + text.size()) {
        return fail(tokens_[index].line, command + " needs a length in bits, not '" + text + "'");
    }
    length = static_cast<std::size_t>(value);
    return true;
}

// `state` is written only on success. RUNTEST, ENDIR and ENDDR ask for a stable state; STATE does
// not, as its path may pass through the others.
bool SvfReader::parseStateWord(std::size_t index, TapState& state, bool stableOnly) {
    const std::string command = tokens_[0].text;
    if (index >= tokenCount_ || tokens_[index].type != Token::Type::Word) {
        return fail(statementLine_, command + " needs a state name");
    }
    const std::optional<TapState> found = tapStateFromSvfName(tokens_[index].text);
    if (!found) {
        return fail(tokens_[index].line, "'" + tokens_[index].text + "' is not a TAP state");
    }
    if (stableOnly && !isStableState(*found)) {
        return fail(tokens_[index].line, command + " needs a stable state (RESET, IDLE, " +
                                             "DRPAUSE, IRPAUSE), not " + tokens_[index].text);
    }
    state = *found;
    return true;
}

// Converts the digits to `length` bits, the last digit holding bits 0 to 3. Missing digits count
// as zeros, which also restores the leading zeros takeHexRun() left out. With `bits` null the
// digits are only checked.
bool SvfReader::parseHex(const Token& token, std::size_t length, SvfBits* bits, const char* what,
                         const std::string& command) {
    const std::string& digits = token.text;
    const std::size_t count = digits.size();
    const auto nibbleAt = [&](std::size_t k) {
        return std::uint64_t{kTables.hex[static_cast<unsigned char>(digits[count - 1 - k])]};
    };
    // Bits past the length must be zero; only the digits from bit length / 4 * 4 on reach
    // past it.
    for (std::size_t k = length / 4; k < count; ++k) {
        const std::size_t bit = k * 4;
        const std::size_t usable = bit >= length ? 0 : length - bit;
        if ((nibbleAt(k) >> usable) != 0) {
            return fail(token.line, std::string(what) + " of " + command + " " +
                                        std::to_string(length) + " has bits set beyond its " +
                                        std::to_string(length) + " bits");
        }
    }
    if (bits == nullptr) {
        return true;
    }
    bits->assign(length, false);
    std::vector<std::uint64_t>& words = bits->words();
    for (std::size_t k = 0; k < count && k * 4 < length; ++k) {
        // 64 is a multiple of 4, so a digit does not straddle two words and one OR places it. The
        // check above keeps the bits past the length zero, which the comparison of SvfBits by
        // whole words relies on.
        const std::size_t bit = k * 4;
        words[bit / 64] |= nibbleAt(k) << (bit % 64);
    }
    return true;
}

// Reads a length and its named hex strings into `params`, which keeps TDI and MASK for later
// statements of the same command. `isPart` marks the header and trailer commands, whose values are
// used by the scans that follow and not by this statement.
bool SvfReader::parseScan(const std::string& command, ScanParams& params, bool isPart) {
    std::size_t length = 0;
    if (!parseLength(1, length)) {
        return false;
    }
    const Token* given[4] = {nullptr, nullptr, nullptr, nullptr};  // TDI, TDO, MASK, SMASK
    static constexpr const char* kNames[4] = {"TDI", "TDO", "MASK", "SMASK"};
    // Parameters come as pairs of a name and a hex string, in any order and each at most once.
    for (std::size_t i = 2; i < tokenCount_; i += 2) {
        const Token& key = tokens_[i];
        int which = -1;
        for (int n = 0; n < 4; ++n) {
            if (key.type == Token::Type::Word && key.text == kNames[n]) {
                which = n;
            }
        }
        if (which < 0) {
            return fail(key.line, command + " does not take '" +
                                      (key.type == Token::Type::Hex ? "(...)" : key.text) + "'");
        }
        if (i + 1 >= tokenCount_ || tokens_[i + 1].type != Token::Type::Hex) {
            return fail(key.line, std::string(kNames[which]) + " of " + command +
                                      " needs a hex string in parentheses");
        }
        if (given[which] != nullptr) {
            return fail(key.line, command + " gives " + kNames[which] + " twice");
        }
        given[which] = &tokens_[i + 1];
    }

    // After SDR 32 with TDI and MASK, a second SDR 32 may leave both out and reuses them. SDR 16
    // must give TDI again, and its mask starts as all ones, because the old strings have the wrong
    // length.
    const bool lengthChanged = !params.defined || params.length != length;
    if (lengthChanged) {
        if (given[0] == nullptr && length > 0) {
            return fail(statementLine_, command + " " + std::to_string(length) +
                                            " needs TDI after the length changed");
        }
        params.defined = true;
        params.length = length;
        if (given[0] == nullptr) {
            params.tdi.assign(length, false);  // length 0
        }
        if (given[2] == nullptr) {
            params.mask.assign(length, true);
        }
    }
    if (given[0] != nullptr && !parseHex(*given[0], length, &params.tdi, "TDI", command)) {
        return false;
    }
    if (given[2] != nullptr && !parseHex(*given[2], length, &params.mask, "MASK", command)) {
        return false;
    }
    // SMASK only says which TDI bits matter; every bit is shifted as given, so it is checked
    // and not kept.
    if (given[3] != nullptr && !parseHex(*given[3], length, nullptr, "SMASK", command)) {
        return false;
    }
    // A TDO counts for the statement that gives it: a later SDR without TDO compares nothing of
    // its own. A header's or trailer's TDO is compared in each scan it is added to, until that
    // command is given again.
    params.tdoGiven = given[1] != nullptr;
    if (params.tdoGiven) {
        if (!parseHex(*given[1], length, &params.tdo, "TDO", command)) {
            return false;
        }
    } else if (!isPart) {
        params.tdo = SvfBits();
    }
    return true;
}

// Joins header, data and trailer into one bit string, the header at bit 0 and so shifted first.
void SvfReader::foldScan(bool ir, ScanParams& data, SvfOperation& op) const {
    const ScanParams& header = ir ? hir_ : hdr_;
    const ScanParams& trailer = ir ? tir_ : tdr_;
    const std::size_t h = header.defined ? header.length : 0;
    const std::size_t d = data.length;
    const std::size_t t = trailer.defined ? trailer.length : 0;
    op.kind = SvfOperation::Kind::Scan;
    op.ir = ir;
    op.headerBits = h;
    op.dataBits = d;
    op.endState = ir ? endIr_ : endDr_;
    // A part of length 0 has nothing to compare, even if it was given a TDO.
    op.compare = data.tdoGiven || (h > 0 && header.tdoGiven) || (t > 0 && trailer.tdoGiven);
    if (h == 0 && t == 0) {
        // The usual case: copy whole words.
        op.tdi = data.tdi;
        if (data.tdoGiven) {
            // The moved-from string is not read again: parseScan() sets or clears it before the
            // next scan of this kind.
            op.expected = std::move(data.tdo);  // a scan's own TDO is not sticky
            op.mask = data.mask;
        } else {
            // Both strings keep the scan's length even when nothing is compared, so they can be
            // indexed by the same bit numbers as tdi.
            op.expected.assign(d, false);
            op.mask.assign(d, false);
        }
        return;
    }
    const std::size_t total = h + d + t;
    op.tdi.assign(total, false);
    op.expected.assign(total, false);
    op.mask.assign(total, false);
    // Parts without a TDO keep zeros in the mask, so their bits are not compared. HIR 10, SIR 8
    // and TIR 2 land at bits 0..9, 10..17 and 18..19.
    const auto place = [&](const ScanParams& part, std::size_t length, std::size_t at) {
        op.tdi.copyFrom(part.tdi, 0, length, at);
        if (part.tdoGiven) {
            op.expected.copyFrom(part.tdo, 0, length, at);
            op.mask.copyFrom(part.mask, 0, length, at);
        }
    };
    place(header, h, 0);
    place(data, d, h);
    place(trailer, t, h + d);
}

// With one state the path stays empty and the player finds its own way. With more, the path is
// explicit and each state must be one clock from the one before. From DRPAUSE, "STATE DREXIT2
// DRUPDATE IDLE" passes, but "STATE DRUPDATE IDLE" fails as DRUPDATE is two clocks away.
bool SvfReader::doState(SvfOperation& op) {
    if (tokenCount_ < 2) {
        return fail(statementLine_, "STATE needs a state");
    }
    op.kind = SvfOperation::Kind::Move;
    op.path.clear();
    TapState at = state_;
    for (std::size_t i = 1; i < tokenCount_; ++i) {
        TapState s{};
        if (!parseStateWord(i, s, false)) {
            return false;
        }
        if (tokenCount_ > 2) {
            bool tms = false;
            // Reset may follow any state, because the player reaches it with a TMS reset when no
            // single clock does.
            if (s != TapState::Reset && !tmsForStep(at, s, tms)) {
                return fail(tokens_[i].line, std::string("STATE cannot go from ") +
                                                 svfStateName(at) + " to " + svfStateName(s) +
                                                 " in one clock");
            }
            op.path.push_back(s);
        }
        at = s;
    }
    // Checked after the loop because states inside the path may be unstable; the last one may not,
    // and a single state is the last one.
    if (!isStableState(at)) {
        return fail(tokens_[tokenCount_ - 1].line,
                    std::string("STATE must end in a stable state (RESET, IDLE, DRPAUSE, "
                                "IRPAUSE), not ") +
                        svfStateName(at));
    }
    op.endState = at;
    state_ = at;
    return true;
}

// Reads an optional run state, then a clock count, a time or both, with an optional MAXIMUM and
// ENDSTATE. waitClocks() later turns count and time into one number of clocks.
bool SvfReader::doRuntest(SvfOperation& op) {
    op.kind = SvfOperation::Kind::Wait;
    op.clocks = 0;
    op.seconds = 0.0;
    std::size_t i = 1;
    TapState run = runState_;
    // Any TAP state name is taken here, so that an unstable one gets the message about stable
    // states rather than one about a bad number.
    if (i < tokenCount_ && tokens_[i].type == Token::Type::Word &&
        tapStateFromSvfName(tokens_[i].text)) {
        if (!parseStateWord(i, run, true)) {
            return false;
        }
        ++i;
    }
    // These flags refuse repeated items and fix the order: the clock count comes before the time,
    // and MAXIMUM after it.
    bool haveClocks = false;
    bool haveTime = false;
    bool haveMaximum = false;
    bool haveEnd = false;
    TapState end{};
    while (i < tokenCount_) {
        const Token& token = tokens_[i];
        double value = 0.0;
        if (token.type == Token::Type::Word && token.text == "ENDSTATE" && !haveEnd) {
            if (!parseStateWord(i + 1, end, true)) {
                return false;
            }
            haveEnd = true;
            i += 2;
            continue;
        }
        if (token.type == Token::Type::Word && token.text == "MAXIMUM" && !haveMaximum &&
            haveTime) {
            // The maximum is checked for its form and then dropped; it does not shorten the wait.
            double maximum = 0.0;
            if (!parseNumber(i + 1, maximum) || i + 2 >= tokenCount_ ||
                tokens_[i + 2].text != "SEC") {
                return fail(token.line, "MAXIMUM of RUNTEST needs a time in SEC");
            }
            haveMaximum = true;
            i += 3;
            continue;
        }
        if (!parseNumber(i, value) || i + 1 >= tokenCount_ ||
            tokens_[i + 1].type != Token::Type::Word) {
            return fail(token.line, "RUNTEST does not take '" +
                                        (token.type == Token::Type::Hex ? "(...)" : token.text) +
                                        "' here");
        }
        const std::string& unit = tokens_[i + 1].text;
        if ((unit == "TCK" || unit == "SCK") && !haveClocks && !haveTime) {
            // The count is parsed as a floating-point number, so "1E3" is accepted and "1.5" is
            // refused here. The limit is checked before the cast, which would be undefined for a
            // value too big for the type.
            if (value != std::floor(value)) {
                return fail(token.line,
                            "RUNTEST needs a whole number of clocks, not " + token.text);
            }
            if (value > static_cast<double>(kMaxWaitClocks)) {
                return fail(token.line, "RUNTEST " + token.text + " " + unit +
                                            " is more than the " + std::to_string(kMaxWaitClocks) +
                                            " clocks a wait may take");
            }
            op.clocks = static_cast<std::uint64_t>(value);
            haveClocks = true;
        } else if (unit == "SEC" && !haveTime) {
            // Rounds as waitClocks() does, so a time that passes here is not cut there.
            if (std::ceil(value * kSlowestTckHz) > static_cast<double>(kMaxWaitClocks)) {
                return fail(token.line, "RUNTEST " + token.text + " SEC is longer than the " +
                                            std::to_string(kMaxWaitClocks / 1000000) +
                                            " seconds a wait may take");
            }
            op.seconds = value;
            haveTime = true;
        } else {
            return fail(token.line, "RUNTEST does not take '" + token.text + " " + unit + "' here");
        }
        i += 2;
    }
    if (!haveClocks && !haveTime) {
        return fail(statementLine_, "RUNTEST needs a clock count or a time");
    }
    // Stored once the whole statement has been accepted. A later RUNTEST that names no run state
    // uses this one.
    runState_ = run;
    if (haveEnd) {
        runEnd_ = end;
        runEndGiven_ = true;
    }
    op.runState = run;
    op.endState = runEndGiven_ ? runEnd_ : run;
    state_ = op.endState;
    return true;
}

// Loops over statements that only change settings until one yields an operation. After an error it
// returns false on each further call.
bool SvfReader::next(SvfOperation& op) {
    while (error_.empty()) {
        if (!readStatement()) {
            return false;
        }
        const Token& first = tokens_[0];
        if (first.type != Token::Type::Word) {
            return fail(statementLine_, "a statement begins with a hex string");
        }
        const std::string& command = first.text;
        // Reset in place: the bit strings keep their storage from one scan to the next.
        op.kind = SvfOperation::Kind::Move;
        // The bit strings are not cleared, so an operation that is no scan may still carry the
        // bits of an earlier one; go by `kind` before reading them.
        op.line = statementLine_;
        op.ir = false;
        op.headerBits = 0;
        op.dataBits = 0;
        op.compare = false;
        op.endState = TapState::Idle;
        op.path.clear();
        op.runState = TapState::Idle;
        op.clocks = 0;
        op.seconds = 0.0;
        op.hertz = 0.0;
        if (command == "SIR" || command == "SDR") {
            const bool ir = command == "SIR";
            ScanParams& params = ir ? sir_ : sdr_;
            if (!parseScan(command, params, false)) {
                return false;
            }
            const std::size_t h =
                ir ? (hir_.defined ? hir_.length : 0) : (hdr_.defined ? hdr_.length : 0);
            const std::size_t t =
                ir ? (tir_.defined ? tir_.length : 0) : (tdr_.defined ? tdr_.length : 0);
            // parseLength() checks each part alone, and parts that fit one by one may still be too
            // long together. The sum is checked before foldScan() sets aside storage for it.
            if (h + params.length + t > maxScanBits_) {
                return fail(statementLine_, command +
                                                " with its header and trailer is longer "
                                                "than the " +
                                                std::to_string(maxScanBits_) +
                                                " bits a scan may have");
            }
            foldScan(ir, params, op);
            // A STATE path that follows is checked from the state this scan ends in.
            state_ = op.endState;
            return true;
        }
        if (command == "HIR" || command == "HDR" || command == "TIR" || command == "TDR") {
            ScanParams& params = command == "HIR"   ? hir_
                                 : command == "HDR" ? hdr_
                                 : command == "TIR" ? tir_
                                                    : tdr_;
            if (!parseScan(command, params, true)) {
                return false;
            }
            continue;
        }
        if (command == "ENDIR" || command == "ENDDR") {
            TapState s{};
            if (!parseStateWord(1, s, true)) {
                return false;
            }
            if (tokenCount_ > 2) {
                return fail(statementLine_, command + " takes one state");
            }
            (command == "ENDIR" ? endIr_ : endDr_) = s;
            // Affects the scans that come after it; operations already handed out carry their own
            // end state.
            continue;
        }
        if (command == "STATE") {
            return doState(op);
        }
        if (command == "RUNTEST") {
            return doRuntest(op);
        }
        if (command == "FREQUENCY") {
            op.kind = SvfOperation::Kind::Frequency;
            // A bare FREQUENCY yields an operation with hertz left at 0, which marks that no rate
            // was given.
            if (tokenCount_ == 1) {
                return true;
            }
            if (tokenCount_ != 3 || !parseNumber(1, op.hertz) || tokens_[2].text != "HZ") {
                return fail(statementLine_, "FREQUENCY takes a rate in HZ, or nothing");
            }
            return true;
        }
        if (command == "TRST") {
            // A statement without exactly one parameter leaves `mode` empty and ends in the error
            // below.
            const std::string mode = tokenCount_ == 2 ? tokens_[1].text : std::string();
            if (mode == "ON") {
                op.kind = SvfOperation::Kind::TrstReset;
                op.endState = TapState::Reset;
                state_ = TapState::Reset;
                return true;
            }
            // These ask for no clocks, so they yield no operation and leave state_ as it is.
            if (mode == "OFF" || mode == "Z" || mode == "ABSENT") {
                continue;
            }
            return fail(statementLine_, "TRST takes ON, OFF, Z or ABSENT");
        }
        return fail(statementLine_, "unknown command '" + command + "'");
    }
    return false;
}

}  // namespace fennick::jtag
