/*
 * Plays real SVF files, found at run time, through a simulated adapter onto simulated boards and
 * compares what reached the chain. A file name is matched to a table row that gives a fitting
 * part, a wrong part and the failure text expected on the latter. On the fitting part the LONG
 * job, the SHORT job and a converted XSVF must leave equal scan recordings. On the wrong part both
 * modes must stop at the ID check after a few scans. Files without a row are skipped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SvfChainRun.h"
#include "jtag/SvfTransport.h"
#include "link/BufferMode.h"
#include "log/RecordingSink.h"
#include "sim/SimDirectPort.h"
#include "support/RealFiles.h"
#include "xilinx/XsvfTransport.h"

namespace fennick::jtag::test {
namespace {

// The environment variable overrides the folder compiled in, and an empty variable counts as
// unset, so clearing it does not produce the relative path "svf".
std::filesystem::path svfFolder() {
    if (const char* fromEnvironment = std::getenv("FENNICK_REALDATA_DIR")) {
        if (*fromEnvironment != '\0') {
            return std::filesystem::path(fromEnvironment) / "svf";
        }
    }
    return std::filesystem::path(FENNICK_REALDATA_DIR) / "svf";
}

// The part each real file is made for, the part that fails its ID check, and where.
struct KnownFile {
    const char* prefix;
    const char* chain;
    const char* wrongChain;
    const char* failure;  // the start of the LONG mode's message on the wrong chain
};
// The first row is the right part with one ID bit changed. Under the mask 0FFF8FFF the expected
// F6E5F093 becomes 06E58093 and the chain's F6E4F093 becomes 06E48093, so bit 16 alone trips the
// compare.
constexpr KnownFile kKnown[] = {
    {"hackrf_", "XC2C64A", "XC2C64A:idcode=F6E4F093",
     "line 21: TDO mismatch in SDR 32: expected F6E5F093, captured 06E48093, mask 0FFF8FFF"},
    // The EPM240 file read on a 5M240Z: the fourth silicon-ID word differs.
    {"pistorm_EPM240", "EPM240", "5M240Z",
     "line 56: TDO mismatch in SDR 16: expected 0C2C, captured 8C0C, mask FFFF"},
    {"pistorm_maxv", "5M240Z", "EPM240",
     "line 56: TDO mismatch in SDR 16: expected 8C0C, captured 0C2C, mask FFFF"},
};

std::vector<std::string> realFiles() {
    return fennick::test::realFileNames(svfFolder(), ".svf");
}

const KnownFile* knownFile(const std::string& name) {
    for (const KnownFile& k : kKnown) {
        // rfind with position 0 can match only at the start of the name, which makes this a prefix
        // test. The first matching row wins, so a prefix that begins another one would have to
        // come after it.
        if (name.rfind(k.prefix, 0) == 0) {
            return &k;
        }
    }
    return nullptr;
}

struct JobRun {
    int result = -100;
    std::string message;
    RecordingSink log;
};

// One SVF job through the simulated adapter, recording what reached the chain.
void runOnBoard(RecordedBoard& board, const std::string& file, int mode, JobRun& run) {
    // The port lives for one job, while the recording stays in the board and can be compared after
    // this returns.
    sim::SimDirectPort port(*board.board);
    run.result = runSvfJob(&port, file, mode, &run.log, nullptr, run.message);
}

class SvfRealFile : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        // An empty parameter stands for an empty folder. Skipping in SetUp keeps the test body
        // from running, which is why the bodies use known_ without a null check.
        if (GetParam().empty()) {
            GTEST_SKIP() << "no real SVF files in " << svfFolder();
        }
        known_ = knownFile(GetParam());
        if (known_ == nullptr) {
            GTEST_SKIP() << GetParam() << ": no simulated part is known for it";
        }
        path_ = (svfFolder() / GetParam()).string();
    }
    const KnownFile* known_ = nullptr;
    std::string path_;
};

TEST_P(SvfRealFile, LongShortAndTheConvertedXsvfGiveTheChainTheSameScansAndPass) {
    RecordedBoard longBoard(known_->chain);
    RecordedBoard shortBoard(known_->chain);
    RecordedBoard xsvfBoard(known_->chain);
    // runOnBoard dereferences these pointers, so a chain text that gives no board has to end the
    // test here.
    ASSERT_TRUE(longBoard.board && shortBoard.board && xsvfBoard.board);

    JobRun longRun;
    runOnBoard(longBoard, path_, job::kLongBuffer, longRun);
    EXPECT_EQ(longRun.result, svf::kSuccess) << longRun.message;
    JobRun shortRun;
    runOnBoard(shortBoard, path_, job::kShortBuffer, shortRun);
    EXPECT_EQ(shortRun.result, svf::kSuccess) << shortRun.message;

    // The parameter is part of the name, so tests for different files do not overwrite each
    // other's conversion.
    const std::filesystem::path xsvf =
        std::filesystem::temp_directory_path() / ("fennick-svf-" + GetParam() + ".xsvf");
    std::string message;
    ASSERT_TRUE(convertSvfToXsvf(path_, xsvf.string(), message)) << message;
    {
        sim::SimDirectPort port(*xsvfBoard.board);
        EXPECT_EQ(runXsvfJob(&port, xsvf.string(), job::kLongBuffer, nullptr, nullptr), 0);
    }
    std::filesystem::remove(xsvf);

    // Two empty recordings would also compare equal; this floor proves that a real job was played.
    ASSERT_GT(longBoard.recorder.scans().size(), 100U);
    EXPECT_EQ(longBoard.recorder.scanDifference(shortBoard.recorder), "");
    EXPECT_EQ(longBoard.recorder.scanDifference(xsvfBoard.recorder), "");
    // The same DR compares: every bit LONG compared, the adapter's XSVF player captured
    // (and checked under the XSVF mask); XSVF cannot compare an instruction scan.
    std::size_t compared = 0;
    EXPECT_EQ(drSamplesCovered(longBoard.recorder, shortBoard.recorder, compared), "");
    EXPECT_GT(compared, 4U);
    EXPECT_EQ(drSamplesCovered(longBoard.recorder, xsvfBoard.recorder, compared), "");
    // The information box shows the file's first comment lines.
    EXPECT_NE(longRun.log.allInfoText().find(GetParam().rfind("hackrf", 0) == 0
                                                 ? "Created using Xilinx Cse Software"
                                                 : "Quartus Prime SVF converter"),
              std::string::npos);
}

TEST_P(SvfRealFile, FailsAtTheIdCheckOnTheWrongPartInBothModes) {
    RecordedBoard longBoard(known_->wrongChain);
    RecordedBoard shortBoard(known_->wrongChain);
    ASSERT_TRUE(longBoard.board && shortBoard.board);
    JobRun longRun;
    runOnBoard(longBoard, path_, job::kLongBuffer, longRun);
    EXPECT_EQ(longRun.result, svf::kTdoMismatch);
    // The whole message must equal the table's text, whereas the log need only contain it
    // somewhere.
    EXPECT_EQ(longRun.message, known_->failure);
    EXPECT_NE(longRun.log.logText().find(known_->failure), std::string::npos);

    JobRun shortRun;
    runOnBoard(shortBoard, path_, job::kShortBuffer, shortRun);
    EXPECT_EQ(shortRun.result, 2) << "the adapter's XSVF player reports a TDO mismatch";
    // Nothing was programmed past the check.
    EXPECT_LE(shortBoard.recorder.scans().size(), 20U);
    EXPECT_LE(longBoard.recorder.scans().size(), 20U);
}

INSTANTIATE_TEST_SUITE_P(RealData, SvfRealFile, ::testing::ValuesIn(realFiles()),
                         fennick::test::realFileTestName);

}  // namespace
}  // namespace fennick::jtag::test
