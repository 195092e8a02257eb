#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>

#include "app/LogManager.h"
#include "app/WorkerWindow.h"
#include "jobs/MethodTable.h"
#include "ui/PageHosts.h"
#include "ui/WindowControls.h"
#include "ui/WorkerCommand.h"

// The controls' classes are declared with WindowControls.
class wxFileDialog;
class wxBookCtrlEvent;

namespace fennick {

class MyThread;
class PortPage;
class FileSelection;
class DownloadControls;

// The program's one window: the port page, a page per vendor with a page per method, the
// connector view, the status column and the log. Its page handlers (ui/) reach it through
// the narrow host interfaces only.
class FennickDialog : public wxDialog,
                      public WorkerWindow,
                      public PortPageHost,
                      public FileSelectionHost,
                      public DownloadControlsHost {
  public:
    static constexpr int kVendorComPort = 0;

    using MethodPage = MethodPageControls;
    using Controls = WindowControls;

    explicit FennickDialog(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~FennickDialog() override;

    const Controls& controls() const override { return c_; }
    LogManager& logManager() { return log_; }
    MyThread& worker() { return *worker_; }
    wxFileDialog& fileDialog() override { return *fileDialog_; }
    FileSelection& fileSelection() { return *fileSelection_; }
    PortPage& portPage() { return *portPage_; }
    const wxBitmap& logo() const { return logo_; }

    // Vendor page number 0-3 of ID_CONTROLPAGE; method page number of that vendor's
    // notebook (0 for COM PORT, -1 when the notebook has no selected page).
    int vendorPage() const;
    int methodPage() const;
    // The method index of the page shown, or -1 (COM PORT, no page).
    int methodIndex() const override;
    // The method of vendor page v, method page m, or null.
    const MethodRow* methodOfPage(int vendorPage, int methodPage) const;

    // Shows the pin labels of method page (v, m), or hides the connector for v = 0.
    void showPinout(int vendorPage, int methodPage);

    // Asked when the window closes while a job runs; true stops the job and closes.
    // Replaceable so the behaviour can be driven without a modal box.
    std::function<bool()> confirmStopOnClose;
    // Asked before an erase with the question naming the ROM; true erases. Replaceable so
    // the behaviour can be driven without a modal box.
    std::function<bool(const wxString& question)> confirmErase;

    // Window thread: posts a command that runs as a job (download, erase, detection, File
    // Info): the last verdict and the gauge are cleared and STOP shows. False when the
    // worker is busy.
    bool startWorkerJob(WorkerCommand command) override;

    // The page handlers' hosts (window thread).
    bool workerBusy() const override;
    bool postCommand(WorkerCommand command) override;
    void writeLogLine(const std::string& line) override;
    void stopWorkerJob() override;
    wxTextCtrl* infoBox() const override;
    void setInfoBox(wxTextCtrl* box) override;
    bool onPortPage() const override;
    std::vector<std::string> gangPorts() const override;
    bool askToErase(const wxString& question) override;

    // WorkerWindow (worker thread).
    LogSink& log() override { return log_; }
    void portListCleared() override;
    void portFound(const std::string& name) override;
    void portScanFinished() override;
    void portChecked(const std::string& name, bool good) override;
    void jobFinished(const JobResult& result, MethodId method, bool erase) override;
    void commandPosted() override;
    void commandEnded() override;
    void fileInfoFinished() override;

    // Window thread: enables or disables everything that would start a worker command or
    // change what a running one works with: DOWNLOAD, ERASE, File Info, the "..." buttons
    // and option choices, the port page's controls and the pages that are not shown (their
    // tabs refuse a change meanwhile). STOP, Quit and About stay.
    void enableCommandControls(bool enable);
    void chainDetected(const JobResult& result) override;

  private:
    void buildControls();
    wxPanel* buildComPortPage(wxWindow* parent);
    wxPanel* buildVendorPage(wxNotebook* book, const VendorPage& vendor, int vendorNumber);
    wxPanel* buildMethodPage(wxNotebook* book, int method);
    wxPanel* buildConnector(wxWindow* parent);
    wxPanel* buildStatusColumn(wxWindow* parent, wxSizer* column);
    wxBitmap loadPicture(const char* fileName) const;

    void onPageChanging(wxBookCtrlEvent& event);
    void onPageChanged(wxBookCtrlEvent& event);
    void onAbout(wxCommandEvent& event);
    void onQuit(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onLogoPaint(wxPaintEvent& event);
    void updatePageTargets();
    // The verdict line and the gauge belong to the last job: cleared for a new page.
    void clearVerdict();
    void shutDownWorker();

    wxBitmap logo_;
    LogManager log_;
    std::vector<VendorPage> vendors_;
    Controls c_;
    wxSizer* leftColumn_ = nullptr;
    std::unique_ptr<wxFileDialog> fileDialog_;
    std::unique_ptr<PortPage> portPage_;
    std::unique_ptr<FileSelection> fileSelection_;
    std::unique_ptr<DownloadControls> downloadControls_;
    std::unique_ptr<MyThread> worker_;
};

}  // namespace fennick
