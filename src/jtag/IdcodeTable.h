#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fennick::jtag {

// The fields of a 32-bit JTAG IDCODE: version (bits 31..28), part number (27..12), the
// JEDEC manufacturer code (11..1: continuation codes in 11..8, the code in 7..1) and the
// marker bit 0, always 1.
inline constexpr std::uint32_t idcodeVersion(std::uint32_t id) {
    return id >> 28;
}
inline constexpr std::uint32_t idcodePartNumber(std::uint32_t id) {
    return (id >> 12) & 0xFFFFU;
}
inline constexpr unsigned jedecBank(std::uint32_t id) {
    return (id >> 8) & 0xFU;
}
inline constexpr unsigned jedecCode(std::uint32_t id) {
    return (id >> 1) & 0x7FU;
}

// JEDEC's continuation code: never a manufacturer, so bits 7..1 all set end a chain's
// IDCODEs (the ones shifted in behind the last device read that way).
inline constexpr unsigned kJedecContinuation = 0x7F;

// A value an IDCODE register can hold: the marker bit set and a manufacturer code that
// is not the continuation code.
inline constexpr bool isPlausibleIdcode(std::uint32_t id) {
    return (id & 1U) != 0 && jedecCode(id) != kJedecContinuation;
}

// One line of the names table.
struct IdcodePart {
    std::uint32_t value = 0;
    std::uint32_t mask = 0;  // the bits compared
    int irLength = 0;        // 0 when not known
    std::string family;
    std::string part;

    bool matches(std::uint32_t id) const { return (id & mask) == value; }
};

// What the table tells about one IDCODE.
struct IdcodeName {
    // From the JEDEC code: "Xilinx", or "unknown maker (JEDEC bank 3, code 0x15)".
    std::string maker;
    bool makerKnown = false;
    // Every matching part, in table order: "Cyclone IV E / Cyclone III", "EP4CE22 / EP3C25".
    // Both empty when no part matches.
    std::string family;
    std::string part;
    // The instruction-register length the matching parts agree on; 0 when no part
    // matches, a part does not give it, or they differ.
    int irLength = 0;

    bool known() const { return !part.empty(); }
};

// The IDCODE names table: parts by IDCODE pattern, and manufacturers by JEDEC code. The
// built-in table is data (src/jtag/IdcodeNames.inc, one line per part).
class IdcodeTable {
  public:
    static const IdcodeTable& builtIn();
    // The text of the built-in table.
    static std::string_view builtInText();

    // Reads a table written as IdcodeNames.inc describes. A line that does not read is
    // left out and, with `errors`, named there ("line 12: the IR length is not a number").
    static IdcodeTable parse(std::string_view text, std::vector<std::string>* errors = nullptr);

    IdcodeName name(std::uint32_t id) const;
    std::vector<const IdcodePart*> matches(std::uint32_t id) const;
    // The manufacturer of a JEDEC bank, counted as the IDCODE does (the continuation
    // codes, bits 11..8: 0 for JEDEC's bank 1), and code (bits 7..1), or null.
    const std::string* maker(unsigned bank, unsigned code) const;

    const std::vector<IdcodePart>& parts() const { return parts_; }
    std::size_t makerCount() const { return makers_.size(); }

  private:
    std::vector<IdcodePart> parts_;
    std::map<std::pair<unsigned, unsigned>, std::string> makers_;
};

// Whether a compared 32-bit data scan is an IDCODE check: what it expects could be an
// IDCODE of a maker the table knows, and it compares the marker bit and the whole
// manufacturer code. Engines ask it when a compare fails, to tell "wrong part on the
// cable" from other mismatches (a data word rarely reads as a known maker's IDCODE).
bool looksLikeIdcodeCheck(std::uint32_t expected, std::uint32_t compared,
                          const IdcodeTable& names = IdcodeTable::builtIn());

}  // namespace fennick::jtag
