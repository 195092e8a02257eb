#pragma once

#include <cstdint>
#include <iterator>
#include <optional>

#include "jtag/TapState.h"

// The numbers of the VME file format and of the ispVM engine that plays it.
namespace fennick::vme {

// Header.
inline constexpr std::uint8_t kCrcMark = 0x65;  // "e"
inline constexpr int kVersionLength = 8;
inline constexpr const char* kVersions[] = {"__VME2.0", "__VME3.0", "____12.0", "____12.1"};
inline constexpr std::uint8_t kModeCompressed = 0xF1;
inline constexpr std::uint8_t kModePlain = 0xF2;

// Opcodes of the program.
namespace op {
inline constexpr std::uint8_t kEndDr = 0x02;
inline constexpr std::uint8_t kEndIr = 0x03;
inline constexpr std::uint8_t kTrst = 0x05;
inline constexpr std::uint8_t kHir = 0x06;
inline constexpr std::uint8_t kTir = 0x07;
inline constexpr std::uint8_t kHdr = 0x08;
inline constexpr std::uint8_t kTdr = 0x09;
inline constexpr std::uint8_t kEnable = 0x0A;
inline constexpr std::uint8_t kFrequency = 0x0B;
inline constexpr std::uint8_t kState = 0x10;
inline constexpr std::uint8_t kSir = 0x11;
inline constexpr std::uint8_t kSdr = 0x12;
inline constexpr std::uint8_t kSdrAlt = 0x16;
inline constexpr std::uint8_t kMaxSize = 0x19;
inline constexpr std::uint8_t kDelay = 0x1A;
inline constexpr std::uint8_t kClocks = 0x1B;
inline constexpr std::uint8_t kShiftUp = 0x23;
inline constexpr std::uint8_t kShiftDown = 0x24;
inline constexpr std::uint8_t kFlowSet = 0x30;
inline constexpr std::uint8_t kFlowClear = 0x31;
inline constexpr std::uint8_t kBodySize = 0x32;
inline constexpr std::uint8_t kBodyRepeat = 0x33;
inline constexpr std::uint8_t kVendorId = 0x56;
inline constexpr std::uint8_t kBodyEnd = 0x59;
inline constexpr std::uint8_t kUsercodeCheck = 0x61;
inline constexpr std::uint8_t kMessage = 0x63;
inline constexpr std::uint8_t kSkip = 0x64;
inline constexpr std::uint8_t kRetryBlock = 0x66;
inline constexpr std::uint8_t kPairTable = 0x71;
inline constexpr std::uint8_t kEndProgram = 0x7F;
}  // namespace op

// Field codes of a shift's data list.
namespace field {
inline constexpr std::uint8_t kTdi = 0x13;
inline constexpr std::uint8_t kTdo = 0x14;
inline constexpr std::uint8_t kMask = 0x15;
inline constexpr std::uint8_t kTdoAgain = 0x18;
inline constexpr std::uint8_t kChecksumMask = 0x48;
inline constexpr std::uint8_t kSaveMask = 0x62;
inline constexpr std::uint8_t kEnd = 0x70;
}  // namespace field

inline constexpr std::uint8_t kBodySizeMarker = 0x60;
inline constexpr std::uint8_t kPlaceholder = 0x55;

// Compression methods of a data field; any other method byte is a nibble period.
inline constexpr std::uint8_t kMethodPlain = 0x00;
inline constexpr std::uint8_t kMethodZeroRuns = 0x01;
inline constexpr std::uint8_t kMethodOneRuns = 0x02;
inline constexpr std::uint8_t kMethodBitStream = 0xFF;

// TAP state codes of STATE, ENDDR and ENDIR.
namespace state {
inline constexpr std::uint8_t kReset = 0;
inline constexpr std::uint8_t kIdle = 1;
inline constexpr std::uint8_t kIrPause = 2;
inline constexpr std::uint8_t kDrPause = 3;
inline constexpr std::uint8_t kIrShift = 4;
inline constexpr std::uint8_t kDrShift = 5;
inline constexpr std::uint8_t kDrCapture = 6;
}  // namespace state

// A TAP state as the program names it. A code the format does not define names no state:
// the engine records it as it stands (moving there or away from it clocks nothing) and
// tells one such code from another.
struct ProgramState {
    std::optional<jtag::TapState> tap;
    std::uint8_t undefinedCode = 0;

    bool operator==(const ProgramState&) const = default;
};

// The state a state code of the file names.
constexpr ProgramState programState(std::uint8_t code) {
    constexpr jtag::TapState kByCode[] = {jtag::TapState::Reset,    jtag::TapState::Idle,
                                          jtag::TapState::IrPause,  jtag::TapState::DrPause,
                                          jtag::TapState::IrShift,  jtag::TapState::DrShift,
                                          jtag::TapState::DrCapture};
    if (code < std::size(kByCode)) {
        return ProgramState{kByCode[code], 0};
    }
    return ProgramState{std::nullopt, code};
}

// Data-type flags: what the current shift carries and where bytes come from.
namespace dtype {
inline constexpr std::uint16_t kSdrAlt = 0x0001;
inline constexpr std::uint16_t kSir = 0x0002;
inline constexpr std::uint16_t kSdr = 0x0004;
inline constexpr std::uint16_t kCompressed = 0x0008;
inline constexpr std::uint16_t kTdiPresent = 0x0010;
inline constexpr std::uint16_t kTdoPresent = 0x0020;
inline constexpr std::uint16_t kMaskPresent = 0x0040;
inline constexpr std::uint16_t kBodySource = 0x0080;
inline constexpr std::uint16_t kRetrySource = 0x0200;
inline constexpr std::uint16_t kChecksum = 0x1000;
inline constexpr std::uint16_t kReadAndSave = 0x8000;
}  // namespace dtype

// Flow flags, set and cleared by the program.
namespace flow {
inline constexpr std::uint16_t kCascade = 0x0002;
inline constexpr std::uint16_t kInBody = 0x0008;
inline constexpr std::uint16_t kShiftUpPending = 0x0080;
inline constexpr std::uint16_t kShiftDownPending = 0x0100;
inline constexpr std::uint16_t kUsercodeArmed = 0x0200;
}  // namespace flow

// Vendor numbers; vendor 3 retries failed reads.
inline constexpr std::uint8_t kVendorRetrying = 3;
inline constexpr int kVendorReadRetries = 30;

// Results.
inline constexpr int kPass = 0;
inline constexpr int kUsercodeMatched = 1;
inline constexpr int kVerificationFail = -1;
inline constexpr int kCannotOpen = -2;
inline constexpr int kWrongFileType = -3;
inline constexpr int kFileError = -4;
inline constexpr int kOptionError = -5;
inline constexpr int kCrcError = -6;

}  // namespace fennick::vme
