#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "jobs/CommandExecute.h"
#include "jobs/MethodTable.h"
#include "log/RecordingSink.h"
#include "support/TestPort.h"

namespace fennick {
namespace {

using test::TestPort;

TEST(JtagConfigurationJob, TheJtagRowRunsTheChainConfigurationOnTheJobsPortAndLog) {
    const std::filesystem::path cdf = std::filesystem::temp_directory_path() /
                                      ("fennick-jtag-job-" + std::to_string(::getpid()) + ".cdf");
    {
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
    std::filesystem::remove(cdf);

    ASSERT_FALSE(port.writes().empty());
    EXPECT_EQ(port.writes().front(), (TestPort::Bytes{0x03, 0x4A, 0xFF}));
    const std::string info = sink.allInfoText();
    EXPECT_NE(info.find("Info: Verifying device chain...\n"), std::string::npos);
    EXPECT_NE(info.find("Error: JTAG chain broken! Bits unloaded: 0x0\n"), std::string::npos);

    sink.reset();
    CommandExecute missing(&port, cdf.string(), jobCode(MethodId::JtagConfiguration), 0, -1, &sink);
    EXPECT_EQ(missing.run().code, -1);
    EXPECT_NE(sink.logText().find("Error: Could not open Chain Description File (CDF): \""),
              std::string::npos);
}

}  // namespace
}  // namespace fennick
