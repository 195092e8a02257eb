#pragma once

#include <functional>

#include <wx/event.h>
#include <wx/string.h>

class wxFileDialog;

namespace fennick {

class FennickDialog;

// The "..." buttons of the method pages: the shared file dialog with the page's filters.
class FileSelection {
  public:
    explicit FileSelection(FennickDialog& dialog);

    // Shows the dialog and answers whether the user confirmed, with the chosen file's
    // full path. Replaceable so the window can be driven without a modal dialog.
    std::function<bool(wxFileDialog&, wxString& path)> showDialog;

    // The "..." button of method page `method` was pressed.
    void choose(int method);

  private:
    FennickDialog& dialog_;
};

}  // namespace fennick
