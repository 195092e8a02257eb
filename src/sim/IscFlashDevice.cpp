/*
 * Models CPLDs whose flash is erased, programmed and read through JTAG scans, in two styles: Rows,
 * where the address travels in the scan, and Words, where an address register sets a sector and a
 * word counter advances by itself. Loading an instruction selects a register and may erase;
 * beforeCapture prepares the read data and empties the scan buffer, dataShiftedIn collects the
 * incoming bits, and dataUpdated acts on them if their number fits. Both styles share array_, a
 * sparse map in which a missing key reads as an erased unit.
 */
#include "sim/IscFlashDevice.h"

#include <utility>

namespace fennick::sim {

namespace {

// The most bits a std::uint64_t can take; shifting by more would be undefined.
constexpr std::size_t kMaxValueBits = 64;
// Puts the sector above the word number in the array key, so all words of a sector share the same
// upper half.
constexpr std::uint64_t kWordKeyShift = 32;

struct PartRow {
    const char* name;
    std::size_t irLength;
    std::uint64_t irCapture;
    std::uint32_t idcode;
    std::uint64_t idcodeOpcode;
    IscFlashProfile flash;
};

// Instruction codes and layouts as the vendors' SVF files use them.
const std::vector<PartRow>& parts() {
    // The two Words parts are copies of one profile and differ only in their silicon-ID words.
    static const std::vector<PartRow> rows = [] {
        IscFlashProfile coolRunner;
        coolRunner.style = IscFlashProfile::Style::Rows;
        coolRunner.programOpcode = 0xEA;
        coolRunner.readOpcode = 0xEE;
        coolRunner.eraseOpcode = 0xED;
        coolRunner.addressBits = 7;
        coolRunner.dataBits = 274;
        coolRunner.doneRow = 5;
        coolRunner.doneBit = 265;
        IscFlashProfile maxII;
        maxII.style = IscFlashProfile::Style::Words;
        maxII.programOpcode = 0x2F4;
        maxII.readOpcode = 0x205;
        maxII.eraseOpcode = 0x2F2;
        maxII.addressOpcode = 0x203;
        maxII.addressBits = 13;
        maxII.dataBits = 16;
        maxII.idAddress = 0x089;
        IscFlashProfile epm240 = maxII;
        epm240.idWords = {0x8232, 0x2AA2, 0x4A82, 0x0C2C, 0x0000};
        IscFlashProfile maxV = maxII;
        maxV.idWords = {0x8232, 0x2AA2, 0x4A82, 0x8C0C, 0x00C0};
        return std::vector<PartRow>{
            {"XC2C64A", 8, 0x01, 0xF6E5F093, 0x01, coolRunner},
            {"EPM240", 10, 0x155, 0x020A10DD, 0x006, epm240},
            {"5M240Z", 10, 0x155, 0x020A50DD, 0x006, maxV},
        };
    }();
    return rows;
}

}  // namespace

// The comparison is exact, so the caller passes the name in upper case. Without a match, device
// and flash stay as they were.
bool iscFlashPart(const std::string& name, JtagDeviceProfile& device, IscFlashProfile& flash) {
    for (const PartRow& row : parts()) {
        if (name == row.name) {
            device.name = row.name;
            device.maker = row.irLength == 8 ? "Xilinx" : "Altera";
            device.irLength = row.irLength;
            device.irCapture = row.irCapture;
            device.idcode = row.idcode;
            device.idcodeOpcode = row.idcodeOpcode;
            flash = row.flash;
            return true;
        }
    }
    return false;
}

std::string iscFlashPartNames() {
    std::string out;
    for (const PartRow& row : parts()) {
        out += (out.empty() ? "" : ", ") + std::string(row.name);
    }
    return out;
}

// The registers take their sizes from flash_, since the parameter has been moved from by then;
// flash_ must therefore be declared before them in the class. In the Rows style the program
// register holds data and address together, 274 + 7 = 281 cells for the XC2C64A.
IscFlashDevice::IscFlashDevice(JtagDeviceProfile profile, IscFlashProfile flash)
    : JtagDevice(std::move(profile)),
      flash_(std::move(flash)),
      program_(flash_.style == IscFlashProfile::Style::Rows ? flash_.addressBits + flash_.dataBits
                                                            : flash_.dataBits),
      read_(flash_.dataBits),
      address_(flash_.addressBits) {}

// A Rows part counts as done once its done bit has been programmed to 0; a Words part does not
// report it. The size check covers a doneBit beyond the row.
bool IscFlashDevice::done() const {
    if (flash_.style != IscFlashProfile::Style::Rows) {
        return false;
    }
    const Unit row = unitAt(flash_.doneRow);
    return flash_.doneBit < row.size() && row[flash_.doneBit] == 0;
}

// Lets the host see the done state in the bits that an instruction scan returns, without a data
// scan.
std::uint64_t IscFlashDevice::irCaptureValue() const {
    std::uint64_t value = profile().irCapture;
    if (done()) {
        value |= std::uint64_t{1} << flash_.doneIrCaptureBit;
    }
    return value;
}

// Returns a copy, so reading an unprogrammed unit adds nothing to the map.
IscFlashDevice::Unit IscFlashDevice::unitAt(std::uint64_t key) const {
    auto it = array_.find(key);
    return it == array_.end() ? erasedUnit() : it->second;
}

// The first bit shifted in is the lowest: 1, 0, 1 gives 5. Positions beyond the collected bits
// count as 0.
std::uint64_t IscFlashDevice::shiftedValue(std::size_t first, std::size_t count) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count && i < kMaxValueBits && first + i < shifted_.size(); ++i) {
        if (shifted_[first + i] != 0) {
            value |= std::uint64_t{1} << i;
        }
    }
    return value;
}

ShiftRegister* IscFlashDevice::selectRegister(std::uint64_t instruction) {
    if (instruction == flash_.programOpcode) {
        return &program_;
    }
    if (instruction == flash_.readOpcode) {
        return &read_;
    }
    if (flash_.style == IscFlashProfile::Style::Words && instruction == flash_.addressOpcode) {
        return &address_;
    }
    return nullptr;
}

// The erase takes effect as soon as its instruction is loaded, with no data scan. In the Words
// style the sector must therefore have been set beforehand.
void IscFlashDevice::instructionLoaded(std::uint64_t instruction) {
    if (instruction != flash_.eraseOpcode) {
        return;
    }
    if (flash_.style == IscFlashProfile::Style::Rows) {
        array_.clear();
        return;
    }
    // The sector the address register names.
    for (auto it = array_.begin(); it != array_.end();) {
        // erase returns the next valid iterator; advancing an erased one would be undefined.
        it = (it->first >> kWordKeyShift) == sector_ ? array_.erase(it) : std::next(it);
    }
}

void IscFlashDevice::beforeCapture(std::uint64_t instruction) {
    // Each scan starts with an empty buffer, because dataUpdated judges a scan by the number of
    // bits collected.
    shifted_.clear();
    if (instruction != flash_.readOpcode) {
        return;
    }
    Unit unit;
    if (flash_.style == IscFlashProfile::Style::Rows) {
        unit = unitAt(rowAddress_);
    } else {
        // The ID address is answered from the profile and not from array_, so erasing or
        // programming does not change the ID words. Words past the end of the list read as 0.
        if (sector_ == flash_.idAddress) {
            const std::uint64_t value = word_ < flash_.idWords.size() ? flash_.idWords[word_] : 0;
            unit.assign(flash_.dataBits, 0);
            for (std::size_t i = 0; i < unit.size() && i < kMaxValueBits; ++i) {
                unit[i] = static_cast<std::uint8_t>((value >> i) & 1U);
            }
        } else {
            unit = unitAt((sector_ << kWordKeyShift) | word_);
        }
        // Advances on every read capture, so after an address scan the first read gives word 0 and
        // the next one word 1.
        ++word_;
    }
    read_.loadBits(unit);
}

void IscFlashDevice::dataShiftedIn(bool in) {
    // Keep what a scan of any of the part's registers can use.
    if (shifted_.size() < flash_.addressBits + flash_.dataBits) {
        shifted_.push_back(in ? 1 : 0);
    }
}

// Acts only on scans of the expected length; others change nothing.
void IscFlashDevice::dataUpdated(std::uint64_t instruction) {
    const std::size_t count = shifted_.size();
    if (flash_.style == IscFlashProfile::Style::Rows) {
        if (instruction == flash_.programOpcode && count == flash_.addressBits + flash_.dataBits) {
            // The data bits enter first, so the address starts at index 274 for the XC2C64A.
            const std::uint64_t address = shiftedValue(flash_.dataBits, flash_.addressBits);
            Unit row = unitAt(address);
            for (std::size_t i = 0; i < flash_.dataBits; ++i) {
                // Programming can only clear bits; a 1 leaves the cell as it was, and setting it
                // again takes an erase.
                row[i] = static_cast<std::uint8_t>(row[i] & shifted_[i]);
            }
            array_[address] = std::move(row);
        } else if (instruction == flash_.readOpcode && count == flash_.addressBits) {
            // A read scan of just the address length chooses the row that the next read capture
            // loads. A full-length read-out of 274 bits does not match and keeps the row.
            rowAddress_ = shiftedValue(0, flash_.addressBits);
        }
        return;
    }
    if (instruction == flash_.addressOpcode && count == flash_.addressBits) {
        sector_ = shiftedValue(0, flash_.addressBits);
        // A new address restarts the word counter that reads and programming share.
        word_ = 0;
    } else if (instruction == flash_.programOpcode && count == flash_.dataBits) {
        const std::uint64_t key = (sector_ << kWordKeyShift) | word_;
        Unit word = unitAt(key);
        for (std::size_t i = 0; i < flash_.dataBits; ++i) {
            word[i] = static_cast<std::uint8_t>(word[i] & shifted_[i]);
        }
        array_[key] = std::move(word);
        // Moves on so that consecutive program scans fill consecutive words; to read them back,
        // the host has to send the address again.
        ++word_;
    }
}

}  // namespace fennick::sim
