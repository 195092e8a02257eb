#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "log/LogSink.h"

namespace fennick {

// The command-line front end's sink: log text to standard error (stamped as in the
// window's log), information-box text to standard output exactly as the window would
// append it, and progress on standard error.
//
// Progress: on a terminal one line that redraws itself ("[####....]  45%  118 KiB of
// 262 KiB  52.1 KiB/s  0:03 left"), put aside while log lines are written and ended with a
// newline when the job reaches 100 % or ends. Without a terminal, once a job has run for
// 10 s (a long job), a plain line at every 10 %. The bytes are those the engine counts
// when it reports them (a total above the gauge's range), otherwise the job's file bytes
// (setJobBytes) in proportion to the engine's progress.
//
// Quiet: information text and progress are dropped and log lines held back; they are
// written only if the run fails (releaseHeldLog), so a good run prints its verdict alone.
class ConsoleSink : public LogSink {
  public:
    enum class Verbosity { Quiet, Normal, Verbose };

    ConsoleSink(std::FILE* logStream = stderr, std::FILE* infoStream = stdout);

    void writeLog(const std::string& text, bool asLine) override;
    void writeInfo(const std::string& text, bool asLine) override;
    void showProgress(std::int32_t done, std::int32_t total) override;
    void clearInfo() override;
    // Console lines (the frame layer's and the XSVF player's) go to standard output only
    // when asked for: standard output carries the information box, and the log already
    // says how a run ended.
    void writeConsole(const std::string& line, ConsoleSource source) override;

    // Writes one unstamped line to the log stream, after the progress line (the verdict
    // and "Result: N" lines that end a run). Written in every verbosity.
    void writePlainLine(const std::string& text);

    // Writes the log lines held back in quiet mode (a run that failed).
    void releaseHeldLog();

    void setVerbosity(Verbosity verbosity) { verbosity_ = verbosity; }
    Verbosity verbosity() const { return verbosity_; }

    // The size of what the job moves (its file), for the byte counts of the progress.
    void setJobBytes(std::uint64_t bytes) { jobBytes_ = bytes; }

    // Forces the terminal progress line on or off (it is on when the log stream is a
    // terminal); off means the plain 10 % lines.
    void setProgressBar(bool enabled) { progressBar_ = enabled; }
    // How long a job runs before it counts as long and gets the plain 10 % lines.
    void setLongJobAfter(std::chrono::milliseconds after) { longJobAfter_ = after; }

    // The text after the bar: percentage, bytes, rate and time left.
    static std::string progressDetails(int percent, std::uint64_t doneBytes,
                                       std::uint64_t totalBytes, double elapsedSeconds);
    // Shows the console lines (off by default; the command line's --verbose).
    void setConsoleLines(bool shown) { consoleLines_ = shown; }

  private:
    using Clock = std::chrono::steady_clock;

    void clearBarLocked();
    void endBarLocked();
    void writeLogLocked(const std::string& out);

    std::mutex mutex_;
    std::FILE* log_;
    std::FILE* info_;
    bool progressBar_;
    Verbosity verbosity_ = Verbosity::Normal;
    bool consoleLines_ = false;
    bool barShown_ = false;
    bool logMidLine_ = false;
    std::int32_t lastPosition_ = -1;
    std::uint64_t jobBytes_ = 0;
    bool timing_ = false;
    Clock::time_point started_{};
    int lastTenth_ = 0;
    // Long enough that short jobs keep their log exactly as it always was.
    std::chrono::milliseconds longJobAfter_{10000};
    std::vector<std::string> held_;
};

}  // namespace fennick
