/*
 * Runs job codes through CommandExecute on a fake port and checks both the frames that go out and
 * the result that comes back. A bulk adapter answers on the port and records start and data
 * frames, so a case can compare the job's values with the bytes they became. One parameterised
 * body serves downloads, erases, refused files and an unknown code, while the plain tests look at
 * the method table and at an adapter that never answers. The frames are sent inside run(), so the
 * adapter has to be attached before it.
 */
#include <gtest/gtest.h>

#include "jobs/CommandExecute.h"
#include "jobs/MethodTable.h"
#include "link/BulkExchange.h"
#include "log/RecordingSink.h"
#include "support/BulkResponder.h"
#include "support/HexText.h"
#include "support/ScratchFile.h"
#include "support/TestPort.h"
#include "writers/ReadOutcome.h"
#include "writers/WriterBase.h"

namespace fennick {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::BulkResponder;
using test::ScratchFile;
using test::TestPort;

TEST(CommandExecuteWriters, TheMethodTableHasAnEngineForEachStreamingCode) {
    for (int code : {1, 2, 4, 5, 101, 102}) {
        const MethodRow* row = findMethodByJobCode(code);
        ASSERT_NE(row, nullptr) << code;
        // A row is found by its download code or by its erase code, so 1 and 101 lead to the same
        // method. For 1 the comparison holds and run must be set; for 101 the row's own jobCode is
        // 1, the comparison fails and erase must be set.
        EXPECT_TRUE(row->jobCode == code ? static_cast<bool>(row->run)
                                         : static_cast<bool>(row->erase))
            << code;
    }
    EXPECT_EQ(jobCode(MethodId::SpiFlash), 1);
    EXPECT_EQ(eraseJobCode(MethodId::SpiFlash), 101);
    EXPECT_EQ(jobCode(MethodId::Epcs), 4);
    EXPECT_EQ(eraseJobCode(MethodId::Epcs), 102);
    for (int code : {8, 9, 100, 103, -1}) {
        EXPECT_EQ(findMethodByJobCode(code), nullptr) << code;
    }
}

// One job and what must come of it. An empty startFrame means that nothing at all may be written
// to the port. An erase has a start frame but expects no data frames.
struct Case {
    const char* name;
    int code;
    int mode;
    int romType;
    const char* fileName;
    Bytes content;
    int result;
    Bytes startFrame;
    std::size_t dataFrames;
};

// GoogleTest finds this by its name and signature and prints the case's name in failure messages
// instead of a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Builds a small .bit file: three sections of length 1, then the keys 'b', 'c' and 'd' with one
// byte each, then 'e' with a four-byte length, high byte first. Just the last byte of that length
// is filled in, so n must stay below 256; bitFile(200) ends its header with 00 00 00 C8 and 200
// data bytes follow.
Bytes bitFile(std::size_t n) {
    Bytes f = {0x00, 0x01,
               0x00, 0x00,
               0x01, 0x61,
               0x00, 0x01,
               0x00, 'b',
               0x00, 0x01,
               0x00, 'c',
               0x00, 0x01,
               0x00, 'd',
               0x00, 0x01,
               0x00, 'e',
               0x00, 0x00,
               0x00, static_cast<std::uint8_t>(n)};
    const Bytes data = test::patternBytes(n);
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

Bytes asBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

class CommandExecuteJobs : public ::testing::TestWithParam<Case> {};

// Each code creates its engine, calls the entry with the job's values and hands back the
// engine's result.
TEST_P(CommandExecuteJobs, RunsTheEngineOfTheCode) {
    const Case& c = GetParam();
    TestPort port;
    BulkResponder adapter;
    adapter.attach(port);
    RecordingSink sink;
    ScratchFile file(c.fileName, c.content);
    CommandExecute job(&port, file.path(), c.code, c.mode, c.romType, &sink);
    const JobResult result = job.run();
    EXPECT_EQ(result.code, c.result);
    EXPECT_EQ(result.succeeded(), c.result == 0);
    // A job that ends before the first frame must leave the port untouched, not merely send no
    // start frame, so the raw writes are looked at here.
    if (c.startFrame.empty()) {
        EXPECT_TRUE(port.writes().empty());
    } else {
        // An assertion that ends the test, because the next line reads element 0.
        ASSERT_FALSE(adapter.startFrames().empty());
        EXPECT_EQ(adapter.startFrames()[0], c.startFrame);
    }
    EXPECT_EQ(adapter.dataFrames().size(), c.dataFrames);
}

// Bytes 2 to 5 of a start frame hold a size, high byte first, and the data follows in frames of
// 128 bytes. The SpiFlash case fills its whole ROM: 65,536 is 00 01 00 00 and makes 512 frames.
// The serial and EPCS cases send the file's own length: 300 is 01 2C and needs 3 frames, 129 needs
// 2. SpiFlashTooBig puts one byte at 0x10000, just past a 65,536-byte ROM, so nothing is sent.
// Mode 0 for code 5 still goes out as 'M'.
INSTANTIATE_TEST_SUITE_P(
    Codes, CommandExecuteJobs,
    ::testing::Values(Case{"SpiFlash",
                           1,
                           'I',
                           0,
                           "d.mcs",
                           asBytes(test::hexFile({1, 2, 3})),
                           0,
                           {0x0A, 'I', 0, 1, 0, 0, 0x01, 0, 0, 0},
                           512},
                      Case{"SpiFlashTooBig",
                           1,
                           'I',
                           0,
                           "d.mcs",
                           asBytes(":020000040001F9\n:0100000055AA\n"),
                           writer::kLargerThanRom,
                           {},
                           0},
                      Case{"SlaveSerial",
                           2,
                           'H',
                           -1,
                           "d.bit",
                           bitFile(200),
                           0,
                           {0x0A, 'H', 0, 0, 0, 200, 0xFF, 0, 0, 0},
                           2},
                      Case{"SlaveSerialBadFile",
                           2,
                           'H',
                           -1,
                           "d.bit",
                           Bytes{1, 2, 3},
                           readstatus::kNotThisForm,
                           {},
                           0},
                      Case{"Epcs",
                           4,
                           'L',
                           100,
                           "d.rpd",
                           test::patternBytes(300),
                           0,
                           {0x0A, 'L', 0, 0, 0x01, 0x2C, 0x01, 0, 0, 0},
                           3},
                      Case{"PassiveSerialWithModeZero",
                           5,
                           0,
                           0,
                           "d.rbf",
                           test::patternBytes(129),
                           0,
                           {0x0A, 'M', 0, 0, 0, 129, 0x00, 0, 0, 0},
                           2},
                      Case{"EraseSpiFlash",
                           101,
                           'I',
                           3,
                           "unused.mcs",
                           {},
                           0,
                           {0x0A, 'I', 0, 0x08, 0, 0, 0x08, 0x01, 0, 0},
                           0},
                      Case{"EraseEpcs",
                           102,
                           'L',
                           104,
                           "unused.pof",
                           {},
                           0,
                           {0x0A, 'L', 0x01, 0, 0, 0, 0x80, 0x01, 0, 0},
                           0},
                      Case{
                          "UnknownCode", 9, 'I', 0, "d.mcs", {}, CommandExecute::kNoEngine, {}, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(CommandExecuteWriters, SilentAdapterEndsTheJobWithItsCode) {
    TestPort port;  // answers nothing
    RecordingSink sink;
    // The file does not exist, yet the result is the missing reply: code 101 erases and needs no
    // file.
    CommandExecute job(&port, "/nonexistent/d.mcs", 101, 'I', 0, &sink);
    const JobResult result = job.run();
    EXPECT_EQ(result.code, exchange::kNoReply);
    EXPECT_EQ(result.outcome, JobResult::Outcome::Failed);
    EXPECT_EQ(sink.logText(), "<stamp> No response Erase ROM command.\n");
}

}  // namespace
}  // namespace fennick
