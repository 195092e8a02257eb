// The ispVM engine of ispVME: the opcode loop, TAP moves along fixed TMS paths, pad
// shifts, instruction and data shifts with compare, display and checksum modes, the
// USERCODE check and the vendor-3 read retries.
#include <algorithm>
#include <cstdio>

#include "jtag/IdcodeTable.h"
#include "jtag/TmsPath.h"
#include "lattice/ispVME.h"

namespace fennick {

using namespace vme;

namespace {

using S = jtag::TapState;

// The engine's walks between its states, first clock first. A move the table has no walk
// for records the new state without clocks, as the engine is specified to.
constexpr jtag::TmsRoute kTapWalks[] = {
    {S::Reset, S::Reset, "111111"},      {S::Reset, S::Idle, "0"},
    {S::Reset, S::IrPause, "011010"},    {S::Reset, S::DrPause, "01010"},
    {S::Idle, S::Reset, "111"},          {S::Idle, S::IrPause, "11010"},
    {S::Idle, S::DrPause, "1010"},       {S::Idle, S::DrCapture, "10"},
    {S::IrPause, S::Reset, "11111"},     {S::IrPause, S::Idle, "110"},
    {S::IrPause, S::DrPause, "111010"},  {S::IrPause, S::IrShift, "10"},
    {S::IrPause, S::DrShift, "11100"},   {S::IrPause, S::DrCapture, "1110"},
    {S::DrPause, S::Reset, "11111"},     {S::DrPause, S::Idle, "110"},
    {S::DrPause, S::IrPause, "1111010"}, {S::DrPause, S::DrPause, "111010"},
    {S::DrPause, S::DrShift, "10"},      {S::DrPause, S::DrCapture, "1110"},
    {S::IrShift, S::Idle, "110"},        {S::IrShift, S::IrPause, "10"},
    {S::DrShift, S::Idle, "110"},        {S::DrShift, S::DrPause, "10"},
    {S::DrCapture, S::DrPause, "10"},
};

// Two values switch the enable pin on, 0x1F and 0x01. enableOpcode drives the pin low for every
// other value.
constexpr std::uint8_t kEnableOn = 0x1F;
constexpr std::uint8_t kEnableOnShort = 0x01;
constexpr std::uint8_t kTrstHigh = 0x01;
constexpr std::uint8_t kPadFieldBytes = 2;  // room past the pad bits, as for the data buffers
constexpr std::uint16_t kOneMillisecond = 1;

// Index 0 is the top bit, so bitOf(0x80, 0) is true and bitOf(0x01, 7) is true. The shift buffers
// use this order: the first bit to go out of a byte is its bit 7.
inline bool bitOf(std::uint8_t byte, int msbIndex) {
    return ((byte >> (7 - msbIndex)) & 1) != 0;
}

// Takes the bits from the bottom up and pushes each in from the right, so the first one taken ends
// on top: 0x01 becomes 0x80 and 0x16 becomes 0x68. The display text needs this because the buffers
// keep the first shifted bit in bit 7.
std::uint8_t reverseByte(std::uint8_t byte) {
    std::uint8_t out = 0;
    for (int i = 0; i < 8; ++i) {
        out = static_cast<std::uint8_t>((out << 1) | ((byte >> i) & 1));
    }
    return out;
}

}  // namespace

// Expects openVmeFile to have succeeded, since that leaves the source just behind the version
// text, where the mode byte stands. The stop flag is kept as a plain pointer and must outlive the
// run.
int ispVME::runVmeProgram(const StopFlag* stop) {
    stop_ = stop;
    link_.setStopFlag(stop);
    // The mode byte exists once, in the file. When the bytes come from a body or a retry block
    // there is none to read, so the run keeps the compression flag already set; reading one here
    // would swallow an opcode.
    if ((dataType_ & (dtype::kBodySource | dtype::kRetrySource)) == 0) {
        const std::uint8_t mode = readVmeByte();
        if (mode == kModeCompressed) {
            dataType_ = static_cast<std::uint16_t>(dataType_ | dtype::kCompressed);
        } else if (mode == kModePlain) {
            dataType_ = static_cast<std::uint16_t>(dataType_ & ~dtype::kCompressed);
        } else {
            return kFileError;
        }
    }
    return runOpcodes(stop);
}

// Reads one opcode after the other and lets each handler consume its own operands. A handler that
// leaves an operand byte unread makes the loop take that byte for the next opcode, so every
// operand has to be read even when its value is not used.
int ispVME::runOpcodes(const StopFlag* stop) {
    int running = kPass;
    for (;;) {
        const std::uint8_t opcode = readVmeByte();
        int result = kPass;
        // Marks the opcodes whose result decides whether the run goes on. The others either return
        // kFileError on the spot or cannot fail.
        bool carriesResult = false;
        bool sound = true;
        // The shared opcodes get the first look; the switch below sees just those that
        // runCommonOpcode declined. The sound flag starts true because the pin opcodes never write
        // it.
        if (runCommonOpcode(opcode, sound)) {
            if (!sound) {
                return kFileError;
            }
        } else {
            switch (opcode) {
                case op::kEndDr:
                    endDr_ = programState(readVmeByte());
                    break;
                case op::kEndIr:
                    endIr_ = programState(readVmeByte());
                    break;
                case op::kHir:
                case op::kTir:
                case op::kHdr:
                case op::kTdr:
                    result = padOpcode(opcode);
                    carriesResult = true;
                    break;
                case op::kFrequency: {
                    std::uint32_t ignored = 0;
                    // The frequency has no effect on the engine, but its number has a variable
                    // length and must be consumed to reach the next opcode.
                    if (!readVmeNumber(ignored)) {
                        return kFileError;
                    }
                    break;
                }
                case op::kState:
                    tapMove(programState(readVmeByte()));
                    break;
                case op::kSir:
                case op::kSdr:
                case op::kSdrAlt:
                    result = shiftInstructionOrData(opcode);
                    carriesResult = true;
                    break;
                case op::kMaxSize:
                    if (!readCount(maxDataLength_)) {
                        return kFileError;
                    }
                    break;
                case op::kShiftUp:
                    shiftUpDownOpcode(flow::kShiftUpPending);
                    break;
                case op::kShiftDown:
                    shiftUpDownOpcode(flow::kShiftDownPending);
                    break;
                case op::kFlowSet:
                case op::kFlowClear: {
                    std::uint16_t value = 0;
                    if (!readCount(value)) {
                        return kFileError;
                    }
                    // The operand is a set of flag bits: setting adds them and clearing removes
                    // them, while the other bits stay. With flow_ at 0x05, setting 0x02 gives 0x07
                    // and then clearing 0x01 gives 0x06.
                    flow_ = opcode == op::kFlowSet ? static_cast<std::uint16_t>(flow_ | value)
                                                   : static_cast<std::uint16_t>(flow_ & ~value);
                    break;
                }
                case op::kBodySize:
                    if (bodySizeOpcode() != kPass) {
                        return kFileError;
                    }
                    break;
                case op::kBodyRepeat:
                    result = bodyRepeatOpcode(stop);
                    carriesResult = true;
                    break;
                case op::kVendorId: {
                    const std::uint8_t vendor = readVmeByte();
                    // A vendor number outside 1 to 3 is consumed and ignored, so the earlier
                    // vendor stays in force.
                    if (vendor >= 1 && vendor <= 3) {
                        vendor_ = vendor;
                    }
                    break;
                }
                case op::kBodyEnd:
                case op::kEndProgram:
                    // The value is kPass whenever this line is reached, because any other carried
                    // result has already left the loop below.
                    return running;
                case op::kUsercodeCheck:
                    // Arming changes the meaning of the next compared shift that runs to its end:
                    // a match then stops the run and a mismatch lets it go on. shiftWithRead
                    // disarms in both cases.
                    flow_ = static_cast<std::uint16_t>(flow_ | flow::kUsercodeArmed);
                    break;
                case op::kSkip:
                    if (skipOpcode() != kPass) {
                        return kFileError;
                    }
                    break;
                case op::kRetryBlock:
                    result = retryBlockOpcode();
                    carriesResult = true;
                    break;
                case op::kPairTable:
                    if (pairTableOpcode() != kPass) {
                        return kFileError;
                    }
                    break;
                default:
                    // Unknown opcodes, and 0xFF past the end of the source.
                    return kFileError;
            }
        }
        if (carriesResult) {
            running = result;
            // Anything but kPass ends the run at once, so this also stops after a matched
            // USERCODE, which is not a failure.
            if (running != kPass) {
                return running;
            }
        }
        // Handlers such as clocksOpcode break off early on a stop and still report kPass. This
        // check turns the stop into an error before another opcode is read.
        if (halted()) {
            return kFileError;
        }
    }
}

// Returns whether the opcode was handled here, which is a different question from whether it
// worked. A false return means no operand was consumed, so the caller can still decode the opcode;
// a malformed operand shows up in the sound flag.
bool ispVME::runCommonOpcode(std::uint8_t opcode, bool& sound) {
    switch (opcode) {
        case op::kTrst:
            trstOpcode();
            return true;
        case op::kEnable:
            enableOpcode();
            return true;
        case op::kDelay:
            sound = delayOpcode() == kPass;
            return true;
        case op::kClocks:
            sound = clocksOpcode() == kPass;
            return true;
        case op::kMessage:
            sound = messageOpcode() == kPass;
            return true;
        default:
            return false;
    }
}

// Walks the TAP from the recorded state to the target and records the target. The first clock of a
// walk out of a shift state has TMS high and takes in the bit still waiting on TDI, which is how
// the last bit of a shift gets through: DrShift to DrPause is "10", one clock for that bit and one
// to settle.
void ispVME::tapMove(const ProgramState& target) {
    // Being there already costs no clocks, except for Reset: asking for it again sends six clocks
    // with TMS high, which brings a TAP to reset from any state, even if the recorded state is
    // wrong.
    if (target == tapState_ && tapState_.tap != S::Reset) {
        return;
    }
    const jtag::TmsPath* walk = nullptr;
    // A program state can lack a TAP state, and then there is nothing to look up and no clock is
    // sent.
    if (tapState_.tap && target.tap) {
        walk = jtag::findRoute(kTapWalks, *tapState_.tap, *target.tap);
    }
    tapState_ = target;
    for (std::size_t clock = 0; walk != nullptr && clock < walk->size(); ++clock) {
        setVmePin(kPinTms, (*walk)[clock] ? 1 : 0);
        pulseVmeTCK();
    }
    // TDI may be lowered only now, after the walk, as its first clock may still need the waiting
    // data bit. TMS stays low so that later pulses hold the TAP in its pause, idle or shift state.
    setVmePin(kPinTdi, 0);
    setVmePin(kPinTms, 0);
}

void ispVME::trstOpcode() {
    // Just the value 1 raises the pin. The wait gives the level time to take effect before the
    // next opcode.
    setVmePin(kPinTrst, readVmeByte() == kTrstHigh ? 1 : 0);
    delayVme(kOneMillisecond);
}

void ispVME::enableOpcode() {
    const std::uint8_t value = readVmeByte();
    setVmePin(kPinEnable, value == kEnableOn || value == kEnableOnShort ? 1 : 0);
    delayVme(kOneMillisecond);
}

int ispVME::padOpcode(std::uint8_t opcode) {
    switch (opcode) {
        case op::kHir:
            return readPadDefinition(hir_, hirLength_);
        case op::kTir:
            return readPadDefinition(tir_, tirLength_);
        case op::kHdr:
            return readPadDefinition(hdr_, hdrLength_);
        default:
            return readPadDefinition(tdr_, tdrLength_);
    }
}

// Reads a bit count, a field code, the pad bytes and an end mark. A count of zero stands alone,
// without code, data or end mark, and removes the pad. The new length is stored before the bytes
// are read, so after an error length and content need not belong together.
int ispVME::readPadDefinition(std::vector<std::uint8_t>& pad, std::uint16_t& padLength) {
    std::uint16_t bits = 0;
    if (!readCount(bits)) {
        return kFileError;
    }
    padLength = bits;
    if (bits == 0) {
        // The swap gives the memory back, which clear() would not do.
        std::vector<std::uint8_t>().swap(pad);
        return kPass;
    }
    (void)readVmeByte();  // a field code the pad definitions carry but nobody reads
    dataLength_ = bits;
    // The integer division rounds down and the extra bytes make up for it: 12 bits give 1 + 2 = 3
    // bytes, of which the pad fills 2.
    pad.assign(bits / 8 + kPadFieldBytes, 0);
    const std::uint16_t saved = dataType_;
    // Pad bytes are stored plain even in a compressed program, so the flag is taken away for this
    // one read. Afterwards only that bit is put back from the saved value, and the rest of
    // dataType_ stays as the read left it.
    dataType_ = static_cast<std::uint16_t>(dataType_ & ~dtype::kCompressed);
    const bool ok = readDataField(pad, bits);
    dataType_ = static_cast<std::uint16_t>((dataType_ & ~dtype::kCompressed) |
                                           (saved & dtype::kCompressed));
    if (!ok || readVmeByte() != field::kEnd) {
        return kFileError;
    }
    return kPass;
}

// A position past the buffer reads as 0, so a pad shorter than its length sends zeros instead of
// reading foreign memory.
bool ispVME::bit(const std::vector<std::uint8_t>& buffer, std::size_t position) {
    const std::size_t byte = position / 8;
    return byte < buffer.size() && bitOf(buffer[byte], static_cast<int>(position % 8));
}

// Counts positions the way bit() does: position 10 is byte 1 with mask 0x20. A position past the
// buffer is ignored and never grows it.
void ispVME::setBit(std::vector<std::uint8_t>& buffer, std::size_t position, bool value) {
    const std::size_t byte = position / 8;
    if (byte >= buffer.size()) {
        return;
    }
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (position % 8));
    buffer[byte] = value ? static_cast<std::uint8_t>(buffer[byte] | mask)
                         : static_cast<std::uint8_t>(buffer[byte] & ~mask);
}

// Sends bits - 1 pulses, so a pad of 3 bits gives 2. A caller that stays in the shift state must
// pulse once more; a caller that leaves it lets the first clock of tapMove do that. One pulse too
// many or too few moves all bits in the chain.
void ispVME::padShift(const std::vector<std::uint8_t>& pad, std::uint16_t bits) {
    if (bits == 0) {
        return;
    }
    for (std::size_t j = 0; j + 1 < bits && !halted(); ++j) {
        setVmePin(kPinTdi, bit(pad, j) ? 1 : 0);
        pulseVmeTCK();
    }
    // The last bit waits on TDI for the next pulse or TMS move to clock it.
    setVmePin(kPinTdi, bit(pad, static_cast<std::size_t>(bits) - 1) ? 1 : 0);
}

// Grows the buffers and never shrinks them, so content from earlier shifts survives, as TDO_AGAIN
// needs. For 12 bits the size is 2 + 2 = 4 bytes. shiftWithRead indexes the buffers without a
// check and shiftInstructionOrData copies length / 8 + 1 bytes, so both depend on this having run
// for the current length.
void ispVME::ensureShiftBuffers() {
    const std::size_t bits = std::max(maxDataLength_, dataLength_);
    const std::size_t bytes = (bits + 7) / 8 + 2;
    for (std::vector<std::uint8_t>* buffer : {&tdi_, &tdo_, &mask_, &saveMask_}) {
        if (buffer->size() < bytes) {
            buffer->resize(bytes, 0);
        }
    }
}

// Brings the TAP into the shift state and sends the header pad, with its last bit clocked so that
// TDI is free for the first data bit.
void ispVME::enterShiftState(bool instruction, bool cascade) {
    if (instruction) {
        if (cascade) {
            tapMove(S::IrShift);
            return;
        }
        // The detour over the pause state is needed because the walk table reaches IrShift from
        // IrPause and from no other state. The data path below goes over DrPause in the same way.
        tapMove(S::IrPause);
        tapMove(S::IrShift);
        if (hirLength_ > 0) {
            padShift(hir_, hirLength_);
            pulseVmeTCK();
        }
        return;
    }
    // A cascade is still open, so this data continues the same scan. Sending the header again
    // would put pad bits into the middle of the data.
    if (tapState_.tap == S::DrShift) {
        return;
    }
    if (cascade) {
        // Has to be noted before the move, which overwrites tapState_. Coming from DrPause marks
        // the start of a cascade, and the header belongs there.
        const bool fromPause = tapState_.tap == S::DrPause;
        tapMove(S::DrShift);
        if (fromPause && hdrLength_ > 0) {
            padShift(hdr_, hdrLength_);
            pulseVmeTCK();
        }
        return;
    }
    tapMove(S::DrPause);
    tapMove(S::DrShift);
    if (hdrLength_ > 0) {
        padShift(hdr_, hdrLength_);
        pulseVmeTCK();
    }
}

// Collects the operands of one shift, in whatever order they come, until the end mark. The flags
// of the previous shift are cleared first because shiftInstructionOrData picks the kind of shift
// from them; the buffers themselves are kept. An unknown code fails the shift.
bool ispVME::readShiftFields() {
    dataType_ = static_cast<std::uint16_t>(dataType_ & ~(dtype::kTdiPresent | dtype::kTdoPresent |
                                                         dtype::kMaskPresent | dtype::kChecksum |
                                                         dtype::kReadAndSave));
    for (;;) {
        const std::uint8_t code = readVmeByte();
        switch (code) {
            case field::kTdi:
                if (!readDataField(tdi_, dataLength_)) {
                    return false;
                }
                dataType_ = static_cast<std::uint16_t>(dataType_ | dtype::kTdiPresent);
                applyWalkingShifts();
                break;
            case field::kTdo:
                if (!readDataField(tdo_, dataLength_)) {
                    return false;
                }
                dataType_ = static_cast<std::uint16_t>(dataType_ | dtype::kTdoPresent);
                break;
            case field::kMask:
                if (!readDataField(mask_, dataLength_)) {
                    return false;
                }
                dataType_ = static_cast<std::uint16_t>(dataType_ | dtype::kMaskPresent);
                break;
            case field::kTdoAgain:
                // No bytes follow this code. The expected bits are those already in tdo_, normally
                // the data sent by the previous data shift.
                dataType_ = static_cast<std::uint16_t>(dataType_ | dtype::kTdoPresent);
                break;
            case field::kChecksumMask:
                // Shares mask_ with the ordinary mask but sets a different flag, so these bytes
                // alone turn on neither a masked compare nor the display.
                if (!readDataField(mask_, dataLength_)) {
                    return false;
                }
                dataType_ = static_cast<std::uint16_t>(dataType_ | dtype::kChecksum);
                break;
            case field::kSaveMask:
                if (!readDataField(saveMask_, dataLength_)) {
                    return false;
                }
                dataType_ = static_cast<std::uint16_t>(dataType_ | dtype::kReadAndSave);
                break;
            case field::kEnd:
                return true;
            default:
                return false;
        }
    }
}

void ispVME::shiftWithoutRead() {
    const std::size_t bits = dataLength_;
    if (bits == 0) {
        return;
    }
    for (std::size_t j = 0; j + 1 < bits && !halted(); ++j) {
        setVmePin(kPinTdi, bit(tdi_, j) ? 1 : 0);
        pulseVmeTCK();
    }
    setVmePin(kPinTdi, bit(tdi_, bits - 1) ? 1 : 0);
    // In a cascade the TAP stays in the shift state and no TMS move follows to clock the last bit,
    // so it is clocked here.
    if ((flow_ & flow::kCascade) != 0) {
        pulseVmeTCK();
    }
}

// Samples TDO before each pulse, then puts out the next TDI bit. The fields decide what happens to
// the samples: a mask of all zeros shows them, a checksum mask sums them, and otherwise they are
// compared with tdo_. The operands stay in the buffers, so the shift can be repeated without
// reading the program again.
int ispVME::shiftWithRead() {
    const std::size_t bits = dataLength_;
    const std::size_t bytes = (bits + 7) / 8;
    const bool tdiPresent = (dataType_ & dtype::kTdiPresent) != 0;
    const bool tdoPresent = (dataType_ & dtype::kTdoPresent) != 0;
    const bool maskPresent = (dataType_ & dtype::kMaskPresent) != 0;
    const bool cascade = (flow_ & flow::kCascade) != 0;
    // A mask that compares nothing is the request to display. Just the bytes of this shift are
    // tested, since mask_ can be longer and hold older content.
    const bool display =
        maskPresent &&
        std::all_of(mask_.begin(), mask_.begin() + static_cast<std::ptrdiff_t>(bytes),
                    [](std::uint8_t b) { return b == 0; });
    const bool checksumMode = !display && (dataType_ & dtype::kChecksum) != 0;

    std::size_t mismatches = 0;
    std::uint8_t expected = 0;
    std::uint8_t mask = 0;
    std::uint8_t data = 0;
    unsigned accumulator = 0;
    for (std::size_t j = 0; j < bits; ++j) {
        if (halted()) {
            return kFileError;  // samples that were never read prove nothing
        }
        const std::size_t k = j / 8;
        const int b = static_cast<int>(j % 8);
        if (b == 0) {
            expected = tdoPresent ? tdo_[k] : 0;
            // Without a mask every bit counts. In checksum mode the mask is 0, as mask_ does not
            // hold compare bits then.
            mask = checksumMode ? 0 : (maskPresent ? mask_[k] : 0xFF);
            data = tdiPresent ? tdi_[k] : 0;
        }
        const int d = readTDOBit();
        if (display) {
            // Samples enter from the right, so the first of eight ends in bit 7. If the scan ends
            // after the three samples 1, 0, 1, the accumulator is 5 and is stored as 5 << 5 =
            // 0xA0.
            accumulator = (accumulator << 1) | static_cast<unsigned>(d);
            if (b == 7) {
                tdo_[k] = static_cast<std::uint8_t>(accumulator);
                accumulator = 0;
            } else if (j + 1 == bits) {
                // A short last byte is stored left-aligned, in the buffer's bit order.
                tdo_[k] = static_cast<std::uint8_t>(accumulator << (7 - b));
            }
        }
        if (tdoPresent) {
            if (checksumMode) {
                if (d != 0) {
                    // Adds the samples up as bytes with the lowest bit first: the first sample
                    // weighs 1 and the eighth 128, so 1, 1, 0, 0, 0, 0, 0, 0 adds 3. Sum and bit
                    // count are members, so a checksum can run over several shifts.
                    checksum_ += 1u << (checksumBits_ % 8);
                }
                ++checksumBits_;
            } else if (bitOf(mask, b) && (d != 0) != bitOf(expected, b)) {
                ++mismatches;
            }
        }
        setVmePin(kPinTdi, bitOf(data, b) ? 1 : 0);
        // Outside a cascade the last bit stays on TDI, as in padShift, for the tail pad or the TMS
        // move.
        if (j + 1 < bits || cascade) {
            pulseVmeTCK();
        }
    }

    if (display) {
        std::string text = "Display Data: 0x";
        char hex[4];
        // Runs from the last byte to the first and mirrors each, so the last bit shifted is the
        // most significant digit. Stored bytes 0x80 0x00 print as 0001.
        for (std::size_t i = bytes; i-- > 0;) {
            std::snprintf(hex, sizeof hex, "%.2X", static_cast<unsigned>(reverseByte(tdo_[i])));
            text += hex;
        }
        text += "\n\n";
        info(text);
        // The sum collected by earlier checksum shifts is printed after the data, cut to 16 bits,
        // and then starts again at zero.
        if (checksum_ != 0) {
            char line[32];
            std::snprintf(line, sizeof line, "Data Checksum: %.4X\n\n",
                          static_cast<unsigned>(checksum_ & 0xFFFF));
            info(line);
            checksum_ = 0;
        }
    }

    const bool armed = (flow_ & flow::kUsercodeArmed) != 0;
    if (mismatches > 0) {
        if (armed) {
            info("USERCODE verification failed.  Continue programming......\n\n");
            flow_ = static_cast<std::uint16_t>(flow_ & ~flow::kUsercodeArmed);
            // A different USERCODE means the device still has to be programmed, so the mismatch
            // counts as a pass and the program goes on.
            return kPass;
        }
        // Must be worked out here, while tdo_ still holds the expected bits:
        // shiftInstructionOrData overwrites them after a data shift.
        idcodeCheckFailed_ = tdoPresent && !checksumMode && isIdcodeCheck(bits, maskPresent);
        return kVerificationFail;
    }
    if (armed) {
        info("USERCODE verification passed.  Programming aborted. \n\n");
        flow_ = static_cast<std::uint16_t>(flow_ & ~flow::kUsercodeArmed);
        return kUsercodeMatched;
    }
    return kPass;
}

// Rebuilds the expected value and the mask as numbers, with the first shifted bit lowest: a first
// byte of 0x80 sets bit 0. Without a mask all 32 bits count as compared.
bool ispVME::isIdcodeCheck(std::size_t bits, bool maskPresent) const {
    constexpr std::size_t kIdcodeBits = 32;
    if (bits != kIdcodeBits) {
        return false;
    }
    // Bit j of the scan is the j-th bit shifted, the IDCODE's bit j.
    std::uint32_t expected = 0;
    std::uint32_t compared = 0;
    for (std::size_t j = 0; j < bits; ++j) {
        const std::size_t k = j / 8;
        const int b = static_cast<int>(j % 8);
        if (k < tdo_.size() && bitOf(tdo_[k], b)) {
            expected |= std::uint32_t{1} << j;
        }
        if (!maskPresent || (k < mask_.size() && bitOf(mask_[k], b))) {
            compared |= std::uint32_t{1} << j;
        }
    }
    return jtag::looksLikeIdcodeCheck(expected, compared);
}

void ispVME::vendorRecovery() {
    tapMove(S::DrPause);
    padShift(tdr_, tdrLength_);
    tapMove(endDr_);
    tapMove(S::Idle);
    delayVme(kOneMillisecond);
}

// Runs one SIR or SDR: length, entry into the shift state with the header, operand fields, the
// shift itself, tail pad and end state. No clocks are sent while the fields are read, so the TAP
// waits in the shift state; after a field error it is left there.
int ispVME::shiftInstructionOrData(std::uint8_t opcode) {
    std::uint16_t length = 0;
    if (!readCount(length)) {
        return kFileError;
    }
    dataLength_ = length;
    dataType_ =
        static_cast<std::uint16_t>(dataType_ & ~(dtype::kSdrAlt | dtype::kSir | dtype::kSdr));
    const bool instruction = opcode == op::kSir;
    if (instruction) {
        dataType_ = static_cast<std::uint16_t>(dataType_ | dtype::kSir);
    } else if (opcode == op::kSdr) {
        dataType_ = static_cast<std::uint16_t>(dataType_ | dtype::kSdr);
    } else {
        dataType_ = static_cast<std::uint16_t>(dataType_ | dtype::kSdr | dtype::kSdrAlt);
    }
    ensureShiftBuffers();
    const bool cascade = (flow_ & flow::kCascade) != 0;
    enterShiftState(instruction, cascade);

    if (!readShiftFields()) {
        return kFileError;
    }
    int result = kPass;
    // Saving takes precedence: a shift with a save mask is not compared here even if it also has
    // expected bits.
    if ((dataType_ & dtype::kReadAndSave) != 0) {
        result = readAndSaveShift();
    } else if ((dataType_ & dtype::kTdoPresent) != 0) {
        result = shiftWithRead();
        if (result == kVerificationFail && vendor_ == kVendorRetrying) {
            for (int attempt = 0; attempt < kVendorReadRetries && !halted(); ++attempt) {
                result = shiftWithRead();
                if (result >= kPass) {
                    break;
                }
                vendorRecovery();
            }
        }
    } else {
        shiftWithoutRead();
    }

    // Comes after the compare, which needs the old content of tdo_.
    if (!instruction) {
        // What was sent is what TDO_AGAIN compares against next time.
        const std::size_t copy = std::min<std::size_t>(dataLength_ / 8 + 1, tdi_.size());
        std::copy_n(tdi_.begin(), copy, tdo_.begin());
    }
    // A cascade skips tail and end state so the next piece can continue the scan. Otherwise the
    // pulse takes the last data bit, padShift leaves the last pad bit waiting and tapMove clocks
    // it. Eight data bits with one tail bit need 7 pulses, 1 pulse and the first clock of the
    // move, 9 in all.
    if (!cascade) {
        if (instruction) {
            if (tirLength_ > 0) {
                pulseVmeTCK();
                padShift(tir_, tirLength_);
            }
            tapMove(endIr_);
        } else {
            if (tdrLength_ > 0) {
                pulseVmeTCK();
                padShift(tdr_, tdrLength_);
            }
            tapMove(endDr_);
        }
    }
    return result;
}

int ispVME::delayOpcode() {
    std::uint16_t t = 0;
    if (!readCount(t)) {
        return kFileError;
    }
    delayVme(t);
    return kPass;
}

int ispVME::clocksOpcode() {
    std::uint16_t count = 0;
    if (!readCount(count)) {
        return kFileError;
    }
    // A stop ends the clocks early without an error here; runOpcodes checks for the stop right
    // after.
    for (std::uint16_t i = 0; i < count && !halted(); ++i) {
        pulseVmeTCK();
    }
    return kPass;
}

int ispVME::messageOpcode() {
    std::uint16_t length = 0;
    if (!readCount(length)) {
        return kFileError;
    }
    std::string text;
    text.reserve(length + 1u);
    // Past the end of the source the bytes come as 0xFF and the message is still shown. The
    // missing end is noticed at the next opcode.
    for (std::uint16_t i = 0; i < length; ++i) {
        text += static_cast<char>(readVmeByte());
    }
    text += '\n';
    info(text);
    return kPass;
}

int ispVME::skipOpcode() {
    std::uint16_t length = 0;
    if (!readCount(length)) {
        return kFileError;
    }
    // The bytes are read one by one instead of seeking, so the CRC and the progress still count
    // them and it works for all three sources.
    for (std::uint16_t i = 0; i < length; ++i) {
        (void)readVmeByte();
    }
    return kPass;
}

}  // namespace fennick
