#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <string>
#include <vector>

namespace fennick {

class PortPageHost;

// The "COM PORT" page: the port list, the port check and their colours. The click
// handlers post worker commands; the worker's results come back through the log sink
// and land in the methods below, on the window's thread.
class PortPage {
  public:
    explicit PortPage(PortPageHost& host);

    // Window thread, called in order with the worker's log lines.
    void clearList();
    void addPort(const wxString& name);
    void scanFinished();
    void showCheckResult(const wxString& name, bool good);

    // The ports of a gang download: with "Gang" ticked, the ticked ports of its list;
    // otherwise none (the download uses the one checked port).
    std::vector<std::string> gangPorts() const;

    static const wxColour& goodColour();
    static const wxColour& badColour();

    // Enables the page's "Detect Chain" when a port has checked GOOD.
    void updateDetectButton();

  private:
    void onRefresh(wxCommandEvent& event);
    void onPortSelected(wxCommandEvent& event);
    void onPortNameChanged(wxCommandEvent& event);
    void onCheck(wxCommandEvent& event);
    void onGangToggled(wxCommandEvent& event);
    void setRadiosOff();
    void setPortNameBackground(const wxColour& colour);

    PortPageHost& host_;
};

}  // namespace fennick
