#pragma once

#include <cstdint>
#include <string>

namespace fennick {

// Where everything the program tells the user goes: the log window (time-stamped lines),
// the information box of the method page in use (detail lines, no stamps) and the
// progress gauge (range 500).
//
// writeLog(text, asLine): asLine = true writes the local date and time ("%c"), a space,
//   the text and "\n"; asLine = false appends the text alone, continuing the line. An
//   empty text with asLine = true only ends the line (no stamp).
// writeInfo(text, asLine): appends text, plus "\n" when asLine is true. No stamp.
// showProgress(done, total): position = range * done / total, truncated toward zero and
//   computed without overflow; total 0 means "use the range", so the position is `done`.
// clearInfo(): empties the information box.
// writeConsole(line, source): a line that a player or the frame layer would print on a
//   console (no stamp, no newline in `line`). The core never prints: front ends decide
//   whether and where such lines are shown. The default drops them.
enum class ConsoleSource {
    Link,    // the frame layer's sample time-out lines
    Player,  // the XSVF player's end-of-run lines
};

class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void writeLog(const std::string& text, bool asLine) = 0;
    virtual void writeInfo(const std::string& text, bool asLine) = 0;
    virtual void showProgress(std::int32_t done, std::int32_t total) = 0;
    virtual void clearInfo() = 0;
    virtual void writeConsole(const std::string& line, ConsoleSource source) {
        (void)line;
        (void)source;
    }
};

inline constexpr std::int32_t kProgressRange = 500;

// The stamp in front of a log line: the local date and time in the C library's "%c"
// form of the current locale, then one space.
std::string logStamp();

// The text that writeLog appends to the log window, given the stamp taken at the call.
std::string formatLogText(const std::string& text, bool asLine, const std::string& stamp);

// The text that writeInfo appends to the information box.
std::string formatInfoText(const std::string& text, bool asLine);

// The gauge position for showProgress on a gauge of the given range (a range of 0 is
// taken as 500, as the gauge is restored to 500 first). Not clamped.
std::int32_t progressPosition(std::int32_t range, std::int32_t done, std::int32_t total);

}  // namespace fennick
