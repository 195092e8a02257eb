// Pictures of every vendor and method page in English and in Japanese at the window's
// size, for a person to look at (written to <build>/screenshots/<language>/), and a check
// on each page that no control's text is wider than the control or cut off by its parent.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "GuiTestSupport.h"
#include "app/Language.h"

namespace fennick::test {
namespace {

// Room a control needs beside its text: a button's border, a box's tick, a choice's arrow.
constexpr int kButtonPadding = 2;
constexpr int kIndicatorWidth = 16;
constexpr int kArrowWidth = 24;

int widestLine(wxWindow* control, const wxString& text) {
    int widest = 0;
    wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (lines.HasMoreTokens()) {
        widest = std::max(widest, control->GetTextExtent(lines.GetNextToken()).GetWidth());
    }
    return widest;
}

// The controls shown on screen whose text does not fit them, or that their parent cuts
// off, with what does not fit.
void findClippedTexts(wxWindow* window, std::vector<std::string>& problems) {
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShownOnScreen() || child->IsTopLevel()) {
            continue;
        }
        const wxString name = child->GetName();
        const int width = child->GetSize().GetWidth();
        int needed = 0;
        wxString text;
        if (auto* check = dynamic_cast<wxCheckListBox*>(child)) {
            for (unsigned i = 0; i < check->GetCount(); ++i) {
                needed = std::max(needed, widestLine(child, check->GetString(i)) + kIndicatorWidth +
                                              kButtonPadding);
            }
        } else if (auto* choice = dynamic_cast<wxChoice*>(child)) {
            for (unsigned i = 0; i < choice->GetCount(); ++i) {
                needed = std::max(needed, widestLine(child, choice->GetString(i)) + kArrowWidth);
            }
        } else if (dynamic_cast<wxRadioButton*>(child) || dynamic_cast<wxCheckBox*>(child)) {
            text = child->GetLabel();
            needed = widestLine(child, text) + kIndicatorWidth;
        } else if (dynamic_cast<wxButton*>(child)) {
            text = static_cast<wxButton*>(child)->GetLabelText();
            needed = widestLine(child, text) + kButtonPadding;
        } else if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            text = label->GetLabelText();
            needed = widestLine(child, text);
        } else if (auto* field = dynamic_cast<wxTextCtrl*>(child)) {
            // A single-line field must show its whole value; lines of a multi-line one
            // wrap or scroll.
            if (!field->IsMultiLine()) {
                text = field->GetValue();
                needed = widestLine(child, text) + 4;
            }
        }
        if (needed > width) {
            std::ostringstream problem;
            problem << name.utf8_string() << " \"" << text.utf8_string() << "\" needs " << needed
                    << " px, has " << width;
            problems.push_back(problem.str());
        }
        // Cut off by the parent: the control reaches past its parent's client area.
        const wxRect inParent(child->GetPosition(), child->GetSize());
        const wxSize room = window->GetClientSize();
        if (needed > 0 && (inParent.GetRight() >= room.GetWidth() + 1 ||
                           inParent.GetBottom() >= room.GetHeight() + 1)) {
            std::ostringstream problem;
            problem << name.utf8_string() << " reaches past its parent "
                    << window->GetName().utf8_string();
            problems.push_back(problem.str());
        }
        findClippedTexts(child, problems);
    }
}

// The tabs of a notebook that can be seen (not hidden behind scroll arrows).
std::vector<int> visibleTabs(wxNotebook* book) {
    std::vector<int> found;
    const int width = book->GetSize().GetWidth();
    for (int y = 2; y < 40; y += 4) {
        for (int x = 1; x < width; x += 3) {
            const int page = book->HitTest(wxPoint(x, y));
            if (page != wxNOT_FOUND && std::find(found.begin(), found.end(), page) == found.end()) {
                found.push_back(page);
            }
        }
    }
    return found;
}

class WindowPictures : public DialogTest, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        language_ = GetParam();
        ASSERT_TRUE(useLanguage(language_));
        DialogTest::SetUp();
    }
    void TearDown() override {
        DialogTest::TearDown();
        useLanguage("");
    }

    void letItPaint() {
        dialog_->Raise();
        dialog_->Update();
        for (int i = 0; i < 10; ++i) {
            pumpUntil([] { return true; }, 0);
            wxMilliSleep(5);
        }
    }

    std::string language_;
};

TEST_P(WindowPictures, EveryPageFitsItsTextsAndIsPhotographed) {
    const bool canPhotograph = wxExecute("sh -c 'command -v import >/dev/null'", wxEXEC_SYNC) == 0;
    std::ostringstream folderName;
    folderName << FENNICK_BINARY_DIR << "/screenshots/" << (language_.empty() ? "en" : language_);
    const wxString folder = wxString::FromUTF8(folderName.str());
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // A checked port, a gang list entry and a path in the file fields, as a user has them.
    c().portName->SetValue("SIM");
    click(c().portCheck);
    waitIdle();

    // All vendor tabs can be seen, on every page.
    const int vendors = static_cast<int>(c().methodBooks.size());
    int shot = 0;
    for (int vendor = 0; vendor < vendors; ++vendor) {
        const int methods =
            vendor == 0 ? 1 : static_cast<int>(c().methodBooks[vendor]->GetPageCount());
        for (int method = 0; method < methods; ++method) {
            showPage(vendor, method);
            letItPaint();
            std::ostringstream page;
            page << c().controlPage->GetPageText(vendor).utf8_string();
            if (vendor != 0) {
                page << "/" << c().methodBooks[vendor]->GetPageText(method).utf8_string();
            }
            SCOPED_TRACE(page.str());
            EXPECT_EQ(visibleTabs(c().controlPage).size(), static_cast<std::size_t>(vendors));
            std::vector<std::string> problems;
            findClippedTexts(dialog_, problems);
            for (const std::string& problem : problems) {
                ADD_FAILURE() << problem;
            }
            if (canPhotograph) {
                const wxString path =
                    wxFileName(folder, wxString::Format("%02d-%d-%d.png", ++shot, vendor, method))
                        .GetFullPath();
                const wxRect area = dialog_->GetScreenRect();
                const wxString command =
                    wxString::Format("import -window root -crop %dx%d+%d+%d +repage \"%s\"",
                                     area.width, area.height, area.x, area.y, path);
                EXPECT_EQ(wxExecute(command, wxEXEC_SYNC), 0) << command;
            }
        }
    }
    if (!canPhotograph) {
        std::printf(
            "ImageMagick's import is not installed: no pictures taken "
            "(scripts/install-deps.sh installs it)\n");
    }
}

// A small screen: the window fits in 1024 x 600 with every vendor tab in sight.
TEST_P(WindowPictures, FitsASmallScreenWithEveryTabInSight) {
    const wxSize smallest = dialog_->GetMinSize();
    EXPECT_LE(smallest.GetWidth(), 1024);
    EXPECT_LE(smallest.GetHeight(), 600);
    dialog_->SetSize(wxSize(1024, 600));
    const int vendors = static_cast<int>(c().methodBooks.size());
    for (int vendor = 0; vendor < vendors; ++vendor) {
        showPage(vendor, 0);
        letItPaint();
        EXPECT_EQ(visibleTabs(c().controlPage).size(), static_cast<std::size_t>(vendors))
            << "on vendor page " << vendor;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowPictures, ::testing::Values("", "ja"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param == '\0' ? "English" : "Japanese");
                         });

}  // namespace
}  // namespace fennick::test
