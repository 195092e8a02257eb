// A method is one row of the method table plus its engine: a row added here, with an
// engine of its own, shows in the command line's help, is taken by --method, runs through
// the download sequence, is described by --info and has its verdict said in its own words,
// with no other file touched. (The window's side: tests/app/AddedMethodWindowTest.cpp.)

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "jobs/DownloadJob.h"
#include "jobs/FileInfo.h"
#include "jobs/JobRunner.h"
#include "jobs/MethodTable.h"
#include "jobs/Verdict.h"
#include "link/RomTypes.h"
#include "log/RecordingSink.h"
#include "support/FuseMethod.h"
#include "support/ScratchFile.h"
#include "support/TestPort.h"

namespace fennick {
namespace {

using test::EngineLog;
using test::fuseRow;
using test::kFastMode;
using test::kFuseMethod;
using test::kSlowMode;

class AddedMethod : public ::testing::Test {
  protected:
    void TearDown() override { removeAddedMethods(); }
};

TEST_F(AddedMethod, ShowsInHelpIsTakenByMethodAndRunsThroughTheDownload) {
    EngineLog seen;
    addMethod(fuseRow(seen, 0));

    const std::string help = cli::helpText();
    EXPECT_NE(help.find("  fuse "), std::string::npos) << help;
    EXPECT_NE(help.find("ACME Fuse Blower"), std::string::npos);
    EXPECT_NE(help.find("fennick-cli --port ttyACM0 --method fuse board.fuse"), std::string::npos);
    EXPECT_NE(help.find("fuse (slow|fast):"), std::string::npos) << help;

    const cli::ParseResult defaults =
        cli::parseCommandLine({"--port", "ttyACM0", "--method", "fuse", "board.fuse"});
    ASSERT_TRUE(defaults.ok) << defaults.error;
    EXPECT_EQ(defaults.request.method, kFuseMethod);
    EXPECT_EQ(defaults.request.mode, kFastMode);  // the row's default mode

    const cli::ParseResult parsed = cli::parseCommandLine(
        {"--port", "ttyACM0", "--method", "fuse", "--mode", "slow", "board.fuse"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.request.mode, kSlowMode);
    const cli::ParseResult badMode = cli::parseCommandLine(
        {"--port", "ttyACM0", "--method", "fuse", "--mode", "medium", "board.fuse"});
    EXPECT_FALSE(badMode.ok);
    EXPECT_EQ(badMode.error, "unknown mode 'medium' (slow or fast)");
    // The built-in methods still refuse --mode, and the message names every method with modes.
    const cli::ParseResult spiMode =
        cli::parseCommandLine({"--port", "ttyACM0", "--method", "spi", "--mode", "slow", "a.mcs"});
    EXPECT_EQ(spiMode.error, "--mode applies to --method xsvf, svf and fuse only");

    const std::vector<VendorPage> vendors = vendorPages();
    const auto acme = std::find_if(vendors.begin(), vendors.end(),
                                   [](const VendorPage& v) { return v.title == "ACME"; });
    ASSERT_NE(acme, vendors.end());

    const test::ScratchFile file("board.fuse", std::string("fuse map"));
    test::TestPort port;
    port.close();
    RecordingSink sink;
    // The front end's request goes through the runner to the engine as it was built.
    cli::CliRequest asked = parsed.request;
    asked.file = file.path();
    const JobRequest request = cli::jobRequestOf(asked, {"ttyACM3"});
    EXPECT_EQ(request.vendorText, "ACME");
    EXPECT_EQ(request.methodText, "Fuse Blower");
    JobRunner runner(port);
    const JobResult result = runner.run(request, sink).result;

    EXPECT_TRUE(result.succeeded());
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.call.request.kind, JobKind::Download);
    EXPECT_EQ(seen.call.request.method, kFuseMethod);
    EXPECT_EQ(seen.call.request.ports, std::vector<std::string>{"ttyACM3"});
    EXPECT_EQ(seen.call.request.fileName, file.path());
    EXPECT_EQ(seen.call.request.mode, kSlowMode);
    EXPECT_EQ(seen.call.port, &port);
    EXPECT_TRUE(seen.portOpen);
    EXPECT_NE(seen.call.stop, nullptr);
    EXPECT_EQ(port.openedNames(), std::vector<std::string>{"ttyACM3"});
    EXPECT_FALSE(port.isOpen());
    const std::string s = RecordingSink::kStamp;
    EXPECT_EQ(sink.logText(), s + "Start download. [ACME:Fuse Blower]\n" + s + file.path() + "\n");
    EXPECT_EQ(sink.infoText(), file.path() + " is exist.  \nFile Size:[8]\n\nblown\n");
}

TEST_F(AddedMethod, ItsEnginesResultIsTheJobsResult) {
    EngineLog seen;
    addMethod(fuseRow(seen, 7));
    const test::ScratchFile file("board.fuse", std::string("x"));
    test::TestPort port;
    RecordingSink sink;
    DownloadJob job(port, sink);
    JobRequest request;
    request.ports = {"ttyACM0"};
    request.method = kFuseMethod;
    request.fileName = file.path();
    const JobResult result = job.download(request);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(result.outcome, JobResult::Outcome::Failed);
    EXPECT_EQ(result.code, 7);

    // The verdict says the engine's code in the row's own words.
    EXPECT_EQ(verdictOf(kFuseMethod, result).text, "FAILED: a fuse did not blow");
    EXPECT_EQ(verdictOf(kFuseMethod, JobResult::fromCode(3)).text,
              "FAILED: the job ended with result 3");

    removeAddedMethods();
    EXPECT_EQ(cli::helpText().find("fuse"), std::string::npos);
    EXPECT_FALSE(cli::parseCommandLine({"--port", "p", "--method", "fuse", "f"}).ok);
}

// --info takes the method from the file's extension and describes the file by the row's
// description, refusing what the row's file check refuses (as a download would).
TEST_F(AddedMethod, InfoDescribesItsFilesByTheRow) {
    EngineLog seen;
    addMethod(fuseRow(seen, 0));
    const test::ScratchFile good("board.fuse", std::string("fuse map"));
    const test::ScratchFile bad("bad.fuse", std::string("x"));

    const cli::ParseResult parsed = cli::parseCommandLine({"--info", good.path()});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.request.method, kFuseMethod);

    const FileInfo info = describeFile(good.path(), parsed.request.method, RomType());
    EXPECT_TRUE(info.valid) << info.refusal;
    EXPECT_EQ(info.text,
              "File: " + good.path() +
                  "\nSize: 8 bytes\nMethod: fuse (ACME Fuse Blower)\nFuse map: 8 bytes\n");

    const FileInfo refused = describeFile(bad.path(), kFuseMethod, RomType());
    EXPECT_FALSE(refused.valid);
    EXPECT_EQ(refused.refusal, "not a fuse map");
    EXPECT_EQ(seen.calls, 0);
}

}  // namespace
}  // namespace fennick
