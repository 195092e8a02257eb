/*
 * Keeps a block of progress lines, one per port, below the log text of a run on several ports. The
 * block is redrawn by moving the cursor up linesShown_ lines, so whatever writes to the log stream
 * first erases the block, then writes, then draws it again. Progress and end reports only change
 * positions_ and states_, from which the whole block is rebuilt. One mutex guards all of this, and
 * endProgress stops the drawing.
 */
#include "cli/GangConsole.h"

#include <algorithm>

#include "platform/Host.h"

namespace fennick::cli {

namespace {
constexpr int kBarWidth = 40;
// Up one line and clear it.
constexpr const char* kLineUpAndClear = "\033[1A\033[2K";
}  // namespace

// positions_ and states_ take their sizes from ports_, so the class must declare ports_ before
// them.
GangConsole::GangConsole(std::vector<std::string> ports, std::FILE* logStream,
                         std::FILE* infoStream)
    : log_(logStream),
      info_(infoStream),
      progressLines_(isTerminal(logStream)),
      infoOnTerminal_(isTerminal(infoStream)),
      ports_(std::move(ports)),
      positions_(ports_.size(), 0),
      states_(ports_.size()) {
    for (const std::string& name : ports_) {
        nameWidth_ = std::max(nameWidth_, name.size());
    }
}

void GangConsole::setProgressLines(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    progressLines_ = enabled;
}

// A port at half range with an empty state gets 20 of 40 cells and " 50%". Names are padded to the
// common width and never cut, and the percentage is padded to four characters so the column stays
// aligned.
std::string GangConsole::progressLine(const std::string& name, std::size_t nameWidth,
                                      std::int32_t position, const std::string& state) {
    std::string line = name;
    line.resize(std::max(nameWidth, name.size()), ' ');
    const std::int32_t clamped = std::clamp<std::int32_t>(position, 0, kProgressRange);
    const int filled = clamped * kBarWidth / kProgressRange;
    line += " [" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
    if (state.empty()) {
        std::string percent = std::to_string(clamped * 100 / kProgressRange) + "%";
        line += std::string(4 - std::min<std::size_t>(percent.size(), 4), ' ') + percent;
    } else {
        line += state;
    }
    return line;
}

// Relies on the cursor standing at the start of the line right under the block. It does not look
// at progressLines_, so a block drawn before the lines were switched off is still removed.
void GangConsole::eraseBlockLocked() {
    for (; linesShown_ > 0; --linesShown_) {
        std::fputs(kLineUpAndClear, log_);
    }
}

// Callers erase first; drawing over a counted block would lose track of the old lines.
void GangConsole::drawBlockLocked() {
    if (!progressLines_ || ended_) {
        return;
    }
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        const std::string line = progressLine(ports_[i], nameWidth_, positions_[i], states_[i]);
        std::fputs(line.c_str(), log_);
        std::fputc('\n', log_);
    }
    linesShown_ = ports_.size();
}

void GangConsole::writeLog(const std::string& text, bool asLine) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (quiet_) {
        return;
    }
    eraseBlockLocked();
    const std::string out = formatLogText(text, asLine, asLine ? logStamp() : std::string());
    std::fputs(out.c_str(), log_);
    drawBlockLocked();
    std::fflush(log_);
}

void GangConsole::writeInfo(const std::string& text, bool asLine) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (quiet_) {
        return;
    }
    // On a shared terminal the information text would land inside the block.
    const bool aroundBlock = infoOnTerminal_ && linesShown_ > 0;
    if (aroundBlock) {
        eraseBlockLocked();
        // The two streams have separate buffers, so the erasing must reach the terminal before the
        // information text does, and that text before the new block.
        std::fflush(log_);
    }
    const std::string out = formatInfoText(text, asLine);
    std::fwrite(out.data(), 1, out.size(), info_);
    std::fflush(info_);
    if (aroundBlock) {
        drawBlockLocked();
        std::fflush(log_);
    }
}

void GangConsole::setQuiet(bool quiet) {
    std::lock_guard<std::mutex> lock(mutex_);
    quiet_ = quiet;
    if (quiet) {
        // Leaving quiet mode does not bring the lines back; setProgressLines has to do that.
        progressLines_ = false;
    }
}

void GangConsole::setConsoleLines(bool shown) {
    std::lock_guard<std::mutex> lock(mutex_);
    consoleLines_ = shown;
}

void GangConsole::writeConsole(const std::string& line, ConsoleSource) {
    {
        // The inner scope releases the lock before writeInfo takes the same mutex, which would
        // otherwise block forever. Quiet mode drops the line there.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!consoleLines_) {
            return;
        }
    }
    writeInfo(line, true);
}

void GangConsole::showPortProgress(std::size_t port, std::int32_t position) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (port >= ports_.size()) {
        return;
    }
    const std::int32_t clamped = std::clamp<std::int32_t>(position, 0, kProgressRange);
    // Redraw only when the line would change: a bar step or a per cent.
    if (clamped * 100 / kProgressRange == positions_[port] * 100 / kProgressRange) {
        // Stored even without a redraw, so the next redraw for another port or a log line shows
        // the newest position.
        positions_[port] = clamped;
        return;
    }
    positions_[port] = clamped;
    if (progressLines_ && !ended_) {
        eraseBlockLocked();
        drawBlockLocked();
        std::fflush(log_);
    }
}

void GangConsole::showPortEnded(std::size_t port, const std::string& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (port >= ports_.size()) {
        return;
    }
    // A non-empty state takes the place of the percentage, while the bar stays at the last
    // reported position.
    states_[port] = state;
    if (progressLines_ && !ended_) {
        eraseBlockLocked();
        drawBlockLocked();
        std::fflush(log_);
    }
}

// Does not check quiet_, so these lines appear in quiet runs too.
void GangConsole::writePlainLine(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    eraseBlockLocked();
    std::fputs(text.c_str(), log_);
    std::fputc('\n', log_);
    drawBlockLocked();
    std::fflush(log_);
}

void GangConsole::endProgress() {
    std::lock_guard<std::mutex> lock(mutex_);
    eraseBlockLocked();
    // Set after the erase, it makes drawBlockLocked return at once, so later text is written
    // without a block beneath it.
    ended_ = true;
    std::fflush(log_);
}

}  // namespace fennick::cli
