/*
 * Serves the file buttons of the method pages: one puts a chosen path into the page's file field,
 * the other has the worker describe the file named there. The field is the only link between them,
 * so a path typed by hand works the same way. Both do nothing for an unknown method or while the
 * worker is busy.
 */
#include "ui/FileSelection.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "jobs/MethodTable.h"
#include "link/RomTypes.h"
#include "ui/PageHosts.h"
#include "ui/WxText.h"

namespace fennick {

FileSelection::FileSelection(FileSelectionHost& host) : host_(host) {
    // The default shows the real modal dialog and writes `path` only when the user confirms.
    showDialog = [](wxFileDialog& fileDialog, wxString& path) {
        if (fileDialog.ShowModal() != wxID_OK) {
            return false;
        }
        path = fileDialog.GetPath();
        return true;
    };
    const int methods = static_cast<int>(host_.controls().methods.size());
    for (int method = 0; method < methods; ++method) {
        const MethodPageControls& page = host_.controls().methods[static_cast<std::size_t>(method)];
        // Each page must have this button, while the File Info button is optional.
        page.select->Bind(wxEVT_BUTTON, [this, method](wxCommandEvent&) { choose(method); });
        if (page.fileInfo != nullptr) {
            page.fileInfo->Bind(wxEVT_BUTTON,
                                [this, method](wxCommandEvent&) { showFileInfo(method); });
        }
    }
}

void FileSelection::choose(int method) {
    const MethodRow* row = methodAt(method);
    if (row == nullptr || method >= static_cast<int>(host_.controls().methods.size()) ||
        host_.workerBusy()) {
        return;
    }
    wxFileDialog& fileDialog = host_.fileDialog();
    // Filter lists are not translated: the patterns must stay as they are.
    fileDialog.SetWildcard(wxString::FromUTF8(row->fileFilter));
    // The dialog opens where the page's file is; with no file yet, where the last one was
    // chosen.
    wxTextCtrl* field = host_.controls().methods[static_cast<std::size_t>(method)].fileName;
    const wxFileName current(field->GetValue());
    // The dialog is shared by the pages. When this test fails its directory is left alone, but the
    // name is cleared so that another page's file is not offered.
    if (!field->GetValue().IsEmpty() && current.IsAbsolute() && wxDirExists(current.GetPath())) {
        fileDialog.SetDirectory(current.GetPath());
        fileDialog.SetFilename(current.GetFullName());
    } else {
        fileDialog.SetFilename(wxString());
    }
    wxString path;
    // An empty std::function would throw when called, so it is tested first. Cancelling leaves the
    // field unchanged.
    if (showDialog && showDialog(fileDialog, path)) {
        field->SetValue(path);
    }
}

void FileSelection::showFileInfo(int method) {
    const MethodRow* row = methodAt(method);
    if (row == nullptr || method >= static_cast<int>(host_.controls().methods.size()) ||
        host_.workerBusy()) {
        return;
    }
    const MethodPageControls& page = host_.controls().methods[static_cast<std::size_t>(method)];
    // Stays at its default when the method has no ROM family or the page no choice.
    RomType rom;
    if (row->rom != RomFamily::None && page.option != nullptr) {
        rom = jobRomType(*row, page.option->GetSelection());
    }
    // The port list is empty because the job only reads the file.
    const JobRequest request =
        makeJobRequest(JobKind::Info, *row, {}, fromWx(page.fileName->GetValue()), 0, rom);
    // The box shows this file's description alone; the worker writes it there (the page
    // cannot change while it reads).
    page.info->Clear();
    // Must come before the job starts, or its first lines could go to the previous box.
    host_.setInfoBox(page.info);
    host_.startWorkerJob(worker::RunJob{request});
}

}  // namespace fennick
