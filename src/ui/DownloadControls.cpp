#include "ui/DownloadControls.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/FennickDialog.h"
#include "app/MyThread.h"
#include "app/WxText.h"
#include "link/RomTypes.h"
#include "ui/PortPage.h"

namespace fennick {

DownloadControls::DownloadControls(FennickDialog& dialog) : dialog_(dialog) {
    const FennickDialog::Controls& c = dialog_.controls();
    c.download->Bind(wxEVT_BUTTON, &DownloadControls::onDownload, this);
    for (std::size_t i = 0; i < c.methods.size(); ++i) {
        const int method = static_cast<int>(i);
        const FennickDialog::MethodPage& page = c.methods[i];
        if (page.erase != nullptr) {
            page.erase->Bind(wxEVT_BUTTON, [this, method](wxCommandEvent&) { onErase(method); });
        }
        const MethodRow* row = methodAt(method);
        if (page.option != nullptr && row != nullptr && row->rom != RomFamily::None) {
            page.option->Bind(wxEVT_CHOICE,
                              [this, method](wxCommandEvent&) { onRomTypeChosen(method); });
        }
    }
    c.stop->Bind(wxEVT_BUTTON, &DownloadControls::onStop, this);
    for (wxButton* detect : {c.detectChain, c.portDetectChain}) {
        if (detect != nullptr) {
            detect->Bind(wxEVT_BUTTON, &DownloadControls::onDetectChain, this);
        }
    }
}

JobValues DownloadControls::jobValues(const MethodRow& row, int optionPosition) {
    return {jobModeValue(row, optionPosition), jobRomType(row, optionPosition)};
}

JobValues DownloadControls::currentJobValues(int method) const {
    const MethodRow* row = methodAt(method);
    if (row == nullptr) {
        return {};
    }
    const wxChoice* option = dialog_.controls().methods[static_cast<std::size_t>(method)].option;
    return jobValues(*row, option != nullptr ? option->GetSelection() : 0);
}

void DownloadControls::onDownload(wxCommandEvent&) {
    if (dialog_.worker().isBusy() || dialog_.vendorPage() == FennickDialog::kVendorComPort) {
        return;
    }
    const int method = dialog_.methodIndex();
    const MethodRow* row = methodAt(method);
    if (row == nullptr) {
        return;
    }
    const FennickDialog::Controls& c = dialog_.controls();
    const std::vector<std::string> gangPorts = gangPortsOrNone();
    if (refusedForLackOfPort(gangPorts)) {
        return;
    }
    const JobValues values = currentJobValues(method);
    dialog_.startWorkerJob(worker::RunJob{
        makeJobRequest(JobKind::Download, *row, jobPorts(gangPorts),
                       fromWx(c.methods[static_cast<std::size_t>(method)].fileName->GetValue()),
                       values.mode, values.rom)});
}

void DownloadControls::onErase(int method) {
    const MethodRow* row = methodAt(method);
    if (dialog_.worker().isBusy() || row == nullptr) {
        return;
    }
    // The worker writes the erase line ("Erase SPI FLASH ROM. [XILINX:SPI Direct]") and
    // runs the erase-only job of the page's ROM.
    const std::vector<std::string> gangPorts = gangPortsOrNone();
    if (refusedForLackOfPort(gangPorts)) {
        return;
    }
    const JobValues values = currentJobValues(method);
    // An erase wipes the whole flash: the user confirms it, for the ROM it names.
    const wxString rom = toWx(values.rom.name());
    const wxString question =
        gangPorts.empty()
            ? wxString::Format(tr("Erase the whole %s flash? Everything on it is lost."), rom)
            : wxString::Format(
                  tr("Erase the whole %s flash on each of the %d ticked adapters? Everything on "
                     "them is lost."),
                  rom, static_cast<int>(gangPorts.size()));
    const bool confirmed =
        dialog_.confirmErase
            ? dialog_.confirmErase(question)
            : wxMessageBox(question, tr("ERASE"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                           &dialog_) == wxYES;
    if (!confirmed) {
        return;
    }
    dialog_.startWorkerJob(worker::RunJob{makeJobRequest(JobKind::Erase, *row, jobPorts(gangPorts),
                                                         std::string(), values.mode, values.rom)});
}

void DownloadControls::onDetectChain(wxCommandEvent&) {
    if (dialog_.worker().isBusy()) {
        return;
    }
    const FennickDialog::Controls& c = dialog_.controls();
    // The port page's table goes to its own box while the detection runs (the pages cannot
    // change meanwhile); the window puts the page's target back when it ends.
    wxTextCtrl* const before = dialog_.logManager().infoBox();
    if (dialog_.vendorPage() == FennickDialog::kVendorComPort) {
        dialog_.logManager().setInfoBox(c.portInfo);
    }
    if (!dialog_.startWorkerJob(worker::RunJob{detectRequest(jobPorts(gangPortsOrNone()))})) {
        dialog_.logManager().setInfoBox(before);
    }
}

std::vector<std::string> DownloadControls::gangPortsOrNone() const {
    // A gang of one is the ordinary job on the checked port, exactly as without "Gang".
    std::vector<std::string> ports = dialog_.portPage().gangPorts();
    if (ports.size() < 2) {
        ports.clear();
    }
    return ports;
}

std::vector<std::string> DownloadControls::jobPorts(
    const std::vector<std::string>& gangPorts) const {
    if (!gangPorts.empty()) {
        return gangPorts;
    }
    return {fromWx(dialog_.controls().openPortName->GetValue())};
}

void DownloadControls::onRomTypeChosen(int method) {
    if (dialog_.worker().isBusy()) {
        return;
    }
    dialog_.logManager().setInfoBox(
        dialog_.controls().methods[static_cast<std::size_t>(method)].info);
}

void DownloadControls::onStop(wxCommandEvent&) {
    if (dialog_.worker().isBusy()) {
        dialog_.worker().requestStop();
    }
}

const wxColour& DownloadControls::verdictColour(Verdict::Kind kind) {
    static const wxColour ok(0, 128, 0);
    static const wxColour failed(192, 0, 0);
    static const wxColour stopped(200, 120, 0);
    switch (kind) {
        case Verdict::Kind::Ok:
            return ok;
        case Verdict::Kind::Stopped:
            return stopped;
        case Verdict::Kind::Failed:
            break;
    }
    return failed;
}

bool DownloadControls::refusedForLackOfPort(const std::vector<std::string>& gangPorts) {
    const FennickDialog::Controls& c = dialog_.controls();
    if (!gangPorts.empty() || !c.openPortName->GetValue().IsEmpty()) {
        return false;
    }
    c.progress->SetValue(0);
    jobFinished({Verdict::Kind::Failed, kNoPortVerdict});
    return true;
}

void DownloadControls::jobFinished(const Verdict& verdict) {
    const FennickDialog::Controls& c = dialog_.controls();
    c.stop->Hide();
    c.verdict->SetForegroundColour(verdictColour(verdict.kind));
    c.verdict->SetLabelText(wxString::FromUTF8(verdict.text));
    if (verdict.kind == Verdict::Kind::Ok) {
        c.progress->SetValue(c.progress->GetRange());
    }
}

}  // namespace fennick
