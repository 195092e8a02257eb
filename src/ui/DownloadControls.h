#pragma once

#include <wx/event.h>

#include "jobs/MethodTable.h"

namespace fennick {

class FennickDialog;

// The job arguments a page's settings give (mode: XSVF download mode or the command
// letter of the bulk protocol; romType: the ROM table index).
struct JobValues {
    int mode = 0;
    int romType = 0;
};

// DOWNLOAD, the ERASE buttons, the ROM type choices and STOP.
class DownloadControls {
  public:
    explicit DownloadControls(FennickDialog& dialog);

    // The job values of a method from the position chosen in its page's option choice
    // (its mode or its ROM type; ignored for pages without one).
    static JobValues jobValues(const MethodRow& row, int optionPosition);

    // Window thread: the worker has finished a download or erase.
    void jobFinished();

  private:
    void onDownload(wxCommandEvent& event);
    void onErase(int method);
    void onRomTypeChosen(int method);
    void onStop(wxCommandEvent& event);
    JobValues currentJobValues(int method) const;

    FennickDialog& dialog_;
};

}  // namespace fennick
