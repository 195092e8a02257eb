#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "jobs/CommandExecute.h"
#include "jobs/MethodTable.h"
#include "log/RecordingSink.h"
#include "support/TestPort.h"

namespace fennick {
namespace {

std::string writeVme(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("fennick_cmdexec_vme_" + std::to_string(::getpid()) + "_" + name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return path.string();
}

TEST(CommandExecuteVme, TheVmeRowPlaysTheFileAndHandsBackTheResult) {
    test::TestPort port;
    port.setResponder(test::bitBangResponder());
    RecordingSink sink;
    const std::string good =
        writeVme("good.vme", {'_', '_', 'V', 'M', 'E', '3', '.', '0', 0xF2, 0x7F});
    CommandExecute job(&port, good, jobCode(MethodId::Vme), 0, -1, &sink);
    job.requestStop();  // cleared when the job starts
    const JobResult played = job.run();
    EXPECT_EQ(played.code, 0);
    EXPECT_EQ(played.outcome, JobResult::Outcome::Succeeded);
    EXPECT_NE(sink.infoText().find("| PASS! |"), std::string::npos);
    EXPECT_EQ(port.writes().front(), (std::vector<std::uint8_t>{0x03, 0x4A, 0xFF}));

    RecordingSink refused;
    CommandExecute named(&port, good + ".txt", jobCode(MethodId::Vme), 0, -1, &refused);
    // 1 is also the code of a USERCODE match after a PASS box; the outcome tells them apart.
    const JobResult rejected = named.run();
    EXPECT_EQ(rejected.code, 1);
    EXPECT_EQ(rejected.outcome, JobResult::Outcome::FileRefused);
    EXPECT_NE(refused.infoText().find("Error: VME files must end with the extension *.vme"),
              std::string::npos);
}

}  // namespace
}  // namespace fennick
