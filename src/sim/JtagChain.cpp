#include "sim/JtagChain.h"

namespace fennick::sim {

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
    switch (before) {
        case TapState::CaptureIr:
            for (auto& d : devices_) {
                d->captureIr();
            }
            break;
        case TapState::ShiftIr: {
            bool in = tdi_;
            for (auto& d : devices_) {
                in = d->shiftIr(in);
            }
            break;
        }
        case TapState::CaptureDr:
            for (auto& d : devices_) {
                d->captureDr();
            }
            break;
        case TapState::ShiftDr: {
            bool in = tdi_;
            for (auto& d : devices_) {
                in = d->shiftDr(in);
            }
            break;
        }
        case TapState::RunTestIdle:
            for (auto& d : devices_) {
                d->idleClocks(1);
            }
            break;
        default:
            break;
    }
    const TapState after = tap_.clock(tms_);
    if (after == TapState::UpdateIr) {
        for (auto& d : devices_) {
            d->updateIr();
        }
    } else if (after == TapState::UpdateDr) {
        for (auto& d : devices_) {
            d->updateDr();
        }
    } else if (after == TapState::TestLogicReset && before != TapState::TestLogicReset) {
        for (auto& d : devices_) {
            d->reset();
        }
    }
}

void JtagChain::pulseTck(std::uint64_t count) {
    const TapState s = tap_.state();
    const bool stable =
        (s == TapState::TestLogicReset && tms_) ||
        (!tms_ && (s == TapState::RunTestIdle || s == TapState::PauseDr || s == TapState::PauseIr));
    if (stable && count > 1) {
        if (s == TapState::RunTestIdle) {
            for (auto& d : devices_) {
                d->idleClocks(count);
            }
        }
        risingEdges_ += count;
        tck_ = true;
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
        case TapState::ShiftIr:
            return devices_.back()->tdoIr();
        case TapState::ShiftDr:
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
}

}  // namespace fennick::sim
