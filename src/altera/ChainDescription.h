#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "altera/ChainTable.h"
#include "log/LogSink.h"

namespace fennick {

// Reads a chain description file (the text file in which Altera's programming software
// records a JTAG chain) into the chain table, completes each device from the device
// table, checks that every device has an instruction-register length and lists the
// result. Every message goes to the log sink.
class ChainDescription {
  public:
    // Lines longer than this are refused: no description written by a tool comes close,
    // and a file that does is not a description.
    static constexpr std::size_t kMaxLineLength = 4096;
    // Longest keyword value (other than ACTIONCODE, which is only compared).
    static constexpr std::size_t kMaxValueLength = 99;
    // Longest instruction register accepted; real parts have a few dozen bits at most.
    static constexpr std::int32_t kMaxInstructionLength = 1024;

    explicit ChainDescription(LogSink* log = nullptr) : log_(log) {}

    void setLog(LogSink* log) { log_ = log; }

    // Back to the state before any description: empty chain table, no devices, family 0.
    void reset();

    // Opens, reads, checks and lists a description: 0 = done, -1 = failure (reported,
    // except for a description without devices). Starts from reset().
    int describeChain(const std::string& fileName);

    // Reads an open description: the device count, or 0 on failure.
    int readChainDescription(std::FILE* file);

    // Applies the device keywords of `line` to the current device. False when the line
    // exceeds a field (reported); the read then fails.
    bool applyDeviceKeywords(std::string& line, std::string& value);
    // 1 = accepted (CFG or IGN), 0 = invalid (reported).
    int applyActionCode(const std::string& value);
    // Upper-cases keyword and line, then finds the keyword followed directly by a
    // parenthesised value: the keyword's 1-based position, or 0 when absent. The value
    // comes without quotes and in upper case.
    int extractKeywordValue(std::string_view keyword, std::string& line, std::string& value);

    static std::string firstWord(std::string_view line);
    static int findText(std::string_view needle, std::string_view haystack);

    const ChainTable& chain() const { return chain_; }
    ChainTable& chain() { return chain_; }
    int deviceCount() const { return deviceCount_; }
    std::int32_t familyIndex() const { return familyIndex_; }
    std::span<const std::int32_t> instLengths() const { return chain_.instLengths; }

  private:
    enum class ReadState { BetweenEntries, EntryStarted, EntryContinues };

    bool readLine(std::FILE* file, std::string& line, bool& tooLong);
    bool refuseLongValue(const char* keyword, const std::string& value, std::size_t limit);
    bool countDevice();
    void listChain();
    void info(const std::string& text);
    void logLine(const std::string& text);

    LogSink* log_;
    ChainTable chain_;
    int deviceCount_ = 0;
    std::int32_t familyIndex_ = 0;
    int lineNumber_ = 0;
};

}  // namespace fennick
