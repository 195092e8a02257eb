/*
 * Records each sink call as an event and, for log and information text, also builds up the
 * resulting text. The formatting comes from the shared helpers, so the recorded text follows the
 * same line and stamp rules. One mutex guards the events and texts, and readers return copies that
 * later calls cannot change.
 */
#include "log/RecordingSink.h"

namespace fennick {

void RecordingSink::writeLog(const std::string& text, bool asLine) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({Kind::Log, text, asLine});
    log_ += formatLogText(text, asLine, kStamp);
}

void RecordingSink::writeInfo(const std::string& text, bool asLine) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({Kind::Info, text, asLine});
    std::string out = formatInfoText(text, asLine);
    info_ += out;
    // Kept apart from info_ because clearInfo empties only that one.
    allInfo_ += out;
}

void RecordingSink::showProgress(std::int32_t done, std::int32_t total) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The raw done and total are stored; progressPositions turns them into gauge positions when
    // asked.
    events_.push_back({Kind::Progress, {}, false, done, total});
}

void RecordingSink::clearInfo() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The clear is an event too, so its place among the writes stays visible.
    events_.push_back({Kind::Clear, {}, false});
    info_.clear();
}

void RecordingSink::writeConsole(const std::string& line, ConsoleSource source) {
    std::lock_guard<std::mutex> lock(mutex_);
    Event event{Kind::Console, line, true};
    event.source = source;
    events_.push_back(event);
}

std::string RecordingSink::consoleText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    for (const Event& e : events_) {
        if (e.kind == Kind::Console) {
            out += e.text + "\n";
        }
    }
    return out;
}

std::string RecordingSink::logText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

std::string RecordingSink::infoText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return info_;
}

std::string RecordingSink::allInfoText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return allInfo_;
}

std::vector<std::int32_t> RecordingSink::progressPositions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::int32_t> out;
    for (const Event& e : events_) {
        if (e.kind == Kind::Progress) {
            // Not clamped here: done 600 of total 500 is reported as 600.
            out.push_back(progressPosition(kProgressRange, e.done, e.total));
        }
    }
    return out;
}

std::vector<RecordingSink::Event> RecordingSink::events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

// Events and texts are emptied under one lock, so no reader sees them half reset.
void RecordingSink::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    log_.clear();
    info_.clear();
    allInfo_.clear();
}

}  // namespace fennick
