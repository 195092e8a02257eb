/*
 * The tests build a small folder tree and ask the locator for a programming file named the way a
 * chain description names it, often in upper case or with a Windows path. The answer has three
 * parts: joined is the path as written with forward slashes, found is the real file or empty, and
 * refusal says why a name or file was turned down. The path as written is tried first, then names
 * that differ only in case, with the description's folder as the fallback and as the start of
 * relative paths. Files whose names differ only in case must be able to exist side by side, so the
 * tests need a case-sensitive file system.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// root() ends in a slash so that tests can append to it directly. description() only builds a
// path; the file exists only in tests that write it.
struct LocatorFixture : ::testing::Test {
    ScratchFolder folder;
    std::string root() const { return folder.path().string() + "/"; }
    std::string description() const { return (folder.path() / "cdf" / "chain.cdf").string(); }
};

TEST_F(LocatorFixture, ThePathAsWrittenComesFirst) {
    // Both spellings exist, so a search that ignored case from the start could return the wrong
    // one.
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
    // The scratch folder's own path is put in upper case too, so matching has to work from the top
    // of the path and not just in the last folders.
    const std::string written = upper(root() + "My Designs/Output_Files/");
    const auto result = ProgrammingFileLocator::locate(written, "TOP.RBF", description());
    // The joined path keeps the spelling of the description, while found carries the names as they
    // are on disk.
    EXPECT_EQ(result.joined, written + "TOP.RBF");
    EXPECT_EQ(result.found, real);
}

TEST_F(LocatorFixture, AmongSeveralCaseVariantsTheChoiceIsStable) {
    folder.write("out/Top.rbf", "x");
    folder.write("out/tOP.rbf", "y");
    const auto result = ProgrammingFileLocator::locate(root() + "out/", "TOP.RBF", description());
    // Directory listings come in no fixed order, so the candidates must be ordered by name. Upper
    // case T (0x54) sorts before t (0x74), which puts Top.rbf ahead of tOP.rbf.
    EXPECT_EQ(result.found, root() + "out/Top.rbf");  // the first in name order
}

TEST_F(LocatorFixture, AWindowsPathFallsBackToTheDescriptionsFolder) {
    const std::string beside = folder.write("cdf/top.rbf", "x");
    folder.write("cdf/chain.cdf", "");
    // The written folder does not exist here, so only the file name is used, again without regard
    // to case, beside chain.cdf.
    const auto result = ProgrammingFileLocator::locate("C:/WORK/", "TOP.RBF", description());
    EXPECT_EQ(result.joined, "C:/WORK/TOP.RBF");
    EXPECT_EQ(result.found, beside);
}

TEST_F(LocatorFixture, NothingFoundLeavesTheJoinedPathToReport) {
    folder.write("cdf/chain.cdf", "");
    // A near miss: the whole name has to match, not just its beginning.
    folder.write("cdf/TOP.RBF.bak", "x");
    std::filesystem::create_directories(folder.path() / "cdf" / "top.rbf");  // a folder
    struct Case {
        const char* path;
        const char* file;
        const char* joined;
    };
    // An empty name and ".." would lead to a folder when joined, and must not count as a file
    // found.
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

TEST_F(LocatorFixture, ARelativePathStartsAtTheDescriptionsFolder) {
    // As real descriptions write it: a sibling folder of the one the description is in.
    const std::string sibling = folder.write("epm3128/cpld.rbf", "x");
    folder.write("cdf/chain.cdf", "");
    // The step up starts at cdf, the description's folder, and EPM3128 then matches epm3128. The
    // result is the plain sibling path with no ".." left in it.
    const auto result = ProgrammingFileLocator::locate("../EPM3128/", "CPLD.RBF", description());
    EXPECT_EQ(result.found, sibling);
    EXPECT_EQ(result.refusal, "");
}

TEST_F(LocatorFixture, OnlyARegularRbfFileOfAPlausibleSizeIsUsed) {
    folder.write("cdf/chain.cdf", "");
    const std::filesystem::path cdf = folder.path() / "cdf";
    std::filesystem::create_directories(cdf / "folder.rbf");
    // Opening a FIFO for reading normally blocks until a writer appears, so it has to be turned
    // down by its type before anyone tries to read it.
    ASSERT_EQ(::mkfifo((cdf / "pipe.rbf").c_str(), 0600), 0);
    const std::string huge = folder.write("cdf/huge.rbf", "");
    // Sparse: the size is what counts, no disk is used.
    std::filesystem::resize_file(huge, ProgrammingFileLocator::kLargestConfigurationBytes + 1);
    const std::string largest = folder.write("cdf/largest.rbf", "");
    std::filesystem::resize_file(largest, ProgrammingFileLocator::kLargestConfigurationBytes);
    // Lies beside the description, where the fallback would find it; only its missing .rbf ending
    // keeps it out.
    folder.write("cdf/passwd", "root:x:0:0");
    struct Case {
        const char* path;
        const char* file;
        std::string refusal;  // empty: the file is used
    };
    const std::string limit = std::to_string(ProgrammingFileLocator::kLargestConfigurationBytes);
    // The ending is judged from the name alone: TOP.SOF.TXT is refused although no such file was
    // created. That message quotes the name as written, while the ones about type and size give
    // the real path on disk.
    const Case cases[] = {
        {"../../../../etc/", "PASSWD",
         "the description names \"PASSWD\", which is not a raw configuration file (.rbf)"},
        {"/etc/", "HOSTNAME",
         "the description names \"HOSTNAME\", which is not a raw configuration file (.rbf)"},
        {"", "TOP.SOF.TXT",
         "the description names \"TOP.SOF.TXT\", which is not a raw configuration file (.rbf)"},
        {"", "FOLDER.RBF", (cdf / "folder.rbf").string() + " is not a regular file"},
        {"", "PIPE.RBF", (cdf / "pipe.rbf").string() + " is not a regular file"},
        {"/dev/", "NULL.RBF", ""},  // not there: nothing found, nothing refused
        {"", "HUGE.RBF",
         huge + " has " + std::to_string(std::stoull(limit) + 1) +
             " bytes; no part in the device table takes a configuration of more than " + limit +
             " bytes"},
        {"", "LARGEST.RBF", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + c.file);
        const auto result = ProgrammingFileLocator::locate(c.path, c.file, description());
        EXPECT_EQ(result.refusal, c.refusal);
        // The reverse is not checked: an empty refusal can also mean that nothing was found, as
        // for NULL.RBF.
        if (!c.refusal.empty()) {
            EXPECT_EQ(result.found, "");
        }
    }
    // No refusal alone would not prove that the largest file was used, so its path is checked as
    // well.
    EXPECT_EQ(ProgrammingFileLocator::locate("", "LARGEST.RBF", description()).found, largest);
}

TEST_F(LocatorFixture, TheFileFoundIsNamedByItsFullPath) {
    folder.write("cdf/chain.cdf", "");
    const std::string beside = folder.write("cdf/top.rbf", "x");
    // The description is given relative to the working directory, yet the result must be a full
    // path that holds wherever it is used or printed.
    const std::string relativeDescription =
        std::filesystem::relative(description(), std::filesystem::current_path()).string();
    const auto result = ProgrammingFileLocator::locate("./", "TOP.RBF", relativeDescription);
    EXPECT_EQ(result.found, beside);
    EXPECT_EQ(result.found.front(), '/');
}

}  // namespace
}  // namespace fennick
