/*
 * Writes log text, a progress bar, information text and optional console lines to two C streams.
 * One mutex covers each writer, since the log text and the bar share the log stream and its state.
 * Log writers erase a visible bar first, and the bar stays away while a log line is unfinished.
 */
#include "log/ConsoleSink.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace fennick {

namespace {
constexpr int kBarWidth = 40;
}

ConsoleSink::ConsoleSink(std::FILE* logStream, std::FILE* infoStream)
    : log_(logStream), info_(infoStream), progressBar_(isatty(fileno(logStream)) != 0) {}

void ConsoleSink::clearBarLocked() {
    if (barShown_) {
        std::fputs("\r\033[K", log_);
        barShown_ = false;
        // Forgetting the position makes the next progress call redraw even at an unchanged value.
        lastPosition_ = -1;
    }
}

void ConsoleSink::writeLog(const std::string& text, bool asLine) {
    std::lock_guard<std::mutex> lock(mutex_);
    clearBarLocked();
    std::string out = formatLogText(text, asLine, asLine ? logStamp() : std::string());
    std::fputs(out.c_str(), log_);
    // Empty output leaves the cursor where it was, so the mid-line state stands.
    if (!out.empty()) {
        logMidLine_ = out.back() != '\n';
    }
    std::fflush(log_);
}

void ConsoleSink::writeInfo(const std::string& text, bool asLine) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out = formatInfoText(text, asLine);
    // fwrite takes the length, so a null byte inside the text does not cut it short.
    std::fwrite(out.data(), 1, out.size(), info_);
    std::fflush(info_);
}

void ConsoleSink::showProgress(std::int32_t done, std::int32_t total) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The bar starts with a carriage return and would overwrite an unfinished log line.
    if (!progressBar_ || logMidLine_) {
        return;
    }
    std::int32_t position =
        std::clamp(progressPosition(kProgressRange, done, total), 0, kProgressRange);
    if (position == lastPosition_) {
        return;
    }
    lastPosition_ = position;
    // Integer division rounds down: position 130 of 500 fills 10 of 40 cells and shows 26%.
    int filled = position * kBarWidth / kProgressRange;
    std::string bar = "\r[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') +
                      "] " + std::to_string(position * 100 / kProgressRange) + "%";
    std::fputs(bar.c_str(), log_);
    std::fflush(log_);
    barShown_ = true;
}

void ConsoleSink::writePlainLine(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    clearBarLocked();
    if (logMidLine_) {
        std::fputc('\n', log_);
        logMidLine_ = false;
    }
    std::fputs(text.c_str(), log_);
    std::fputc('\n', log_);
    std::fflush(log_);
}

void ConsoleSink::writeConsole(const std::string& line, ConsoleSource /*source*/) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!consoleLines_) {
        return;
    }
    std::fputs(line.c_str(), info_);
    std::fputc('\n', info_);
    std::fflush(info_);
}

void ConsoleSink::clearInfo() {
    // A terminal keeps what was printed; clearing the box has nothing to undo here.
}

}  // namespace fennick
