// The window's tests need a running toolkit: wx is started once per process before the
// tests run (under Xvfb when there is no display).
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "app/FennickApp.h"

namespace {

class GuiTestApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery at build time) needs no display.
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    wxApp::SetInstance(new GuiTestApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr,
                     "The window's tests need a display: run them under xvfb-run "
                     "(scripts/test.sh does). DISPLAY=%s\n",
                     std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "(unset)");
        return 1;
    }
    if (!wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "The test application did not start.\n");
        return 1;
    }
    fennick::FennickApp::prepare();
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
