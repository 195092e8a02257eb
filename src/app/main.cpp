#include <cstdio>
#include <cstring>

#include <wx/app.h>

#include "app/CommandLineHelp.h"
#include "app/FennickApp.h"

#if defined(__WXMSW__)
// A windowed program has no console: FennickApp shows --help and --version in a box.
wxIMPLEMENT_APP(fennick::FennickApp);
#else
wxIMPLEMENT_APP_NO_MAIN(fennick::FennickApp);

// --help and --version are answered before the toolkit starts, so they work without a
// display; everything else goes to the toolkit (which takes its own options, --display).
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(fennick::kWindowHelpText, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
            std::printf("fennick %s\n", FENNICK_VERSION);
            return 0;
        }
    }
    return wxEntry(argc, argv);
}
#endif
