#include "app/FennickApp.h"

#include <wx/image.h>

#include "app/FennickDialog.h"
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
    prepare();
    auto* dialog = new FennickDialog(nullptr, wxID_ANY);
    SetTopWindow(dialog);
    dialog->ShowModal();
    // Deleted here, not at idle time: its destructor ends the worker before the program.
    delete dialog;
    // The modal loop was the program; returning false ends it.
    return false;
}

}  // namespace fennick
