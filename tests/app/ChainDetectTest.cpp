// "Detect Chain" in the window, against the built-in simulated adapter ("SIM", chain
// xilinx, lattice, EP2C35F672): on the JTAG page and on the port page after a good check,
// the table fills the information box and the verdict shows under the gauge.
#include <string>

#include "GuiTestSupport.h"
#include "app/MyThread.h"
#include "ui/DownloadControls.h"

namespace fennick::test {
namespace {

constexpr int kJtagVendorPage = 4;
constexpr int kSvfMethod = 7;

class ChainDetectTest : public DialogTest {
  protected:
    void checkPort(const char* name) {
        c().portName->SetValue(name);
        click(c().portCheck);
        waitIdle();
    }
};

void expectSimTable(const wxString& box) {
    SCOPED_TRACE(fromWx(box));
    EXPECT_TRUE(box.StartsWith("Devices from TDI to TDO:\n1  0x0A001093  Xilinx"));
    EXPECT_NE(box.Find("3  0x020B40DD  Altera   Cyclone II    EP2C35  version 0  IR 10\n"),
              wxNOT_FOUND);
    EXPECT_NE(box.Find("Total IR length: 30 bits\n"), wxNOT_FOUND);
}

TEST_F(ChainDetectTest, TheJtagPageShowsTheChainInItsInformationBox) {
    checkPort("SIM");
    ASSERT_EQ(c().openPortName->GetValue(), "SIM") << logText();
    showPage(kJtagVendorPage);
    ASSERT_NE(c().detectChain, nullptr);
    c().methods[kSvfMethod].info->SetValue("what an earlier job left");
    click(c().detectChain);
    waitIdle(120000);

    expectSimTable(c().methods[kSvfMethod].info->GetValue());
    EXPECT_NE(logText().Find(" Detect JTAG chain. [SIM]\n"), wxNOT_FOUND) << logText();
    EXPECT_TRUE(dialog_->worker().lastResult().succeeded());
    EXPECT_EQ(c().verdict->GetLabelText(), "OK: 3 devices found");
    EXPECT_EQ(c().verdict->GetForegroundColour(),
              DownloadControls::verdictColour(Verdict::Kind::Ok));
    EXPECT_FALSE(c().stop->IsShown());
}

TEST_F(ChainDetectTest, ThePortPageDetectsOnlyOnAPortThatCheckedGood) {
    showPage(0);
    EXPECT_FALSE(c().portDetectChain->IsEnabled());
    checkPort("SIM");
    EXPECT_TRUE(c().portDetectChain->IsEnabled());
    click(c().portDetectChain);
    waitIdle(120000);
    expectSimTable(c().portInfo->GetValue());
    EXPECT_EQ(c().verdict->GetLabelText(), "OK: 3 devices found");
    // Other jobs' information still goes nowhere from this page.
    EXPECT_EQ(dialog_->logManager().infoBox(), nullptr);

    // A port that fails its check takes the button away again.
    checkPort("ttyACM99-not-there");
    EXPECT_EQ(c().openPortName->GetValue(), "");
    EXPECT_FALSE(c().portDetectChain->IsEnabled());
}

TEST_F(ChainDetectTest, WithoutACheckedPortTheJtagPageSaysThePortDidNotOpen) {
    showPage(kJtagVendorPage);
    click(c().detectChain);
    waitIdle(120000);
    EXPECT_EQ(c().verdict->GetLabelText(), "FAILED: the port did not open");
    EXPECT_EQ(c().verdict->GetForegroundColour(),
              DownloadControls::verdictColour(Verdict::Kind::Failed));
    EXPECT_NE(logText().Find("Com-port error. Please select correct communication port."),
              wxNOT_FOUND);
}

}  // namespace
}  // namespace fennick::test
