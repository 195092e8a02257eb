#include <wx/app.h>

#include "app/FennickApp.h"

wxIMPLEMENT_APP(fennick::FennickApp);
