#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "log/LogSink.h"

namespace fennick::cli {

// The command line's sink for a gang of adapters. Log lines go to the log stream
// (stamped, as ConsoleSink writes them) and information text to the information stream,
// from any thread. When the log stream is a terminal, a block of one progress line per
// adapter stays under the log and is redrawn as the adapters move on:
//   SIM1       [##########..............................]  25%
//   /dev/pts/7 [########################################] OK
class GangConsole : public LogSink {
  public:
    GangConsole(std::vector<std::string> ports, std::FILE* logStream = stderr,
                std::FILE* infoStream = stdout);

    void writeLog(const std::string& text, bool asLine) override;
    void writeInfo(const std::string& text, bool asLine) override;
    // Progress of the gang as a whole has no line of its own: see showPortProgress.
    void showProgress(std::int32_t, std::int32_t) override {}
    void clearInfo() override {}
    // Console lines (already led by their port's name) go to the information stream only
    // when asked for, as with ConsoleSink.
    void writeConsole(const std::string& line, ConsoleSource source) override;
    void setConsoleLines(bool shown);
    // Quiet: no log, information or progress lines; only the summary (writePlainLine).
    void setQuiet(bool quiet);

    // Adapter `port`'s gauge position (0-500).
    void showPortProgress(std::size_t port, std::int32_t position);
    // Adapter `port` has ended: its line shows `state` ("OK", "FAILED", "STOPPED").
    void showPortEnded(std::size_t port, const std::string& state);
    // An unstamped line (the summary table), written above the progress block.
    void writePlainLine(const std::string& text);
    // Removes the progress block for good (before the summary).
    void endProgress();

    // Forces the progress block on or off (it is on when the log stream is a terminal).
    void setProgressLines(bool enabled);

    // The progress line of one adapter, as the block shows it.
    static std::string progressLine(const std::string& name, std::size_t nameWidth,
                                    std::int32_t position, const std::string& state);

  private:
    void eraseBlockLocked();
    void drawBlockLocked();

    std::mutex mutex_;
    std::FILE* log_;
    std::FILE* info_;
    bool progressLines_;
    bool infoOnTerminal_;
    bool ended_ = false;
    bool consoleLines_ = false;
    bool quiet_ = false;
    std::vector<std::string> ports_;
    std::vector<std::int32_t> positions_;
    std::vector<std::string> states_;
    std::size_t nameWidth_ = 0;
    std::size_t linesShown_ = 0;
};

}  // namespace fennick::cli
