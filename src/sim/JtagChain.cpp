/*
 * Turns the adapter's pin commands into clock edges and walks a row of simulated devices through
 * one shared TAP controller. The command methods only set pin levels or sample TDO; register work
 * happens in risingEdge, which setTck calls when the clock goes from low to high. TMS and TDI must
 * therefore be set before the clock rises. pulseTck reaches the same result by count, with a
 * shortcut for long waits. An attached recorder is told of clocks, samples and power-on.
 */
#include "sim/JtagChain.h"

namespace fennick::sim {

using jtag::TapState;

namespace {
constexpr std::uint8_t kSignalMask = 0xF0;
constexpr std::uint8_t kTdiSignal = 0x10;
constexpr std::uint8_t kTmsSignal = 0x20;
constexpr std::uint8_t kTckSignal = 0x80;
constexpr std::uint8_t kTdiLevelBit = 0x01;
constexpr std::uint8_t kTmsLevelBit = 0x02;
constexpr std::uint8_t kTckLevelBit = 0x08;
}  // namespace

void JtagChain::addDevice(std::unique_ptr<JtagDevice> device) {
    devices_.push_back(std::move(device));
}

bool JtagChain::applyCommand(std::uint8_t code) {
    // The high nibble picks the pin and the low nibble holds its level: 0x22 gives 0x20 for TMS
    // with bit 0x02 set, so TMS goes high. 0x40 falls to the default and is accepted without
    // taking a sample, while 0xFF is refused.
    switch (code & kSignalMask) {
        case kTdiSignal:
            setTdi((code & kTdiLevelBit) != 0);
            return true;
        case kTmsSignal:
            setTms((code & kTmsLevelBit) != 0);
            return true;
        case kTckSignal:
            setTck((code & kTckLevelBit) != 0);
            return true;
        default:
            return code == kSampleTdo;
    }
}

std::size_t JtagChain::playCommands(const std::uint8_t* codes, std::size_t count,
                                    std::uint8_t* tdoLevels) {
    std::size_t samples = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (codes[i] == kSampleTdo) {
            tdoLevels[samples++] = sampleTdo() ? 1 : 0;
        } else {
            // The start and end codes (0xFF, 0x0F) switch the pin drivers on and off on the
            // real adapter; the model keeps its pins driven and has nothing to do.
            applyCommand(codes[i]);
        }
    }
    return samples;
}

void JtagChain::setTck(bool level) {
    // A repeated high level is no edge, so 0x88 sent twice in a row clocks the chain once.
    const bool rising = level && !tck_;
    tck_ = level;
    if (rising) {
        risingEdge();
    }
}

void JtagChain::risingEdge() {
    ++risingEdges_;
    // Captures, shifts and idle clocks belong to the state held before the edge, updates and
    // resets to the state it enters. The edge that leaves a shift state therefore still shifts one
    // last bit.
    const TapState before = tap_.state();
    bool out = tdi_;  // what leaves at TDO on a shift; an empty chain passes TDI through
    switch (before) {
        case TapState::IrCapture:
            for (auto& d : devices_) {
                d->captureIr();
            }
            break;
        case TapState::IrShift:
            for (auto& d : devices_) {
                // The bit leaving one device enters the next on this same edge, so the order of
                // devices_ is the order of the chain.
                out = d->shiftIr(out);
            }
            break;
        case TapState::DrCapture:
            for (auto& d : devices_) {
                d->captureDr();
            }
            break;
        case TapState::DrShift:
            for (auto& d : devices_) {
                out = d->shiftDr(out);
            }
            break;
        case TapState::Idle:
            for (auto& d : devices_) {
                d->idleClocks(1);
            }
            break;
        default:
            break;
    }
    const TapState after = tap_.clock(tms_);
    if (after == TapState::IrUpdate) {
        for (auto& d : devices_) {
            d->updateIr();
        }
    } else if (after == TapState::DrUpdate) {
        for (auto& d : devices_) {
            d->updateDr();
        }
    } else if (after == TapState::Reset && before != TapState::Reset) {
        for (auto& d : devices_) {
            d->reset();
        }
    }
    if (recorder_ != nullptr) {
        recorder_->clocked(before, after, tdi_, out);
        // On the way into a DR capture these are the instructions in force for the coming scan; on
        // the way into an IR capture, those it may replace.
        if (after != before && (after == TapState::DrCapture || after == TapState::IrCapture)) {
            std::vector<std::uint64_t> instructions;
            instructions.reserve(devices_.size());
            for (const auto& d : devices_) {
                instructions.push_back(d->instruction());
            }
            recorder_->scanInstructions(std::move(instructions));
        }
    }
}

void JtagChain::pulseTck(std::uint64_t count) {
    const TapState s = tap_.state();
    const bool stable =
        (s == TapState::Reset && tms_) ||
        (!tms_ && (s == TapState::Idle || s == TapState::DrPause || s == TapState::IrPause));
    if (stable && count > 1) {
        if (s == TapState::Idle) {
            for (auto& d : devices_) {
                d->idleClocks(count);
            }
        }
        risingEdges_ += count;
        // The pin ends high, as the loop below would leave it, so the next edge needs a low level
        // first.
        tck_ = true;
        if (recorder_ != nullptr) {
            recorder_->stayed(s, count);
        }
        return;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        setTck(false);
        setTck(true);
    }
}

bool JtagChain::tdo() const {
    if (stuckTdo_) {
        return *stuckTdo_;
    }
    if (devices_.empty()) {
        return tdi_;
    }
    switch (tap_.state()) {
        case TapState::IrShift:
            return devices_.back()->tdoIr();
        case TapState::DrShift:
            return devices_.back()->tdoDr();
        default:
            return true;
    }
}

bool JtagChain::sampleTdo() {
    ++tdoSamples_;
    if (recorder_ != nullptr) {
        recorder_->sampled();
    }
    return tdo();
}

// The edge and sample counts, a stuck TDO level and the attached recorder are kept.
void JtagChain::powerOn() {
    tap_.reset();
    tck_ = tms_ = tdi_ = false;
    for (auto& d : devices_) {
        d->reset();
    }
    if (recorder_ != nullptr) {
        recorder_->poweredOn();
    }
}

}  // namespace fennick::sim
