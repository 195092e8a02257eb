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

// A stop that comes once the player has shown its PASS box (here: with the end frame, after
// the last opcode) is too late to change the outcome; the same stop a moment earlier ends
// the job as stopped, with a FAIL box. Box, outcome and code never disagree.
TEST(CommandExecuteVme, AStopAfterThePassBoxLeavesThePassStanding) {
    // STATE IDLE, then END_PROGRAM: the stop is seen after the first opcode.
    const std::string file =
        writeVme("late_stop.vme", {'_', '_', 'V', 'M', 'E', '3', '.', '0', 0xF2, 0x10, 0x01, 0x7F});
    for (const bool beforeTheEnd : {false, true}) {
        SCOPED_TRACE(beforeTheEnd ? "stop before the last opcode" : "stop with the end frame");
        test::TestPort port;
        StopFlag stop{0};
        const test::TestPort::Responder answer = test::bitBangResponder();
        port.setResponder([&](const test::TestPort::Bytes& written, test::TestPort& p) {
            answer(written, p);
            const bool endFrame = written.back() == 0x0F;
            // The start frame's pause is the last poll before the program runs.
            if (beforeTheEnd ? written.size() == 3 && written.back() == 0xFF : endFrame) {
                stop.store(1);
            }
        });
        RecordingSink sink;
        CommandExecute job(&port, file, jobCode(MethodId::Vme), 0, -1, &sink, &stop);
        const JobResult result = job.run();
        const bool passBox = sink.infoText().find("| PASS! |") != std::string::npos;
        if (beforeTheEnd) {
            EXPECT_EQ(result.outcome, JobResult::Outcome::Stopped);
            EXPECT_FALSE(passBox);
            EXPECT_NE(sink.infoText().find("| FAIL! |"), std::string::npos);
            EXPECT_LT(result.code, 0);
        } else {
            EXPECT_EQ(result.outcome, JobResult::Outcome::Succeeded);
            EXPECT_TRUE(passBox);
            EXPECT_EQ(result.code, 0);
        }
    }
}

}  // namespace
}  // namespace fennick
