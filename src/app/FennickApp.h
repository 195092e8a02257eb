#pragma once

#include <wx/app.h>

namespace fennick {

// The application: shows the one dialog modally; the program ends when it closes.
class FennickApp : public wxApp {
  public:
    bool OnInit() override;

    // Start-up work shared with the window's tests: image handlers (for the connector
    // pictures) and the built-in ports such as the simulated adapter.
    static void prepare();
};

}  // namespace fennick
