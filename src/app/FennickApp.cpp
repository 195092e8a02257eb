#include "app/FennickApp.h"

#include <wx/image.h>
#include <wx/msgdlg.h>

#include "app/CommandLineHelp.h"

#include "app/FennickDialog.h"
#include "app/Language.h"
#include "sim/SimulatedPort.h"

namespace fennick {

void FennickApp::prepare() {
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
    wxInitAllImageHandlers();
    // The port name "SIM" opens the built-in simulated adapter.
    sim::registerSimulatedPort();
}

bool FennickApp::OnInit() {
#if defined(__WXMSW__)
    // Elsewhere main() answers these before the toolkit starts.
    for (int i = 1; i < argc; ++i) {
        const wxString arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            wxMessageBox(wxString::FromUTF8(kWindowHelpText), "Fennick", wxOK);
            return false;
        }
        if (arg == "--version" || arg == "-V") {
            wxMessageBox(wxString("fennick ") + FENNICK_VERSION, "Fennick", wxOK);
            return false;
        }
    }
#endif
    prepare();
    // Japanese on a Japanese desktop, English elsewhere (a missing catalogue: English).
    useLanguageOfTheDesktop();
    auto* dialog = new FennickDialog(nullptr, wxID_ANY);
    SetTopWindow(dialog);
    dialog->ShowModal();
    // Deleted here, not at idle time: its destructor ends the worker before the program.
    delete dialog;
    // The modal loop was the program; returning false ends it.
    return false;
}

}  // namespace fennick
