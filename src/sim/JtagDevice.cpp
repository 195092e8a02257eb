/*
 * Models the registers of one device: an instruction picks the data register, and the capture,
 * shift and update steps then work on that choice. select sets dr_ and, for a user scan register,
 * selectedScan_ as well; the data steps branch on these two. A user register's lasting value is
 * `held`, which capture copies out and updateDr replaces. Registers of any length bypass the
 * shifter and use the `loaded` and `shiftedIn` lists instead.
 */
#include "sim/JtagDevice.h"

#include <algorithm>
#include <utility>

namespace fennick::sim {

namespace {
constexpr std::size_t kValueBits = 64;
}

JtagDevice::JtagDevice(JtagDeviceProfile profile)
    : profile_(std::move(profile)), ir_(profile_.irLength) {
    for (const ScanRegisterLayout& r : profile_.scanRegisters) {
        // If two layouts share an opcode, the map keeps the first.
        scans_.emplace(r.opcode, makeScanRegister(r));
    }
    // During construction the virtual call inside select reaches the base selectRegister, so a
    // derived class's registers cannot be chosen here.
    reset();
}

JtagDevice::ScanRegister JtagDevice::makeScanRegister(const ScanRegisterLayout& layout) {
    ScanRegister reg{layout, ShiftRegister(layout.length), {}, 0, {}, {}};
    reg.held.assign(layout.length, 0);
    return reg;
}

std::uint64_t JtagDevice::bypassOpcode() const {
    // Shifting a 64-bit value by 64 is undefined, hence the separate case. An irLength of 10 gives
    // 0x3FF.
    return profile_.irLength >= 64 ? ~std::uint64_t{0}
                                   : (std::uint64_t{1} << profile_.irLength) - 1;
}

void JtagDevice::reset() {
    select(profile_.idcode != 0 ? profile_.idcodeOpcode : bypassOpcode());
}

void JtagDevice::updateIr() {
    select(ir_.value());
    instructionLoaded(instruction_);
}

void JtagDevice::select(std::uint64_t instruction) {
    instruction_ = instruction;
    selectedScan_ = nullptr;
    // A derived class's register comes before all others. selectedScan_ stays null for it, so the
    // base neither loads it at capture nor keeps its value at update.
    if (ShiftRegister* own = selectRegister(instruction)) {
        dr_ = own;
        return;
    }
    if (instruction == profile_.idcodeOpcode && profile_.idcode != 0) {
        dr_ = &idcode_;
        return;
    }
    if (instruction == bypassOpcode()) {
        dr_ = &bypass_;
        return;
    }
    auto it = scans_.find(instruction);
    if (it == scans_.end() && profile_.otherInstructionsKeep) {
        ScanRegisterLayout layout;
        layout.opcode = instruction;
        // Map entries do not move when others are added, so the pointers taken below stay valid.
        it = scans_.emplace(instruction, makeScanRegister(layout)).first;
    }
    if (it != scans_.end()) {
        selectedScan_ = &it->second;
        dr_ = &it->second.shifter;
        return;
    }
    dr_ = &bypass_;
}

void JtagDevice::capture(ScanRegister& reg) {
    std::vector<std::uint8_t> bits = reg.held;
    if (!reg.layout.captures.empty()) {
        const std::size_t last = reg.layout.captures.size() - 1;
        // With two values listed, successive captures load the first, the second, then the second
        // again. The count is not cleared by reset.
        const std::uint64_t value = reg.layout.captures[std::min(reg.captureCount, last)];
        const std::size_t length = reg.anyLength() ? kValueBits : reg.layout.length;
        bits.assign(length, 0);
        for (std::size_t i = 0; i < length && i < kValueBits; ++i) {
            bits[i] = static_cast<std::uint8_t>((value >> i) & 1U);
        }
    }
    ++reg.captureCount;
    if (reg.layout.reportsDone) {
        if (reg.anyLength() && bits.size() < 2) {
            bits.resize(2, 1);
        }
        for (std::size_t i = 0; i < bits.size() && i < 2; ++i) {
            bits[i] = i == 0 ? 1 : 0;
        }
    }
    if (reg.anyLength()) {
        reg.loaded = std::move(bits);
        reg.shiftedIn.clear();
    } else {
        reg.shifter.loadBits(bits);
    }
}

void JtagDevice::captureDr() {
    beforeCapture(instruction_);
    if (dr_ == &bypass_) {
        bypass_.load(0);
    } else if (dr_ == &idcode_) {
        idcode_.load(profile_.idcode);
    } else if (selectedScan_ != nullptr) {
        capture(*selectedScan_);
    }
}

bool JtagDevice::shiftDr(bool in) {
    dataShiftedIn(in);
    if (selectedScan_ != nullptr && selectedScan_->anyLength()) {
        // Read the outgoing bit before storing the new one: tdoDr uses the size of shiftedIn as
        // its position. With {0, 1} loaded, three shifts put out 0, 1, 1.
        const bool out = tdoDr();
        selectedScan_->shiftedIn.push_back(in ? 1 : 0);
        return out;
    }
    return dr_->shift(in);
}

bool JtagDevice::tdoDr() const {
    if (selectedScan_ != nullptr && selectedScan_->anyLength()) {
        const std::size_t next = selectedScan_->shiftedIn.size();
        return next < selectedScan_->loaded.size() ? selectedScan_->loaded[next] != 0 : true;
    }
    return dr_->tdo();
}

void JtagDevice::updateDr() {
    dataUpdated(instruction_);
    if (selectedScan_ == nullptr) {
        return;
    }
    if (selectedScan_->anyLength()) {
        // A scan that shifts no bits leaves this empty, and the next capture then has nothing held
        // to load.
        selectedScan_->held = selectedScan_->shiftedIn;
    } else {
        selectedScan_->held = selectedScan_->shifter.bits();
    }
}

std::vector<std::uint8_t> JtagDevice::scanRegisterBits(std::uint64_t opcode) const {
    auto it = scans_.find(opcode);
    return it == scans_.end() ? std::vector<std::uint8_t>{} : it->second.held;
}

}  // namespace fennick::sim
