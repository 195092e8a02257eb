#include "xilinx/XsvfPlayer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace fennick {

namespace xsvf {

namespace {
constexpr const char* kCommandNames[] = {
    "XCOMPLETE", "XTDOMASK", "XSIR",     "XSDR",     "XRUNTEST",     "Reserved5",
    "Reserved6", "XREPEAT",  "XSDRSIZE", "XSDRTDO",  "XSETSDRMASKS", "XSDRINC",
    "XSDRB",     "XSDRC",    "XSDRE",    "XSDRTDOB", "XSDRTDOC",     "XSDRTDOE",
    "XSTATE",    "XENDIR",   "XENDDR",   "XSIR2",    "XCOMMENT",     "XWAIT"};
static_assert(std::size(kCommandNames) == kLastCommand + 1);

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

namespace {

constexpr int kBitsPerByte = 8;
constexpr int kResetExtraPulses = 5;  // after the first TMS-high transition: six in all
constexpr int kEndStateRunTestIdle = 0;
constexpr int kEndStatePause = 1;

int bytesForBits(std::int64_t bits) {
    return static_cast<int>((bits + kBitsPerByte - 1) / kBitsPerByte);
}

// The run-test time of a retried shift grows by a quarter per retry; a hostile file must
// not push it past 32 bits.
std::int64_t growWait(std::int64_t microseconds) {
    std::int64_t grown = microseconds + microseconds / 4;
    return std::clamp<std::int64_t>(grown, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

}  // namespace

std::uint32_t ShiftBuffer::value() const {
    std::uint32_t result = 0;
    const int used = std::clamp<int>(length, 0, MAX_LEN + 1);
    for (int i = 0; i < used; ++i) {
        result = (result << kBitsPerByte) | bytes[static_cast<std::size_t>(i)];
    }
    return result;
}

XsvfPlayer::XsvfPlayer(XsvfPins& pins, XsvfByteSource& source, std::FILE* console)
    : pins_(pins), source_(source), console_(console) {}

int XsvfPlayer::playXsvf(const StopFlag* stop) {
    info_ = SXsvfInfo{};
    gotoTapState(kReset);
    while (info_.errorCode == kSuccess && info_.complete == 0 && !stopRequested(stop)) {
        const std::uint8_t code = source_.readXsvfByte();
        ++info_.commandCount;
        info_.command = code;
        const int result = executeCommand(code);
        if (result != kSuccess) {
            info_.errorCode = result;
        }
    }
    report();
    return info_.errorCode;
}

void XsvfPlayer::report() {
    if (console_ == nullptr) {
        return;
    }
    if (info_.errorCode != kSuccess) {
        std::fprintf(console_, "%s\n", errorText(info_.errorCode));
        const long count = info_.commandCount;
        std::fprintf(console_,
                     "ERROR at or near XSVF command #%ld.  See line #%ld in the XSVF ASCII "
                     "file.\n",
                     count, count);
    } else {
        std::fprintf(console_, "SUCCESS - Completed XSVF execution.\n");
    }
    std::fflush(console_);
}

// ---- TAP moves -------------------------------------------------------------------------

void XsvfPlayer::tmsTransition(int level) {
    pins_.setTMS(level);
    pins_.setTCK(0);
    pins_.setTCK(1);
}

int XsvfPlayer::gotoTapState(std::uint8_t target) {
    if (target == kReset) {
        // Five TMS-high clocks reach RESET from anywhere; one more makes sure.
        tmsTransition(1);
        for (int i = 0; i < kResetExtraPulses; ++i) {
            pins_.setTCK(0);
            pins_.setTCK(1);
        }
        info_.tapState = kReset;
        return kSuccess;
    }
    if (target > kLastTapState) {
        return kErrorIllegalState;
    }
    std::uint8_t& state = info_.tapState;
    if (target == state) {
        // Asking for the pause state one is in means: leave it and come back.
        if (state == kDrPause) {
            tmsTransition(1);
            state = kDrExit2;
        } else if (state == kIrPause) {
            tmsTransition(1);
            state = kIrExit2;
        } else {
            return kSuccess;
        }
    } else if ((target == kDrExit2 && state != kDrPause) ||
               (target == kIrExit2 && state != kIrPause)) {
        return kErrorIllegalState;
    }

    while (state != target) {
        if (state > kLastTapState) {
            state = target;
            return kErrorIllegalState;
        }
        int tms = 1;
        std::uint8_t next = state;
        switch (state) {
            case kReset:
                tms = 0;
                next = kRunTestIdle;
                break;
            case kRunTestIdle:
                next = kDrSelect;
                break;
            case kDrSelect:
                if (target <= kDrUpdate) {
                    tms = 0;
                    next = kDrCapture;
                } else {
                    next = kIrSelect;
                }
                break;
            case kDrCapture:
                if (target == kDrShift) {
                    tms = 0;
                    next = kDrShift;
                } else {
                    next = kDrExit1;
                }
                break;
            case kDrShift:
                next = kDrExit1;
                break;
            case kDrExit1:
                if (target == kDrPause) {
                    tms = 0;
                    next = kDrPause;
                } else {
                    next = kDrUpdate;
                }
                break;
            case kDrPause:
                next = kDrExit2;
                break;
            case kDrExit2:
                if (target == kDrShift) {
                    tms = 0;
                    next = kDrShift;
                } else {
                    next = kDrUpdate;
                }
                break;
            case kDrUpdate:
            case kIrUpdate:
                if (target == kRunTestIdle) {
                    tms = 0;
                    next = kRunTestIdle;
                } else {
                    next = kDrSelect;
                }
                break;
            case kIrSelect:
                tms = 0;
                next = kIrCapture;
                break;
            case kIrCapture:
                if (target == kIrShift) {
                    tms = 0;
                    next = kIrShift;
                } else {
                    next = kIrExit1;
                }
                break;
            case kIrShift:
                next = kIrExit1;
                break;
            case kIrExit1:
                if (target == kIrPause) {
                    tms = 0;
                    next = kIrPause;
                } else {
                    next = kIrUpdate;
                }
                break;
            case kIrPause:
                next = kIrExit2;
                break;
            case kIrExit2:
                if (target == kIrShift) {
                    tms = 0;
                    next = kIrShift;
                } else {
                    next = kIrUpdate;
                }
                break;
            default:
                break;
        }
        tmsTransition(tms);
        state = next;
    }
    return kSuccess;
}

void XsvfPlayer::wait(std::int64_t microseconds) {
    if (microseconds > 0) {
        pins_.pulseTCK(microseconds);
    }
}

// ---- shifts ----------------------------------------------------------------------------

void XsvfPlayer::shiftBits(int bitCount, bool leaving, bool capture) {
    const ShiftBuffer& tdi = info_.tdi;
    ShiftBuffer& captured = info_.tdoCaptured;
    if (capture) {
        captured.length = tdi.length;
    }
    int bitsLeft = bitCount;
    for (int i = tdi.length - 1; i >= 0; --i) {
        const auto index = static_cast<std::size_t>(i);
        const std::uint8_t in = tdi.bytes[index];
        std::uint8_t out = 0;
        for (int bit = 0; bit < kBitsPerByte && bitsLeft > 0; ++bit, --bitsLeft) {
            if (leaving && bitsLeft == 1) {
                pins_.setTMS(1);
            }
            pins_.setTDI((in >> bit) & 1);
            pins_.setTCK(0);
            if (capture && pins_.readTDOBit() != 0) {
                out = static_cast<std::uint8_t>(out | (1u << bit));
            }
            pins_.setTCK(1);
        }
        if (capture) {
            captured.bytes[index] = out;
        }
    }
}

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

int XsvfPlayer::shiftWithCompare(std::uint8_t startState, std::int32_t bitCount, bool capture,
                                 bool compare, bool useMask, std::uint8_t endState,
                                 std::int32_t runTestTime, int retryLimit) {
    std::int64_t waitTime = runTestTime;
    if (bitCount <= 0) {
        if (waitTime != 0) {
            gotoTapState(kRunTestIdle);
            wait(waitTime);
        }
        return kSuccess;
    }
    const bool leaving = startState != endState;
    int attempt = 0;
    for (;;) {
        gotoTapState(startState);
        shiftBits(bitCount, leaving, capture);
        const bool mismatch = compare && !tdoMatches(useMask);
        if (leaving) {
            // The last bit went out with TMS high: the TAP is in the shift state's Exit1.
            info_.tapState = static_cast<std::uint8_t>(info_.tapState + 1);
            if (mismatch && waitTime != 0 && attempt < retryLimit) {
                // Through Pause-DR so the device sees no Update-DR, then back to shift.
                gotoTapState(kDrPause);
                gotoTapState(kDrShift);
                waitTime = growWait(waitTime);
            } else {
                gotoTapState(endState);
            }
            if (waitTime != 0) {
                gotoTapState(kRunTestIdle);
                wait(waitTime);
            }
        }
        if (!mismatch) {
            return kSuccess;
        }
        ++attempt;
        if (attempt == retryLimit + 1) {
            return retryLimit != 0 ? kErrorMaxRetries : kErrorTdoMismatch;
        }
    }
}

int XsvfPlayer::shiftDataAsXsdr() {
    return shiftWithCompare(kDrShift, info_.shiftLengthBits, true, true, true, info_.endDrState,
                            info_.runTestTime, info_.maxRepeat);
}

// ---- operands --------------------------------------------------------------------------

void XsvfPlayer::readInto(ShiftBuffer& buffer, int byteCount) {
    // Callers have checked byteCount against MAX_LEN; whatever a file says, nothing is
    // stored past the buffer.
    const int stored = std::clamp(byteCount, 0, ShiftBuffer::MAX_LEN);
    buffer.length = static_cast<std::int16_t>(stored);
    for (int i = 0; i < byteCount; ++i) {
        const std::uint8_t byte = source_.readXsvfByte();
        if (i < stored) {
            buffer.bytes[static_cast<std::size_t>(i)] = byte;
        }
    }
}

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

    unsigned carry = 0;
    for (int i = tdi.length - 1; i >= 0; --i) {
        const auto index = static_cast<std::size_t>(i);
        const unsigned sum = tdi.bytes[index] + addressMask.bytes[index] + carry;
        tdi.bytes[index] = static_cast<std::uint8_t>(sum & 0xFFu);
        carry = sum >> kBitsPerByte;
    }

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

int XsvfPlayer::doXsdrInc() {
    readInto(info_.tdi, info_.shiftLengthBytes);
    int result = shiftDataAsXsdr();
    if (result != kSuccess) {
        return result;
    }
    int dataBits = 0;
    for (int i = 0; i < info_.dataMask.length; ++i) {
        dataBits += std::popcount(info_.dataMask.bytes[static_cast<std::size_t>(i)]);
    }
    const int steps = source_.readXsvfByte();
    for (int step = 0; step < steps; ++step) {
        readInto(info_.nextData, bytesForBits(dataBits));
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
            readInto(s.tdoMask, s.shiftLengthBytes);
            return kSuccess;
        case XSIR: {
            const int bits = source_.readXsvfByte();
            readInto(s.tdi, bytesForBits(bits));
            return shiftWithCompare(kIrShift, bits, false, false, false, s.endIrState,
                                    s.runTestTime, 0);
        }
        case XSDR:
            readInto(s.tdi, s.shiftLengthBytes);
            return shiftDataAsXsdr();
        case XRUNTEST:
            s.runTestTime = static_cast<std::int32_t>(readNumber(4));
            return kSuccess;
        case XREPEAT:
            s.maxRepeat = source_.readXsvfByte();
            return kSuccess;
        case XSDRSIZE: {
            const std::uint32_t bits = readNumber(4);
            const int bytes = bytesForBits(bits);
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
        case XSDRB:
        case XSDRC:
            readInto(s.tdi, s.shiftLengthBytes);
            return shiftWithCompare(kDrShift, s.shiftLengthBits, false, false, false, kDrShift, 0,
                                    0);
        case XSDRE:
            readInto(s.tdi, s.shiftLengthBytes);
            return shiftWithCompare(kDrShift, s.shiftLengthBits, false, false, false, s.endDrState,
                                    0, 0);
        case XSDRTDOB:
        case XSDRTDOC:
        case XSDRTDOE:
            readInto(s.tdi, s.shiftLengthBytes);
            readInto(s.tdoExpected, s.shiftLengthBytes);
            return shiftWithCompare(kDrShift, s.shiftLengthBits, true, true, false,
                                    code == XSDRTDOE ? s.endDrState : kDrShift, 0, 0);
        case XSTATE:
            return gotoTapState(source_.readXsvfByte());
        case XENDIR:
        case XENDDR: {
            const int which = source_.readXsvfByte();
            if (which != kEndStateRunTestIdle && which != kEndStatePause) {
                return kErrorIllegalState;
            }
            if (code == XENDIR) {
                s.endIrState = which == kEndStatePause ? kIrPause : kRunTestIdle;
            } else {
                s.endDrState = which == kEndStatePause ? kDrPause : kRunTestIdle;
            }
            return kSuccess;
        }
        case XSIR2: {
            const std::uint32_t bits = readNumber(2);
            const int bytes = bytesForBits(bits);
            if (bytes > ShiftBuffer::MAX_LEN) {
                return kErrorDataOverflow;
            }
            readInto(s.tdi, bytes);
            return shiftWithCompare(kIrShift, static_cast<std::int32_t>(bits), false, false, false,
                                    s.endIrState, s.runTestTime, 0);
        }
        case XCOMMENT: {
            std::uint8_t byte = 0;
            do {
                byte = source_.readXsvfByte();
            } while (byte != 0 && !source_.pastEnd());
            return kSuccess;
        }
        case XWAIT: {
            const std::uint8_t waitState = source_.readXsvfByte();
            const std::uint8_t endState = source_.readXsvfByte();
            const auto microseconds = static_cast<std::int32_t>(readNumber(4));
            // A failed move is not an error here: the wait still happens.
            if (s.tapState != waitState) {
                (void)gotoTapState(waitState);
            }
            wait(microseconds);
            if (s.tapState != endState) {
                (void)gotoTapState(endState);
            }
            return kSuccess;
        }
        default:
            if (console_ != nullptr) {
                std::fprintf(console_, "ERROR:  Encountered unsupported command #%d (%s)\n",
                             static_cast<int>(code), commandName(code));
            }
            return kErrorIllegalCommand;
    }
}

int playXsvf(XsvfPins& pins, XsvfByteSource& source, const StopFlag* stop, std::FILE* console) {
    auto player = std::make_unique<XsvfPlayer>(pins, source, console);
    return player->playXsvf(stop);
}

}  // namespace fennick
