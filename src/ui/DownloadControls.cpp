/*
 * Turns button presses into worker jobs and shows how they ended. DOWNLOAD, ERASE and detection do
 * nothing while the worker is busy; otherwise they collect the ports, build a request from the
 * page's settings and pass it to the host, and ERASE asks the user first. The result comes back
 * later through jobFinished. The class keeps no job state of its own: it reads the controls anew
 * at each press.
 */
#include "ui/DownloadControls.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "link/RomTypes.h"
#include "ui/PageHosts.h"
#include "ui/WxText.h"

namespace fennick {

// The handlers hold `this`, so the object must stay at its address for as long as the controls can
// send events. Pages may lack an erase button or an option choice, hence the null tests.
DownloadControls::DownloadControls(DownloadControlsHost& host) : host_(host) {
    const WindowControls& c = host_.controls();
    c.download->Bind(wxEVT_BUTTON, &DownloadControls::onDownload, this);
    for (std::size_t i = 0; i < c.methods.size(); ++i) {
        // The lambdas capture this copy by value, because they run long after the loop has ended.
        const int method = static_cast<int>(i);
        const MethodPageControls& page = c.methods[i];
        if (page.erase != nullptr) {
            page.erase->Bind(wxEVT_BUTTON, [this, method](wxCommandEvent&) { onErase(method); });
        }
        const MethodRow* row = methodAt(method);
        // A page without a ROM family may use its choice for download modes, and changing a mode
        // needs no handler.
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
    // Leaves before `method` is used as an index into the pages.
    if (row == nullptr) {
        return {};
    }
    const wxChoice* option = host_.controls().methods[static_cast<std::size_t>(method)].option;
    return jobValues(*row, option != nullptr ? option->GetSelection() : 0);
}

void DownloadControls::onDownload(wxCommandEvent&) {
    // The port page has no method to download with, so the press is ignored there.
    if (host_.workerBusy() || host_.onPortPage()) {
        return;
    }
    const int method = host_.methodIndex();
    const MethodRow* row = methodAt(method);
    if (row == nullptr) {
        return;
    }
    const WindowControls& c = host_.controls();
    // Read once and passed on, so the port check and the request work from the same list.
    const std::vector<std::string> gangPorts = gangPortsOrNone();
    if (refusedForLackOfPort(gangPorts)) {
        return;
    }
    const JobValues values = currentJobValues(method);
    host_.startWorkerJob(worker::RunJob{
        makeJobRequest(JobKind::Download, *row, jobPorts(gangPorts),
                       fromWx(c.methods[static_cast<std::size_t>(method)].fileName->GetValue()),
                       values.mode, values.rom)});
}

void DownloadControls::onErase(int method) {
    const MethodRow* row = methodAt(method);
    if (host_.workerBusy() || row == nullptr) {
        return;
    }
    // The worker writes the erase line ("Erase SPI FLASH ROM. [XILINX:SPI Direct]") and
    // runs the erase-only job of the page's ROM.
    const std::vector<std::string> gangPorts = gangPortsOrNone();
    // Checked before the question, so the user is not asked to confirm an erase that has no port
    // to run on.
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
    // Declining leaves everything as it was: no job has been posted yet.
    if (!host_.askToErase(question)) {
        return;
    }
    host_.startWorkerJob(worker::RunJob{makeJobRequest(JobKind::Erase, *row, jobPorts(gangPorts),
                                                       std::string(), values.mode, values.rom)});
}

void DownloadControls::onDetectChain(wxCommandEvent&) {
    if (host_.workerBusy()) {
        return;
    }
    const WindowControls& c = host_.controls();
    // The port page's table goes to its own box while the detection runs (the pages cannot
    // change meanwhile); the window puts the page's target back when it ends.
    wxTextCtrl* const before = host_.infoBox();
    if (host_.onPortPage()) {
        host_.setInfoBox(c.portInfo);
    }
    // If the job did not start, no end of job will follow to put the old box back, so it is done
    // here.
    if (!host_.startWorkerJob(worker::RunJob{detectRequest(jobPorts(gangPortsOrNone()))})) {
        host_.setInfoBox(before);
    }
}

std::vector<std::string> DownloadControls::gangPortsOrNone() const {
    // A gang of one is the ordinary job on the checked port, exactly as without "Gang".
    std::vector<std::string> ports = host_.gangPorts();
    // With one port ticked the list becomes empty and jobPorts takes the checked port's name from
    // its field; with two or more, the ticked ports are used as they are.
    if (ports.size() < 2) {
        ports.clear();
    }
    return ports;
}

std::vector<std::string> DownloadControls::jobPorts(
    const std::vector<std::string>& gangPorts) const {
    // The answer has at least one entry. The single name may be empty, which DOWNLOAD and ERASE
    // have ruled out through refusedForLackOfPort.
    if (!gangPorts.empty()) {
        return gangPorts;
    }
    return {fromWx(host_.controls().openPortName->GetValue())};
}

// Nothing is stored here: currentJobValues reads the choice at the next press. Only the
// information box is switched to this page, and not during a job, whose text would otherwise move
// to another box.
void DownloadControls::onRomTypeChosen(int method) {
    if (host_.workerBusy()) {
        return;
    }
    host_.setInfoBox(host_.controls().methods[static_cast<std::size_t>(method)].info);
}

// Only asks the worker to stop. The button stays until jobFinished hides it.
void DownloadControls::onStop(wxCommandEvent&) {
    if (host_.workerBusy()) {
        host_.stopWorkerJob();
    }
}

const wxColour& DownloadControls::verdictColour(Verdict::Kind kind) {
    // Static because the function returns references, which must outlive the call.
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
    const WindowControls& c = host_.controls();
    if (!gangPorts.empty() || !c.openPortName->GetValue().IsEmpty()) {
        return false;
    }
    // jobFinished leaves the gauge alone unless the verdict is Ok, so a gauge left full by an
    // earlier success would stand beside this failure.
    c.progress->SetValue(0);
    jobFinished({Verdict::Kind::Failed, kNoPortVerdict});
    return true;
}

void DownloadControls::jobFinished(const Verdict& verdict) {
    const WindowControls& c = host_.controls();
    c.stop->Hide();
    c.verdict->SetForegroundColour(verdictColour(verdict.kind));
    // SetLabelText shows an ampersand in the text as it is, where SetLabel would take it for a
    // mnemonic.
    c.verdict->SetLabelText(wxString::FromUTF8(verdict.text));
    // After a failure or a stop the gauge keeps its position and shows how far the job got.
    if (verdict.kind == Verdict::Kind::Ok) {
        c.progress->SetValue(c.progress->GetRange());
    }
}

}  // namespace fennick
