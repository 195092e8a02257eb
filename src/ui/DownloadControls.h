#pragma once

#include <wx/event.h>

namespace fennick {

class FennickDialog;

// The job arguments a page's settings give (mode: XSVF download mode or the command
// letter of the bulk protocol; romType: the ROM table index).
struct JobValues {
    int mode = 0;
    int romType = 0;
};

// DOWNLOAD, the two ERASE buttons, the EPCS type choice and STOP.
class DownloadControls {
  public:
    static constexpr int kSpiLetter = 'I';
    static constexpr int kSlaveSerialLetter = 'H';
    static constexpr int kEpcsLetter = 'L';
    static constexpr int kPassiveSerialLetter = 'M';
    static constexpr int kFirstEpcsRomType = 100;

    explicit DownloadControls(FennickDialog& dialog);

    // The job values of method index 0-6, from the positions of the page choices.
    static JobValues jobValues(int method, int xsvfModePosition, int spiTypePosition,
                               int epcsTypePosition);

    // Window thread: the worker has finished a download or erase.
    void jobFinished();

  private:
    void onDownload(wxCommandEvent& event);
    void onErase(int method);
    void onEpcsTypeChosen(wxCommandEvent& event);
    void onStop(wxCommandEvent& event);
    JobValues currentJobValues(int method) const;

    FennickDialog& dialog_;
};

}  // namespace fennick
