#pragma once

#include <wx/colour.h>
#include <wx/event.h>

#include <string>
#include <vector>

#include "jobs/MethodTable.h"
#include "jobs/Verdict.h"
#include "link/RomTypes.h"

namespace fennick {

class DownloadControlsHost;

// The job arguments a page's settings give (mode: the download mode of a method that has
// several, else 0; rom: the chosen ROM, none for methods without one).
struct JobValues {
    int mode = 0;
    RomType rom;
};

// DOWNLOAD, the ERASE buttons, the ROM type choices, the "Detect Chain" buttons and STOP.
class DownloadControls {
  public:
    explicit DownloadControls(DownloadControlsHost& host);

    // The job values of a method from the position chosen in its page's option choice
    // (its mode or its ROM type; ignored for pages without one).
    static JobValues jobValues(const MethodRow& row, int optionPosition);

    // Window thread: the worker has finished a download, erase or detection with this
    // verdict. The
    // verdict shows under the gauge (green, red or amber), and a success fills the gauge.
    void jobFinished(const Verdict& verdict);

    static const wxColour& verdictColour(Verdict::Kind kind);

    // The status line's text when DOWNLOAD or ERASE is pressed with no port to run on.
    static constexpr const char* kNoPortVerdict =
        "FAILED: no port selected: check the adapter's port on the COM PORT page";

  private:
    void onDownload(wxCommandEvent& event);
    void onErase(int method);
    void onRomTypeChosen(int method);
    void onStop(wxCommandEvent& event);
    // Detects the chain behind the checked port (or every port of a gang); the table
    // shows in the information box of the page shown.
    void onDetectChain(wxCommandEvent& event);
    JobValues currentJobValues(int method) const;
    // The ports of a gang job (two or more), or none for the one checked port.
    std::vector<std::string> gangPortsOrNone() const;
    // The ports a job runs on: the gang's, or the one checked port.
    std::vector<std::string> jobPorts(const std::vector<std::string>& gangPorts) const;
    // No port has passed a check (and no gang is ticked): the press is refused at once, with
    // the reason in the status line; no job runs.
    bool refusedForLackOfPort(const std::vector<std::string>& gangPorts);

    DownloadControlsHost& host_;
};

}  // namespace fennick
