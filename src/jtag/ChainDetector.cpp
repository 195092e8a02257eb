#include "jtag/ChainDetector.h"

#include <algorithm>

#include "jtag/IdcodeTable.h"

namespace fennick::jtag {

namespace {
// Manufacturer bits 7..1 all set: what the ones shifted in behind the last device read as.
constexpr std::uint32_t kContinuationBits = kJedecContinuation << 1;
}  // namespace

void ChainDetector::pulse() {
    pins_.setTck(true);
    pins_.setTck(false);
}

void ChainDetector::step(bool tms) {
    pins_.setTms(tms);
    pulse();
}

void ChainDetector::reset() {
    pins_.setTms(true);
    for (int i = 0; i < kResetClocks; ++i) {
        pulse();
    }
}

bool ChainDetector::sample(bool& level) {
    level = pins_.readTdo();
    if (pins_.halted()) {
        return false;
    }
    (level ? sawHigh_ : sawLow_) = true;
    return true;
}

ChainScan ChainDetector::detect() {
    ChainScan scan;
    sawHigh_ = sawLow_ = false;
    const std::uint64_t samplesBefore = pins_.samples();
    const std::uint64_t exchangesBefore = pins_.exchanges();

    // An engine before us may have left TCK high; a rise from there would be lost.
    pins_.setTck(false);
    reset();
    step(false);  // Run-Test/Idle
    step(true);   // Select-DR-Scan
    step(false);  // Capture-DR: IDCODE or BYPASS, as the reset selected
    step(false);  // Shift-DR
    std::vector<DetectedDevice> fromTdo;
    scan.outcome = readDataRegisters(fromTdo);
    if (scan.outcome == DetectOutcome::Found) {
        reset();
        step(false);  // Run-Test/Idle
        step(true);   // Select-DR-Scan
        step(true);   // Select-IR-Scan
        step(false);  // Capture-IR
        step(false);  // Shift-IR
        scan.outcome = measureInstructionRegisters(fromTdo.size(), scan.irTotal);
    }
    if (scan.outcome == DetectOutcome::Found) {
        scan.devices.assign(fromTdo.rbegin(), fromTdo.rend());
    }
    // Leave every device as a reset leaves it (a stopped job too: the pins still work).
    reset();
    scan.samples = pins_.samples() - samplesBefore;
    scan.exchanges = pins_.exchanges() - exchangesBefore;
    if (pins_.halted()) {
        scan.outcome = DetectOutcome::Halted;
    }
    return scan;
}

DetectOutcome ChainDetector::readDataRegisters(std::vector<DetectedDevice>& fromTdo) {
    pins_.setTdi(true);
    pins_.setTms(false);
    for (;;) {
        bool level = false;
        if (!sample(level)) {
            return DetectOutcome::Halted;
        }
        if (!level) {
            // A one-bit BYPASS register: a device without IDCODE.
            if (static_cast<int>(fromTdo.size()) == kMaxDevices) {
                return sawHigh_ ? DetectOutcome::TooManyDevices : DetectOutcome::TdoStuckLow;
            }
            fromTdo.push_back({false, 0});
            pulse();
            continue;
        }
        std::uint32_t code = 1;
        pulse();
        bool ended = false;
        for (int bit = 1; bit < kIdcodeBits; ++bit) {
            if (!sample(level)) {
                return DetectOutcome::Halted;
            }
            code |= static_cast<std::uint32_t>(level ? 1U : 0U) << bit;
            pulse();
            if (bit + 1 == kEndMarkerBits && (code & kContinuationBits) == kContinuationBits) {
                ended = true;
                break;
            }
        }
        if (ended) {
            // No device at all is an empty chain or a TDO stuck at 1: the instruction
            // registers tell which.
            return DetectOutcome::Found;
        }
        if (static_cast<int>(fromTdo.size()) == kMaxDevices) {
            return DetectOutcome::TooManyDevices;
        }
        fromTdo.push_back({true, code});
    }
}

DetectOutcome ChainDetector::measureInstructionRegisters(std::size_t devices, int& total) {
    const int bound = static_cast<int>(devices) * kMaxIrBitsPerDevice;
    pins_.setTms(false);
    pins_.setTdi(true);
    for (int i = 0; i < bound; ++i) {
        pulse();
    }
    // The marker. With no register in the way TDO follows TDI at once.
    pins_.setTdi(false);
    for (int clocks = 0; clocks <= bound; ++clocks) {
        bool level = true;
        if (!sample(level)) {
            return DetectOutcome::Halted;
        }
        if (!level) {
            total = clocks;
            if (devices == 0) {
                return DetectOutcome::NoDevice;
            }
            return clocks < static_cast<int>(devices) * kMinIrBitsPerDevice
                       ? DetectOutcome::IrTooShort
                       : DetectOutcome::Found;
        }
        pulse();
        pins_.setTdi(true);
    }
    return devices == 0 ? DetectOutcome::TdoStuckHigh : DetectOutcome::IrMarkerLost;
}

const char* detectFailureReason(DetectOutcome outcome) {
    switch (outcome) {
        case DetectOutcome::Found:
            return "";
        case DetectOutcome::NoDevice:
            return "no device in the chain: TDO follows TDI";
        case DetectOutcome::TdoStuckLow:
            return "TDO is always 0: no power, or TDO not connected";
        case DetectOutcome::TdoStuckHigh:
            return "TDO is always 1: no power, or TDO not connected";
        case DetectOutcome::TooManyDevices:
            return "more than 32 devices, or a chain whose data never ends: TDO or TCK "
                   "is not connected properly";
        case DetectOutcome::IrMarkerLost:
            return "the instruction registers never gave the marker back: the chain is "
                   "broken between devices";
        case DetectOutcome::IrTooShort:
            return "the instruction registers are shorter than the devices need: the chain "
                   "is unstable (check TCK and the ground connection)";
        case DetectOutcome::Halted:
            return "the detection was cut short";
    }
    return "";
}

}  // namespace fennick::jtag
