#include "ui/PortPage.h"

#include <thread>

#include <wx/radiobut.h>
#include <wx/spinctrl.h>

#include "GuiTestSupport.h"

namespace fennick::test {
namespace {

using PortPageTest = DialogTest;

TEST_F(PortPageTest, CheckMarksGoodGreenAndBadRed) {
    c().portName->SetValue(kGatePortName);
    click(c().portCheck);
    waitIdle();
    EXPECT_TRUE(c().portGood->GetValue());
    EXPECT_FALSE(c().portBad->GetValue());
    EXPECT_EQ(c().portName->GetBackgroundColour(), PortPage::goodColour());
    EXPECT_EQ(c().openPortName->GetValue(), kGatePortName);
    EXPECT_TRUE(logText().EndsWith(" Communication Port [GATE] is OK.\n")) << logText();

    // Typing turns the field white and leaves the accepted port alone.
    c().portName->SetValue("/nonexistent/ttyACM7:");
    EXPECT_EQ(c().portName->GetBackgroundColour(), *wxWHITE);
    EXPECT_EQ(c().openPortName->GetValue(), kGatePortName);
    EXPECT_TRUE(c().portGood->GetValue());

    // A click on a radio button checks too.
    wxCommandEvent radio(wxEVT_RADIOBUTTON, c().portBad->GetId());
    radio.SetEventObject(c().portBad);
    c().portBad->GetEventHandler()->ProcessEvent(radio);
    waitIdle();
    EXPECT_TRUE(c().portBad->GetValue());
    EXPECT_FALSE(c().portGood->GetValue());
    EXPECT_EQ(c().portName->GetBackgroundColour(), PortPage::badColour());
    EXPECT_TRUE(c().openPortName->IsEmpty());
    EXPECT_TRUE(logText().EndsWith(" Bad Communication Port [/nonexistent/ttyACM7:].\n"))
        << logText();

    // An empty name is a bad port with nothing between the brackets.
    c().portName->Clear();
    click(c().portCheck);
    waitIdle();
    EXPECT_TRUE(logText().EndsWith(" Bad Communication Port [].\n")) << logText();
}

TEST_F(PortPageTest, TheReplyTimeOutReachesTheWorker) {
    // 2 s until the user changes it; the worker's jobs (one port or a gang) take the new
    // value.
    EXPECT_DOUBLE_EQ(c().replyTimeout->GetValue(), 2.0);
    EXPECT_EQ(dialog_->worker().deadAdapterLimitMs(), 2000);
    c().replyTimeout->SetValue(7.5);
    wxSpinDoubleEvent changed(wxEVT_SPINCTRLDOUBLE, c().replyTimeout->GetId(), 7.5);
    changed.SetEventObject(c().replyTimeout);
    c().replyTimeout->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(dialog_->worker().deadAdapterLimitMs(), 7500);
}

TEST_F(PortPageTest, SimulatedAdapterChecksGood) {
    c().portName->SetValue("SIM");
    click(c().portCheck);
    waitIdle();
    EXPECT_TRUE(c().portGood->GetValue());
    EXPECT_EQ(c().openPortName->GetValue(), "SIM");
}

// The scan probes every candidate with a row of dots: 100 in all, found ports in
// brackets among them, then the count.
TEST_F(PortPageTest, ScanWritesOneRowOfDotsAndTheCount) {
    click(c().refreshPortList);
    waitIdle(60000);
    const wxString log = logText();
    wxArrayString lines = wxSplit(log, '\n', '\0');
    ASSERT_GE(lines.size(), 4u) << log;
    EXPECT_TRUE(lines[0].EndsWith(" PortList"));
    EXPECT_TRUE(lines[1].EndsWith(" Make Communication Port List."));
    EXPECT_EQ(lines[2], "Wait a moment, please.");
    wxString dots = lines[3];
    int found = 0;
    while (dots.Contains("[")) {
        const int open = dots.Find('[');
        const int close = dots.Find(']');
        ASSERT_GT(close, open);
        dots.Remove(open, close - open + 1);
        ++found;
    }
    EXPECT_EQ(dots, wxString('.', 100));
    EXPECT_TRUE(lines[4].EndsWith(wxString::Format(" %d ports found.", found))) << log;
    EXPECT_EQ(static_cast<int>(c().portList->GetCount()), found);
    EXPECT_TRUE(c().openPortName->IsEmpty());
    EXPECT_FALSE(c().portGood->GetValue());
    EXPECT_FALSE(c().portBad->GetValue());
    if (found == 0) {
        EXPECT_EQ(c().portList->GetSelection(), wxNOT_FOUND);
        EXPECT_TRUE(c().portName->IsEmpty());
    }
}

// What the worker reports from its thread reaches the list in order; choosing an entry
// takes it into the check field.
TEST_F(PortPageTest, ScanResultsFromTheWorkerThreadAndListSelection) {
    c().portName->SetValue(kGatePortName);
    click(c().portCheck);
    waitIdle();
    ASSERT_EQ(c().openPortName->GetValue(), kGatePortName);

    std::thread worker([this] {
        dialog_->portListCleared();
        dialog_->portFound("/dev/ttyACM3");
        dialog_->portFound("/dev/ttyACM7");
        dialog_->portScanFinished();
    });
    worker.join();
    waitIdle();
    ASSERT_EQ(c().portList->GetCount(), 2u);
    EXPECT_EQ(c().portList->GetSelection(), 1);
    EXPECT_EQ(c().portName->GetValue(), "/dev/ttyACM7");
    EXPECT_TRUE(c().openPortName->IsEmpty());
    EXPECT_FALSE(c().portGood->GetValue());

    // Choosing the entry already in the field keeps the check result.
    c().portName->SetValue("/dev/ttyACM7");
    c().portGood->SetValue(true);
    c().openPortName->SetValue("kept");
    choose(c().portList, 1);
    EXPECT_TRUE(c().portGood->GetValue());
    EXPECT_EQ(c().openPortName->GetValue(), "kept");
    EXPECT_TRUE(logText().EndsWith(" Communication Port [/dev/ttyACM7] Selected.\n"));

    // Another entry replaces the name and forgets the check.
    choose(c().portList, 0);
    EXPECT_EQ(c().portName->GetValue(), "/dev/ttyACM3");
    EXPECT_TRUE(c().openPortName->IsEmpty());
    EXPECT_FALSE(c().portGood->GetValue());
    EXPECT_FALSE(c().portBad->GetValue());
    EXPECT_TRUE(logText().EndsWith(" Communication Port [/dev/ttyACM3] Selected.\n"));
}

}  // namespace
}  // namespace fennick::test
