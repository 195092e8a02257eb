// The window's side of a method added as one row (tests/cli/AddedMethodTest.cpp has the
// command line's): its vendor page and method page are built from the row, File Info
// describes its file by the row, DOWNLOAD runs its engine and the verdict is said in the
// row's words.

#include <wx/choice.h>

#include "GuiTestSupport.h"
#include "jobs/MethodTable.h"
#include "platform/AdapterPort.h"
#include "support/FuseMethod.h"
#include "support/ScratchFile.h"
#include "support/TestPort.h"

namespace fennick::test {
namespace {

constexpr const char* kFusePortName = "FUSEPORT";

class AddedMethodWindowTest : public DialogTest {
  protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            registered = true;
            AdapterPort::registerVirtualPort(kFusePortName,
                                             [] { return std::make_unique<TestPort>(); });
        }
        addMethod(fuseRow(seen_, kFuseNotBlown));
        DialogTest::SetUp();
    }
    void TearDown() override {
        DialogTest::TearDown();
        removeAddedMethods();
    }

    EngineLog seen_;
};

TEST_F(AddedMethodWindowTest, PagesFileInfoDownloadAndVerdictComeFromTheRow) {
    const int vendor = static_cast<int>(vendorPages().size());  // the last vendor page
    ASSERT_EQ(c().controlPage->GetPageCount(), static_cast<std::size_t>(vendor + 1));
    EXPECT_EQ(c().controlPage->GetPageText(static_cast<std::size_t>(vendor)), "ACME");
    ASSERT_NE(findControl<wxPanel>(dialog_, "ID_ACME"), nullptr);
    EXPECT_EQ(c().methodBooks[static_cast<std::size_t>(vendor)]->GetPageText(0), "Fuse Blower");

    const FennickDialog::MethodPage& page =
        c().methods[static_cast<std::size_t>(methodIndex(kFuseMethod))];
    EXPECT_EQ(page.panel, findControl<wxPanel>(dialog_, "ID_FUSEPANEL"));
    ASSERT_NE(page.option, nullptr);
    EXPECT_EQ(page.option, findControl<wxChoice>(dialog_, "ID_FUSEOPTION"));
    EXPECT_EQ(page.option->GetCount(), 2u);
    EXPECT_EQ(page.option->GetStringSelection(), "FAST BLOW");  // the row's default mode
    EXPECT_EQ(page.erase, nullptr);                             // the row has no erase

    showPage(vendor);
    const ScratchFile file("board.fuse", std::string("fuse map"));
    page.fileName->SetValue(wxString::FromUTF8(file.path()));
    click(page.fileInfo);
    waitIdle();  // the worker reads the file
    EXPECT_NE(page.info->GetValue().Find("Fuse map: 8 bytes\n"), wxNOT_FOUND)
        << page.info->GetValue();

    choose(page.option, 0);
    c().openPortName->SetValue(kFusePortName);
    click(c().download);
    waitIdle();
    ASSERT_EQ(seen_.calls, 1);
    EXPECT_EQ(seen_.call.request.fileName, file.path());
    EXPECT_EQ(seen_.call.request.mode, kSlowMode);
    EXPECT_TRUE(seen_.portOpen);
    EXPECT_NE(logText().Find(" Start download. [ACME:Fuse Blower]\n"), wxNOT_FOUND) << logText();
    EXPECT_EQ(c().verdict->GetLabel(), "FAILED: a fuse did not blow");
}

}  // namespace
}  // namespace fennick::test
