/*
 * Runs the port page: asks the worker for the port list or a port check and shows what comes back.
 * A refresh posts ListPorts, and the results arrive through clearList, addPort and then
 * scanFinished; a check posts CheckPort and ends in showCheckResult. openPortName holds the port
 * last accepted and is what updateDetectButton reads, so code that changes it calls that method
 * afterwards. Requests are dropped while the worker is busy.
 */
#include "ui/PortPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "ui/PageHosts.h"
#include "ui/WxText.h"

namespace fennick {

// The bindings hold a plain pointer to this object, so it has to stay at its address for as long
// as the controls can send events.
PortPage::PortPage(PortPageHost& host) : host_(host) {
    const WindowControls& c = host_.controls();
    c.refreshPortList->Bind(wxEVT_BUTTON, &PortPage::onRefresh, this);
    c.portList->Bind(wxEVT_CHOICE, &PortPage::onPortSelected, this);
    c.portName->Bind(wxEVT_TEXT, &PortPage::onPortNameChanged, this);
    // A click on GOOD or BAD starts a check; the answer then selects the button that fits it.
    c.portGood->Bind(wxEVT_RADIOBUTTON, &PortPage::onCheck, this);
    c.portBad->Bind(wxEVT_RADIOBUTTON, &PortPage::onCheck, this);
    c.portCheck->Bind(wxEVT_BUTTON, &PortPage::onCheck, this);
    c.gang->Bind(wxEVT_CHECKBOX, &PortPage::onGangToggled, this);
}

void PortPage::onGangToggled(wxCommandEvent&) {
    const WindowControls& c = host_.controls();
    c.gangPorts->Enable(c.gang->GetValue());
}

// An empty result stands both for "Gang" unticked and for "Gang" ticked with no port ticked.
std::vector<std::string> PortPage::gangPorts() const {
    const WindowControls& c = host_.controls();
    std::vector<std::string> ports;
    if (!c.gang->GetValue()) {
        return ports;
    }
    for (unsigned i = 0; i < c.gangPorts->GetCount(); ++i) {
        if (c.gangPorts->IsChecked(i)) {
            ports.push_back(fromWx(c.gangPorts->GetString(i)));
        }
    }
    return ports;
}

const wxColour& PortPage::goodColour() {
    static const wxColour colour(0, 255, 0);
    return colour;
}

const wxColour& PortPage::badColour() {
    static const wxColour colour(255, 0, 0);
    return colour;
}

void PortPage::onRefresh(wxCommandEvent&) {
    if (host_.workerBusy()) {
        return;
    }
    // Written before the post so it stands above the worker's first line.
    host_.writeLogLine("PortList");
    host_.postCommand(worker::ListPorts{});
}

void PortPage::onPortSelected(wxCommandEvent&) {
    const WindowControls& c = host_.controls();
    if (host_.workerBusy() || c.portList->GetCount() == 0) {
        return;
    }
    const wxString chosen = c.portList->GetStringSelection();
    if (chosen != c.portName->GetValue()) {
        // The acceptance belonged to the old port, so it goes before updateDetectButton looks at
        // it. Choosing the same port again keeps the check result. SetValue sends wxEVT_TEXT,
        // which brings in onPortNameChanged to whiten the field.
        c.openPortName->Clear();
        c.portName->SetValue(chosen);
        setRadiosOff();
        updateDetectButton();
    }
    host_.writeLogLine("Communication Port [" + fromWx(c.portName->GetValue()) + "] Selected.");
}

void PortPage::onPortNameChanged(wxCommandEvent& event) {
    setPortNameBackground(*wxWHITE);
    event.Skip();
}

void PortPage::onCheck(wxCommandEvent&) {
    if (host_.workerBusy()) {
        return;
    }
    host_.postCommand(worker::CheckPort{fromWx(host_.controls().portName->GetValue())});
}

void PortPage::clearList() {
    host_.controls().portList->Clear();
}

void PortPage::addPort(const wxString& name) {
    host_.controls().portList->Append(name);
}

void PortPage::scanFinished() {
    const WindowControls& c = host_.controls();
    c.openPortName->Clear();
    setRadiosOff();
    const unsigned count = c.portList->GetCount();
    if (count > 0) {
        // The last port of the list is preselected: with 3 entries, index 2.
        // wxChoice::SetSelection sends no event, so onPortSelected does not run and writes no log
        // line.
        c.portList->SetSelection(static_cast<int>(count - 1));
        c.portName->SetValue(c.portList->GetString(count - 1));
    } else {
        c.portList->SetSelection(wxNOT_FOUND);
        c.portName->SetValue(wxString());
    }
    setPortNameBackground(*wxWHITE);
    updateDetectButton();
}

void PortPage::showCheckResult(const wxString& name, bool good) {
    const WindowControls& c = host_.controls();
    if (good) {
        // A good port joins the gang list, ticked; it stays there for later gangs.
        int entry = c.gangPorts->FindString(name, true);
        // The search is case-sensitive; a port already listed is ticked again rather than added
        // twice.
        if (entry == wxNOT_FOUND) {
            entry = c.gangPorts->Append(name);
        }
        c.gangPorts->Check(static_cast<unsigned>(entry), true);
        c.openPortName->ChangeValue(name);
        c.portGood->SetValue(true);
        setPortNameBackground(goodColour());
    } else {
        c.openPortName->Clear();
        c.portBad->SetValue(true);
        setPortNameBackground(badColour());
    }
    updateDetectButton();
}

void PortPage::updateDetectButton() {
    // The port page detects on the port a check has accepted, and only there.
    const WindowControls& c = host_.controls();
    c.portDetectChain->Enable(!c.openPortName->GetValue().IsEmpty());
}

void PortPage::setRadiosOff() {
    // A radio button is released by selecting another of its group, hence the hidden third one.
    host_.controls().portNone->SetValue(true);
}

void PortPage::setPortNameBackground(const wxColour& colour) {
    wxTextCtrl* field = host_.controls().portName;
    field->SetBackgroundColour(colour);
    field->Refresh();
}

}  // namespace fennick
