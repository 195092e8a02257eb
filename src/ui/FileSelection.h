#pragma once

#include <functional>

#include <wx/event.h>
#include <wx/string.h>

class wxFileDialog;

namespace fennick {

class FileSelectionHost;

// The "..." buttons of the method pages (the shared file dialog with the page's filters)
// and their "File Info" buttons.
class FileSelection {
  public:
    explicit FileSelection(FileSelectionHost& host);

    // Shows the dialog and answers whether the user confirmed, with the chosen file's
    // full path. Replaceable so the window can be driven without a modal dialog.
    std::function<bool(wxFileDialog&, wxString& path)> showDialog;

    // The "..." button of method page `method` was pressed.
    void choose(int method);

    // The "File Info" button of method page `method` was pressed: the page's information
    // box gets what the file holds and whether the method would take it (the text of
    // fennick-cli --info), for the page's ROM choice. The worker reads the file (STOP ends
    // a long read); the box is cleared first. The adapter is not touched.
    void showFileInfo(int method);

  private:
    FileSelectionHost& host_;
};

}  // namespace fennick
