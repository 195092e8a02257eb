/*
 * Turns a stream of TAP clocks into a list of finished scans and an ordered list of steps. In
 * clocked(), a Capture state starts a fresh current_, shift clocks append bits to it, and Update
 * moves it into scans_ and adds a step that refers to it by index. Clocks that stay in a stable
 * state outside a scan go through waitIn(), which extends the last step where it can. The flag
 * scanning_ decides whether pause clocks belong to the open scan or count as a wait between scans.
 */
#include "sim/ScanRecorder.h"

#include <algorithm>

namespace fennick::sim {

using jtag::TapState;

namespace {

const char* kindName(ScanKind kind) {
    return kind == ScanKind::Ir ? "IR" : "DR";
}

bool isShift(TapState state) {
    return state == TapState::DrShift || state == TapState::IrShift;
}

bool isPause(TapState state) {
    return state == TapState::DrPause || state == TapState::IrPause;
}

}  // namespace

// Bits are taken by the state before the edge: the edge that leaves Shift still moves a bit, while
// the one from Capture into Shift moves none. An 8-bit scan without a pause is therefore seven
// Shift-to-Shift clocks plus one Shift-to-Exit1 clock.
void ScanRecorder::clocked(TapState before, TapState after, bool tdi, bool tdo) {
    visited_ |= (1U << static_cast<unsigned>(before)) | (1U << static_cast<unsigned>(after));
    if (scanning_ && isShift(before)) {
        current_.tdi.push_back(tdi);
        current_.tdo.push_back(tdo);
        // A pending sample belongs to the bit now leaving; clearing the flag afterwards keeps it
        // from marking the next bit too.
        current_.sampled.push_back(sampledHere_);
        sampledHere_ = false;
    } else if (before == after && isPause(before)) {
        if (scanning_) {
            current_.pauseClocks += 1;
        } else {
            waitIn(before, 1);
        }
    } else if (before == after && jtag::isStableState(before)) {
        waitIn(before, 1);
    }

    // From here on the code reacts to entering a state, so further clocks spent in Reset add no
    // second Reset step.
    if (after == before) {
        return;
    }
    switch (after) {
        case TapState::IrCapture:
        case TapState::DrCapture:
            // Wipes whatever the previous scan left, including its instructions, so
            // scanInstructions() has to be called after this clock and not before it.
            current_ = Scan{};
            current_.kind = after == TapState::IrCapture ? ScanKind::Ir : ScanKind::Dr;
            scanning_ = true;
            sampledHere_ = false;
            break;
        case TapState::IrPause:
        case TapState::DrPause:
            current_.pauses += scanning_ ? 1 : 0;
            break;
        case TapState::IrUpdate:
        case TapState::DrUpdate:
            if (scanning_) {
                scans_.push_back(std::move(current_));
                current_ = Scan{};
                // The index is taken after the push: the first finished scan gives a size of 1 and
                // so index 0.
                steps_.push_back(Step{Step::Kind::Scan, scans_.size() - 1, after, 0});
                scanning_ = false;
            }
            break;
        case TapState::Reset:
            scanning_ = false;
            steps_.push_back(Step{Step::Kind::Reset, 0, TapState::Reset, 0});
            break;
        default:
            break;
    }
}

void ScanRecorder::stayed(TapState state, std::uint64_t count) {
    if (count == 0) {
        return;
    }
    if (scanning_ && isPause(state)) {
        current_.pauseClocks += count;
    } else if (jtag::isStableState(state)) {
        waitIn(state, count);
    }
}

void ScanRecorder::scanInstructions(std::vector<std::uint64_t> instructions) {
    if (scanning_) {
        current_.instructions = std::move(instructions);
    }
}

void ScanRecorder::sampled() {
    sampledHere_ = scanning_;
}

void ScanRecorder::poweredOn() {
    scanning_ = false;
    current_ = Scan{};
    steps_.push_back(Step{Step::Kind::Reset, 0, TapState::Reset, 0});
}

// Merges with the last step if that is a wait in the same state: 5 clocks in a state followed by
// stayed() with 100 give one step of 105. A scan or reset in between starts a new step.
void ScanRecorder::waitIn(TapState state, std::uint64_t count) {
    if (!steps_.empty() && steps_.back().kind == Step::Kind::Wait && steps_.back().state == state) {
        steps_.back().clocks += count;
        return;
    }
    steps_.push_back(Step{Step::Kind::Wait, 0, state, count});
}

// The pointers lead into scans_, so they hold until another scan completes, which may reallocate
// the vector, or until clear().
std::vector<const ScanRecorder::Scan*> ScanRecorder::scans(ScanKind kind) const {
    std::vector<const Scan*> out;
    for (const Scan& scan : scans_) {
        if (scan.kind == kind) {
            out.push_back(&scan);
        }
    }
    return out;
}

std::uint64_t ScanRecorder::clocksIn(TapState state) const {
    std::uint64_t clocks = 0;
    for (const Step& step : steps_) {
        if (step.kind == Step::Kind::Wait && step.state == state) {
            clocks += step.clocks;
        }
    }
    return clocks;
}

std::size_t ScanRecorder::resets() const {
    return static_cast<std::size_t>(std::count_if(
        steps_.begin(), steps_.end(), [](const Step& s) { return s.kind == Step::Kind::Reset; }));
}

void ScanRecorder::clear() {
    scans_.clear();
    steps_.clear();
    current_ = Scan{};
    scanning_ = false;
    sampledHere_ = false;
    visited_ = 0;
}

// TDO bits, samples, pauses and instructions play no part. The common scans are compared before
// the counts, so 3 scans against 5 is reported as such when the first three agree.
std::string ScanRecorder::scanDifference(const ScanRecorder& other) const {
    const std::size_t common = std::min(scans_.size(), other.scans_.size());
    for (std::size_t i = 0; i < common; ++i) {
        const Scan& a = scans_[i];
        const Scan& b = other.scans_[i];
        const std::string where = "scan " + std::to_string(i) + ": ";
        if (a.kind != b.kind) {
            return where + kindName(a.kind) + " against " + kindName(b.kind);
        }
        if (a.tdi.size() != b.tdi.size()) {
            return where + kindName(a.kind) + " of " + std::to_string(a.tdi.size()) +
                   " bits against " + std::to_string(b.tdi.size());
        }
        if (a.tdi != b.tdi) {
            std::size_t bit = 0;
            // Needs no bound, because the lengths are equal and the contents are known to differ.
            while (a.tdi[bit] == b.tdi[bit]) {
                ++bit;
            }
            return where + kindName(a.kind) + " TDI differs from bit " + std::to_string(bit);
        }
    }
    if (scans_.size() != other.scans_.size()) {
        return std::to_string(scans_.size()) + " scans against " +
               std::to_string(other.scans_.size());
    }
    return {};
}

}  // namespace fennick::sim
