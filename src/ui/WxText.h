#pragma once

#include <string>

#include <wx/string.h>

namespace fennick {

// The core speaks UTF-8; a file name or an engine's text that is not valid UTF-8 is shown
// byte for byte (Latin-1) rather than dropped.
wxString toWx(const std::string& text);
std::string fromWx(const wxString& text);

// A text of the window (English, UTF-8), looked up in the catalogue of the window's
// language (app/Language.h); as written where there is none or it lacks the text.
wxString tr(const char* utf8);

}  // namespace fennick
