/*
 * Turns one text entry of a chain description, such as "epm240:idcode=0", into a modelled JTAG
 * device. make splits the entry at the colons, upper-cases the name and checks the attributes,
 * then looks the name up in turn as NOID, in the generic rows, among the flash parts and in the
 * host's Altera table; the first hit decides the device class. A failure returns nullptr with a
 * message in error, and names supplies the list of choices that the unknown-name message quotes.
 */
#include "sim/DeviceCatalog.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "altera/AlteraDeviceTable.h"
#include "sim/AlteraConfigDevice.h"
#include "sim/IscFlashDevice.h"

namespace fennick::sim {

namespace {

constexpr std::uint64_t kAlteraIdcodeOpcode = 0x006;
// Ten alternating bits ending in 01, the two low bits the JTAG standard requires of every
// instruction capture.
constexpr std::uint64_t kStandardCapture = 0x155;
constexpr std::size_t kTenBitIr = 10;
constexpr std::size_t kEightBitIr = 8;
constexpr std::uint64_t kBitsPerByte = 8;
// A device without IDCODE: a boundary-scan-only part (a buffer, a bus switch) that selects
// BYPASS after reset. Its instruction register captures the standard's 01.
constexpr const char* kNoIdcodeName = "NOID";
constexpr std::size_t kNoIdcodeIrLength = 5;
constexpr std::uint64_t kMinimalCapture = 0x01;
// Two cells are the least that can hold the mandatory 01 capture.
constexpr std::uint64_t kMinIrLength = 2;
constexpr std::uint64_t kMaxIrLength = 32;

// One generic part, complete in a single row: make needs no other code for a new one, and names
// lists it from the same table.
struct GenericRow {
    const char* name;
    const char* maker;
    std::size_t irLength;
    std::uint64_t capture;
    std::uint32_t idcode;
    std::uint64_t idcodeOpcode;
    std::uint64_t userOpcode;
    std::size_t userLength;
};

const std::vector<GenericRow>& genericRows() {
    static const std::vector<GenericRow> rows = {
        {"XILINX", "Xilinx", kTenBitIr, kStandardCapture, DeviceCatalog::kXilinxIdcode,
         DeviceCatalog::kXilinxIdcodeOpcode, DeviceCatalog::kXilinxUserOpcode,
         DeviceCatalog::kXilinxUserLength},
        {"LATTICE", "Lattice", kTenBitIr, kStandardCapture, DeviceCatalog::kLatticeIdcode,
         DeviceCatalog::kLatticeIdcodeOpcode, DeviceCatalog::kLatticeUserOpcode,
         DeviceCatalog::kLatticeUserLength},
        {"XC2C", "Xilinx", kEightBitIr, 0x01, 0x0A003093, 0x01, 0x02, 16},
        {"LATTICE8", "Lattice", kEightBitIr, 0x1D, 0x0A004043, 0x16, 0x32, 32},
    };
    return rows;
}

// Altera parts come from the host's own device table, so every part the JTAG configuration
// run knows can sit in a simulated chain with the same numbers.
const AlteraDeviceRow* findAlteraRow(const std::string& name) {
    // Rows without identification data are passed over, so such a part is reported as unknown. The
    // name arrives in upper case and is compared as it is.
    for (const AlteraDeviceRow& row : AlteraDeviceTable::rows()) {
        if (row.hasIdentification() && name == row.partName) {
            return &row;
        }
    }
    return nullptr;
}

std::string upper(const std::string& s) {
    std::string out;
    for (char c : s) {
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Keeps empty fields and returns at least one element, even for an empty string, which is why make
// may read parts[0] unchecked. For example "a::b" gives "a", "" and "b", and make then rejects the
// empty attribute.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// Accepts the text only if the whole of it is one number that fits 64 bits. value is overwritten
// even when the answer is false, so a caller must not use it then.
bool parseNumber(const std::string& text, int base, std::uint64_t& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    value = std::strtoull(text.c_str(), &end, base);
    // The minus sign needs its own test because strtoull accepts "-1" and wraps it to a huge
    // positive value.
    return errno == 0 && end != nullptr && *end == '\0' && text[0] != '-';
}

}  // namespace

std::unique_ptr<JtagDevice> DeviceCatalog::make(const std::string& entry, std::string& error) {
    const std::vector<std::string> parts = split(entry, ':');
    const std::string name = upper(parts[0]);
    std::uint64_t idcode = 0;
    // Kept apart from the value because idcode=0 is a valid request for a device without an
    // identification code and must still override the table.
    bool idcodeGiven = false;
    std::uint64_t confBytes = kDefaultConfigurationBytes;
    bool noConf = false;
    std::uint64_t irLength = kNoIdcodeIrLength;
    // Attributes are checked before the name is looked up, so a bad attribute is reported even
    // when the device is unknown too. A repeated attribute overwrites the earlier one.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string attr = parts[i];
        const std::string key = upper(attr.substr(0, attr.find('=')));
        const std::string value =
            attr.find('=') == std::string::npos ? "" : attr.substr(attr.find('=') + 1);
        // The parse inside each condition also stores the result, which is why the CONF and IR
        // branches have empty bodies. The upper limit keeps the later cast to 32 bits exact. CONF
        // and NOCONF pass for any device, but only the Altera branch uses them; IR is accepted for
        // NOID alone.
        if (key == "IDCODE" && parseNumber(value, 16, idcode) && idcode <= 0xFFFFFFFFULL) {
            idcodeGiven = true;
        } else if (key == "CONF" && parseNumber(value, 10, confBytes) && confBytes > 0 &&
                   confBytes < (std::uint64_t{1} << 40)) {
        } else if (key == "NOCONF" && value.empty()) {
            noConf = true;
        } else if (key == "IR" && name == kNoIdcodeName && parseNumber(value, 10, irLength) &&
                   irLength >= kMinIrLength && irLength <= kMaxIrLength) {
        } else {
            error = "bad attribute \"" + attr + "\" of chain device \"" + parts[0] + "\"";
            return nullptr;
        }
    }

    if (name == kNoIdcodeName) {
        JtagDeviceProfile profile;
        profile.name = kNoIdcodeName;
        profile.maker = "none";
        profile.irLength = static_cast<std::size_t>(irLength);
        profile.irCapture = kMinimalCapture;
        // Without an idcode attribute the code is 0, which makes the device select BYPASS after
        // reset.
        profile.idcode = idcodeGiven ? static_cast<std::uint32_t>(idcode) : 0;
        return std::make_unique<JtagDevice>(std::move(profile));
    }
    for (const GenericRow& row : genericRows()) {
        if (name == row.name) {
            JtagDeviceProfile profile;
            profile.name = row.name;
            profile.maker = row.maker;
            profile.irLength = row.irLength;
            profile.irCapture = row.capture;
            profile.idcode = idcodeGiven ? static_cast<std::uint32_t>(idcode) : row.idcode;
            profile.idcodeOpcode = row.idcodeOpcode;
            ScanRegisterLayout user;
            user.opcode = row.userOpcode;
            user.length = row.userLength;
            profile.scanRegisters.push_back(user);
            return std::make_unique<JtagDevice>(std::move(profile));
        }
    }
    {
        JtagDeviceProfile profile;
        IscFlashProfile flash;
        // profile and flash are filled only on a match. Because this lookup comes before the
        // Altera table, a part known to both gets the flash model and not the configuration model.
        if (iscFlashPart(name, profile, flash)) {
            if (idcodeGiven) {
                profile.idcode = static_cast<std::uint32_t>(idcode);
            }
            return std::make_unique<IscFlashDevice>(std::move(profile), std::move(flash));
        }
    }
    if (const AlteraDeviceRow* row = findAlteraRow(name)) {
        JtagDeviceProfile profile;
        profile.name = row->partName;
        profile.maker = "Altera";
        profile.irLength = static_cast<std::size_t>(row->instLen);
        profile.irCapture = kStandardCapture;
        profile.idcode = idcodeGiven ? static_cast<std::uint32_t>(idcode) : row->idcode;
        profile.idcodeOpcode = kAlteraIdcodeOpcode;
        AlteraConfigProfile config;
        config.jseqMax = row->jseqMax;
        config.jseqConfDone = row->jseqConfDone;
        // The default of 4096 bytes gives 32768 bits. CONF is limited to below 2^40 bytes, so the
        // product stays below 2^43 and cannot overflow.
        config.configurationBits = confBytes * kBitsPerByte;
        config.confDoneStuckLow = noConf;
        return std::make_unique<AlteraConfigDevice>(std::move(profile), config);
    }
    // Quotes the name as the user typed it, not the upper-cased form.
    error = "unknown chain device \"" + parts[0] + "\" (known: " + names() + ")";
    return nullptr;
}

// Built from the tables that make searches, so a new generic or flash row shows up here by itself.
std::string DeviceCatalog::names() {
    std::string out;
    for (const GenericRow& row : genericRows()) {
        out += (out.empty() ? "" : ", ") + std::string(row.name);
    }
    out += " (modelled parts, made-up IDCODEs), " + std::string(kNoIdcodeName) +
           " (no IDCODE: BYPASS after reset), " + iscFlashPartNames();
    out += ", or any Altera part of the device table (EP2C35F672, EP4CE10E22, ...)";
    return out;
}

}  // namespace fennick::sim
