#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "log/LogSink.h"

namespace fennick {

// A sink that keeps everything, for tests and for callers that want the text afterwards.
// Log lines are stamped with a fixed, recognisable stamp so that texts compare exactly.
class RecordingSink : public LogSink {
  public:
    static constexpr const char* kStamp = "<stamp> ";

    enum class Kind { Log, Info, Progress, Clear, Console };
    struct Event {
        Kind kind;
        std::string text;  // Log, Info: the text as passed
        bool asLine = false;
        std::int32_t done = 0;  // Progress
        std::int32_t total = 0;
        ConsoleSource source = ConsoleSource::Link;  // Console
    };

    void writeLog(const std::string& text, bool asLine) override;
    void writeInfo(const std::string& text, bool asLine) override;
    void showProgress(std::int32_t done, std::int32_t total) override;
    void clearInfo() override;
    void writeConsole(const std::string& line, ConsoleSource source) override;

    // The log window's text, with every stamp written as kStamp.
    std::string logText() const;
    // The information box's text since the last clearInfo.
    std::string infoText() const;
    // Everything ever written to the information box, clears ignored.
    std::string allInfoText() const;
    // The gauge position after each showProgress call (range 500).
    std::vector<std::int32_t> progressPositions() const;
    // The console lines of every source in the order written, each ended by "\n".
    std::string consoleText() const;
    std::vector<Event> events() const;
    void reset();

  private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
    std::string log_;
    std::string info_;
    std::string allInfo_;
};

}  // namespace fennick
