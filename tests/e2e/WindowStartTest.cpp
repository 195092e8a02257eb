// The window starts without a toolkit warning: GTK's criticals and warnings on standard
// error mean a control was misused.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"

namespace fennick::test {
namespace {

bool windowIsMapped(const std::string& title) {
    const ChildProcess::Result tree =
        ChildProcess::run({"/usr/bin/xwininfo", "-root", "-tree"}, 10000);
    return tree.exitCode == 0 && tree.out.find("\"" + title + "\"") != std::string::npos;
}

TEST(WindowStart, NoToolkitWarningsAtStart) {
    const std::string program = std::string(FENNICK_BINARY_DIR) + "/src/fennick";
    if (::access(program.c_str(), X_OK) != 0) {
        GTEST_SKIP() << "a build without the window";
    }
    if (std::getenv("DISPLAY") == nullptr || ::access("/usr/bin/xwininfo", X_OK) != 0) {
        GTEST_SKIP() << "needs a display (scripts/test.sh runs the tests under Xvfb) and "
                        "xwininfo (x11-utils)";
    }
    // The Japanese window through LANGUAGE: a locale this machine may lack would make GTK
    // warn about the locale itself.
    for (const char* language : {"", "ja"}) {
        SCOPED_TRACE(language);
        ChildProcess window;
        ASSERT_TRUE(window.start({"/usr/bin/env", "LANG=C.UTF-8",
                                  "LC_ALL=", std::string("LANGUAGE=") + language, program}));
        // Up to a minute for the window to show (a loaded machine, sanitizers).
        bool shown = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            shown = windowIsMapped("Fennick");
            if (!shown) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        // What start-up printed, then the window closed by the signal.
        const std::string err = window.errSoFar(500);
        window.signal(SIGTERM);
        const ChildProcess::Result ended = window.finish(20000);
        EXPECT_TRUE(shown) << ended.err;
        for (const char* warning : {"Gtk-CRITICAL", "Gtk-WARNING", "GLib-GObject-CRITICAL",
                                    "GLib-CRITICAL", "Pango-WARNING"}) {
            EXPECT_EQ(ended.err.find(warning), std::string::npos) << ended.err;
        }
        EXPECT_EQ(err.find("Gtk-"), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace fennick::test
