#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "jtag/SvfBits.h"
#include "jtag/TapState.h"

namespace fennick::jtag {

// One thing an SVF file asks of the TAP, with everything sticky already resolved: a scan
// carries its header and trailer bits, a wait its run and end states.
struct SvfOperation {
    enum class Kind {
        Scan,       // SIR / SDR
        Move,       // STATE
        Wait,       // RUNTEST
        TrstReset,  // TRST ON: no TRST pin, so a TMS reset
        Frequency,  // FREQUENCY: noted only
    };

    Kind kind = Kind::Move;
    std::uint64_t line = 0;  // the line the statement begins on

    // Scan: IR or DR; header + data + trailer bits in shift order. `compare` is true when
    // some part gave TDO; `mask` is 0 wherever no TDO was given.
    bool ir = false;
    std::size_t headerBits = 0;
    std::size_t dataBits = 0;
    SvfBits tdi;
    SvfBits expected;
    SvfBits mask;
    bool compare = false;

    // Scan: the state after it; Move: the target; Wait: the state after the wait.
    TapState endState = TapState::Idle;
    // Move: the states passed through one clock each (empty: the shortest walk to
    // endState). A step to Reset from a state that cannot reach it in one clock is the
    // five-clock reset.
    std::vector<TapState> path;

    // Wait: where the clocks run and how many (at least `clocks` TCK and at least
    // `seconds`; see waitClocks).
    TapState runState = TapState::Idle;
    std::uint64_t clocks = 0;
    double seconds = 0.0;

    // Frequency: the highest TCK rate the file allows, 0 = full speed.
    double hertz = 0.0;
};

// The clocks that satisfy a wait: its clock count, or its time at 1 MHz, whichever is
// more (both given: the larger wins, they are not added). The adapter's TCK never runs
// faster than 1 MHz, so the time is honoured too.
std::uint64_t waitClocks(const SvfOperation& wait);

// Reads an SVF file statement by statement. It keeps one statement in memory, never the
// file, so memory does not grow with the file; hex strings may be of any length up to
// kMaxScanBits.
//
// The reader resolves what is sticky (TDI/MASK/SMASK per scan kind, HIR/HDR/TIR/TDR,
// ENDIR/ENDDR, the RUNTEST run and end states) and follows the TAP state to check STATE
// paths. Every error names the line: "line 18: SDR 32 needs TDI after the length changed".
class SvfReader {
  public:
    static constexpr std::size_t kMaxScanBits = std::size_t{1} << 28;
    // Comment lines kept for the information box.
    static constexpr std::size_t kMaxComments = 20;
    // Words and hex strings in one statement (a STATE path is the longest legitimate one).
    static constexpr std::size_t kMaxStatementWords = 4096;
    // The longest wait: XSVF's 32-bit count of microseconds (about 71 minutes at 1 MHz).
    static constexpr std::uint64_t kMaxWaitClocks = 0xFFFFFFFFU;

    // Reads from `file` (borrowed, read forwards from where it stands).
    explicit SvfReader(std::FILE* file);
    // Reads from text in memory (borrowed; must outlive the reader).
    SvfReader(const char* text, std::size_t size);

    // The next operation. False at the end of the file or on an error (see error()).
    // ENDIR, ENDDR, HIR, HDR, TIR, TDR and TRST OFF/Z/ABSENT produce no operation.
    bool next(SvfOperation& op);

    // Lowers the longest scan accepted below kMaxScanBits (a test harness that must bound
    // the work of each input); before the first next().
    void limitScanBits(std::size_t bits) { maxScanBits_ = std::min(bits, kMaxScanBits); }

    const std::string& error() const { return error_; }
    bool failed() const { return !error_.empty(); }
    // Bytes of the file consumed so far.
    std::uint64_t bytesRead() const { return consumed_; }
    std::uint64_t line() const { return line_; }
    // The first comment lines, without the comment marks.
    const std::vector<std::string>& comments() const { return comments_; }

  private:
    struct Token {
        enum class Type { Word, Hex } type = Type::Word;
        std::string text;        // a word, or the hex digits without leading zeros
        std::size_t digits = 0;  // hex: digits given, leading zeros included
        std::uint64_t line = 0;
    };
    // TDI/TDO/MASK/SMASK state of one scan kind (SIR, SDR, HIR, ...).
    struct ScanParams {
        bool defined = false;  // a statement of this kind has set a length
        std::size_t length = 0;
        SvfBits tdi;
        SvfBits mask;
        SvfBits tdo;  // HIR/HDR/TIR/TDR only: applies to every following scan
        bool tdoGiven = false;
    };

    bool readStatement();
    bool fill();
    int peekChar() {
        if (pos_ < end_ || fill()) {
            return static_cast<unsigned char>(data_[pos_]);
        }
        return -1;
    }
    int getChar() {
        const int c = peekChar();
        if (c >= 0) {
            ++pos_;
            ++consumed_;
            line_ += c == '\n' ? 1 : 0;
        }
        return c;
    }
    // Appends the run of hex digits (or word characters) that starts at the read position
    // and stays within the buffer; answers how many characters it took.
    std::size_t takeHexRun(std::string& into, std::size_t& digits);
    std::size_t takeWordRun(std::string& into);
    void skipToLineEnd(bool keep);
    bool fail(std::uint64_t line, const std::string& text);

    bool parseScan(const std::string& command, ScanParams& params, bool isPart);
    // Checks a hex string against `length` and, unless `bits` is null, sets `bits` to it.
    bool parseHex(const Token& token, std::size_t length, SvfBits* bits, const char* what,
                  const std::string& command);
    bool parseStateWord(std::size_t index, TapState& state, bool stableOnly);
    bool parseNumber(std::size_t index, double& value);
    bool parseLength(std::size_t index, std::size_t& length);
    bool doState(SvfOperation& op);
    bool doRuntest(SvfOperation& op);
    // `data` is SIR's or SDR's: its TDO moves into the operation.
    void foldScan(bool ir, ScanParams& data, SvfOperation& op) const;

    // Input.
    std::FILE* file_ = nullptr;
    const char* memory_ = nullptr;
    const char* data_ = nullptr;  // the buffer in use: memory_ or buffer_
    std::size_t memorySize_ = 0;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    std::uint64_t consumed_ = 0;
    std::uint64_t line_ = 1;

    // The statement being handled.
    std::vector<Token> tokens_;
    std::size_t tokenCount_ = 0;
    std::uint64_t statementLine_ = 0;

    std::size_t maxScanBits_ = kMaxScanBits;
    std::string error_;
    std::vector<std::string> comments_;
    bool commentsDone_ = false;

    ScanParams sir_, sdr_, hir_, hdr_, tir_, tdr_;
    TapState endIr_ = TapState::Idle;
    TapState endDr_ = TapState::Idle;
    TapState runState_ = TapState::Idle;
    TapState runEnd_ = TapState::Idle;
    bool runEndGiven_ = false;
    TapState state_ = TapState::Reset;
};

}  // namespace fennick::jtag
