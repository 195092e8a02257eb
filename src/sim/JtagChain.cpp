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

void JtagChain::setTck(bool level) {
    const bool rising = level && !tck_;
    tck_ = level;
    if (rising) {
        risingEdge();
    }
}

void JtagChain::risingEdge() {
    ++risingEdges_;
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
