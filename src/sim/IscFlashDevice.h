#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sim/JtagDevice.h"

namespace fennick::sim {

// The flash array of an in-system programmable CPLD as its vendor's SVF files use it, so
// that real files erase, program and read back a modelled part and pass their checks.
// Two styles, from what the files do:
//
//  - Rows (CoolRunner-II, XC2C64A): the program instruction selects a register of
//    address + row bits; Update-DR writes the row at the address (the bits are the low
//    ones, the address the high ones). The read instruction takes scans of two lengths:
//    one of `addressBits` sets the address, and Capture-DR loads the addressed row for a
//    scan of `rowBits`. Erase clears every row to ones. Capture-IR reports the DONE bit
//    (a chosen bit of a chosen row programmed to 0) in bit 2.
//  - Words (MAX II / MAX V, EPM240, 5M240Z): an address instruction sets a sector and
//    word pointer (a `addressBits` scan); program writes one `wordBits` word per Update-DR
//    and moves on; read loads one word per Capture-DR and moves on; erase clears the
//    addressed sector to ones. The silicon-ID words sit read-only at their own address.
//
// Programming only clears bits (flash), as the parts do.
struct IscFlashProfile {
    enum class Style { Rows, Words } style = Style::Rows;
    std::uint64_t programOpcode = 0;
    std::uint64_t readOpcode = 0;
    std::uint64_t eraseOpcode = 0;
    std::uint64_t addressOpcode = 0;  // Words only
    std::size_t addressBits = 0;
    std::size_t dataBits = 0;  // the row or word
    // Rows: the DONE bit.
    std::uint64_t doneRow = 0;
    std::size_t doneBit = 0;
    std::uint64_t doneIrCaptureBit = 2;
    // Words: the silicon-ID words and where they are read.
    std::uint64_t idAddress = 0;
    std::vector<std::uint64_t> idWords;
};

class IscFlashDevice : public JtagDevice {
  public:
    IscFlashDevice(JtagDeviceProfile profile, IscFlashProfile flash);

    // Rows or words programmed so far (missing ones read as erased).
    std::size_t programmedUnits() const { return array_.size(); }
    bool done() const;

  protected:
    ShiftRegister* selectRegister(std::uint64_t instruction) override;
    void instructionLoaded(std::uint64_t instruction) override;
    void beforeCapture(std::uint64_t instruction) override;
    void dataShiftedIn(bool in) override;
    void dataUpdated(std::uint64_t instruction) override;
    std::uint64_t irCaptureValue() const override;

  private:
    using Unit = std::vector<std::uint8_t>;  // bit 0 first
    Unit erasedUnit() const { return Unit(flash_.dataBits, 1); }
    Unit unitAt(std::uint64_t key) const;
    std::uint64_t shiftedValue(std::size_t first, std::size_t count) const;

    IscFlashProfile flash_;
    ShiftRegister program_;
    ShiftRegister read_;
    ShiftRegister address_;
    std::vector<std::uint8_t> shifted_;  // the bits of the scan going on
    // Rows: key = row address. Words: key = sector << 32 | word index.
    std::map<std::uint64_t, Unit> array_;
    std::uint64_t rowAddress_ = 0;
    std::uint64_t sector_ = 0;
    std::uint64_t word_ = 0;
};

// The profiles of the parts of the real files: "XC2C64A", "EPM240", "5M240Z".
bool iscFlashPart(const std::string& name, JtagDeviceProfile& device, IscFlashProfile& flash);
std::string iscFlashPartNames();

}  // namespace fennick::sim
