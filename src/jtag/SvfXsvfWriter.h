#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jtag/SvfReader.h"
#include "jtag/TapState.h"

namespace fennick::jtag {

// Turns SVF operations into XSVF commands, one operation at a time, for the adapter's
// player (SHORT mode) and for `fennick-cli --svf-to-xsvf`. The bytes are appended to a
// buffer that the caller drains as it likes, so nothing grows with the file.
//
// What the XSVF says:
//  - begins with XREPEAT 0 (SVF never retries), XRUNTEST 0, XENDIR 0, XENDDR 0;
//  - a scan is XSIR / XSIR2, or XSDRSIZE (when the length changes), XTDOMASK (when the
//    mask changes) and XSDRTDO / XSDR, with its header and trailer bits folded in;
//    XENDIR / XENDDR before it when its end state changes (an end state other than IDLE
//    or the scan's Pause state is an XSTATE after it);
//  - a scan that starts in the Pause state of its own kind is preceded by XSTATE DRSELECT /
//    IRSELECT, so it passes through Capture as SVF asks;
//  - DR scans longer than XSVF's 56,000-bit shift are cut into XSDRB/XSDRC/XSDRE pieces
//    (XSDRTDOB/C/E where every bit of a piece is compared); a piece compared under a
//    partial mask cannot be written and is refused with the line;
//  - STATE is XSTATE per step, a one-clock stay (IDLE IDLE) XWAIT of 1 us;
//  - RUNTEST is XWAIT run-state end-state microseconds, with the microseconds equal to
//    waitClocks(): the XSVF player clocks TCK once per microsecond of a wait, so the
//    clock count is exact and a time is honoured at 1 MHz or slower;
//  - TRST ON is XSTATE RESET; FREQUENCY writes nothing;
//  - ends with XCOMPLETE (finish()).
// XSVF cannot compare an instruction scan: the TDO of an SIR is not checked in XSVF; such
// scans are counted (irComparesDropped) and the first line is kept.
class SvfXsvfWriter {
  public:
    static constexpr std::size_t kMaxShiftBits = 56000;  // the XSVF player's buffer
    static constexpr std::size_t kPieceBits = 32768;     // pieces of longer DR scans

    explicit SvfXsvfWriter(std::vector<std::uint8_t>& out);

    // Appends the commands of one operation; false (with error()) when XSVF cannot say it.
    bool add(const SvfOperation& op);
    // Appends XCOMPLETE.
    void finish();

    const std::string& error() const { return error_; }
    std::uint64_t irComparesDropped() const { return irComparesDropped_; }
    std::uint64_t firstDroppedLine() const { return firstDroppedLine_; }

  private:
    void put(std::uint8_t byte) { out_.push_back(byte); }
    void put32(std::uint64_t value);
    void putBits(const SvfBits& bits, std::size_t first, std::size_t count);
    static void appendBits(std::vector<std::uint8_t>& out, const SvfBits& bits, std::size_t first,
                           std::size_t count);
    void xstate(TapState state);
    void moveTo(TapState state);
    bool scan(const SvfOperation& op);
    bool longDrScan(const SvfOperation& op);
    void setSdrSize(std::size_t bits);
    bool fail(const SvfOperation& op, const std::string& text);

    std::vector<std::uint8_t>& out_;
    TapState state_ = TapState::Reset;
    TapState endIr_ = TapState::Idle;
    TapState endDr_ = TapState::Idle;
    std::size_t sdrSize_ = 0;
    bool sdrSizeKnown_ = false;
    // The XTDOMASK the player holds, and whether its expected TDO has the current length.
    std::vector<std::uint8_t> mask_;
    std::vector<std::uint8_t> maskScratch_;
    bool maskKnown_ = false;
    bool expectedFits_ = false;
    std::string error_;
    std::uint64_t irComparesDropped_ = 0;
    std::uint64_t firstDroppedLine_ = 0;
};

}  // namespace fennick::jtag
