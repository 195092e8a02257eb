// Screenshots of the window for a person to look at (tests/gui/screenshots.sh). Runs only
// when FENNICK_SCREENSHOT_DIR names the folder for the pictures.
#include <cstdlib>

#include <wx/filename.h>
#include <wx/utils.h>

#include "GuiTestSupport.h"

namespace fennick::test {
namespace {

using ScreenshotTest = DialogTest;

TEST_F(ScreenshotTest, EachVendorPage) {
    const char* folder = std::getenv("FENNICK_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') {
        GTEST_SKIP() << "FENNICK_SCREENSHOT_DIR is not set (tests/gui/screenshots.sh sets it)";
    }
    struct Shot {
        int vendor;
        int method;
        const char* file;
    };
    const Shot shots[] = {{0, 0, "1-comport.png"},     {1, 0, "2-xilinx-xsvf.png"},
                          {1, 1, "3-xilinx-spi.png"},  {2, 1, "4-altera-srunner.png"},
                          {3, 0, "5-lattice-vme.png"}, {4, 0, "6-jtag-svf.png"}};
    // A checked port, so the colours and the accepted port show.
    c().portName->SetValue("SIM");
    click(c().portCheck);
    waitIdle();
    for (const Shot& shot : shots) {
        showPage(shot.vendor, shot.method);
        dialog_->Raise();
        // Let the window paint before the picture is taken.
        for (int i = 0; i < 20; ++i) {
            pumpUntil([] { return true; }, 0);
            wxMilliSleep(10);
        }
        const wxString path = wxFileName(wxString::FromUTF8(folder), shot.file).GetFullPath();
        const wxRect area = dialog_->GetScreenRect();
        const wxString command =
            wxString::Format("import -window root -crop %dx%d+%d+%d +repage \"%s\"", area.width,
                             area.height, area.x, area.y, path);
        EXPECT_EQ(wxExecute(command, wxEXEC_SYNC), 0) << command;
    }
}

}  // namespace
}  // namespace fennick::test
