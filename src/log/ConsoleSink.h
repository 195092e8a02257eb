#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "log/LogSink.h"

namespace fennick {

// The command-line front end's sink: log text to standard error (stamped as in the
// window's log), information-box text to standard output exactly as the window would
// append it, and a progress bar on standard error only when it is a terminal.
class ConsoleSink : public LogSink {
  public:
    ConsoleSink(std::FILE* logStream = stderr, std::FILE* infoStream = stdout);

    void writeLog(const std::string& text, bool asLine) override;
    void writeInfo(const std::string& text, bool asLine) override;
    void showProgress(std::int32_t done, std::int32_t total) override;
    void clearInfo() override;
    // Console lines (the frame layer's and the XSVF player's) go to standard output only
    // when asked for: standard output carries the information box, and the log already
    // says how a run ended.
    void writeConsole(const std::string& line, ConsoleSource source) override;

    // Writes one unstamped line to the log stream, after the progress bar (the verdict
    // and "Result: N" lines that end a run).
    void writePlainLine(const std::string& text);

    // Forces the progress bar on or off (it is on when the log stream is a terminal).
    void setProgressBar(bool enabled) { progressBar_ = enabled; }
    // Shows the console lines (off by default; the command line's --verbose).
    void setConsoleLines(bool shown) { consoleLines_ = shown; }

  private:
    void clearBarLocked();

    std::mutex mutex_;
    std::FILE* log_;
    std::FILE* info_;
    bool progressBar_;
    bool consoleLines_ = false;
    bool barShown_ = false;
    bool logMidLine_ = false;
    std::int32_t lastPosition_ = -1;
};

}  // namespace fennick
