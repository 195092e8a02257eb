/*
 * Turns one SVF operation at a time into TCK, TMS and TDI changes on the borrowed pins, while
 * state_ mirrors where the TAP stands so that the next walk starts from the right place. play()
 * picks the action by the operation's kind and hands scans to scan(). begin() comes first, because
 * state_ starts as Reset before any clock has been sent. A failed compare returns false with its
 * text in failure_, but a halt returns true, so the caller has to ask halted() as well.
 */
#include "jtag/SvfPinPlayer.h"

#include <algorithm>

namespace fennick::jtag {

namespace {

// Enough from any TAP state. Shift-DR needs all five: Exit1, Update, Select-DR, Select-IR, Reset.
constexpr int kResetClocks = 5;
constexpr std::size_t kFullHexBits = 128;  // longer scans show a window of bits
constexpr std::size_t kWindowBits = 64;
constexpr std::uint64_t kWaitPieceClocks = 1U << 16;
constexpr const char* kNoTrstPin = "no TRST pin: using a TMS reset";

}  // namespace

std::string scanName(const SvfOperation& scan) {
    std::string name = std::string(scan.ir ? "SIR " : "SDR ") + std::to_string(scan.dataBits);
    // Header and data bits must not exceed the scan's length, or this unsigned difference wraps.
    // 20 bits with 10 header and 8 data bits leave a trailer of 2.
    const std::size_t trailer = scan.tdi.size() - scan.headerBits - scan.dataBits;
    if (scan.headerBits != 0 || trailer != 0) {
        name += " (+ " + std::to_string(scan.headerBits) + " header, " + std::to_string(trailer) +
                " trailer bits)";
    }
    return name;
}

std::string describeMismatch(const SvfOperation& scan, const SvfBits& captured) {
    const std::size_t total = scan.tdi.size();
    // A capture shorter than the scan is padded with zeros, so the word reads below stay inside
    // the string.
    SvfBits got(total);
    got.copyFrom(captured, 0, std::min(total, captured.size()), 0);
    // The compared bits that differ, 64 at a time from `first`.
    const auto badAt = [&](std::size_t first, std::size_t count) {
        return scan.mask.bitsAt(first, count) &
               (scan.expected.bitsAt(first, count) ^ got.bitsAt(first, count));
    };
    const auto firstBadIn = [&](std::size_t first, std::size_t count) {
        for (std::size_t i = 0; i < count; i += 64) {
            const std::uint64_t bad = badAt(first + i, std::min<std::size_t>(64, count - i));
            if (bad != 0) {
                // The lowest set bit is the one shifted first: bad = 0x8 in the second word gives
                // bit 64 + 3 = 67. A result of `total` means no mismatch.
                return first + i + static_cast<std::size_t>(__builtin_ctzll(bad));
            }
        }
        return total;
    };
    // Show the statement's own bits, as the file writes them, when the mismatch is there;
    // the whole scan when a header or trailer bit differs.
    const std::size_t dataEnd = scan.headerBits + scan.dataBits;
    std::size_t regionFirst = scan.headerBits;
    std::size_t regionCount = scan.dataBits;
    const std::size_t firstBad = firstBadIn(0, total);
    if (firstBad < scan.headerBits || firstBadIn(dataEnd, total - dataEnd) < total) {
        regionFirst = 0;
        regionCount = total;
    }
    std::size_t first = regionFirst;
    std::size_t count = regionCount;
    std::string where;
    if (regionCount > kFullHexBits) {
        // The window starts at a multiple of 64 within the region. With 10 header bits, 1000 data
        // bits and the first mismatch at bit 210, the offset is 200, first is 10 + 192 = 202, and
        // the text says bits 255..192 of 1000.
        const std::size_t offset = firstBad >= total ? 0 : firstBad - regionFirst;
        first = regionFirst + (offset / kWindowBits) * kWindowBits;
        count = std::min(kWindowBits, regionFirst + regionCount - first);
        where = " (bits " + std::to_string(first - regionFirst + count - 1) + ".." +
                std::to_string(first - regionFirst) + " of " + std::to_string(regionCount) + ")";
    }
    return "line " + std::to_string(scan.line) + ": TDO mismatch in " + scanName(scan) +
           ": expected " + scan.expected.hex(first, count) + ", captured " + got.hex(first, count) +
           ", mask " + scan.mask.hex(first, count) + where;
}

std::vector<bool> scanEntryPath(TapState from, bool ir) {
    const TapState shift = ir ? TapState::IrShift : TapState::DrShift;
    const TapState ownPause = ir ? TapState::IrPause : TapState::DrPause;
    // The shortest way back would be Exit2 and Shift, which resumes the earlier scan without
    // updating its bits or capturing new ones.
    if (from == ownPause) {
        // Exit2, Update, Select-DR (, Select-IR), Capture, Shift.
        return ir ? std::vector<bool>{true, true, true, true, false, false}
                  : std::vector<bool>{true, true, true, false, false};
    }
    return shortestTmsPath(from, shift);
}

// The TAP samples TMS on the rising edge, so TMS is set before it. TCK is left high, and state_
// moves with the clock.
void SvfPinPlayer::clockTms(bool tms) {
    pins_.setTms(tms);
    pins_.setTck(false);
    pins_.setTck(true);
    state_ = nextTapState(state_, tms);
}

void SvfPinPlayer::tmsReset() {
    for (int i = 0; i < kResetClocks; ++i) {
        clockTms(true);
    }
    state_ = TapState::Reset;
}

void SvfPinPlayer::walk(TapState to) {
    // Reset is clocked in full even if state_ already says Reset, so it does not depend on state_
    // being right.
    if (to == TapState::Reset) {
        tmsReset();
        return;
    }
    for (const bool tms : shortestTmsPath(state_, to)) {
        clockTms(tms);
    }
}

void SvfPinPlayer::begin() {
    tmsReset();
}

bool SvfPinPlayer::scan(const SvfOperation& op) {
    const std::size_t total = op.tdi.size();
    // Passing through Shift would shift at least one bit, so an empty scan goes straight to its
    // end state.
    if (total == 0) {
        if (op.endState != state_) {
            walk(op.endState);
        }
        return true;
    }
    for (const bool tms : scanEntryPath(state_, op.ir)) {
        clockTms(tms);
    }
    SvfBits captured;
    if (op.compare) {
        captured.assign(total, false);
    }
    bool mismatch = false;
    for (std::size_t i = 0; i < total; ++i) {
        if (halted()) {
            // Stopped, or the adapter is gone: a scan of a whole bitstream is hours of
            // frames, so it ends here rather than at its last bit.
            return true;
        }
        // The last bit is shifted by the same clock that leaves Shift, so TMS must be high before
        // that clock.
        if (i + 1 == total) {
            pins_.setTms(true);
        }
        pins_.setTdi(op.tdi[i]);
        pins_.setTck(false);
        // TDO changes on the falling edge, so it is read between TCK low and TCK high. Bits that
        // are not compared cost no sample and stay 0 in `captured`.
        if (op.compare && op.mask[i]) {
            const bool tdo = pins_.readTdo();
            captured.set(i, tdo);
            mismatch = mismatch || tdo != op.expected[i];
        }
        pins_.setTck(true);
    }
    // The loop drives the pins without clockTms(), so the move to Exit1 is recorded by hand.
    state_ = op.ir ? TapState::IrExit1 : TapState::DrExit1;
    walk(op.endState);
    if (mismatch) {
        failure_ = describeMismatch(op, captured);
        return false;
    }
    return true;
}

bool SvfPinPlayer::play(const SvfOperation& op) {
    switch (op.kind) {
        case SvfOperation::Kind::Scan:
            return scan(op);
        case SvfOperation::Kind::Move:
            if (op.path.empty()) {
                // A move to Reset always clocks; a move to where the TAP is does nothing.
                if (op.endState == TapState::Reset || op.endState != state_) {
                    walk(op.endState);
                }
                return true;
            }
            for (const TapState step : op.path) {
                bool tms = false;
                if (tmsForStep(state_, step, tms)) {
                    clockTms(tms);
                } else {
                    tmsReset();  // the reader lets only Reset be out of reach
                }
                state_ = step;
            }
            return true;
        case SvfOperation::Kind::Wait: {
            // The TMS level that enters a stable state also holds the TAP there (1 for Reset, 0
            // for Idle and Pause), so no TMS change is needed before the pulses.
            if (op.runState != state_) {
                walk(op.runState);
            }
            // Long waits go in pieces so a stop request is seen within one of them.
            for (std::uint64_t left = waitClocks(op); left > 0 && !halted();) {
                // 150000 clocks go out as 65536, 65536 and 18928.
                const std::uint64_t piece = std::min(left, kWaitPieceClocks);
                pins_.pulseTck(static_cast<std::int64_t>(piece));
                left -= piece;
            }
            if (op.endState != state_) {
                walk(op.endState);
            }
            return true;
        }
        case SvfOperation::Kind::TrstReset:
            if (log_ != nullptr) {
                log_->writeLog(kNoTrstPin, true);
            }
            tmsReset();
            return true;
        case SvfOperation::Kind::Frequency:
            return true;
    }
    return true;
}

}  // namespace fennick::jtag
