/*
 * Turns log text, information text and progress reports into output on two streams. The log stream
 * is shared by text and a redrawn bar, so barShown_, lastPosition_ and logMidLine_ record what its
 * current line holds. Log text passes through writeLogLocked, which takes the bar away first; a
 * later progress report draws it again. In quiet mode writeLog fills held_ instead, and
 * releaseHeldLog sends those texts down the same path. Methods ending in Locked expect the caller
 * to hold mutex_.
 */
#include "cli/ConsoleSink.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Host.h"

namespace fennick {

namespace {

constexpr int kBarWidth = 30;
constexpr int kTenths = 10;

// Changes unit at ten of the next one, so small counts keep their detail: 10239 gives "10239 B",
// 10240 gives "10 KiB". KiB values are cut, not rounded.
std::string bytesText(std::uint64_t bytes) {
    char buffer[32];
    if (bytes < 10 * 1024) {
        std::snprintf(buffer, sizeof buffer, "%llu B", static_cast<unsigned long long>(bytes));
    } else if (bytes < 10ull * 1024 * 1024) {
        std::snprintf(buffer, sizeof buffer, "%llu KiB",
                      static_cast<unsigned long long>(bytes / 1024));
    } else {
        std::snprintf(buffer, sizeof buffer, "%.1f MiB", static_cast<double>(bytes) / 1048576.0);
    }
    return buffer;
}

// Rounds to whole seconds first, so 59.6 becomes "1:00" and never "0:60"; 3661 gives "1:01:01".
// Negative input counts as zero.
std::string durationText(double seconds) {
    const long long total = std::llround(std::max(0.0, seconds));
    char buffer[48];
    if (total >= 3600) {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", total / 60, total % 60);
    }
    return buffer;
}

}  // namespace

ConsoleSink::ConsoleSink(std::FILE* logStream, std::FILE* infoStream)
    : log_(logStream), info_(infoStream), progressBar_(isTerminal(logStream)) {}

// For example, 51200 of 102400 bytes after 2 s at 50 per cent gives " 50%  50 KiB of 100 KiB  25
// KiB/s  0:02 left". A total of zero leaves the percentage alone.
std::string ConsoleSink::progressDetails(int percent, std::uint64_t doneBytes,
                                         std::uint64_t totalBytes, double elapsedSeconds) {
    char head[16];
    std::snprintf(head, sizeof head, "%3d%%", percent);
    std::string text = head;
    if (totalBytes == 0) {
        return text;
    }
    text += "  " + bytesText(doneBytes) + " of " + bytesText(totalBytes);
    // A rate needs some time and some bytes behind it to mean anything.
    if (elapsedSeconds >= 0.2 && doneBytes > 0) {
        const double rate = static_cast<double>(doneBytes) / elapsedSeconds;
        text += "  " + bytesText(static_cast<std::uint64_t>(rate)) + "/s";
        if (doneBytes < totalBytes) {
            text +=
                "  " + durationText(static_cast<double>(totalBytes - doneBytes) / rate) + " left";
        }
    }
    return text;
}

void ConsoleSink::clearBarLocked() {
    if (barShown_) {
        std::fputs("\r\033[K", log_);
        barShown_ = false;
        // Forgetting the position lets the next report redraw the bar even if the job has not
        // moved. The clock runs on, since no position is below -1.
        lastPosition_ = -1;
    }
}

// Keeps the finished bar on screen and leaves lastPosition_ alone, so a repeated report of the
// same position draws no second bar.
void ConsoleSink::endBarLocked() {
    if (barShown_) {
        std::fputc('\n', log_);
        barShown_ = false;
    }
}

void ConsoleSink::writeLogLocked(const std::string& out) {
    clearBarLocked();
    std::fputs(out.c_str(), log_);
    // Empty text leaves the cursor where it was, so the flag must keep its value.
    if (!out.empty()) {
        logMidLine_ = out.back() != '\n';
    }
    std::fflush(log_);
}

void ConsoleSink::writeLog(const std::string& text, bool asLine) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The stamp is made before the text is held, so a line released later still carries the stamp
    // of its own call.
    std::string out = formatLogText(text, asLine, asLine ? logStamp() : std::string());
    if (verbosity_ == Verbosity::Quiet) {
        held_.push_back(std::move(out));
        return;
    }
    writeLogLocked(out);
}

void ConsoleSink::writeInfo(const std::string& text, bool asLine) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (verbosity_ == Verbosity::Quiet) {
        return;
    }
    std::string out = formatInfoText(text, asLine);
    std::fwrite(out.data(), 1, out.size(), info_);
    std::fflush(info_);
}

void ConsoleSink::showProgress(std::int32_t done, std::int32_t total) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The bar starts with a carriage return and would overwrite an unfinished log line, so
    // progress waits until that line ends.
    if (verbosity_ == Verbosity::Quiet || logMidLine_) {
        return;
    }
    const std::int32_t position =
        std::clamp(progressPosition(kProgressRange, done, total), 0, kProgressRange);
    const Clock::time_point now = Clock::now();
    if (!timing_ || position < lastPosition_) {
        // A new phase (an erase wait before the data, say) starts the clock again.
        timing_ = true;
        started_ = now;
        lastTenth_ = 0;
    }
    if (position == lastPosition_) {
        return;
    }
    lastPosition_ = position;
    const int percent = position * 100 / kProgressRange;
    // Engines that count bytes (the streaming exchange) say so with a total beyond the
    // gauge's range; the others report a share, taken of the job's file.
    std::uint64_t doneBytes = jobBytes_ * static_cast<std::uint64_t>(position) / kProgressRange;
    std::uint64_t totalBytes = jobBytes_;
    // Here done and total are taken as real byte counts and replace the share of jobBytes_.
    if (total > kProgressRange && done >= 0 && done <= total) {
        doneBytes = static_cast<std::uint64_t>(done);
        totalBytes = static_cast<std::uint64_t>(total);
    }
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    const std::string details = progressDetails(percent, doneBytes, totalBytes, elapsed);

    if (progressBar_) {
        // Rounds down, so the last cell fills only at the full range; halfway gives 15 of 30. The
        // closing escape wipes what a longer previous text left behind.
        const int filled = position * kBarWidth / kProgressRange;
        const std::string bar = "\r[" + std::string(filled, '#') +
                                std::string(kBarWidth - filled, '.') + "] " + details + "\033[K";
        std::fputs(bar.c_str(), log_);
        barShown_ = true;
        if (position == kProgressRange) {
            endBarLocked();
        }
        std::fflush(log_);
        return;
    }
    // Without a terminal: a plain line at each 10 % crossed, for jobs that take a while.
    const int tenth = percent / kTenths;
    // A jump from 12 to 37 per cent prints one line, not two. Until the job counts as long
    // lastTenth_ stays put, so the first new position after that can print at once, even at 34 per
    // cent.
    if (tenth > lastTenth_ && now - started_ >= longJobAfter_) {
        lastTenth_ = tenth;
        std::fputs(("Progress: " + details + "\n").c_str(), log_);
        std::fflush(log_);
    }
}

void ConsoleSink::writePlainLine(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    endBarLocked();
    if (logMidLine_) {
        std::fputc('\n', log_);
        logMidLine_ = false;
    }
    std::fputs(text.c_str(), log_);
    std::fputc('\n', log_);
    std::fflush(log_);
}

void ConsoleSink::releaseHeldLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Calls writeLogLocked directly, because writeLog would lock mutex_ a second time and, while
    // still quiet, hold the text again.
    for (const std::string& out : held_) {
        writeLogLocked(out);
    }
    held_.clear();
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
