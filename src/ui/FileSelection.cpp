#include "ui/FileSelection.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include <wx/choice.h>
#include "app/FennickDialog.h"
#include "app/MyThread.h"

#include "app/WxText.h"
#include "jobs/FileInfo.h"
#include "jobs/MethodTable.h"
#include "link/RomTypes.h"

namespace fennick {

FileSelection::FileSelection(FennickDialog& dialog) : dialog_(dialog) {
    showDialog = [](wxFileDialog& fileDialog, wxString& path) {
        if (fileDialog.ShowModal() != wxID_OK) {
            return false;
        }
        path = fileDialog.GetPath();
        return true;
    };
    const int methods = static_cast<int>(dialog_.controls().methods.size());
    for (int method = 0; method < methods; ++method) {
        const FennickDialog::MethodPage& page =
            dialog_.controls().methods[static_cast<std::size_t>(method)];
        page.select->Bind(wxEVT_BUTTON, [this, method](wxCommandEvent&) { choose(method); });
        if (page.fileInfo != nullptr) {
            page.fileInfo->Bind(wxEVT_BUTTON,
                                [this, method](wxCommandEvent&) { showFileInfo(method); });
        }
    }
}

void FileSelection::choose(int method) {
    const MethodRow* row = methodAt(method);
    if (row == nullptr || method >= static_cast<int>(dialog_.controls().methods.size()) ||
        dialog_.worker().isBusy()) {
        return;
    }
    wxFileDialog& fileDialog = dialog_.fileDialog();
    // Filter lists are not translated: the patterns must stay as they are.
    fileDialog.SetWildcard(wxString::FromUTF8(row->fileFilter));
    wxString path;
    if (showDialog && showDialog(fileDialog, path)) {
        dialog_.controls().methods[static_cast<std::size_t>(method)].fileName->SetValue(path);
    }
}

void FileSelection::showFileInfo(int method) {
    const MethodRow* row = methodAt(method);
    if (row == nullptr || method >= static_cast<int>(dialog_.controls().methods.size()) ||
        dialog_.worker().isBusy()) {
        return;
    }
    const FennickDialog::MethodPage& page =
        dialog_.controls().methods[static_cast<std::size_t>(method)];
    int romType = kNoRom;
    if (row->rom != RomFamily::None && page.option != nullptr) {
        romType = jobRomType(*row, page.option->GetSelection());
    }
    const FileInfo info = describeFile(fromWx(page.fileName->GetValue()), row->id, romType);
    std::string text = info.text;
    text += info.valid ? "The method takes this file.\n" : "Refused: " + info.refusal + "\n";
    page.info->AppendText(wxString::FromUTF8(text + "\n"));
}

}  // namespace fennick
