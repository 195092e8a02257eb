/*
 * Turns log, information, progress and action calls into queue entries and applies them to the wx
 * controls on the main thread. Public calls build an Entry for enqueue(), which drains the queue
 * at once on the main thread and otherwise schedules flush() through the owner's event queue.
 * flush() swaps the whole queue out and apply() merges that batch into few control updates. mutex_
 * covers queue_ and handOverPending_, which the calling threads share, while the controls are
 * touched from flush() alone.
 */
#include "app/LogManager.h"

#include <algorithm>
#include <utility>

#include <wx/event.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include "ui/WxText.h"

namespace fennick {

LogManager::LogManager(wxEvtHandler* owner) : owner_(owner) {}

LogManager::~LogManager() = default;

void LogManager::attach(wxTextCtrl* logBox, wxTextCtrl* infoBox, wxGauge* gauge) {
    // Entries queued so far still go to the old controls, so this must come before the pointers
    // change.
    flush();
    logBox_ = logBox;
    infoBox_ = infoBox;
    gauge_ = gauge;
}

void LogManager::setInfoBox(wxTextCtrl* infoBox) {
    // What was written before the change belongs to the old box.
    flush();
    infoBox_ = infoBox;
}

void LogManager::writeLog(const std::string& text, bool asLine) {
    Entry entry{Entry::Kind::Log, {}, 0, 0, {}};
    // Only a non-empty line gets a stamp; a fragment or an empty line is formatted with an empty
    // one.
    entry.text = formatLogText(text, asLine, asLine && !text.empty() ? logStamp() : std::string());
    enqueue(std::move(entry));
}

void LogManager::writeInfo(const std::string& text, bool asLine) {
    enqueue(Entry{Entry::Kind::Info, formatInfoText(text, asLine), 0, 0, {}});
}

void LogManager::showProgress(std::int32_t done, std::int32_t total) {
    enqueue(Entry{Entry::Kind::Progress, {}, done, total, {}});
}

void LogManager::clearInfo() {
    enqueue(Entry{Entry::Kind::ClearInfo, {}, 0, 0, {}});
}

void LogManager::post(std::function<void()> action) {
    enqueue(Entry{Entry::Kind::Action, {}, 0, 0, std::move(action)});
}

bool LogManager::drained() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty queue is not enough: flush() moves a batch out of queue_ before carrying it out,
    // and applying_ covers that time.
    return queue_.empty() && !applying_;
}

void LogManager::enqueue(Entry entry) {
    bool scheduleHandOver = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(entry));
        // One scheduled flush() serves all entries that arrive before it runs, because it takes
        // the whole queue.
        if (!handOverPending_) {
            handOverPending_ = true;
            scheduleHandOver = true;
        }
    }
    // The lock is released by now; flush() takes the same non-recursive mutex and would deadlock
    // otherwise.
    if (wxThread::IsMain()) {
        flush();
    } else if (scheduleHandOver) {
        owner_->CallAfter([this] { flush(); });
    }
}

void LogManager::flush() {
    if (applying_) {
        // Called from inside an action: the outer flush carries on with the queue in order.
        return;
    }
    applying_ = true;
    for (;;) {
        std::deque<Entry> batch;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The empty test and the clearing of the flag share one lock, so a late entry is
            // either seen here or schedules its own flush().
            if (queue_.empty()) {
                handOverPending_ = false;
                break;
            }
            // The batch is applied without the lock, so an action may itself write to the log.
            batch.swap(queue_);
            // Calls made from now on schedule a hand-over of their own, so a flood lets the
            // event loop run between batches.
            handOverPending_ = false;
        }
        apply(batch);
    }
    applying_ = false;
}

void LogManager::apply(std::deque<Entry>& entries) {
    std::string logText;
    std::string infoText;
    bool logTouched = false;
    bool progressPending = false;
    std::int32_t done = 0;
    std::int32_t total = 0;

    auto flushInfo = [&] {
        if (!infoText.empty() && infoBox_ != nullptr) {
            infoBox_->AppendText(toWx(infoText));
        }
        infoText.clear();
    };
    auto flushAll = [&] {
        if (logBox_ != nullptr) {
            if (!logText.empty()) {
                logBox_->AppendText(toWx(logText));
            }
            if (logTouched) {
                logBox_->Refresh(true);
            }
        }
        logText.clear();
        logTouched = false;
        flushInfo();
        if (progressPending && gauge_ != nullptr) {
            // A range of 0 leaves no room for a position, so it is replaced before the position is
            // scaled to it.
            if (gauge_->GetRange() == 0) {
                gauge_->SetRange(kProgressRange);
            }
            const int range = gauge_->GetRange();
            const std::int32_t position = progressPosition(range, done, total);
            // The gauge itself holds the position within its range.
            gauge_->SetValue(std::clamp<std::int32_t>(position, 0, range));
        }
        progressPending = false;
    };

    for (Entry& entry : entries) {
        switch (entry.kind) {
            case Entry::Kind::Log:
                logText += entry.text;
                logTouched = true;
                break;
            case Entry::Kind::Info:
                infoText += entry.text;
                break;
            case Entry::Kind::Progress:
                // Only the last position of a run of moves is ever seen.
                progressPending = true;
                done = entry.done;
                total = entry.total;
                break;
            case Entry::Kind::ClearInfo:
                // Text gathered before the clear would vanish at once, so it is dropped unwritten:
                // Info "a", ClearInfo, Info "b" leaves "b".
                infoText.clear();
                if (infoBox_ != nullptr) {
                    infoBox_->Clear();
                }
                break;
            case Entry::Kind::Action:
                // An action may read or change the controls, so what was queued before it must be
                // visible first.
                flushAll();
                if (entry.action) {
                    entry.action();
                }
                break;
        }
    }
    flushAll();
}

}  // namespace fennick
