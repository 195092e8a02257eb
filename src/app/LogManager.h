#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "log/LogSink.h"

class wxEvtHandler;
class wxGauge;
class wxTextCtrl;

namespace fennick {

// The window's log sink: the log window, the information box of the method page shown and
// the progress gauge.
//
// Every call may come from any thread. Calls are queued in call order and carried out on
// the window's thread; a call made on the window's thread first carries out what is
// queued, then itself, so the order holds across threads too. The stamp of writeLog is
// taken at the call. When a long job floods the queue, the window thread applies it in
// batches (one text append per control, one gauge move), so the event loop never
// stalls behind thousands of tiny updates.
class LogManager : public LogSink {
  public:
    // owner: the window whose event queue carries the hand-over; pending hand-overs die
    // with it.
    explicit LogManager(wxEvtHandler* owner);
    ~LogManager() override;

    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    // Window thread only.
    void attach(wxTextCtrl* logBox, wxTextCtrl* infoBox, wxGauge* gauge);
    void setInfoBox(wxTextCtrl* infoBox);
    wxTextCtrl* infoBox() const { return infoBox_; }
    wxTextCtrl* logBox() const { return logBox_; }
    wxGauge* gauge() const { return gauge_; }

    void writeLog(const std::string& text, bool asLine) override;
    void writeInfo(const std::string& text, bool asLine) override;
    void showProgress(std::int32_t done, std::int32_t total) override;
    void clearInfo() override;

    // Runs an action on the window's thread, in order with the other calls (used by the
    // worker to update the port controls).
    void post(std::function<void()> action);

    // Window thread: carries out everything queued so far.
    void flush();
    // True when nothing is waiting to be carried out.
    bool drained() const;

  private:
    struct Entry {
        enum class Kind { Log, Info, Progress, ClearInfo, Action };
        Kind kind;
        std::string text;
        std::int32_t done = 0;
        std::int32_t total = 0;
        std::function<void()> action;
    };

    void enqueue(Entry entry);
    void apply(std::deque<Entry>& entries);

    wxEvtHandler* owner_;
    wxTextCtrl* logBox_ = nullptr;
    wxTextCtrl* infoBox_ = nullptr;
    wxGauge* gauge_ = nullptr;

    mutable std::mutex mutex_;
    std::deque<Entry> queue_;
    bool handOverPending_ = false;
    bool applying_ = false;  // window thread only
};

}  // namespace fennick
