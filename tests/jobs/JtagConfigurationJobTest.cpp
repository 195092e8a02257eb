/*
 * Runs the JTAG chain configuration through CommandExecute, the way the job runner starts it, with
 * a test port in place of an adapter. Each test writes a chain description to the temporary
 * folder, installs a responder that plays the device chain, and compares the job's outcome, code
 * and messages. The first test covers a dead chain and an absent description, the second a working
 * chain, a device that does not finish and a chain of the wrong length.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "altera/AlteraParts.h"
#include "jobs/CommandExecute.h"
#include "jobs/MethodTable.h"
#include "log/RecordingSink.h"
#include "support/SimChainResponder.h"
#include "support/TestPort.h"

namespace fennick {
namespace {

using test::TestPort;

TEST(JtagConfigurationJob, TheJtagRowRunsTheChainConfigurationOnTheJobsPortAndLog) {
    // The process id in the name keeps test runs in parallel processes from sharing a file.
    const std::filesystem::path cdf = std::filesystem::temp_directory_path() /
                                      ("fennick-jtag-job-" + std::to_string(::getpid()) + ".cdf");
    {
        // The inner block closes the stream, so the description is complete before the job reads
        // it.
        std::ofstream out(cdf);
        out << "JedecChain;\n\tP ActionCode(Cfg)\n\t\tDevice PartName(EP2C35F672) "
               "File(\"top.rbf\");\nChainEnd;\n";
    }
    TestPort port;
    // An adapter whose TDO always reads low: the chain check sees no device.
    port.setResponder(test::bitBangResponder([] { return 0; }));
    RecordingSink sink;
    CommandExecute job(&port, cdf.string(), jobCode(MethodId::JtagConfiguration), 0, -1, &sink);
    const JobResult broken = job.run();
    EXPECT_EQ(broken.code, -1);
    EXPECT_EQ(broken.outcome, JobResult::Outcome::Failed);
    EXPECT_TRUE(broken.devices.empty());
    // Removed at this point on purpose: the second job below uses the same path and must find
    // nothing there.
    std::filesystem::remove(cdf);

    ASSERT_FALSE(port.writes().empty());
    EXPECT_EQ(port.writes().front(), (TestPort::Bytes{0x03, 0x4A, 0xFF}));
    const std::string info = sink.allInfoText();
    EXPECT_NE(info.find("Info: Verifying device chain...\n"), std::string::npos);
    EXPECT_NE(info.find("Error: JTAG chain broken! Bits unloaded: 0x0\n"), std::string::npos);

    // Empties the sink so that the first job's text cannot satisfy the check on the second.
    sink.reset();
    CommandExecute missing(&port, cdf.string(), jobCode(MethodId::JtagConfiguration), 0, -1, &sink);
    EXPECT_EQ(missing.run().code, -1);
    EXPECT_NE(sink.logText().find("Error: Could not open Chain Description File (CDF): \""),
              std::string::npos);
}

// Through the job runner the outcome of a chain is one: a run that configured nothing it
// set out to configure, or met another chain than described, fails with the reason, and
// its result code says so too.
TEST(JtagConfigurationJob, AChainLeftUnconfiguredFailsWithTheReasonAndACode) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("fennick-jtag-outcome-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string cdf = (folder / "chain.cdf").string();
    std::ofstream(cdf) << "JedecChain;\n\tP ActionCode(Cfg)\n\t\tDevice PartName(EP2C35F672) "
                          "File(\"top.rbf\");\nChainEnd;\n";
    // The description names this file without a folder, and the test places it next to the
    // description.
    std::ofstream(folder / "top.rbf") << std::string(64, '\x5A');

    const test::PartSpec good = test::alteraDevice(0x020B40DD, 483, 296);
    // A copy that differs from the good device in one setting, so the failure can have no other
    // cause.
    test::PartSpec stuck = good;
    stuck.config.confDoneStuckLow = true;
    struct Case {
        const char* name;
        std::vector<test::PartSpec> chain;
        JobResult::Outcome outcome;
        int code;
        std::string reason;
    };
    // The code tells the two failures apart: -2 for a device that stayed unconfigured, -1 for a
    // chain that does not match its description. On success the reason is empty.
    const std::vector<Case> cases = {
        {"configured", {good}, JobResult::Outcome::Succeeded, 0, ""},
        {"CONF_DONE stays low",
         {stuck},
         JobResult::Outcome::Failed,
         -2,
         "device #1 was not configured (CONF_DONE stayed low)"},
        {"two devices where one is described",
         {good, good},
         JobResult::Outcome::Failed,
         -1,
         "the chain has 2 devices, the description names 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the port, the chain outlives both the port and the responder installed
        // in it.
        sim::JtagChain chain = test::chainOf(c.chain);
        TestPort port;
        port.setResponder(test::chainResponder(chain));
        RecordingSink sink;
        CommandExecute job(&port, cdf, jobCode(MethodId::JtagConfiguration), 0, -1, &sink);
        const JobResult result = job.run();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.reason, c.reason);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace fennick
