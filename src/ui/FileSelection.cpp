#include "ui/FileSelection.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include "app/FennickDialog.h"
#include "app/MethodPages.h"
#include "app/MyThread.h"

namespace fennick {

FileSelection::FileSelection(FennickDialog& dialog) : dialog_(dialog) {
    showDialog = [](wxFileDialog& fileDialog, wxString& path) {
        if (fileDialog.ShowModal() != wxID_OK) {
            return false;
        }
        path = fileDialog.GetPath();
        return true;
    };
    for (int method = 0; method < kMethodPageCount; ++method) {
        dialog_.controls().methods[method].select->Bind(
            wxEVT_BUTTON, [this, method](wxCommandEvent&) { choose(method); });
    }
}

void FileSelection::choose(int method) {
    if (method < 0 || method >= kMethodPageCount || dialog_.worker().isBusy()) {
        return;
    }
    wxFileDialog& fileDialog = dialog_.fileDialog();
    // Filter lists are not translated: the patterns must stay as they are.
    fileDialog.SetWildcard(wxString::FromUTF8(kMethodPages[method].filter));
    wxString path;
    if (showDialog && showDialog(fileDialog, path)) {
        dialog_.controls().methods[method].fileName->SetValue(path);
    }
}

}  // namespace fennick
