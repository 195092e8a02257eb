/*
 * Reads the names table from text and answers what an IDCODE stands for. Parsing splits the text
 * into lines and the lines into four fields, then stores either a manufacturer, keyed by bank and
 * code, or a part with the value and mask of its pattern. A bad line is skipped and the rest is
 * still read. A lookup finds the maker from the low bits of the IDCODE and merges the parts whose
 * patterns match, so overlapping patterns give a joined name rather than the first hit. The
 * built-in table goes through the same parser as other text.
 */
#include "jtag/IdcodeTable.h"

#include <cstdio>

namespace fennick::jtag {

namespace {

// The table as data: see the file for its format and sources.
constexpr char kBuiltInTable[] =
#include "jtag/IdcodeNames.inc"
    ;

constexpr std::size_t kHexDigits = 8;
constexpr std::size_t kBinaryDigits = 32;
constexpr unsigned kBanks = 16;
constexpr int kMaxIrLength = 64;
// Bits 11..0: the marker bit, the seven code bits and the four continuation bits.
constexpr std::uint32_t kMakerAndMarker = 0xFFFU;

std::string_view trim(std::string_view text) {
    // The carriage return is in the set so that lines ending in CR LF read like plain ones.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find('|', start);
        // Empty fields are kept: n bars give n + 1 fields, and a bar at the end gives an empty
        // last one. The caller's count of four depends on that.
        out.push_back(trim(line.substr(start, bar == std::string_view::npos ? bar : bar - start)));
        if (bar == std::string_view::npos) {
            return out;
        }
        start = bar + 1;
    }
}

int hexValue(char c) {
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

// "X20F30DD" or "XXXX0110111001011XXX000010010011": the value and the bits compared.
bool parsePattern(std::string_view text, std::uint32_t& value, std::uint32_t& mask) {
    // The length picks the notation: 8 characters of four bits each, or 32 of one bit. "X20F30DD"
    // gives value 0x020F30DD and mask 0x0FFFFFFF. After a false return both outputs may be half
    // filled.
    value = 0;
    mask = 0;
    if (text.size() == kHexDigits) {
        for (char c : text) {
            value <<= 4;
            mask <<= 4;
            // An X leaves zeros in value as well as in mask. IdcodePart::matches needs this, as it
            // compares the masked IDCODE with the unmasked value.
            if (c == 'X' || c == 'x') {
                continue;
            }
            const int digit = hexValue(c);
            if (digit < 0) {
                return false;
            }
            value |= static_cast<std::uint32_t>(digit);
            mask |= 0xFU;
        }
        return true;
    }
    if (text.size() == kBinaryDigits) {
        for (char c : text) {
            value <<= 1;
            mask <<= 1;
            if (c == 'X' || c == 'x') {
                continue;
            }
            if (c != '0' && c != '1') {
                return false;
            }
            value |= c == '1' ? 1U : 0U;
            mask |= 1U;
        }
        return true;
    }
    return false;
}

// Base 16 demands a 0x prefix and at least one digit after it. On false, value may already have
// been written, for instance when it is over the limit.
bool parseUnsigned(std::string_view text, int base, unsigned limit, unsigned& value) {
    if (base == 16) {
        if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
            return false;
        }
        text.remove_prefix(2);
    }
    // Eight digits at most, 0xFFFFFFFF or 99999999, fit in 32 bits, so the loop cannot wrap round
    // and slip under the limit.
    if (text.empty() || text.size() > 8) {
        return false;
    }
    value = 0;
    for (char c : text) {
        const int digit = hexValue(c);
        // hexValue also accepts letters, so this comparison is what refuses "1A" in base 10.
        if (digit < 0 || digit >= base) {
            return false;
        }
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    return value <= limit;
}

std::string lineError(std::size_t line, const std::string& text) {
    return "line " + std::to_string(line) + ": " + text;
}

void appendDistinct(std::string& list, const std::string& item) {
    if (list.empty()) {
        list = item;
        return;
    }
    // Whole items only: "Cyclone III" is not already in "Cyclone III LS".
    const std::string separator = " / ";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = list.find(separator, start);
        if (list.compare(start, end == std::string::npos ? std::string::npos : end - start, item) ==
            0) {
            return;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + separator.size();
    }
    list += separator + item;
}

}  // namespace

std::string_view IdcodeTable::builtInText() {
    // The array ends in the literal's null character, which must not be read as part of the last
    // line.
    return {kBuiltInTable, sizeof kBuiltInTable - 1};
}

const IdcodeTable& IdcodeTable::builtIn() {
    // Parsed once, on the first call, and shared from then on. No error list is passed, so a bad
    // line in the built-in data is dropped silently here.
    static const IdcodeTable table = parse(builtInText());
    return table;
}

IdcodeTable IdcodeTable::parse(std::string_view text, std::vector<std::string>* errors) {
    IdcodeTable table;
    const auto fail = [errors](std::size_t line, const std::string& why) {
        if (errors != nullptr) {
            errors->push_back(lineError(line, why));
        }
    };
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line =
            trim(text.substr(start, end == std::string_view::npos ? end : end - start));
        // One past the size ends the loop after the last line. Text that ends in a newline yields
        // one more, empty line, which is skipped.
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        // Counted before blank and comment lines are skipped, so that the reported numbers are
        // those of the text itself.
        ++lineNumber;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::vector<std::string_view> f = fields(line);
        if (f.size() != 4) {
            fail(lineNumber, "a line has four fields separated by |");
            continue;
        }
        if (f[0] == "maker") {
            unsigned bank = 0;
            unsigned code = 0;
            // Banks are written from 1 but stored from 0, as jedecBank() gives them: bank 1 in the
            // text is key 0.
            if (!parseUnsigned(f[1], 10, kBanks, bank) || bank == 0) {
                fail(lineNumber, "the bank is a number from 1 to 16");
            } else if (!parseUnsigned(f[2], 16, kJedecContinuation - 1, code) || code == 0) {
                fail(lineNumber, "the code is a hex number from 0x01 to 0x7E");
            } else if (f[3].empty()) {
                // emplace does not overwrite, so the first name stays when a maker is listed
                // again.
                fail(lineNumber, "the maker has no name");
            } else if (!table.makers_.emplace(std::make_pair(bank - 1, code), std::string(f[3]))
                            .second) {
                fail(lineNumber, "the maker is listed twice");
            }
            continue;
        }
        IdcodePart part;
        unsigned ir = 0;
        if (!parsePattern(f[0], part.value, part.mask)) {
            // The checks run in order and stop at the first that fails, so a part line reports one
            // error at most.
            fail(lineNumber, "the IDCODE is 8 hex or 32 binary digits (X: any value)");
        } else if ((part.mask & kMakerAndMarker) != kMakerAndMarker ||
                   !isPlausibleIdcode(part.value)) {
            fail(lineNumber, "the IDCODE must give bit 0 as 1 and the whole maker code");
        } else if (f[1] != "?" && (!parseUnsigned(f[1], 10, kMaxIrLength, ir) || ir == 0)) {
            // A "?" skips the parsing and leaves ir at 0, the mark for a length not known; a
            // written 0 is refused so that the two cannot be confused.
            fail(lineNumber, "the IR length is a number from 1 to 64, or ?");
        } else if (f[2].empty() || f[3].empty()) {
            fail(lineNumber, "the family or the part is missing");
        } else {
            part.irLength = static_cast<int>(ir);
            part.family = std::string(f[2]);
            part.part = std::string(f[3]);
            // Patterns may repeat or overlap other lines; name() merges what they say.
            table.parts_.push_back(std::move(part));
        }
    }
    return table;
}

// The pointers refer to the table's own parts, in table order, and hold only as long as the table
// does.
std::vector<const IdcodePart*> IdcodeTable::matches(std::uint32_t id) const {
    std::vector<const IdcodePart*> found;
    for (const IdcodePart& part : parts_) {
        if (part.matches(id)) {
            found.push_back(&part);
        }
    }
    return found;
}

const std::string* IdcodeTable::maker(unsigned bank, unsigned code) const {
    const auto it = makers_.find({bank, code});
    return it == makers_.end() ? nullptr : &it->second;
}

IdcodeName IdcodeTable::name(std::uint32_t id) const {
    IdcodeName name;
    if (const std::string* known = maker(jedecBank(id), jedecCode(id))) {
        name.maker = *known;
        name.makerKnown = true;
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "unknown maker (JEDEC bank %u, code 0x%02X)",
                      jedecBank(id) + 1, jedecCode(id));
        name.maker = text;
    }
    bool irAgreed = true;
    for (const IdcodePart* part : matches(id)) {
        appendDistinct(name.family, part->family);
        appendDistinct(name.part, part->part);
        // The flag is needed because irLength is overwritten by each match. Lengths 10, unknown,
        // 10 end with 10 in the field, yet the unknown one has cleared the flag and the answer
        // becomes 0.
        if (part->irLength == 0 || (name.irLength != 0 && name.irLength != part->irLength)) {
            irAgreed = false;
        }
        name.irLength = part->irLength;
    }
    if (!irAgreed) {
        name.irLength = 0;
    }
    return name;
}

bool looksLikeIdcodeCheck(std::uint32_t expected, std::uint32_t compared,
                          const IdcodeTable& names) {
    // A compare mask of 0x0FFFFFFF, which ignores the version, passes; 0xFFFFF000 does not, since
    // it leaves out the maker and the marker bit.
    return isPlausibleIdcode(expected) && (compared & kMakerAndMarker) == kMakerAndMarker &&
           names.maker(jedecBank(expected), jedecCode(expected)) != nullptr;
}

}  // namespace fennick::jtag
