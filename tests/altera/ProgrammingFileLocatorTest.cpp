#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "ScratchFolder.h"
#include "altera/ProgrammingFileLocator.h"

namespace fennick {
namespace {

using test::ScratchFolder;

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

struct LocatorFixture : ::testing::Test {
    ScratchFolder folder;
    std::string root() const { return folder.path().string() + "/"; }
    std::string description() const { return (folder.path() / "cdf" / "chain.cdf").string(); }
};

TEST_F(LocatorFixture, ThePathAsWrittenComesFirst) {
    const std::string exact = folder.write("out/A.RBF", "x");
    folder.write("out/a.rbf", "y");
    const auto result = ProgrammingFileLocator::locate(root() + "out/", "A.RBF", description());
    EXPECT_EQ(result.joined, root() + "out/A.RBF");
    EXPECT_EQ(result.found, exact);
}

TEST_F(LocatorFixture, BackslashesBecomeSlashes) {
    folder.write("out/sub/A.RBF", "x");
    const std::string windowsStyle = root() + "out\\sub\\";
    const auto result = ProgrammingFileLocator::locate(windowsStyle, "A.RBF", description());
    EXPECT_EQ(result.joined, root() + "out/sub/A.RBF");
    EXPECT_EQ(result.found, root() + "out/sub/A.RBF");
}

TEST_F(LocatorFixture, AnUpperCasedPathFindsTheFileWhateverTheCaseOfItsParts) {
    const std::string real = folder.write("My Designs/Output_Files/Top.rbf", "x");
    const std::string written = upper(root() + "My Designs/Output_Files/");
    const auto result = ProgrammingFileLocator::locate(written, "TOP.RBF", description());
    EXPECT_EQ(result.joined, written + "TOP.RBF");
    EXPECT_EQ(result.found, real);
}

TEST_F(LocatorFixture, AmongSeveralCaseVariantsTheChoiceIsStable) {
    folder.write("out/Top.rbf", "x");
    folder.write("out/tOP.rbf", "y");
    const auto result = ProgrammingFileLocator::locate(root() + "out/", "TOP.RBF", description());
    EXPECT_EQ(result.found, root() + "out/Top.rbf");  // the first in name order
}

TEST_F(LocatorFixture, AWindowsPathFallsBackToTheDescriptionsFolder) {
    const std::string beside = folder.write("cdf/top.rbf", "x");
    folder.write("cdf/chain.cdf", "");
    const auto result = ProgrammingFileLocator::locate("C:/WORK/", "TOP.RBF", description());
    EXPECT_EQ(result.joined, "C:/WORK/TOP.RBF");
    EXPECT_EQ(result.found, beside);
}

TEST_F(LocatorFixture, NothingFoundLeavesTheJoinedPathToReport) {
    folder.write("cdf/chain.cdf", "");
    folder.write("cdf/TOP.RBF.bak", "x");
    std::filesystem::create_directories(folder.path() / "cdf" / "top.rbf");  // a folder
    struct Case {
        const char* path;
        const char* file;
        const char* joined;
    };
    const Case cases[] = {{"C:\\WORK\\", "TOP.RBF", "C:/WORK/TOP.RBF"},
                          {"./", "", "./"},
                          {"", "", ""},
                          {"C:/WORK/", "..", "C:/WORK/.."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joined);
        const auto result = ProgrammingFileLocator::locate(c.path, c.file, description());
        EXPECT_EQ(result.joined, c.joined);
        EXPECT_EQ(result.found, "");
    }
}

}  // namespace
}  // namespace fennick
