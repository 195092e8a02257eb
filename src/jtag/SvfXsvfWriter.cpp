/*
 * Translates resolved SVF operations into XSVF commands appended to a byte vector. Construction
 * writes the opening settings, add() is then called once per operation in file order, and finish()
 * closes the stream. The writer mirrors what the XSVF player will hold at each point (TAP state,
 * end states, SDR size, mask, whether an expected value of the right length is loaded) and writes
 * a setting only when it differs. These mirrors must change together with the bytes written, or
 * later commands will be left out wrongly.
 */
#include "jtag/SvfXsvfWriter.h"

#include <algorithm>

#include "jtag/SvfPinPlayer.h"

namespace fennick::jtag {

namespace {

// XSVF command codes (the XSVF format's numbering).
constexpr std::uint8_t XCOMPLETE = 0;
constexpr std::uint8_t XTDOMASK = 1;
constexpr std::uint8_t XSIR = 2;
constexpr std::uint8_t XSDR = 3;
constexpr std::uint8_t XRUNTEST = 4;
constexpr std::uint8_t XREPEAT = 7;
constexpr std::uint8_t XSDRSIZE = 8;
constexpr std::uint8_t XSDRTDO = 9;
// The B, C and E commands carry the first, middle and last piece of one long DR scan; the TDO
// forms also carry expected bits.
constexpr std::uint8_t XSDRB = 12;
constexpr std::uint8_t XSDRC = 13;
constexpr std::uint8_t XSDRE = 14;
constexpr std::uint8_t XSDRTDOB = 15;
constexpr std::uint8_t XSDRTDOC = 16;
constexpr std::uint8_t XSDRTDOE = 17;
constexpr std::uint8_t XSTATE = 18;
constexpr std::uint8_t XENDIR = 19;
constexpr std::uint8_t XENDDR = 20;
constexpr std::uint8_t XSIR2 = 21;
constexpr std::uint8_t XWAIT = 23;

// XSIR holds its length in one byte; longer instructions take XSIR2 with two.
constexpr std::size_t kXsirMaxBits = 255;
constexpr std::uint8_t kEndIdle = 0;
constexpr std::uint8_t kEndPause = 1;

// Rounds up: 9 bits take 2 bytes, 0 bits take none.
std::size_t byteLength(std::size_t bits) {
    return (bits + 7) / 8;
}

}  // namespace

// Spells out the starting settings instead of relying on a player's defaults. scan() writes XENDIR
// or XENDDR only on a change, so endIr_ and endDr_ must start out in agreement with the Idle
// written here.
SvfXsvfWriter::SvfXsvfWriter(std::vector<std::uint8_t>& out) : out_(out) {
    put(XREPEAT);
    put(0);
    put(XRUNTEST);
    put32(0);
    put(XENDIR);
    put(kEndIdle);
    put(XENDDR);
    put(kEndIdle);
}

// Most significant byte first: 0x00012345 becomes 00 01 23 45. Bits above the 32nd are dropped.
void SvfXsvfWriter::put32(std::uint64_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        put(static_cast<std::uint8_t>((value >> shift) & 0xFFU));
    }
}

void SvfXsvfWriter::putBits(const SvfBits& bits, std::size_t first, std::size_t count) {
    appendBits(out_, bits, first, count);
}

void SvfXsvfWriter::appendBits(std::vector<std::uint8_t>& out, const SvfBits& bits,
                               std::size_t first, std::size_t count) {
    // Most significant byte first; the last byte holds bits first..first+7.
    const std::size_t bytes = byteLength(count);
    const std::size_t at = out.size();
    out.resize(at + bytes, 0);
    // When `first` is a multiple of 8, each byte lies within one 64-bit word, so a single shift
    // fetches it.
    if (first % 8 == 0) {
        const std::vector<std::uint64_t>& words = bits.words();
        for (std::size_t k = 0; k < bytes; ++k) {
            const std::size_t bit = first + k * 8;
            auto value = static_cast<std::uint8_t>((words[bit / 64] >> (bit % 64)) & 0xFFU);
            // Only the top byte can be partial: for 12 bits, k = 1 leaves 4, the mask is 0x0F, and
            // stray bits beyond the range stay out.
            if (count - k * 8 < 8) {
                value &= static_cast<std::uint8_t>((1U << (count - k * 8)) - 1);
            }
            out[at + bytes - 1 - k] = value;
        }
        return;
    }
    // An unaligned start goes bit by bit, ORing into the bytes that resize() set to zero.
    for (std::size_t i = 0; i < count; ++i) {
        if (bits[first + i]) {
            out[at + bytes - 1 - i / 8] |= static_cast<std::uint8_t>(1U << (i % 8));
        }
    }
}

bool SvfXsvfWriter::fail(const SvfOperation& op, const std::string& text) {
    error_ = "line " + std::to_string(op.line) + ": " + text;
    return false;
}

void SvfXsvfWriter::xstate(TapState state) {
    put(XSTATE);
    put(xsvfCode(state));
    state_ = state;
}

// Reset is written even when state_ already says Reset, so a requested reset is not optimised
// away; other states are skipped when already reached.
void SvfXsvfWriter::moveTo(TapState state) {
    if (state == TapState::Reset || state != state_) {
        xstate(state);
    }
}

void SvfXsvfWriter::setSdrSize(std::size_t bits) {
    if (!sdrSizeKnown_ || sdrSize_ != bits) {
        put(XSDRSIZE);
        put32(bits);
        sdrSize_ = bits;
        sdrSizeKnown_ = true;
        // Mask and expected value are as long as the scan, so neither carries over to a new size.
        maskKnown_ = false;
        expectedFits_ = false;
    }
}

// Writes end state, shift and any closing move, in that order. False means that XSVF cannot
// express the scan, with error_ set.
bool SvfXsvfWriter::scan(const SvfOperation& op) {
    const std::size_t total = op.tdi.size();
    // A scan without bits has nothing to shift and becomes just the move to its end state.
    if (total == 0) {
        moveTo(op.endState);
        return true;
    }
    const TapState pause = op.ir ? TapState::IrPause : TapState::DrPause;
    // XSVF's own end states; any other end is a move after the scan.
    const TapState end = op.endState == pause ? pause : TapState::Idle;
    // A reference, so the assignment below updates the member for the right register.
    TapState& xsvfEnd = op.ir ? endIr_ : endDr_;
    if (xsvfEnd != end) {
        put(op.ir ? XENDIR : XENDDR);
        put(end == pause ? kEndPause : kEndIdle);
        xsvfEnd = end;
    }
    if (op.ir && total > kMaxShiftBits) {
        return fail(op, scanName(op) + " is longer than the " + std::to_string(kMaxShiftBits) +
                            " bits an XSVF shift may have");
    }
    if (!op.ir && total > kMaxShiftBits) {
        if (!longDrScan(op)) {
            return false;
        }
    } else {
        if (state_ == pause) {
            // Through Update and Select, so the scan captures.
            xstate(op.ir ? TapState::IrSelect : TapState::DrSelect);
        }
        if (op.ir) {
            if (op.compare) {
                // The instruction commands used here carry no expected TDO, so the compare is
                // counted and dropped, not refused.
                if (irComparesDropped_++ == 0) {
                    firstDroppedLine_ = op.line;
                }
            }
            if (total <= kXsirMaxBits) {
                put(XSIR);
                put(static_cast<std::uint8_t>(total));
            } else {
                // The length goes high byte first: 300 bits are written as 1, 44.
                put(XSIR2);
                put(static_cast<std::uint8_t>(total >> 8));
                put(static_cast<std::uint8_t>(total & 0xFFU));
            }
            putBits(op.tdi, 0, total);
        } else {
            // Has to come before the mask test, since a new size clears maskKnown_ and so forces
            // the mask out again.
            setSdrSize(total);
            const std::size_t bytes = byteLength(total);
            std::vector<std::uint8_t>& mask = maskScratch_;
            mask.clear();
            if (op.compare) {
                appendBits(mask, op.mask, 0, total);
            } else {
                // An all-zero mask turns the compare off for a scan without TDO.
                mask.assign(bytes, 0);
            }
            if (!maskKnown_ || mask != mask_) {
                put(XTDOMASK);
                out_.insert(out_.end(), mask.begin(), mask.end());
                // Swapping keeps both allocations in use; the old mask left in the scratch vector
                // is cleared by the next scan.
                mask_.swap(mask);
                maskKnown_ = true;
            }
            // XSDR reuses the last expected value, which must have the current length. After a
            // size change, three uncompared scans thus become XSDRTDO with zeros, then XSDR, XSDR.
            if (op.compare || !expectedFits_) {
                put(XSDRTDO);
                putBits(op.tdi, 0, total);
                if (op.compare) {
                    putBits(op.expected, 0, total);
                } else {
                    out_.insert(out_.end(), bytes, 0);
                }
                expectedFits_ = true;
            } else {
                put(XSDR);
                putBits(op.tdi, 0, total);
            }
        }
    }
    state_ = end;
    // For example, an SDR that ends in IrPause finishes in Idle and then gets an XSTATE to
    // IrPause.
    if (op.endState != end) {
        xstate(op.endState);
    }
    return true;
}

// Splits a DR scan too long for one shift into pieces of kPieceBits. The caller has already set
// the end state, and it updates state_ afterwards.
bool SvfXsvfWriter::longDrScan(const SvfOperation& op) {
    const std::size_t total = op.tdi.size();
    // Check every piece before writing any of it.
    for (std::size_t first = 0; first < total; first += kPieceBits) {
        const std::size_t count = std::min(kPieceBits, total - first);
        if (op.compare) {
            // A piece is compared as a whole or not at all, so its mask bits must be all ones or
            // all zeros.
            if (op.mask.anyIn(first, count) && !op.mask.allIn(first, count)) {
                return fail(op, scanName(op) +
                                    " compares TDO under a partial mask and is "
                                    "longer than the " +
                                    std::to_string(kMaxShiftBits) + " bits an XSVF shift may have");
            }
        }
    }
    if (state_ == TapState::DrPause) {
        xstate(TapState::DrSelect);
    }
    // Each piece: its command, perhaps an XSDRSIZE, TDI and perhaps the expected TDO.
    const std::size_t pieces = (total + kPieceBits - 1) / kPieceBits;
    out_.reserve(out_.size() + pieces * 8 + byteLength(total) * (op.compare ? 2 : 1));
    for (std::size_t first = 0; first < total; first += kPieceBits) {
        const std::size_t count = std::min(kPieceBits, total - first);
        const bool last = first + count == total;
        // The check above made the mask uniform within each piece, so its first bit speaks for all
        // of them.
        const bool compared = op.compare && op.mask[first];
        // Writes a size only when it changes: before the first piece if needed, and again for a
        // shorter last one.
        setSdrSize(count);
        // Two and a half pieces give B, C, E, each in its TDO form only where that piece is
        // compared.
        const std::uint8_t code = first == 0 ? (compared ? XSDRTDOB : XSDRB)
                                  : last     ? (compared ? XSDRTDOE : XSDRE)
                                             : (compared ? XSDRTDOC : XSDRC);
        put(code);
        putBits(op.tdi, first, count);
        if (compared) {
            putBits(op.expected, first, count);
        }
    }
    // A single piece would have been an ordinary scan, so the last piece was an ...E.
    expectedFits_ = false;
    return true;
}

// Writes the commands for one operation and moves state_ along. After false the output may already
// hold part of the operation, so the stream should not be continued.
bool SvfXsvfWriter::add(const SvfOperation& op) {
    switch (op.kind) {
        case SvfOperation::Kind::Scan:
            return scan(op);
        case SvfOperation::Kind::Move:
            if (op.path.empty()) {
                moveTo(op.endState);
                return true;
            }
            for (const TapState step : op.path) {
                if (step == state_ && step != TapState::Reset) {
                    // A stay of one clock.
                    put(XWAIT);
                    put(xsvfCode(step));
                    put(xsvfCode(step));
                    put32(1);
                } else {
                    // Each step gets its own XSTATE, so the player follows the given path instead
                    // of choosing a route to the final state.
                    xstate(step);
                }
            }
            return true;
        case SvfOperation::Kind::Wait:
            put(XWAIT);
            put(xsvfCode(op.runState));
            put(xsvfCode(op.endState));
            // put32 keeps 32 bits, which the reader's kMaxWaitClocks limit just fits.
            put32(waitClocks(op));
            state_ = op.endState;
            return true;
        case SvfOperation::Kind::TrstReset:
            xstate(TapState::Reset);
            return true;
        case SvfOperation::Kind::Frequency:
            return true;
    }
    return true;
}

// Call once, after the last add().
void SvfXsvfWriter::finish() {
    put(XCOMPLETE);
}

}  // namespace fennick::jtag
