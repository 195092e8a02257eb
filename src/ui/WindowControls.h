#pragma once

#include <array>
#include <vector>

class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxGauge;
class wxNotebook;
class wxPanel;
class wxRadioButton;
class wxSpinCtrlDouble;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

namespace fennick {

// One method page and its controls.
struct MethodPageControls {
    wxPanel* panel = nullptr;
    wxTextCtrl* fileName = nullptr;
    wxButton* select = nullptr;
    wxButton* fileInfo = nullptr;  // "File Info": what the file holds, no adapter needed
    wxTextCtrl* info = nullptr;
    wxStaticText* description = nullptr;
    wxChoice* option = nullptr;  // the mode or ROM choice, for methods that have one
    wxButton* erase = nullptr;   // ERASE, for methods that erase
};

// The controls the handlers of the pages work with.
struct WindowControls {
    wxNotebook* controlPage = nullptr;  // ID_CONTROLPAGE
    // By vendor page number (index 0, the port page, has none): ID_XILINXPAGE, ...
    std::vector<wxNotebook*> methodBooks;
    wxPanel* connector = nullptr;
    std::array<wxTextCtrl*, 10> pinLabels{};  // pins 1-10
    wxStaticBitmap* boardPicture = nullptr;
    wxStaticBitmap* connectorPicture = nullptr;

    wxChoice* portList = nullptr;
    wxButton* refreshPortList = nullptr;
    wxTextCtrl* portName = nullptr;
    wxRadioButton* portNone = nullptr;  // hidden: selected when neither GOOD nor BAD is
    wxRadioButton* portGood = nullptr;
    wxRadioButton* portBad = nullptr;
    wxButton* portCheck = nullptr;
    wxTextCtrl* openPortName = nullptr;
    // "Gang": DOWNLOAD and ERASE run on every ticked port of the list at once (the
    // list holds the ports that passed a check).
    wxCheckBox* gang = nullptr;
    wxCheckListBox* gangPorts = nullptr;
    // How long a late reply of the adapter is waited for before it counts as gone.
    wxSpinCtrlDouble* replyTimeout = nullptr;
    // "Detect Chain" on the port page (enabled once a port has checked GOOD) and the box
    // where its table shows (the page's information box only for a detection).
    wxButton* portDetectChain = nullptr;
    wxTextCtrl* portInfo = nullptr;
    // "Detect Chain" on the JTAG vendor page: the table shows in the page's box.
    wxButton* detectChain = nullptr;

    std::vector<MethodPageControls> methods;  // by method index (position in the method table)
    // The option controls of the pages that have always had them.
    wxChoice* xsvfDownloadMode = nullptr;
    wxChoice* xilinxSpiType = nullptr;
    wxButton* xspiErase = nullptr;
    wxChoice* alteraConfDevice = nullptr;
    wxButton* epcsErase = nullptr;

    wxButton* download = nullptr;
    wxButton* stop = nullptr;
    wxButton* quit = nullptr;
    wxButton* about = nullptr;
    wxPanel* logoPanel = nullptr;
    wxGauge* progress = nullptr;
    wxStaticText* verdict = nullptr;  // the last job's verdict, under the gauge
    wxTextCtrl* logWindow = nullptr;
};

}  // namespace fennick
