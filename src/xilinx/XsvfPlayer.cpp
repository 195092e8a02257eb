/*
 * Interprets a stream of XSVF commands and plays it as TMS, TDI and TCK changes. The run loop
 * fetches a command byte and executeCommand reads its operands; shift commands then pass through
 * shiftWithCompare, which moves the TAP, shifts the bits, checks TDO and retries. Settings such as
 * the scan length, masks, end states and run-test time stay in info_ for later commands, so their
 * order in the file matters. The TAP state is tracked in info_ and not read from the device, so
 * every move must keep it up to date.
 */
#include "xilinx/XsvfPlayer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

#include "jtag/TmsPath.h"

namespace fennick {

namespace xsvf {

namespace {
// Indexed by command code, so the order must match the constants in the header. Codes 5 and 6 have
// names but no case in executeCommand, so they are reported as unsupported under these names.
constexpr const char* kCommandNames[] = {
    "XCOMPLETE", "XTDOMASK", "XSIR",     "XSDR",     "XRUNTEST",     "Reserved5",
    "Reserved6", "XREPEAT",  "XSDRSIZE", "XSDRTDO",  "XSETSDRMASKS", "XSDRINC",
    "XSDRB",     "XSDRC",    "XSDRE",    "XSDRTDOB", "XSDRTDOC",     "XSDRTDOE",
    "XSTATE",    "XENDIR",   "XENDDR",   "XSIR2",    "XCOMMENT",     "XWAIT"};
// Ties the table's length to the highest code; a command added to only one of the two stops the
// build instead of indexing past the end.
static_assert(std::size(kCommandNames) == kLastCommand + 1);

// Indexed by result code. Entry 1 also serves any code outside the table, so it must remain the
// general text.
constexpr const char* kErrorTexts[] = {"No error",
                                       "ERROR:  Unknown",
                                       "ERROR:  TDO mismatch",
                                       "ERROR:  TDO mismatch and exceeded max retries",
                                       "ERROR:  Unsupported XSVF command",
                                       "ERROR:  Illegal state specification",
                                       "ERROR:  Data overflows allocated MAX_LEN buffer size"};
static_assert(std::size(kErrorTexts) == kErrorDataOverflow + 1);
}  // namespace

const char* commandName(int code) {
    if (code < 0 || code > kLastCommand) {
        return "Unknown";
    }
    return kCommandNames[code];
}

const char* errorText(int code) {
    if (code < 0 || code > kErrorDataOverflow) {
        return kErrorTexts[kErrorUnknown];
    }
    return kErrorTexts[code];
}

}  // namespace xsvf

using namespace xsvf;
using jtag::TapState;

namespace {

constexpr int kBitsPerByte = 8;
constexpr int kEndStateRunTestIdle = 0;
constexpr int kEndStatePause = 1;

// Rounds up to whole bytes: 10 bits give (10 + 7) / 8 = 2 bytes, and 0 bits give 0. The 64-bit
// parameter keeps the addition from wrapping even for a 32-bit count near its maximum, which
// XSDRSIZE may pass in before its range check.
int bytesForBits(std::int64_t bits) {
    return static_cast<int>((bits + kBitsPerByte - 1) / kBitsPerByte);
}

constexpr std::nullopt_t kNoWalk = std::nullopt;

// The XSTATE walks, from each state (row) to each state (column), rows and columns in
// the XSVF state numbering. These are the player's own rules, not the shortest walks: a
// move to the pause state the TAP is in leaves it and comes back round its column; an
// Exit2 state is reached only from its pause state (kNoWalk: an illegal state); the walk
// to Test-Logic-Reset is six TMS-high clocks from anywhere, the state itself included.
// clang-format off
constexpr std::optional<jtag::TmsPath> kXstateWalks[jtag::kTapStateCount][jtag::kTapStateCount] = {
    //Reset      Idle       DrSelect   DrCapture  DrShift    DrExit1    DrPause    DrExit2
    //DrUpdate   IrSelect   IrCapture  IrShift    IrExit1    IrPause    IrExit2    IrUpdate
    // Reset
    {"111111",  "0",       "01",      "010",     "0100",    "0101",    "01010",   kNoWalk,
     "01011",   "011",     "0110",    "01100",   "01101",   "011010",  kNoWalk,   "011011"},
    // Idle
    {"111111",  "",        "1",       "10",      "100",     "101",     "1010",    kNoWalk,
     "1011",    "11",      "110",     "1100",    "1101",    "11010",   kNoWalk,   "11011"},
    // DrSelect
    {"111111",  "0110",    "",        "0",       "00",      "01",      "010",     kNoWalk,
     "011",     "1",       "10",      "100",     "101",     "1010",    kNoWalk,   "1011"},
    // DrCapture
    {"111111",  "110",     "111",     "",        "0",       "1",       "10",      kNoWalk,
     "11",      "1111",    "11110",   "111100",  "111101",  "1111010", kNoWalk,   "1111011"},
    // DrShift
    {"111111",  "110",     "111",     "1110",    "",        "1",       "10",      kNoWalk,
     "11",      "1111",    "11110",   "111100",  "111101",  "1111010", kNoWalk,   "1111011"},
    // DrExit1
    {"111111",  "10",      "11",      "110",     "1100",    "",        "0",       kNoWalk,
     "1",       "111",     "1110",    "11100",   "11101",   "111010",  kNoWalk,   "111011"},
    // DrPause
    {"111111",  "110",     "111",     "1110",    "10",      "11101",   "111010",  "1",
     "11",      "1111",    "11110",   "111100",  "111101",  "1111010", kNoWalk,   "1111011"},
    // DrExit2
    {"111111",  "10",      "11",      "110",     "0",       "1101",    "11010",   "",
     "1",       "111",     "1110",    "11100",   "11101",   "111010",  kNoWalk,   "111011"},
    // DrUpdate
    {"111111",  "0",       "1",       "10",      "100",     "101",     "1010",    kNoWalk,
     "",        "11",      "110",     "1100",    "1101",    "11010",   kNoWalk,   "11011"},
    // IrSelect
    {"111111",  "0110",    "0111",    "01110",   "011100",  "011101",  "0111010", kNoWalk,
     "0111011", "",        "0",       "00",      "01",      "010",     kNoWalk,   "011"},
    // IrCapture
    {"111111",  "110",     "111",     "1110",    "11100",   "11101",   "111010",  kNoWalk,
     "111011",  "1111",    "",        "0",       "1",       "10",      kNoWalk,   "11"},
    // IrShift
    {"111111",  "110",     "111",     "1110",    "11100",   "11101",   "111010",  kNoWalk,
     "111011",  "1111",    "11110",   "",        "1",       "10",      kNoWalk,   "11"},
    // IrExit1
    {"111111",  "10",      "11",      "110",     "1100",    "1101",    "11010",   kNoWalk,
     "11011",   "111",     "1110",    "11100",   "",        "0",       kNoWalk,   "1"},
    // IrPause
    {"111111",  "110",     "111",     "1110",    "11100",   "11101",   "111010",  kNoWalk,
     "111011",  "1111",    "11110",   "10",      "111101",  "1111010", "1",       "11"},
    // IrExit2
    {"111111",  "10",      "11",      "110",     "1100",    "1101",    "11010",   kNoWalk,
     "11011",   "111",     "1110",    "0",       "11101",   "111010",  "",        "1"},
    // IrUpdate
    {"111111",  "0",       "1",       "10",      "100",     "101",     "1010",    kNoWalk,
     "1011",    "11",      "110",     "1100",    "1101",    "11010",   kNoWalk,   ""},
};
// clang-format on

const std::optional<jtag::TmsPath>& xstateWalk(TapState from, TapState to) {
    // The enumerators serve directly as indexes, so their numeric values must follow the row and
    // column order of the table. For example, DrShift to Idle gives "110": Exit1, Update, Idle.
    return kXstateWalks[static_cast<std::size_t>(from)][static_cast<std::size_t>(to)];
}

// The run-test time of a retried shift grows by a quarter per retry; a hostile file must
// not push it past 32 bits.
std::int64_t growWait(std::int64_t microseconds) {
    // Integer division drops the remainder: 1000 grows to 1250, then to 1562. Below 4 the quarter
    // is 0 and the time stays as it is. The sum is formed in 64 bits, so it cannot overflow before
    // the clamp.
    std::int64_t grown = microseconds + microseconds / 4;
    return std::clamp<std::int64_t>(grown, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

}  // namespace

// Each step pushes the earlier bytes up by eight bits, so 01 02 gives 258. With more than four
// bytes the leading ones fall off the top, and an empty buffer gives 0.
std::uint32_t ShiftBuffer::value() const {
    std::uint32_t result = 0;
    const int used = std::clamp<int>(length, 0, MAX_LEN + 1);
    for (int i = 0; i < used; ++i) {
        result = (result << kBitsPerByte) | bytes[static_cast<std::size_t>(i)];
    }
    return result;
}

XsvfPlayer::XsvfPlayer(jtag::JtagPins& pins, XsvfByteSource& source, LogSink* console)
    : pins_(pins), source_(source), console_(console) {}

// Starts from a fresh state, so nothing set by an earlier run on the same object carries over. The
// loop ends on an error, on XCOMPLETE, or when interrupted; a command cut short by an interruption
// may return success, and the loop condition is what then stops the run.
int XsvfPlayer::playXsvf(const StopFlag* stop) {
    info_ = SXsvfInfo{};
    mismatch_.clear();
    stop_ = stop;
    // The TAP's real state is unknown here, although info_ says Reset. The walk to Reset is six
    // clocks with TMS high even from Reset itself, which brings a TAP there from any state and
    // makes the tracked state true.
    gotoTapState(TapState::Reset);
    while (info_.errorCode == kSuccess && info_.complete == 0 && !interrupted()) {
        const std::uint8_t code = source_.readXsvfByte();
        // Counted before execution, so the number is 1-based and an error message names the
        // command that failed.
        ++info_.commandCount;
        info_.command = code;
        const int result = executeCommand(code);
        if (result != kSuccess) {
            info_.errorCode = result;
        }
    }
    // The stop flag is looked at first, so a cancelled run answers 0 even if the pins halted as
    // well. An earlier error is kept, and pins that halt once XCOMPLETE has been played do not
    // turn the run into a failure.
    if (!stopRequested(stop_) && pins_.halted() && info_.errorCode == kSuccess &&
        info_.complete == 0) {
        info_.errorCode = kErrorUnknown;
    }
    // The flag belongs to the caller and is borrowed for this run only, so the pointer is not kept
    // after it.
    stop_ = nullptr;
    report();
    return info_.errorCode;
}

void XsvfPlayer::say(const std::string& line) {
    if (console_ != nullptr) {
        console_->writeConsole(line, ConsoleSource::Player);
    }
}

// Polled between commands, between the bytes of a shift and between attempts. It does not tell the
// two causes apart; playXsvf does that once the loop has ended.
bool XsvfPlayer::interrupted() const {
    return stopRequested(stop_) || pins_.halted();
}

// A command whose operands ran past the end of the file is not played: shifting bytes the
// file does not hold (an XSDRINC count of 255 read past the end is 255 full shifts) would
// only delay the end the next byte brings anyway, the unsupported command 0xFF.
int XsvfPlayer::operandsPastEnd() {
    // Prints the same line as the default case of executeCommand would for the past-end byte, so a
    // truncated file is reported alike whether it ends inside a command or between two.
    say("ERROR:  Encountered unsupported command #" +
        std::to_string(static_cast<int>(XsvfByteSource::kPastEndByte)) + " (" +
        commandName(XsvfByteSource::kPastEndByte) + ")");
    return kErrorIllegalCommand;
}

void XsvfPlayer::report() {
    if (info_.errorCode != kSuccess) {
        say(errorText(info_.errorCode));
        const std::string count = std::to_string(info_.commandCount);
        say("ERROR at or near XSVF command #" + count + ".  See line #" + count +
            " in the XSVF ASCII file.");
    } else {
        say("SUCCESS - Completed XSVF execution.");
    }
}

// ---- TAP moves -------------------------------------------------------------------------

void XsvfPlayer::tmsTransition(int level) {
    // The TAP samples TMS on the rising edge of TCK, so the level is set before the low-high
    // pulse. TCK is left high, as after each shifted bit.
    pins_.setTms(level != 0);
    pins_.setTck(false);
    pins_.setTck(true);
}

// Looks up the walk from the tracked state and clocks it out. A pair without a walk is refused
// before any pin changes, so the tracked state still holds. An empty walk gives no clock, which
// lets a scan continue in a shift state the TAP is already in.
int XsvfPlayer::gotoTapState(TapState target) {
    const std::optional<jtag::TmsPath>& walk = xstateWalk(info_.tapState, target);
    if (!walk) {
        return kErrorIllegalState;
    }
    if (target == TapState::Reset) {
        // TMS goes high once and stays there for the six clocks.
        pins_.setTms(true);
        for (std::size_t clock = 0; clock < walk->size(); ++clock) {
            pins_.setTck(false);
            pins_.setTck(true);
        }
    } else {
        for (std::size_t clock = 0; clock < walk->size(); ++clock) {
            tmsTransition((*walk)[clock] ? 1 : 0);
        }
    }
    // Updated only after the whole walk has been clocked, since the next lookup starts from this
    // value.
    info_.tapState = target;
    return kSuccess;
}

// One TCK pulse stands for one microsecond of the requested time. The TAP stays where it is only
// if TMS already holds it there, so callers move to the wanted state first. Zero and negative
// times give no pulse.
void XsvfPlayer::wait(std::int64_t microseconds) {
    if (microseconds > 0) {
        pins_.pulseTck(microseconds);
    }
}

// ---- shifts ----------------------------------------------------------------------------

void XsvfPlayer::shiftBits(int bitCount, bool leaving, bool capture) {
    // Sends the last byte first and each byte from bit 0 up, so the least significant bit leaves
    // first. For 10 bits in two bytes, that is bits 0 to 7 of bytes[1], then bits 0 and 1 of
    // bytes[0]. TMS is not set for the bits before the last: the walks into a shift state end with
    // TMS low, and it stays low during the scan.
    const ShiftBuffer& tdi = info_.tdi;
    ShiftBuffer& captured = info_.tdoCaptured;
    if (capture) {
        // The capture mirrors the layout of the data sent, so captured, expected and mask bytes
        // with the same index belong to the same scan bits.
        captured.length = tdi.length;
    }
    int bitsLeft = bitCount;
    // An interruption is seen at byte boundaries. The remaining captured bytes then hold old data,
    // which is why the caller must not compare after an interrupted shift.
    for (int i = tdi.length - 1; i >= 0 && !interrupted(); --i) {
        const auto index = static_cast<std::size_t>(i);
        const std::uint8_t in = tdi.bytes[index];
        std::uint8_t out = 0;
        for (int bit = 0; bit < kBitsPerByte && bitsLeft > 0; ++bit, --bitsLeft) {
            // The last bit is clocked by the same edge that moves the TAP to Exit1, so TMS has to
            // rise before that bit's pulse. Raised later, one bit too many would be shifted.
            if (leaving && bitsLeft == 1) {
                pins_.setTms(true);
            }
            pins_.setTdi(((in >> bit) & 1) != 0);
            pins_.setTck(false);
            // TDO changes on the falling edge of TCK, so it is sampled while TCK is low, before
            // the rising edge shifts the register on. A sample is taken only when capture is set,
            // as each one may need a reply from the pins.
            if (capture && pins_.readTdo()) {
                out = static_cast<std::uint8_t>(out | (1u << bit));
            }
            pins_.setTck(true);
        }
        if (capture) {
            captured.bytes[index] = out;
        }
    }
}

// Compares whole bytes, not just the bits of the scan. The unused top bits of the first captured
// byte are 0, so without a mask the expected padding must be 0 too: in a 10-bit scan, the upper
// six bits of bytes[0]. An expected value of length 0 matches.
bool XsvfPlayer::tdoMatches(bool useMask) const {
    const ShiftBuffer& expected = info_.tdoExpected;
    const ShiftBuffer& captured = info_.tdoCaptured;
    const ShiftBuffer& mask = info_.tdoMask;
    for (int i = expected.length - 1; i >= 0; --i) {
        const auto index = static_cast<std::size_t>(i);
        std::uint8_t e = expected.bytes[index];
        std::uint8_t c = captured.bytes[index];
        if (useMask) {
            e &= mask.bytes[index];
            c &= mask.bytes[index];
        }
        if (e != c) {
            return false;
        }
    }
    return true;
}

// Runs one scan with its moves, compare, wait and retries. Equal start and end states mean that
// the scan stays open: the TAP remains in the shift state, and the next command continues the same
// scan. Success is also returned on an interruption, so a caller must not take it as proof that
// the data was shifted or matched.
int XsvfPlayer::shiftWithCompare(TapState startState, std::int32_t bitCount, bool capture,
                                 bool compare, bool useMask, TapState endState,
                                 std::int32_t runTestTime, int retryLimit) {
    // Checked here once for the shift commands that read their operands just before the call, so
    // their cases in executeCommand need no test of their own.
    if (source_.pastEnd()) {
        return operandsPastEnd();
    }
    std::int64_t waitTime = runTestTime;
    // An empty scan moves nothing through the chain, but a run-test time is still honoured, in
    // Idle.
    if (bitCount <= 0) {
        if (waitTime != 0) {
            gotoTapState(TapState::Idle);
            wait(waitTime);
        }
        return kSuccess;
    }
    const bool leaving = startState != endState;
    int attempt = 0;
    for (;;) {
        if (interrupted()) {
            return kSuccess;  // the main loop ends the run
        }
        gotoTapState(startState);
        shiftBits(bitCount, leaving, capture);
        if (interrupted()) {
            return kSuccess;  // TDO was not read to the end: nothing to compare
        }
        const bool mismatch = compare && !tdoMatches(useMask);
        if (leaving) {
            // The last bit went out with TMS high: the TAP is in the shift state's Exit1.
            info_.tapState = jtag::nextTapState(info_.tapState, true);
            if (mismatch && waitTime != 0 && attempt < retryLimit) {
                // Through Pause-DR so the device sees no Update-DR, then back to shift.
                gotoTapState(TapState::DrPause);
                gotoTapState(TapState::DrShift);
                waitTime = growWait(waitTime);
            } else {
                gotoTapState(endState);
            }
            // A run-test time overrides the end state: the TAP passes through it and then finishes
            // in Idle, where the wait is clocked. With a time of 0 it stays in the end state.
            if (waitTime != 0) {
                gotoTapState(TapState::Idle);
                wait(waitTime);
            }
        }
        if (!mismatch) {
            return kSuccess;
        }
        ++attempt;
        // The limit counts retries, not attempts. With a limit of 2 the third failed attempt ends
        // the scan with kErrorMaxRetries; with 0 the first one does, with kErrorTdoMismatch.
        if (attempt == retryLimit + 1) {
            describeMismatch(bitCount, useMask, attempt);
            return retryLimit != 0 ? kErrorMaxRetries : kErrorTdoMismatch;
        }
    }
}

namespace {

constexpr std::size_t kFullHexBits = 128;  // longer scans show a window of bits
constexpr std::size_t kWindowBits = 64;
constexpr std::size_t kBitsPerNibble = 4;

// Bit i of a buffer's value (bit 0 is the least significant bit of its last byte in use);
// 0 beyond its bytes.
int bitOf(const ShiftBuffer& buffer, std::size_t i) {
    // Bit 0 lies in the last byte in use, so positions count backwards from the end. In a two-byte
    // buffer, bit 9 has byteFromEnd 1 and is bit 1 of bytes[0].
    const std::size_t byteFromEnd = i / kBitsPerByte;
    if (byteFromEnd >= static_cast<std::size_t>(std::max<int>(buffer.length, 0))) {
        return 0;
    }
    const std::size_t index = static_cast<std::size_t>(buffer.length) - 1 - byteFromEnd;
    return (buffer.bytes[index] >> (i % kBitsPerByte)) & 1;
}

// Bits first .. first + count - 1 as hex digits, most significant first.
std::string hexBits(const ShiftBuffer& buffer, std::size_t first, std::size_t count,
                    bool allOnes = false) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // A partial top digit is rounded up and its missing bits read as 0: 10 bits give three digits,
    // and with allOnes the text is 3FF.
    const std::size_t digits = (count + kBitsPerNibble - 1) / kBitsPerNibble;
    for (std::size_t d = digits; d-- > 0;) {
        int nibble = 0;
        for (std::size_t b = kBitsPerNibble; b-- > 0;) {
            const std::size_t bit = d * kBitsPerNibble + b;
            nibble <<= 1;
            if (bit < count) {
                nibble |= allOnes ? 1 : bitOf(buffer, first + bit);
            }
        }
        text.push_back(kDigits[nibble]);
    }
    return text;
}

}  // namespace

void XsvfPlayer::describeMismatch(std::int32_t bitCount, bool useMask, int attempts) {
    const ShiftBuffer& expected = info_.tdoExpected;
    const ShiftBuffer& captured = info_.tdoCaptured;
    const ShiftBuffer& mask = info_.tdoMask;
    // The compare looks at whole bytes; so does the search for the first bit that differs.
    const std::size_t compared = static_cast<std::size_t>(std::max<int>(expected.length, 0)) *
                                 static_cast<std::size_t>(kBitsPerByte);
    // The value compared, one past the last bit, stands for no difference found. Bits outside the
    // mask are passed over, so the position is one that really failed the compare.
    std::size_t firstBad = compared;
    for (std::size_t i = 0; i < compared; ++i) {
        if ((!useMask || bitOf(mask, i) != 0) && bitOf(expected, i) != bitOf(captured, i)) {
            firstBad = i;
            break;
        }
    }
    // The difference may lie in the padding above the scan's own bits. The total then grows to
    // whole bytes so that the printed values show it: a 10-bit scan that differs at bit 12 is
    // printed as 16 bits.
    std::size_t total = static_cast<std::size_t>(std::max<std::int32_t>(bitCount, 0));
    if (firstBad != compared && firstBad >= total) {
        total = compared;
    }
    std::size_t first = 0;
    std::size_t count = total;
    std::string where;
    if (total > kFullHexBits) {
        // The window starts at a multiple of 64, so the differing bit lies inside it but not
        // always in its middle. In a 300-bit scan, bit 200 gives bits 255..192, while bit 290
        // gives only the 44 bits 299..256.
        first = firstBad >= total ? 0 : (firstBad / kWindowBits) * kWindowBits;
        count = std::min(kWindowBits, total - first);
        where = " (bits " + std::to_string(first + count - 1) + ".." + std::to_string(first) +
                " of " + std::to_string(total) + ")";
    }
    mismatch_ = "XSVF command #" + std::to_string(info_.commandCount) + " (" +
                commandName(info_.command) + "): TDO mismatch in a " + std::to_string(bitCount) +
                "-bit scan";
    if (attempts > 1) {
        mismatch_ += " after " + std::to_string(attempts) + " attempts";
    }
    // An unmasked compare is shown with a mask of all ones, because the stored mask may belong to
    // an earlier command and played no part.
    mismatch_ += ": expected " + hexBits(expected, first, count) + ", captured " +
                 hexBits(captured, first, count) + ", mask " +
                 hexBits(mask, first, count, !useMask) + where;
}

// The masked compare uses the expected value and mask now in info_. XSDR and XSDRINC bring no
// expected value, so they are checked against the one left by an earlier command.
int XsvfPlayer::shiftDataAsXsdr() {
    return shiftWithCompare(TapState::DrShift, info_.shiftLengthBits, true, true, true,
                            info_.endDrState, info_.runTestTime, info_.maxRepeat);
}

// ---- operands --------------------------------------------------------------------------

void XsvfPlayer::readInto(ShiftBuffer& buffer, int byteCount) {
    // Callers have checked byteCount against MAX_LEN; whatever a file says, nothing is
    // stored past the buffer.
    const int stored = std::clamp(byteCount, 0, ShiftBuffer::MAX_LEN);
    buffer.length = static_cast<std::int16_t>(stored);
    // Bytes that do not fit are still read, so the stream stays in step with the command's
    // operands.
    for (int i = 0; i < byteCount; ++i) {
        const std::uint8_t byte = source_.readXsvfByte();
        if (i < stored) {
            buffer.bytes[static_cast<std::size_t>(i)] = byte;
        }
    }
}

// Uses tdi as scratch space, most significant byte first. Data held there is lost, so shift data
// must be read after the number, as XSIR2 does.
std::uint32_t XsvfPlayer::readNumber(int byteCount) {
    readInto(info_.tdi, byteCount);
    return info_.tdi.value();
}

// ---- XSDRINC ---------------------------------------------------------------------------

void XsvfPlayer::applyDataMask() {
    ShiftBuffer& tdi = info_.tdi;
    const ShiftBuffer& addressMask = info_.addressMask;
    const ShiftBuffer& dataMask = info_.dataMask;
    const ShiftBuffer& nextData = info_.nextData;

    // Adds the address mask to the data as one long big-endian number, starting at the last byte.
    // 00 FF plus 00 01 gives 01 00, and a carry out of the first byte is dropped.
    unsigned carry = 0;
    for (int i = tdi.length - 1; i >= 0; --i) {
        const auto index = static_cast<std::size_t>(i);
        const unsigned sum = tdi.bytes[index] + addressMask.bytes[index] + carry;
        tdi.bytes[index] = static_cast<std::uint8_t>(sum & 0xFFu);
        carry = sum >> kBitsPerByte;
    }

    // Spreads the packed new data over the positions set in the data mask, lowest bit first, and
    // leaves the other bits alone. With mask 0F and new data 05, A0 becomes A5. The data position
    // moves on only for set mask bits, so it runs independently of the mask position.
    int dataIndex = nextData.length - 1;
    int dataBit = 0;
    for (int i = dataMask.length - 1; i >= 0 && dataIndex >= 0; --i) {
        const auto index = static_cast<std::size_t>(i);
        const std::uint8_t maskByte = dataMask.bytes[index];
        if (maskByte == 0) {
            continue;
        }
        for (int bit = 0; bit < kBitsPerByte && dataIndex >= 0; ++bit) {
            if ((maskByte & (1u << bit)) == 0) {
                continue;
            }
            const bool value =
                (nextData.bytes[static_cast<std::size_t>(dataIndex)] >> dataBit) & 1u;
            if (value) {
                tdi.bytes[index] = static_cast<std::uint8_t>(tdi.bytes[index] | (1u << bit));
            } else {
                tdi.bytes[index] = static_cast<std::uint8_t>(tdi.bytes[index] & ~(1u << bit));
            }
            if (++dataBit == kBitsPerByte) {
                dataBit = 0;
                --dataIndex;
            }
        }
    }
}

// Shifts one full value, then derives each following value from the one before, so the address
// increments add up over the steps. This works because a shift leaves tdi unchanged. Each step
// goes through the same compare and retry as XSDR, against the same expected value.
int XsvfPlayer::doXsdrInc() {
    readInto(info_.tdi, info_.shiftLengthBytes);
    int result = shiftDataAsXsdr();
    if (result != kSuccess) {
        return result;
    }
    // The file packs only the bits the data mask selects. A mask of F0 0F selects 8 bits, so each
    // step reads one byte.
    int dataBits = 0;
    for (int i = 0; i < info_.dataMask.length; ++i) {
        dataBits += std::popcount(info_.dataMask.bytes[static_cast<std::size_t>(i)]);
    }
    const int steps = source_.readXsvfByte();
    for (int step = 0; step < steps && !interrupted(); ++step) {
        readInto(info_.nextData, bytesForBits(dataBits));
        // Tested before the data is used, since the bytes just read may be filler from beyond the
        // end of the file.
        if (source_.pastEnd()) {
            return operandsPastEnd();
        }
        applyDataMask();
        result = shiftDataAsXsdr();
        if (result != kSuccess) {
            return result;
        }
    }
    return kSuccess;
}

// ---- commands --------------------------------------------------------------------------

int XsvfPlayer::executeCommand(std::uint8_t code) {
    SXsvfInfo& s = info_;
    switch (code) {
        case XCOMPLETE:
            s.complete = 1;
            return kSuccess;
        case XTDOMASK:
            // The operand has no length of its own. It takes the one set by XSDRSIZE, which must
            // come first; until then the length is 0 and no bytes are read.
            readInto(s.tdoMask, s.shiftLengthBytes);
            return kSuccess;
        case XSIR: {
            // A one-byte count is at most 255 bits, or 32 bytes, so it needs no size check.
            const int bits = source_.readXsvfByte();
            readInto(s.tdi, bytesForBits(bits));
            return shiftWithCompare(TapState::IrShift, bits, false, false, false, s.endIrState,
                                    s.runTestTime, 0);
        }
        case XSDR:
            readInto(s.tdi, s.shiftLengthBytes);
            return shiftDataAsXsdr();
        case XRUNTEST:
            // Takes effect later: XSIR, XSIR2, XSDR, XSDRTDO and XSDRINC wait this long after each
            // scan, until another XRUNTEST changes it.
            s.runTestTime = static_cast<std::int32_t>(readNumber(4));
            return kSuccess;
        case XREPEAT:
            s.maxRepeat = source_.readXsvfByte();
            return kSuccess;
        case XSDRSIZE: {
            const std::uint32_t bits = readNumber(4);
            const int bytes = bytesForBits(bits);
            // Accepts up to 56,000 bits, exactly 7000 bytes. The check comes before the lengths
            // are stored, so the narrower signed fields hold the values without loss.
            if (bits > static_cast<std::uint32_t>(ShiftBuffer::MAX_LEN) * kBitsPerByte) {
                return kErrorDataOverflow;
            }
            s.shiftLengthBits = static_cast<std::int32_t>(bits);
            s.shiftLengthBytes = static_cast<std::int16_t>(bytes);
            return kSuccess;
        }
        case XSDRTDO:
            readInto(s.tdi, s.shiftLengthBytes);
            readInto(s.tdoExpected, s.shiftLengthBytes);
            return shiftDataAsXsdr();
        case XSETSDRMASKS:
            readInto(s.addressMask, s.shiftLengthBytes);
            readInto(s.dataMask, s.shiftLengthBytes);
            return kSuccess;
        case XSDRINC:
            return doXsdrInc();
        // Both leave the TAP in Shift-DR, so a scan longer than one buffer can be sent in parts.
        // XSDRE sends the final part and leaves for the end state.
        case XSDRB:
        case XSDRC:
            readInto(s.tdi, s.shiftLengthBytes);
            return shiftWithCompare(TapState::DrShift, s.shiftLengthBits, false, false, false,
                                    TapState::DrShift, 0, 0);
        case XSDRE:
            readInto(s.tdi, s.shiftLengthBytes);
            return shiftWithCompare(TapState::DrShift, s.shiftLengthBits, false, false, false,
                                    s.endDrState, 0, 0);
        // Like XSDRB, XSDRC and XSDRE, but with TDO compared in full, without the mask. There is
        // no run-test wait and no retry, as a part of an open scan cannot be repeated on its own.
        case XSDRTDOB:
        case XSDRTDOC:
        case XSDRTDOE:
            readInto(s.tdi, s.shiftLengthBytes);
            readInto(s.tdoExpected, s.shiftLengthBytes);
            return shiftWithCompare(TapState::DrShift, s.shiftLengthBits, true, true, false,
                                    code == XSDRTDOE ? s.endDrState : TapState::DrShift, 0, 0);
        case XSTATE: {
            const std::optional<TapState> target = jtag::tapStateFromXsvf(source_.readXsvfByte());
            return target ? gotoTapState(*target) : kErrorIllegalState;
        }
        case XENDIR:
        case XENDDR: {
            // Only 0 and 1 are accepted, and a bad value leaves the present end state as it was.
            // The choice affects later scans and does not move the TAP now.
            const int which = source_.readXsvfByte();
            if (which != kEndStateRunTestIdle && which != kEndStatePause) {
                return kErrorIllegalState;
            }
            if (code == XENDIR) {
                s.endIrState = which == kEndStatePause ? TapState::IrPause : TapState::Idle;
            } else {
                s.endDrState = which == kEndStatePause ? TapState::DrPause : TapState::Idle;
            }
            return kSuccess;
        }
        case XSIR2: {
            const std::uint32_t bits = readNumber(2);
            const int bytes = bytesForBits(bits);
            // A two-byte count can ask for up to 65,535 bits, or 8192 bytes, which is more than
            // the buffer holds.
            if (bytes > ShiftBuffer::MAX_LEN) {
                return kErrorDataOverflow;
            }
            readInto(s.tdi, bytes);
            return shiftWithCompare(TapState::IrShift, static_cast<std::int32_t>(bits), false,
                                    false, false, s.endIrState, s.runTestTime, 0);
        }
        case XCOMMENT: {
            std::uint8_t byte = 0;
            // The comment ends at a zero byte. The past-end byte is not zero, so without the
            // second test a file that ends inside a comment would loop forever.
            do {
                byte = source_.readXsvfByte();
            } while (byte != 0 && !source_.pastEnd());
            return kSuccess;
        }
        case XWAIT: {
            // The two states are read in separate statements because their order in the file is
            // fixed. All operands are read before the TAP moves, so a truncated command causes no
            // move or wait.
            const std::optional<TapState> waitState =
                jtag::tapStateFromXsvf(source_.readXsvfByte());
            const std::optional<TapState> endState = jtag::tapStateFromXsvf(source_.readXsvfByte());
            const auto microseconds = static_cast<std::int32_t>(readNumber(4));
            if (source_.pastEnd()) {
                return operandsPastEnd();
            }
            // A state that cannot be reached is no error here: the wait still happens.
            if (waitState && s.tapState != *waitState) {
                (void)gotoTapState(*waitState);
            }
            wait(microseconds);
            if (endState && s.tapState != *endState) {
                (void)gotoTapState(*endState);
            }
            return kSuccess;
        }
        default:
            say("ERROR:  Encountered unsupported command #" + std::to_string(code) + " (" +
                commandName(code) + ")");
            return kErrorIllegalCommand;
    }
}

int playXsvf(jtag::JtagPins& pins, XsvfByteSource& source, const StopFlag* stop, LogSink* console,
             std::string* mismatch) {
    auto player = std::make_unique<XsvfPlayer>(pins, source, console);
    const int result = player->playXsvf(stop);
    // Written after every run, so a run without a mismatch empties the caller's string and no old
    // text remains in it.
    if (mismatch != nullptr) {
        *mismatch = player->mismatch();
    }
    return result;
}

}  // namespace fennick
