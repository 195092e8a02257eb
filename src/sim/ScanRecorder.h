#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jtag/TapState.h"
#include "sim/PackedBits.h"

namespace fennick::sim {

enum class ScanKind : std::uint8_t { Ir, Dr };

// Watches a JTAG chain clock by clock and keeps what a host did with it: every completed
// scan (Capture to Update) with the bits shifted in at TDI and out at TDO, the clocks
// spent waiting in the stable states between scans, and every entry into
// Test-Logic-Reset. Attach it with JtagChain::setRecorder. Two runs that produced the
// same scans compare equal scan by scan, whatever TMS walks took them there.
class ScanRecorder {
  public:
    struct Scan {
        ScanKind kind = ScanKind::Dr;
        // In shift order: bit 0 is the first bit clocked in (and out).
        PackedBits tdi;
        PackedBits tdo;
        // Bit k set: the host sampled TDO while bit k was waiting at TDO.
        PackedBits sampled;
        // Clocks spent in Pause-IR or Pause-DR on the way (the scan goes on after a pause),
        // and how often it went into the pause state.
        std::uint64_t pauseClocks = 0;
        std::uint32_t pauses = 0;
        // Each device's instruction as the scan began, device 0 (nearest TDI) first.
        std::vector<std::uint64_t> instructions;
    };
    // What the chain did, in order.
    struct Step {
        enum class Kind : std::uint8_t { Scan, Wait, Reset };
        Kind kind = Kind::Wait;
        std::size_t scan = 0;  // Scan: index into scans()
        // Wait: the stable state and the clocks that kept the TAP in it (the clock that
        // leaves it is not counted). Consecutive clocks in one state make one step.
        jtag::TapState state = jtag::TapState::Reset;
        std::uint64_t clocks = 0;
    };

    // Called by the chain on every rising TCK edge: the state before and after it, TDI
    // as it stood and the bit that left the chain at TDO (meaningful in the shift states).
    void clocked(jtag::TapState before, jtag::TapState after, bool tdi, bool tdo);
    // `count` clocks that left the TAP in `state` (the chain's fast path for long waits).
    void stayed(jtag::TapState state, std::uint64_t count);
    // The devices' instructions as the scan that just reached Capture began.
    void scanInstructions(std::vector<std::uint64_t> instructions);
    // The host sampled TDO.
    void sampled();
    // The chain was powered on: a scan in progress is lost and the TAP is in Reset.
    void poweredOn();

    const std::vector<Scan>& scans() const { return scans_; }
    const std::vector<Step>& steps() const { return steps_; }
    // The scans of one kind, in order.
    std::vector<const Scan*> scans(ScanKind kind) const;
    // All wait clocks spent in `state` between scans.
    std::uint64_t clocksIn(jtag::TapState state) const;
    std::size_t resets() const;
    // Whether the TAP has been in `state` since recording began.
    bool visited(jtag::TapState state) const {
        return ((visited_ >> static_cast<unsigned>(state)) & 1U) != 0;
    }
    // Between Capture and Update (a scan whose Update has not come yet is not in scans()).
    bool scanInProgress() const { return scanning_; }
    void clear();

    // Empty when both recorders hold the same scans in the same order (kind and TDI bits);
    // otherwise a description of the first difference.
    std::string scanDifference(const ScanRecorder& other) const;

  private:
    void waitIn(jtag::TapState state, std::uint64_t count);

    std::vector<Scan> scans_;
    std::vector<Step> steps_;
    Scan current_;
    bool scanning_ = false;
    bool sampledHere_ = false;  // a sample waits for the next shift of the scan
    std::uint32_t visited_ = 0;
};

}  // namespace fennick::sim
