#pragma once

namespace fennick {

// What `fennick --help` prints (and the Windows build shows in a box). Kept in step with
// packaging/fennick.1.
inline constexpr const char* kWindowHelpText =
    "fennick - the Fennick window: load FPGAs and CPLDs and program their configuration\n"
    "flashes through the Fennick USB adapter\n"
    "\n"
    "Usage: fennick [-h | --help] [-V | --version]\n"
    "\n"
    "Without options the window opens: check the adapter's port on the COM PORT page\n"
    "(the port SIM is the built-in simulated adapter), choose a vendor and a method page\n"
    "and a programming file, and press DOWNLOAD. fennick-cli runs the same jobs from the\n"
    "command line.\n"
    "\n"
    "Options:\n"
    "  -h, --help     this text (no display needed)\n"
    "  -V, --version  the program's version\n"
    "The toolkit's own options (--display NAME) are passed on to it.\n"
    "\n"
    "Language: the window shows Japanese when LANGUAGE or LANG names Japanese (ja) and\n"
    "English otherwise; the log's lines are always English.\n"
    "\n"
    "Exit status: 0 when the window is closed, or after --help and --version; not 0\n"
    "when the window cannot open (no display).\n";

}  // namespace fennick
