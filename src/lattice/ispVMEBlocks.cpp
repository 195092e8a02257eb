// The parts of ispVME that let a short program drive a long algorithm: repeated bodies
// whose data come piece by piece from the file, walking-bit addresses, retry blocks and
// read-and-save shifts with their table of complementary bit pairs.
#include <algorithm>

#include "lattice/ispVME.h"

namespace fennick {

using namespace vme;

namespace {

constexpr std::uint8_t kLeastSignificantBit = 0x01;
constexpr std::uint8_t kMostSignificantBit = 0x80;

int lowestSetBit(std::uint8_t v) {
    int i = 0;
    while (((v >> i) & 1) == 0) {
        ++i;
    }
    return i;
}

int highestSetBit(std::uint8_t v) {
    int i = 7;
    while (((v >> i) & 1) == 0) {
        --i;
    }
    return i;
}

}  // namespace

int ispVME::bodySizeOpcode() {
    // A body cannot define another body: the buffer it runs from would be replaced.
    if ((flow_ & flow::kInBody) != 0 || (dataType_ & dtype::kBodySource) != 0) {
        return kFileError;
    }
    if (readVmeByte() != kBodySizeMarker) {
        return kFileError;
    }
    std::uint16_t size = 0;
    if (!readCount(size)) {
        return kFileError;
    }
    bodySize_ = size;
    bodyIndex_ = 0;
    body_.assign(static_cast<std::size_t>(size) + 2, 0);
    return kPass;
}

int ispVME::bodyRepeatOpcode(const StopFlag* stop) {
    std::uint16_t repeats = 0;
    if (!readCount(repeats)) {
        return kFileError;
    }
    // Bodies do not nest: an inner body would overwrite the one being run.
    if ((flow_ & flow::kInBody) != 0 || (dataType_ & dtype::kBodySource) != 0) {
        return kFileError;
    }
    bodyCounter_ = 0;
    shiftAmount_ = 0;
    if (bodySize_ == 0 || body_.size() < bodySize_) {
        return kFileError;
    }
    for (std::size_t i = 0; i < bodySize_; ++i) {
        body_[i] = readVmeByte();
        if (sourceExhausted_) {
            return kFileError;
        }
    }
    if (body_[bodySize_ - 1u] != op::kBodyEnd) {
        return kFileError;
    }

    flow_ = static_cast<std::uint16_t>(flow_ | flow::kInBody);
    dataType_ = static_cast<std::uint16_t>(dataType_ | dtype::kBodySource);
    int result = kPass;
    for (std::uint16_t pass = 0; pass < repeats; ++pass) {
        bodyIndex_ = 0;
        result = runVmeProgram(stop);
        ++bodyCounter_;
        if (result < 0) {
            break;
        }
        if (halted()) {
            result = kFileError;
            break;
        }
    }
    dataType_ = static_cast<std::uint16_t>(dataType_ & ~dtype::kBodySource);
    flow_ = static_cast<std::uint16_t>(flow_ & ~flow::kInBody);
    return result;
}

int ispVME::retryBlockOpcode() {
    std::uint16_t attempts = 0;
    std::uint16_t size = 0;
    if (!readCount(attempts) || !readCount(size)) {
        return kFileError;
    }
    retry_.assign(static_cast<std::size_t>(size) + 2, 0);
    retrySize_ = size;
    retryIndex_ = 0;
    for (std::size_t i = 0; i < size; ++i) {
        retry_[i] = readVmeByte();
        if (sourceExhausted_) {
            return kFileError;
        }
    }

    const bool bodyWasSource = (dataType_ & dtype::kBodySource) != 0;
    dataType_ = static_cast<std::uint16_t>((dataType_ & ~dtype::kBodySource) | dtype::kRetrySource);
    int result = kPass;
    for (std::uint16_t attempt = 0; attempt < attempts; ++attempt) {
        // 65,535 attempts of a block that keeps failing are many minutes of traffic: a
        // stop or a failed link ends them.
        if (halted()) {
            result = kFileError;
            break;
        }
        retryIndex_ = 0;
        const int outcome = runRetryBlock(result);
        if (outcome == kFileError) {
            result = kFileError;
            break;
        }
        if (result >= kPass) {
            break;
        }
    }
    dataType_ = static_cast<std::uint16_t>(dataType_ & ~dtype::kRetrySource);
    if (bodyWasSource) {
        dataType_ = static_cast<std::uint16_t>(dataType_ | dtype::kBodySource);
    }
    return result;
}

int ispVME::runRetryBlock(int& result) {
    for (;;) {
        if (halted()) {
            return kFileError;
        }
        const std::uint8_t opcode = readVmeByte();
        bool sound = true;
        if (runCommonOpcode(opcode, sound)) {
            if (!sound) {
                return kFileError;
            }
            continue;
        }
        switch (opcode) {
            case op::kHir:
            case op::kTir:
            case op::kHdr:
            case op::kTdr:
                if (padOpcode(opcode) != kPass) {
                    return kFileError;
                }
                break;
            case op::kState: {
                const ProgramState state = programState(readVmeByte());
                // Re-entering DRPAUSE goes through DRCAPTURE, so the device captures anew.
                if (state.tap == jtag::TapState::DrPause &&
                    tapState_.tap == jtag::TapState::DrPause) {
                    tapMove(jtag::TapState::DrCapture);
                }
                tapMove(state);
                break;
            }
            case op::kSir:
            case op::kSdr: {
                const int shift = shiftInstructionOrData(opcode);
                // A malformed shift is no verification failure worth another attempt.
                if (shift == kFileError) {
                    return kFileError;
                }
                result = shift;
                break;
            }
            case op::kBodyEnd:
                return kPass;
            default:
                return kFileError;
        }
    }
}

int ispVME::pairTableOpcode() {
    std::uint16_t count = 0;
    if (!readCount(count)) {
        return kFileError;
    }
    pairs_.clear();
    firstMarkedPair_ = -1;
    pairBySecond_.clear();
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t first = 0;
        std::uint16_t second = 0;
        if (!readCount(first) || !readCount(second)) {
            return kFileError;
        }
        pairs_.push_back({first, second, false});
        if (pairBySecond_.size() <= second) {
            pairBySecond_.resize(static_cast<std::size_t>(second) + 1, -1);
        }
        if (pairBySecond_[second] < 0) {
            pairBySecond_[second] = i;
        }
    }
    return kPass;
}

int ispVME::shiftUpDownOpcode(std::uint16_t pendingFlag) {
    const std::uint8_t step = readVmeByte();
    shiftAmount_ = static_cast<std::uint16_t>(bodyCounter_ * step);
    flow_ = static_cast<std::uint16_t>(flow_ | pendingFlag);
    return kPass;
}

void ispVME::applyWalkingShifts() {
    if ((flow_ & flow::kShiftDownPending) != 0) {
        shiftBitsDown(shiftAmount_);
        flow_ = static_cast<std::uint16_t>(flow_ & ~flow::kShiftDownPending);
    }
    if ((flow_ & flow::kShiftUpPending) != 0) {
        shiftBitsUp(shiftAmount_);
        flow_ = static_cast<std::uint16_t>(flow_ & ~flow::kShiftUpPending);
    }
}

// Each non-zero byte is shifted left, one step at a time, `amount` times; when it runs
// empty its bit reappears in bit 0 of the byte before it (towards byte 0), and leaves the
// field past byte 0. Computed in closed form: the byte runs empty after 8 - (lowest set
// bit) steps, and a single bit crosses a whole byte every 8 steps.
void ispVME::shiftBitsUp(std::uint16_t amount) {
    const std::size_t bytes = std::min<std::size_t>((dataLength_ + 7u) / 8u, tdi_.size());
    if (amount == 0) {
        return;
    }
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint8_t value = tdi_[i];
        if (value == 0) {
            continue;
        }
        const std::size_t toEmpty = 8u - static_cast<std::size_t>(lowestSetBit(value));
        if (amount < toEmpty) {
            tdi_[i] = static_cast<std::uint8_t>(value << amount);
            continue;
        }
        const std::size_t remaining = amount - toEmpty;
        const std::size_t crossed = remaining / 8 + 1;
        const std::size_t cleared = std::min(crossed, i + 1);
        std::fill_n(tdi_.begin() + static_cast<std::ptrdiff_t>(i + 1 - cleared), cleared, 0);
        if (crossed <= i) {
            tdi_[i - crossed] = static_cast<std::uint8_t>(kLeastSignificantBit << (remaining % 8));
        }
    }
}

// The mirror image towards the least significant end: a bit leaving bit 0 of a byte
// reappears in bit 7 of the next byte (index + 1), which fits the field's order of most
// significant bit of byte 0 first. The walk resumes after the byte where the bit landed,
// so a moved bit is not shifted twice.
void ispVME::shiftBitsDown(std::uint16_t amount) {
    const std::size_t bytes = std::min<std::size_t>((dataLength_ + 7u) / 8u, tdi_.size());
    if (amount == 0) {
        return;
    }
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint8_t value = tdi_[i];
        if (value == 0) {
            continue;
        }
        const std::size_t toEmpty = static_cast<std::size_t>(highestSetBit(value)) + 1u;
        if (amount < toEmpty) {
            tdi_[i] = static_cast<std::uint8_t>(value >> amount);
            continue;
        }
        const std::size_t remaining = amount - toEmpty;
        const std::size_t landing = i + remaining / 8 + 1;
        const std::size_t clearedEnd = std::min(landing, bytes);
        std::fill_n(tdi_.begin() + static_cast<std::ptrdiff_t>(i), clearedEnd - i, 0);
        if (landing < bytes) {
            tdi_[landing] = static_cast<std::uint8_t>(kMostSignificantBit >> (remaining % 8));
        }
        i = landing;
    }
}

int ispVME::readAndSaveShift() {
    const std::size_t bits = dataLength_;
    const bool tdiPresent = (dataType_ & dtype::kTdiPresent) != 0;
    std::uint8_t save = 0;
    std::uint8_t data = 0;
    for (std::size_t j = 0; j < bits; ++j) {
        if (halted()) {
            return kFileError;
        }
        const std::size_t k = j / 8;
        if (j % 8 == 0) {
            save = saveMask_[k];
            data = tdiPresent ? tdi_[k] : 0;
            tdo_[k] = 0;
        }
        const int shift = 7 - static_cast<int>(j % 8);
        const bool d = readTDOBit() != 0;
        const bool t = ((data >> shift) & 1) != 0;
        if (((save >> shift) & 1) != 0) {
            if (j < pairBySecond_.size() && pairBySecond_[j] >= 0) {
                const std::int32_t index = pairBySecond_[j];
                pairs_[static_cast<std::size_t>(index)].marked = true;
                if (firstMarkedPair_ < 0 || index < firstMarkedPair_) {
                    firstMarkedPair_ = index;
                }
            }
            setBit(tdo_, j, t);
        } else {
            setBit(tdo_, j, d);
        }
        setVmePin(kPinTdi, t ? 1 : 0);
        if (j + 1 < bits) {
            pulseVmeTCK();
        }
    }
    if (firstMarkedPair_ >= 0) {
        const Pair& pair = pairs_[static_cast<std::size_t>(firstMarkedPair_)];
        if (pair.first < bits && pair.second < bits) {
            setBit(tdo_, pair.second, !bit(tdo_, pair.first));
        }
    }

    // Write the merged register back.
    if (tdrLength_ > 0) {
        pulseVmeTCK();
        padShift(tdr_, tdrLength_);
    }
    tapMove(jtag::TapState::DrPause);
    tapMove(jtag::TapState::DrShift);
    if (hdrLength_ > 0) {
        padShift(hdr_, hdrLength_);
        pulseVmeTCK();
    }
    const std::size_t copy = std::min({bits / 8 + 1, tdo_.size(), tdi_.size()});
    std::copy_n(tdo_.begin(), copy, tdi_.begin());
    dataType_ = static_cast<std::uint16_t>(dataType_ & ~(dtype::kTdoPresent | dtype::kReadAndSave));
    shiftWithoutRead();
    return kPass;
}

}  // namespace fennick
