// Each program's --help and its manual page describe the same options, and --help needs
// no display.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/ChildProcess.h"

namespace fennick::test {
namespace {

// The long options named anywhere in a text ("--port", "--check-port").
std::set<std::string> longOptions(const std::string& text) {
    std::set<std::string> options;
    const std::regex option("--[a-z][a-z0-9-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it) {
        options.insert(it->str());
    }
    return options;
}

// A text without its examples (which may show other programs' options): from the line
// that starts them to the next section.
std::string withoutExamples(const std::string& text, const std::string& start,
                            const std::string& nextSection) {
    const std::size_t from = text.find(start);
    if (from == std::string::npos) {
        return text;
    }
    const std::size_t to =
        nextSection.empty() ? std::string::npos : text.find(nextSection, from + start.size());
    return text.substr(0, from) + (to == std::string::npos ? std::string() : text.substr(to));
}

// A manual page's text with roff's escaped hyphens made plain.
std::string manText(const std::string& page) {
    std::ifstream in(std::string(FENNICK_SOURCE_DIR) + "/packaging/" + page);
    std::stringstream text;
    text << in.rdbuf();
    std::string plain;
    const std::string source = text.str();
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\\' && i + 1 < source.size() && source[i + 1] == '-') {
            continue;
        }
        plain += source[i];
    }
    return plain;
}

std::string program(const char* name) {
    return std::string(FENNICK_BINARY_DIR) + "/src/" + name;
}

TEST(HelpAndMan, EveryOptionOfTheHelpIsInTheManualPageAndNoOther) {
    struct Case {
        const char* program;
        const char* page;
        std::vector<std::string> mustMention;  // in both: the help and the page
    };
    const Case cases[] = {
        {"fennick-cli", "fennick-cli.1", {"auto-all", "130", "GOOD", "BAD"}},
        {"fennick-sim", "fennick-sim.1", {"--count"}},
        {"fennick", "fennick.1", {"LANGUAGE"}},
    };
    int checked = 0;
    for (const Case& c : cases) {
        if (::access(program(c.program).c_str(), X_OK) != 0) {
            continue;  // a build without the window
        }
        ++checked;
        // No display: the window's program must answer --help without one.
        const ChildProcess::Result help =
            ChildProcess::run({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                               program(c.program), "--help"},
                              30000);
        ASSERT_EQ(help.exitCode, 0) << c.program << ": " << help.err;
        EXPECT_EQ(help.err, "") << c.program;
        const std::string page = manText(c.page);
        ASSERT_FALSE(page.empty()) << c.page;
        EXPECT_EQ(longOptions(withoutExamples(help.out, "\nExamples:", "")),
                  longOptions(withoutExamples(page, "\n.SH EXAMPLES", "\n.SH ")))
            << c.program << " --help and " << c.page;
        for (const std::string& word : c.mustMention) {
            EXPECT_NE(help.out.find(word), std::string::npos) << c.program << ": " << word;
            EXPECT_NE(page.find(word), std::string::npos) << c.page << ": " << word;
        }
    }
    EXPECT_GE(checked, 2);
}

TEST(HelpAndMan, TheWindowProgramAnswersVersionWithoutADisplay) {
    if (::access(program("fennick").c_str(), X_OK) != 0) {
        GTEST_SKIP() << "a build without the window";
    }
    const ChildProcess::Result version = ChildProcess::run(
        {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", program("fennick"), "--version"},
        30000);
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_TRUE(std::regex_match(version.out, std::regex("fennick [0-9]+\\.[0-9][0-9.]*\n")))
        << version.out;
    EXPECT_EQ(version.err, "");
}

}  // namespace
}  // namespace fennick::test
