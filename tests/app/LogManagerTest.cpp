/*
 * Checks how LogManager puts text and progress into a log box, an information box and a gauge,
 * both when called on the window's thread and when a worker thread queues the calls. The fixture
 * wires one LogManager to three controls on a frame that is never shown. Calls made on the
 * window's thread can be read back from the controls at once, while a worker's calls arrive
 * through the event loop or ahead of a later call on the window's thread.
 */
#include "app/LogManager.h"

#include <regex>
#include <thread>

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include "GuiTestSupport.h"

namespace fennick::test {
namespace {

// A log sink on its own little window, so every case starts from empty controls.
class LogManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "log");
        logBox_ = new wxTextCtrl(frame_, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY);
        infoBox_ = new wxTextCtrl(frame_, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                  wxTE_MULTILINE | wxTE_READONLY);
        gauge_ = new wxGauge(frame_, wxID_ANY, 500);
        log_ = std::make_unique<LogManager>(frame_);
        log_->attach(logBox_, infoBox_, gauge_);
    }
    void TearDown() override {
        // Goes first, since it was given the frame and its controls and must not outlive them.
        log_.reset();
        frame_->Destroy();
        wxTheApp->ProcessIdle();
    }

    wxFrame* frame_ = nullptr;
    wxTextCtrl* logBox_ = nullptr;
    wxTextCtrl* infoBox_ = nullptr;
    wxGauge* gauge_ = nullptr;
    std::unique_ptr<LogManager> log_;
};

TEST_F(LogManagerTest, LinesAreStampedAndPiecesContinueTheLine) {
    // true ends the line and stamps text that is not empty; false appends the bare piece. The
    // result is three lines, and the middle one, made of the pieces, has no stamp.
    log_->writeLog("PortList", true);
    log_->writeLog(".", false);
    log_->writeLog("[COM3]", false);
    log_->writeLog(".", false);
    log_->writeLog("", true);   // ends the row of dots, no stamp
    log_->writeLog("", false);  // nothing at all
    log_->writeLog("0 ports found.", true);
    const std::string text = fromWx(logBox_->GetValue());
    // "%c" of the C locale: "Tue Dec 15 11:45:21 2026".
    const std::regex expected(
        R"(^\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4} PortList\n\.\[COM3\]\.\n)"
        R"(\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4} 0 ports found\.\n$)");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(LogManagerTest, InformationHasNoStampAndGoesNowhereWithoutABox) {
    log_->writeInfo("name is exist.  ", true);
    log_->writeInfo("part", false);
    EXPECT_EQ(infoBox_->GetValue(), "name is exist.  \npart");
    log_->clearInfo();
    EXPECT_TRUE(infoBox_->IsEmpty());

    log_->setInfoBox(nullptr);
    log_->writeInfo("lost", true);
    log_->clearInfo();
    EXPECT_TRUE(infoBox_->IsEmpty());
    EXPECT_TRUE(logBox_->IsEmpty());
}

TEST_F(LogManagerTest, ProgressPositions) {
    struct Case {
        std::int32_t done;
        std::int32_t total;
        int position;
    };
    // With a total, the position is 500 * done / total, so 1 of 2 gives 250. With a total of 0,
    // done is itself the position, capped at 500. 4194304 * 500 is 2,097,152,000, just inside a
    // signed 32-bit integer.
    const Case cases[] = {
        {250, 0, 250}, {1, 2, 250},   {4194304, 4194304, 500},
        {0, 10, 0},    {600, 0, 500},  // past the range: the gauge holds its end
    };
    for (const Case& k : cases) {
        log_->showProgress(k.done, k.total);
        EXPECT_EQ(gauge_->GetValue(), k.position) << k.done << "/" << k.total;
    }
    // A gauge whose range was lost gets its 500 back before the position is set.
    gauge_->SetRange(0);
    log_->showProgress(1, 2);
    EXPECT_EQ(gauge_->GetRange(), 500);
    EXPECT_EQ(gauge_->GetValue(), 250);
}

// A job on another thread that writes 100,000 times: everything arrives, in order.
TEST_F(LogManagerTest, FloodFromAnotherThreadArrivesCompleteAndInOrder) {
    constexpr int kCalls = 100000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < kCalls; ++i) {
            if (i % 10 == 0) {
                log_->writeInfo(std::to_string(i), true);
            } else if (i % 10 == 1) {
                log_->writeLog(std::to_string(i), true);
            } else {
                log_->showProgress(i, kCalls);
            }
        }
        log_->post([&] { done = true; });
    });
    const bool finished = pumpUntil([&] { return done.load(); }, 60000);
    // Joined before the ASSERT, because leaving the function with a joinable std::thread would
    // terminate the process.
    worker.join();
    ASSERT_TRUE(finished);
    log_->flush();

    std::string expectedLog;
    std::string expectedInfo;
    for (int i = 0; i < kCalls; ++i) {
        if (i % 10 == 0) {
            expectedInfo += std::to_string(i) + "\n";
        } else if (i % 10 == 1) {
            expectedLog += std::to_string(i) + "\n";
        }
    }
    // Every line carries its stamp; without them the text is the calls' texts in order.
    static const std::regex stamp(R"(^\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4} )",
                                  std::regex::multiline);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both long texts.
    EXPECT_TRUE(std::regex_replace(fromWx(logBox_->GetValue()), stamp, "") == expectedLog);
    EXPECT_TRUE(fromWx(infoBox_->GetValue()) == expectedInfo);
    // The last call, i = 99999, is a progress call: 500 * 99999 / 100000 gives 499 in integer
    // division.
    EXPECT_EQ(gauge_->GetValue(), 500 * (kCalls - 1) / kCalls);
}

// A call on the window's thread lands after what the worker wrote before it.
TEST_F(LogManagerTest, WindowThreadCallsKeepCallOrderWithQueuedWorkerCalls) {
    std::thread worker([&] {
        log_->writeLog("a", false);
        log_->post([this] { infoBox_->AppendText("action"); });
        log_->writeLog("b", false);
    });
    // No events are pumped during the join, so the worker's calls must return without waiting for
    // the window. Writing "c" then has to bring in "a", the action and "b" first.
    worker.join();
    log_->writeLog("c", false);
    EXPECT_EQ(logBox_->GetValue(), "abc");
    EXPECT_EQ(infoBox_->GetValue(), "action");
}

}  // namespace
}  // namespace fennick::test
