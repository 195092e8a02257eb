#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

#include "ui/WindowControls.h"
#include "ui/WorkerCommand.h"

class wxFileDialog;
class wxTextCtrl;

namespace fennick {

// What each of the window's page handlers may ask of the window: its controls, the worker
// (through commands), the log line and the information box. The window implements them;
// the handlers see nothing else of it.

// The COM PORT page (PortPage).
class PortPageHost {
  public:
    virtual const WindowControls& controls() const = 0;
    // A command is posted or runs: the page's buttons do nothing meanwhile.
    virtual bool workerBusy() const = 0;
    // Posts a command that is no job (the port list, a port check). False while busy.
    virtual bool postCommand(WorkerCommand command) = 0;
    // One line of the log, stamped.
    virtual void writeLogLine(const std::string& line) = 0;

  protected:
    ~PortPageHost() = default;
};

// The method pages' file fields, "..." and File Info (FileSelection).
class FileSelectionHost {
  public:
    virtual const WindowControls& controls() const = 0;
    virtual bool workerBusy() const = 0;
    // Posts a command that runs as a job: the verdict and the gauge are cleared and STOP
    // shows. False while busy.
    virtual bool startWorkerJob(WorkerCommand command) = 0;
    // The information box the worker writes to from now on.
    virtual void setInfoBox(wxTextCtrl* box) = 0;
    virtual wxFileDialog& fileDialog() = 0;

  protected:
    ~FileSelectionHost() = default;
};

// DOWNLOAD, ERASE, the ROM choices, "Detect Chain" and STOP (DownloadControls).
class DownloadControlsHost {
  public:
    virtual const WindowControls& controls() const = 0;
    virtual bool workerBusy() const = 0;
    virtual bool startWorkerJob(WorkerCommand command) = 0;
    // Asks the running job to stop.
    virtual void stopWorkerJob() = 0;
    virtual wxTextCtrl* infoBox() const = 0;
    virtual void setInfoBox(wxTextCtrl* box) = 0;
    // The COM PORT page is shown (no method page).
    virtual bool onPortPage() const = 0;
    // The method index of the page shown, or -1.
    virtual int methodIndex() const = 0;
    // The ports of a gang job (the port page's ticked list), or none.
    virtual std::vector<std::string> gangPorts() const = 0;
    // Asks the user to confirm an erase with this question; true erases.
    virtual bool askToErase(const wxString& question) = 0;

  protected:
    ~DownloadControlsHost() = default;
};

}  // namespace fennick
