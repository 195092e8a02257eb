#include "sim/JtagDevice.h"

#include <utility>

namespace fennick::sim {

JtagDevice::JtagDevice(JtagDeviceProfile profile)
    : profile_(std::move(profile)), ir_(profile_.irLength) {
    for (const ScanRegisterLayout& r : profile_.scanRegisters) {
        if (r.length > 0) {
            scans_.emplace(r.opcode, ScanRegister{ShiftRegister(r.length),
                                                  std::vector<std::uint8_t>(r.length, 0)});
        }
    }
    reset();
}

std::uint64_t JtagDevice::bypassOpcode() const {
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
    if (ShiftRegister* own = selectRegister(instruction)) {
        dr_ = own;
        return;
    }
    if (instruction == profile_.idcodeOpcode && profile_.idcode != 0) {
        dr_ = &idcode_;
        return;
    }
    auto it = scans_.find(instruction);
    if (it != scans_.end() && instruction != bypassOpcode()) {
        selectedScan_ = &it->second;
        dr_ = &it->second.shifter;
        return;
    }
    dr_ = &bypass_;
}

void JtagDevice::captureDr() {
    beforeCapture(instruction_);
    if (dr_ == &bypass_) {
        bypass_.load(0);
    } else if (dr_ == &idcode_) {
        idcode_.load(profile_.idcode);
    } else if (selectedScan_ != nullptr) {
        selectedScan_->shifter.loadBits(selectedScan_->held);
    }
}

bool JtagDevice::shiftDr(bool in) {
    dataShiftedIn(in);
    return dr_->shift(in);
}

void JtagDevice::updateDr() {
    if (selectedScan_ != nullptr) {
        selectedScan_->held = selectedScan_->shifter.bits();
    }
}

std::vector<std::uint8_t> JtagDevice::scanRegisterBits(std::uint64_t opcode) const {
    auto it = scans_.find(opcode);
    return it == scans_.end() ? std::vector<std::uint8_t>{} : it->second.held;
}

}  // namespace fennick::sim
