#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "jtag/JtagPins.h"
#include "jtag/TapState.h"
#include "jtag/XsvfByteSource.h"
#include "log/LogSink.h"
#include "platform/StopFlag.h"

namespace fennick {

// Result codes of an XSVF run.
namespace xsvf {
inline constexpr int kSuccess = 0;
inline constexpr int kErrorUnknown = 1;
inline constexpr int kErrorTdoMismatch = 2;
inline constexpr int kErrorMaxRetries = 3;
inline constexpr int kErrorIllegalCommand = 4;
inline constexpr int kErrorIllegalState = 5;
inline constexpr int kErrorDataOverflow = 6;

// Command codes.
inline constexpr std::uint8_t XCOMPLETE = 0;
inline constexpr std::uint8_t XTDOMASK = 1;
inline constexpr std::uint8_t XSIR = 2;
inline constexpr std::uint8_t XSDR = 3;
inline constexpr std::uint8_t XRUNTEST = 4;
inline constexpr std::uint8_t XREPEAT = 7;
inline constexpr std::uint8_t XSDRSIZE = 8;
inline constexpr std::uint8_t XSDRTDO = 9;
inline constexpr std::uint8_t XSETSDRMASKS = 10;
inline constexpr std::uint8_t XSDRINC = 11;
inline constexpr std::uint8_t XSDRB = 12;
inline constexpr std::uint8_t XSDRC = 13;
inline constexpr std::uint8_t XSDRE = 14;
inline constexpr std::uint8_t XSDRTDOB = 15;
inline constexpr std::uint8_t XSDRTDOC = 16;
inline constexpr std::uint8_t XSDRTDOE = 17;
inline constexpr std::uint8_t XSTATE = 18;
inline constexpr std::uint8_t XENDIR = 19;
inline constexpr std::uint8_t XENDDR = 20;
inline constexpr std::uint8_t XSIR2 = 21;
inline constexpr std::uint8_t XCOMMENT = 22;
inline constexpr std::uint8_t XWAIT = 23;
inline constexpr std::uint8_t kLastCommand = XWAIT;

// The name of a command code ("Unknown" above 23) and the text of a result code (the
// text of code 1 for codes above 6).
const char* commandName(int code);
const char* errorText(int code);
}  // namespace xsvf

// A length-prefixed bit string: bytes[0] is the most significant byte, bytes[length - 1]
// holds the least significant bits.
struct ShiftBuffer {
    static constexpr int MAX_LEN = 7000;  // the longest shift accepted: 56,000 bits

    std::int16_t length = 0;
    std::array<std::uint8_t, MAX_LEN + 1> bytes{};

    // The bytes in use read big-endian into 32 bits (only the last four count).
    std::uint32_t value() const;
};

// The whole state of one XSVF run.
struct SXsvfInfo {
    std::uint8_t complete = 0;
    std::uint8_t command = xsvf::XCOMPLETE;
    std::int32_t commandCount = 0;
    std::int32_t errorCode = xsvf::kSuccess;
    jtag::TapState tapState = jtag::TapState::Reset;
    jtag::TapState endIrState = jtag::TapState::Idle;
    jtag::TapState endDrState = jtag::TapState::Idle;
    std::uint8_t maxRepeat = 0;
    std::int32_t runTestTime = 0;
    std::int32_t shiftLengthBits = 0;
    std::int16_t shiftLengthBytes = 0;
    ShiftBuffer tdi;
    ShiftBuffer tdoExpected;
    ShiftBuffer tdoCaptured;
    ShiftBuffer tdoMask;
    ShiftBuffer addressMask;
    ShiftBuffer dataMask;
    ShiftBuffer nextData;
};

// Plays an XSVF file: reads it strictly forwards from `source` and turns every TAP move,
// shift and wait into pin changes on `pins`. One object holds everything of one run
// (about 50 KB: allocate it on the heap, or use the free function playXsvf below).
//
// The end-of-run lines (success, error text and location, unsupported command) go to
// `console` as ConsoleSource::Player lines (null keeps quiet).
class XsvfPlayer {
  public:
    XsvfPlayer(jtag::JtagPins& pins, XsvfByteSource& source, LogSink* console = nullptr);

    // Plays from the source's current position to XCOMPLETE, to the first error, or until
    // `stop` (may be null) reads non-zero. Returns an xsvf:: result code; a stop request
    // answers 0. A stop, or pins that halt (a failed link), are seen inside every shift,
    // retry and wait, not only between commands; pins that halt without a stop answer
    // kErrorUnknown unless the run had already failed.
    int playXsvf(const StopFlag* stop);

    const SXsvfInfo& info() const { return info_; }

    // What did not match, after a run that ended with a TDO mismatch (empty otherwise):
    // the command, the scan, and the expected, captured and mask values in hex. Scans of
    // more than 128 bits show the 64 bits around the first bit that differs:
    //   "XSVF command #12 (XSDRTDO): TDO mismatch in a 32-bit scan: expected F6E5F093,
    //    captured 0A001093, mask 0FFF8FFF"
    const std::string& mismatch() const { return mismatch_; }

  private:
    int executeCommand(std::uint8_t code);
    bool interrupted() const;
    int operandsPastEnd();
    int gotoTapState(jtag::TapState target);
    void tmsTransition(int level);
    void wait(std::int64_t microseconds);
    void shiftBits(int bitCount, bool leaving, bool capture);
    int shiftWithCompare(jtag::TapState startState, std::int32_t bitCount, bool capture,
                         bool compare, bool useMask, jtag::TapState endState,
                         std::int32_t runTestTime, int retryLimit);
    bool tdoMatches(bool useMask) const;
    void describeMismatch(std::int32_t bitCount, bool useMask, int attempts);
    void readInto(ShiftBuffer& buffer, int byteCount);
    std::uint32_t readNumber(int byteCount);
    int shiftDataAsXsdr();
    int doXsdrInc();
    void applyDataMask();
    void report();

    jtag::JtagPins& pins_;
    XsvfByteSource& source_;
    void say(const std::string& line);

    LogSink* console_;
    const StopFlag* stop_ = nullptr;
    SXsvfInfo info_;
    std::string mismatch_;
};

// Plays one file with a fresh player (allocated for the run). `mismatch` (may be null)
// receives the player's mismatch() text.
int playXsvf(jtag::JtagPins& pins, XsvfByteSource& source, const StopFlag* stop,
             LogSink* console = nullptr, std::string* mismatch = nullptr);

}  // namespace fennick
