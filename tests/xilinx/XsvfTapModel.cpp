/*
 * Simulates one JTAG device at its pins by stepping through a TAP state table. The pin setters
 * only store levels; when TCK goes from low to high, the action of the current state runs first
 * and the table then gives the next state, so a capture, shift or update takes effect on the edge
 * that leaves its state. The instruction stored in Update-IR decides which data register the next
 * Capture-DR selects and what TDO shows while it shifts.
 */
#include "XsvfTapModel.h"

#include <algorithm>

namespace fennick::xsvftest {

namespace {
enum : std::uint8_t {
    kReset,
    kIdle,
    kDrSelect,
    kDrCapture,
    kDrShift,
    kDrExit1,
    kDrPause,
    kDrExit2,
    kDrUpdate,
    kIrSelect,
    kIrCapture,
    kIrShift,
    kIrExit1,
    kIrPause,
    kIrExit2,
    kIrUpdate
};

// IEEE 1149.1 state diagram: [state][tms].
constexpr std::uint8_t kNext[16][2] = {
    {kIdle, kReset},       {kIdle, kDrSelect},    {kDrCapture, kIrSelect}, {kDrShift, kDrExit1},
    {kDrShift, kDrExit1},  {kDrPause, kDrUpdate}, {kDrPause, kDrExit2},    {kDrShift, kDrUpdate},
    {kIdle, kDrSelect},    {kIrCapture, kReset},  {kIrShift, kIrExit1},    {kIrShift, kIrExit1},
    {kIrPause, kIrUpdate}, {kIrPause, kIrExit2},  {kIrShift, kIrUpdate},   {kIdle, kDrSelect}};
}  // namespace

// Starts with IDCODE selected, which is also what an edge in Test-Logic-Reset restores.
XsvfTapModel::XsvfTapModel(Config config) : config_(config), instruction_(config.idcodeOpcode) {}

std::uint8_t XsvfTapModel::nextState(std::uint8_t state, bool tms) {
    return kNext[state & 0x0F][tms ? 1 : 0];
}

void XsvfTapModel::setTck(int level) {
    const bool high = level != 0;
    // tck_ starts high, so a first high level is no edge: TCK has to go low once before the TAP
    // moves.
    if (high && !tck_) {
        risingEdge();
    }
    tck_ = high;
}

int XsvfTapModel::tdo() const {
    if (state_ == kIrShift) {
        return ir_.empty() ? 1 : ir_.front();
    }
    if (state_ == kDrShift) {
        if (fixedDr_) {
            return dr_.empty() ? 1 : dr_.front();
        }
        // The count of bits shifted in doubles as the read position: after three shifts TDO shows
        // loaded_[3], and ones once loaded_ runs out.
        const std::size_t k = shiftedIn_.size();
        return k < loaded_.size() ? loaded_[k] : 1;
    }
    return 1;
}

void XsvfTapModel::risingEdge() {
    ++risingEdges_;
    switch (state_) {
        case kReset:
            instruction_ = config_.idcodeOpcode;
            bypass_ = false;
            break;
        case kIrCapture:
            // IEEE: the two bits nearest TDO capture 01.
            ir_.assign(static_cast<std::size_t>(config_.irLength), 0);
            ir_[0] = 1;
            break;
        case kIrShift:
            if (!ir_.empty()) {
                ir_.pop_front();
                ir_.push_back(tdi_ ? 1 : 0);
            }
            break;
        case kIrUpdate: {
            // Opcodes beyond 32 bits keep their low 32 bits; BYPASS is all ones however long.
            std::uint32_t value = 0;
            bool allOnes = true;
            for (std::size_t i = 0; i < ir_.size(); ++i) {
                if (i < 32) {
                    // The first bit shifted in ends up nearest TDO and becomes bit 0, so
                    // 0,0,0,0,1,0,0,0 gives 0x10.
                    value |= static_cast<std::uint32_t>(ir_[i]) << i;
                }
                allOnes = allOnes && ir_[i] != 0;
            }
            instruction_ = value;
            bypass_ = allOnes;
            break;
        }
        case kDrCapture:
            dr_.clear();
            shiftedIn_.clear();
            if (bypass_) {
                fixedDr_ = true;
                dr_.push_back(0);
            } else if (instruction_ == config_.idcodeOpcode) {
                fixedDr_ = true;
                for (int i = 0; i < 32; ++i) {
                    dr_.push_back(static_cast<std::uint8_t>((config_.idcode >> i) & 1u));
                }
            } else {
                fixedDr_ = false;
                // An opcode used for the first time gets an empty entry here, so its register
                // reads as ones.
                loaded_ = kept_[instruction_];
                for (std::uint32_t opcode : config_.statusOpcodes) {
                    if (opcode == instruction_) {
                        // Fewer than two kept bits are padded with ones so that both status bits
                        // exist.
                        loaded_.resize(std::max<std::size_t>(loaded_.size(), 2), 1);
                        loaded_[0] = 1;
                        loaded_[1] = 0;
                    }
                }
            }
            break;
        case kDrShift:
            if (fixedDr_) {
                if (!dr_.empty()) {
                    dr_.pop_front();
                    dr_.push_back(tdi_ ? 1 : 0);
                }
            } else {
                shiftedIn_.push_back(tdi_ ? 1 : 0);
            }
            break;
        case kDrUpdate:
            if (!fixedDr_) {
                // Going from Capture-DR to Update-DR without a shift stores an empty value.
                kept_[instruction_] = shiftedIn_;
                drUpdates_.push_back(shiftedIn_);
            }
            break;
        default:
            break;
    }
    state_ = nextState(state_, tms_);
    visited_ |= 1u << state_;
}

}  // namespace fennick::xsvftest
