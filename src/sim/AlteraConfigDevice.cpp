/*
 * Models configuring a device over JTAG. Loading the program instruction opens a new attempt, the
 * bits shifted in after it are recorded and counted, the status register then shows whether the
 * attempt succeeded, and idle clocks under the startup instruction bring the device into user
 * mode.
 */
#include "sim/AlteraConfigDevice.h"

#include <utility>

namespace fennick::sim {

namespace {
constexpr std::size_t kCellsPerGroup = 3;
}

AlteraConfigDevice::AlteraConfigDevice(JtagDeviceProfile profile, AlteraConfigProfile config)
    : JtagDevice(std::move(profile)),
      config_(config),
      status_(config.jseqMax > 0 ? kCellsPerGroup * static_cast<std::size_t>(config.jseqMax) : 1) {
    reset();  // the base constructor could not see this class's registers
}

// With failingConfigurations = 2 the first two attempts fail and the third can succeed. A
// configurationBits of 0 accepts an attempt without looking at its data.
bool AlteraConfigDevice::confDone() const {
    const auto attempts = static_cast<std::int64_t>(configurations_.size());
    if (config_.confDoneStuckLow || attempts <= config_.failingConfigurations) {
        return false;
    }
    return config_.configurationBits == 0 ||
           (streamStarted_ && bitsReceived_ >= config_.configurationBits);
}

std::size_t AlteraConfigDevice::confDoneCell() const {
    if (config_.jseqMax <= 0 || config_.jseqConfDone > config_.jseqMax) {
        return 0;
    }
    // Groups are numbered down from the top: with jseqMax = 10 and jseqConfDone = 4 the cell is 3
    // * 6 + 1 = 19 of 30.
    return kCellsPerGroup * static_cast<std::size_t>(config_.jseqMax - config_.jseqConfDone) + 1;
}

ShiftRegister* AlteraConfigDevice::selectRegister(std::uint64_t instruction) {
    if (instruction == kProgram) {
        return &program_;
    }
    if (instruction == kCheckStatus) {
        return &status_;
    }
    return nullptr;
}

void AlteraConfigDevice::instructionLoaded(std::uint64_t instruction) {
    if (instruction == kProgram) {
        streamStarted_ = false;
        idleSeen_ = false;
        bitsReceived_ = 0;
        userMode_ = false;
        configurations_.emplace_back();
    }
}

void AlteraConfigDevice::beforeCapture(std::uint64_t instruction) {
    if (instruction == kCheckStatus) {
        // Worked out at each capture, so a scan shows the state at that moment.
        status_.load(0);
        status_.setBit(confDoneCell(), confDone());
    } else if (instruction == kProgram) {
        program_.load(0);
    }
}

// Shifting in 0 0 1 1 0 1 records all six bits, but the stream starts at the third zero, so
// bitsReceived_ becomes 2.
void AlteraConfigDevice::dataShiftedIn(bool in) {
    if (instruction() != kProgram) {
        return;
    }
    if (!configurations_.empty()) {
        configurations_.back().push_back(in);
    }
    if (!streamStarted_) {
        // Zeros before the first one are the captured bits of the bypass registers between
        // TDI and this device; ones are idle clocks. The stream begins with the first zero
        // after them.
        if (in) {
            idleSeen_ = true;
            return;
        }
        if (!idleSeen_) {
            return;
        }
        streamStarted_ = true;
    }
    ++bitsReceived_;
}

void AlteraConfigDevice::idleClocks(std::uint64_t count) {
    if (instruction() != kStartup) {
        return;
    }
    // Clocks before confDone() holds are counted but do not lead to user mode.
    startupClocks_ += count;
    if (count > 0 && confDone()) {
        userMode_ = true;
    }
}

}  // namespace fennick::sim
