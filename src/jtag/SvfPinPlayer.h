#pragma once

#include <cstdint>
#include <string>

#include "jtag/JtagPins.h"
#include "jtag/SvfReader.h"
#include "jtag/TapState.h"
#include "log/LogSink.h"
#include "platform/StopFlag.h"

namespace fennick::jtag {

// The message for a scan whose TDO did not match: the line, the scan, and the expected,
// captured and mask values in hex. Scans longer than 128 bits show the 64 bits around the
// first mismatch:
//   "line 40: TDO mismatch in SDR 32: expected F6E5F093, captured 0A001093, mask 0FFF8FFF"
std::string describeMismatch(const SvfOperation& scan, const SvfBits& captured);

// "SDR 32", or "SIR 8 (+ 10 header, 2 trailer bits)".
std::string scanName(const SvfOperation& scan);

// Plays SVF operations pin by pin (the LONG transport): every TAP move, shift and wait
// becomes TCK/TMS/TDI changes on `pins`; TDO is sampled only for the bits a scan compares.
// The walks are those the XSVF conversion makes the adapter take, so both transports give
// the chain the same scans.
class SvfPinPlayer {
  public:
    // `stop` (may be null) also ends a long wait or scan early.
    SvfPinPlayer(JtagPins& pins, LogSink* log, const StopFlag* stop = nullptr)
        : pins_(pins), log_(log), stop_(stop) {}

    // Five TMS=1 clocks: the TAP is in Reset before the first statement.
    void begin();
    // Plays one operation; false when a compare failed (failure() says where and how).
    bool play(const SvfOperation& op);

    const std::string& failure() const { return failure_; }
    TapState state() const { return state_; }
    // The job was stopped or the pins cannot go on: the operation at hand was cut short.
    bool halted() const { return stopRequested(stop_) || pins_.halted(); }

  private:
    void clockTms(bool tms);
    void walk(TapState to);
    void tmsReset();
    bool scan(const SvfOperation& op);

    JtagPins& pins_;
    LogSink* log_;
    const StopFlag* stop_;
    TapState state_ = TapState::Reset;
    std::string failure_;
};

// Where a scan from `from` enters its shift state: through Capture, also from the Pause
// state of its own kind (DRPAUSE -> DREXIT2 -> DRUPDATE -> DRSELECT -> DRCAPTURE -> DRSHIFT).
std::vector<bool> scanEntryPath(TapState from, bool ir);

}  // namespace fennick::jtag
