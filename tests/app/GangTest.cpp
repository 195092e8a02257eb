// The port page's "Gang": ports that check GOOD join its list, and with "Gang" ticked
// DOWNLOAD runs on every ticked port at once against the built-in simulated adapters.
#include <string>

#include <wx/checkbox.h>
#include <wx/checklst.h>

#include "GuiTestSupport.h"
#include "jobs/MethodTable.h"
#include "ui/DownloadControls.h"

namespace fennick::test {
namespace {

// Drives the port page through its controls and judges the outcome from the log window, the
// verdict, the progress bar and the worker's last result. A case first fills the port list through
// check(), then turns the gang mode on with tickGang(), then runs one download with
// downloadExample(). check() and downloadExample() end in waitIdle(), so the assertions after them
// read a window that has caught up with the worker.
constexpr int kAlteraVendor = 2;
constexpr int kMicroBlasterPage = 2;
// An index into the dialog's methods list, numbered apart from the tabs: the same page is tab 2 of
// its vendor and entry 5 here.
constexpr int kMicroBlasterMethod = 5;

std::string example(const std::string& name) {
    return std::string(FENNICK_SOURCE_DIR) + "/examples/" + name;
}

class GangTest : public DialogTest {
  protected:
    void check(const char* name) {
        c().portName->SetValue(name);
        click(c().portCheck);
        waitIdle();
    }
    // SetValue() on a wxCheckBox sends no event, so the user's click is imitated by handing one to
    // the control; otherwise a handler bound to the box would not run.
    void tickGang(bool on) {
        c().gang->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, c().gang->GetId());
        event.SetEventObject(c().gang);
        event.SetInt(on ? 1 : 0);
        c().gang->GetEventHandler()->ProcessEvent(event);
    }
    void downloadExample() {
        showPage(kAlteraVendor, kMicroBlasterPage);
        c().methods[kMicroBlasterMethod].fileName->SetValue(toWx(example("altera_config.rbf")));
        // Emptied so that the later searches see only this download, not the port checks before
        // it.
        c().logWindow->Clear();
        click(c().download);
        waitIdle(120000);
    }
};

TEST_F(GangTest, GoodPortsJoinTheListTickedAndTheListIsUsableOnlyWithGang) {
    EXPECT_EQ(c().gang->GetLabel(), "Gang");
    EXPECT_FALSE(c().gang->GetValue());
    EXPECT_FALSE(c().gangPorts->IsEnabled());
    check("SIM1");
    check("/nonexistent/ttyACM7");
    check("SIM2");
    check("SIM1");  // checked again: still one entry
    // Four checks leave two entries: the missing device is not added and the second SIM1 adds
    // nothing. ASSERT stops on any other count, before GetString() asks for an entry that may not
    // exist.
    ASSERT_EQ(c().gangPorts->GetCount(), 2u);
    EXPECT_EQ(c().gangPorts->GetString(0), "SIM1");
    EXPECT_EQ(c().gangPorts->GetString(1), "SIM2");
    EXPECT_TRUE(c().gangPorts->IsChecked(0));
    EXPECT_TRUE(c().gangPorts->IsChecked(1));
    tickGang(true);
    EXPECT_TRUE(c().gangPorts->IsEnabled());
    tickGang(false);
    EXPECT_FALSE(c().gangPorts->IsEnabled());
}

TEST_F(GangTest, DownloadRunsOnEveryTickedPortAndTheLogEndsWithTheSummary) {
    check("SIM3");
    check("SIM4");
    tickGang(true);
    downloadExample();

    const wxString log = logText();
    SCOPED_TRACE(fromWx(log));
    EXPECT_NE(log.Find(" Start download. [ALTERA:MicroBlaster] on 2 adapters\n"), wxNOT_FOUND);
    // The ports run at once, so each one's lines are searched for by prefix, with no order
    // expected between ports.
    for (const char* port : {"SIM3", "SIM4"}) {
        EXPECT_NE(log.Find(wxString(" [") + port + "] Start download. [ALTERA:MicroBlaster]\n"),
                  wxNOT_FOUND)
            << port;
        EXPECT_NE(log.Find(wxString(" [") + port + "] Result: 0\n"), wxNOT_FOUND) << port;
    }
    EXPECT_NE(log.Find("\nPort "), wxNOT_FOUND);
    EXPECT_TRUE(log.EndsWith("\n2 of 2 adapters succeeded.\n"));
    EXPECT_TRUE(dialog_->worker().lastResult().succeeded());
    EXPECT_TRUE(c().verdict->GetLabelText().StartsWith("OK: 2 adapters succeeded"))
        << c().verdict->GetLabelText();
    EXPECT_EQ(c().progress->GetValue(), c().progress->GetRange());
    EXPECT_FALSE(c().stop->IsShown());
}

TEST_F(GangTest, OneFailingPortFailsTheGangWhileTheOthersFinish) {
    check("SIM5");
    check("SIM6");
    // A port that was good once and is gone now.
    const wxString gone = "/nonexistent/ttyACM9";
    // Added by hand, because check() does not list a port that fails. Append() returns the new
    // entry's index, which Check() then ticks.
    c().gangPorts->Check(static_cast<unsigned>(c().gangPorts->Append(gone)), true);
    tickGang(true);
    downloadExample();

    const wxString log = logText();
    SCOPED_TRACE(fromWx(log));
    EXPECT_NE(
        log.Find(" [" + gone + "] Com-port error. Please select correct communication port.\n"),
        wxNOT_FOUND);
    EXPECT_NE(log.Find(" [SIM5] Result: 0\n"), wxNOT_FOUND);
    EXPECT_NE(log.Find(" [SIM6] Result: 0\n"), wxNOT_FOUND);
    EXPECT_TRUE(log.EndsWith("\n2 of 3 adapters succeeded.\n"));
    EXPECT_FALSE(dialog_->worker().lastResult().succeeded());
    EXPECT_EQ(c().verdict->GetLabelText(), "FAILED: 1 of 3 adapters failed (/nonexistent/ttyACM9)");
    EXPECT_EQ(c().verdict->GetForegroundColour(),
              DownloadControls::verdictColour(Verdict::Kind::Failed));
}

TEST_F(GangTest, GangWithOneTickedPortIsTheOrdinaryDownload) {
    check("SIM7");
    tickGang(true);
    downloadExample();
    const wxString log = logText();
    SCOPED_TRACE(fromWx(log));
    EXPECT_NE(log.Find(" Start download. [ALTERA:MicroBlaster]\n"), wxNOT_FOUND);
    EXPECT_EQ(log.Find("[SIM7]"), wxNOT_FOUND);  // no port prefix anywhere
    // With one port, neither the adapter count in the start line nor the closing summary may
    // appear.
    EXPECT_EQ(log.Find("adapters"), wxNOT_FOUND);
    EXPECT_TRUE(dialog_->worker().lastResult().succeeded());
}

}  // namespace
}  // namespace fennick::test
