#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/FennickDialog.h"
#include "app/MyThread.h"
#include "ui/WxText.h"

namespace fennick::test {

// Runs the event loop until the condition holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        wxMilliSleep(2);
    }
}

template <typename T>
T* findControl(wxWindow* parent, const char* name) {
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, parent));
}

inline void click(wxWindow* control) {
    wxCommandEvent event(wxEVT_BUTTON, control->GetId());
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}

inline void choose(wxChoice* choice, int position) {
    choice->SetSelection(position);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(position);
    event.SetString(choice->GetString(position));
    choice->GetEventHandler()->ProcessEvent(event);
}

// A gate the test opens: a virtual port whose opening waits for it, so the worker stays
// busy with a command for as long as the test needs.
class PortGate {
  public:
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        cv_.wait(lock, [this] { return open_; });
        --waiting_;
    }
    // A thread (the worker) is held at the gate.
    bool holding() {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_ > 0;
    }
    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
    int waiting_ = 0;
};

// The gate behind the virtual port "GATE" (an in-memory port that opens once released).
PortGate& portGate();
inline constexpr const char* kGatePortName = "GATE";

// A fresh dialog per test, shown without a modal loop.
class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Waits until the worker is idle and everything it wrote has reached the window.
    void waitIdle(int timeoutMs = 20000);
    // Selects vendor page v and method page m the way a click on the tabs does.
    void showPage(int vendor, int method = 0);

    wxString logText() const { return c().logWindow->GetValue(); }
    const FennickDialog::Controls& c() const { return dialog_->controls(); }

    FennickDialog* dialog_ = nullptr;
    // ERASE's question, answered with answerErase_ instead of a modal box.
    std::vector<wxString> eraseQuestions_;
    bool answerErase_ = true;
};

}  // namespace fennick::test
