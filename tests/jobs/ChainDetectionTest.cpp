// A chain detection over the adapter's bit-bang frames, against the simulator's chain: the
// right devices or the right reason, in a bounded number of frames, for chains of one to
// eight devices of mixed makers, a device without IDCODE, an unknown IDCODE, TDO stuck at
// 0 and at 1, and an adapter that does not answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/ChainDetection.h"
#include "jobs/DownloadJob.h"
#include "log/RecordingSink.h"
#include "sim/SimBoard.h"
#include "support/SimChainResponder.h"
#include "support/TestPort.h"

namespace fennick {
namespace {

using jtag::ChainDetector;
using test::TestPort;

struct Board {
    sim::JtagChain chain;
    TestPort port;
    explicit Board(const std::string& description) {
        std::string error;
        EXPECT_TRUE(sim::SimBoard::buildChain(description, chain, error)) << error;
        port.setResponder(test::chainResponder(chain));
    }
};

// Every sampled bit costs one frame (a sample is the last command of its frame). Frames
// without a sample: those the instruction-register fill fills (two commands a clock, up to
// 253 commands a frame) and the last one, with the final reset and the end code.
std::uint64_t frameBound(const ChainDetection& detection) {
    constexpr std::uint64_t kCommandsPerFrame = 253;
    const std::uint64_t fillCommands =
        2 * detection.scan.devices.size() * ChainDetector::kMaxIrBitsPerDevice;
    return detection.scan.samples + 1 + (fillCommands + kCommandsPerFrame - 1) / kCommandsPerFrame;
}

struct Case {
    const char* chain;
    Verdict::Kind kind;
    const char* verdict;
    // Per line of the table: words it holds, in order (the columns' padding aside).
    std::vector<std::vector<const char*>> table;
};

// Whether `line` holds `words` in that order.
bool holdsInOrder(const std::string& line, const std::vector<const char*>& words) {
    std::size_t at = 0;
    for (const char* word : words) {
        at = line.find(word, at);
        if (at == std::string::npos) {
            return false;
        }
        at += std::string(word).size();
    }
    return true;
}

TEST(ChainDetection, FindsTheChainOrSaysWhyInABoundedNumberOfFrames) {
    const Case cases[] = {
        {"EP2C35F672",
         Verdict::Kind::Ok,
         "OK: 1 device found",
         {{"Devices from TDI to TDO:"},
          {"1  0x020B40DD  Altera  Cyclone II  EP2C35  version 0  IR 10"},
          {"Total IR length: 10 bits (the parts' IR lengths add up to it)"}}},
        {"EP4CE22F17,XC2C64A",
         Verdict::Kind::Ok,
         "OK: 2 devices found",
         {{"Devices from TDI to TDO:"},
          {"1  0x020F30DD  Altera  Cyclone IV E / Cyclone III  EP4CE22 / EP3C25  version 0   IR "
           "10"},
          {"2  0xF6E5F093  Xilinx  CoolRunner-II               XC2C64A           version 15  IR 8"},
          {"Total IR length: 18 bits (the parts' IR lengths add up to it)"}}},
        // Eight devices of mixed makers, a device without IDCODE in the middle, an unknown
        // IDCODE of an unknown maker.
        {"EP3C16F484,xilinx,noid:ir=6,5M240Z,lattice,xc2c:idcode=0A005061,EPM240,XC2C64A",
         Verdict::Kind::Ok,
         "OK: 8 devices found",
         {{"Devices from TDI to TDO:"},
          {"1", "0x020F20DD", "Altera", "Cyclone IV E / Cyclone III", "EP4CE15 / EP3C16",
           "version 0", "IR 10"},
          {"2", "0x0A001093", "Xilinx", "unknown part", "0xA001", "version 0", "IR ?"},
          {"3", "no IDCODE (selects BYPASS after reset)", "IR ?"},
          {"4", "0x020A50DD", "Altera", "MAX V", "5M240Z", "version 0", "IR 10"},
          {"5", "0x0A002043", "Lattice", "unknown part", "0xA002", "IR ?"},
          {"6", "0x0A005061", "unknown maker (JEDEC bank 1, code 0x30)", "unknown part", "0xA005",
           "IR ?"},
          {"7", "0x020A10DD", "Altera", "MAX II", "EPM240", "IR 10"},
          {"8", "0xF6E5F093", "Xilinx", "CoolRunner-II", "XC2C64A", "version 15", "IR 8"},
          {"Total IR length: 72 bits"}}},
        {"stuck0",
         Verdict::Kind::Failed,
         "FAILED: TDO is always 0: no power, or TDO not connected",
         {}},
        {"xilinx,stuck1",
         Verdict::Kind::Failed,
         "FAILED: TDO is always 1: no power, or TDO not connected",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chain);
        Board board(c.chain);
        const ChainDetection detection = detectChainOnPort(&board.port, nullptr, nullptr);
        const Verdict verdict = detectionVerdict(detection.result);
        EXPECT_EQ(verdict.kind, c.kind);
        EXPECT_EQ(verdict.text, c.verdict);
        ASSERT_EQ(detection.table.size(), c.table.size());
        for (std::size_t i = 0; i < c.table.size(); ++i) {
            EXPECT_TRUE(holdsInOrder(detection.table[i], c.table[i])) << detection.table[i];
        }
        if (c.table.size() == 4) {
            // Exact columns where the case gives whole lines.
            EXPECT_EQ(detection.table[1], c.table[1].front());
        }

        // The frames: one per sample, a few more, the start code in the first and the end
        // code closing the last.
        const std::vector<TestPort::Bytes>& frames = board.port.writes();
        EXPECT_EQ(detection.scan.exchanges, frames.size());
        EXPECT_LE(frames.size(), frameBound(detection));
        ASSERT_GE(frames.size(), 2U);
        EXPECT_EQ(frames.front()[2], 0xFF);
        EXPECT_EQ(frames.back().back(), 0x0F);
        for (const TestPort::Bytes& frame : frames) {
            EXPECT_LE(frame.size(), 255U);
            EXPECT_EQ(frame[0], frame.size());
        }
        EXPECT_EQ(board.chain.state(), jtag::TapState::Reset);
    }
}

TEST(ChainDetection, TwoDevicesCostOneFrameABitAndThreeMore) {
    // The figure to keep in mind for a real adapter: two 10-bit-IR parts with IDCODEs
    // sample 32 + 32 + 8 data bits and 20 + 1 instruction bits.
    Board board("EP4CE22F17,EP2C35F672");
    const ChainDetection detection = detectChainOnPort(&board.port, nullptr, nullptr);
    ASSERT_TRUE(detection.result.succeeded());
    EXPECT_EQ(detection.scan.samples, 32U + 32U + 8U + 20U + 1U);
    EXPECT_EQ(board.port.writes().size(), detection.scan.samples + 2);
}

TEST(ChainDetection, AnAdapterThatDoesNotAnswerFailsAtTheFirstFrame) {
    TestPort port;  // no responder: nothing ever comes back
    RecordingSink sink;
    const ChainDetection detection = detectChainOnPort(&port, &sink, nullptr);
    EXPECT_EQ(detection.result.outcome, JobResult::Outcome::Failed);
    EXPECT_EQ(detectionVerdict(detection.result).text, "FAILED: the adapter stopped answering");
    EXPECT_TRUE(detection.scan.devices.empty());
    EXPECT_TRUE(detection.table.empty());
    // One frame went out, its reply never came; nothing more was sent.
    EXPECT_EQ(port.writes().size(), 1U);

    TestPort dead;
    dead.setAcceptWrites(false);
    const ChainDetection gone = detectChainOnPort(&dead, nullptr, nullptr);
    EXPECT_EQ(detectionVerdict(gone.result).text, "FAILED: the adapter was disconnected");
}

TEST(ChainDetection, AStopEndsTheDetectionAsStopped) {
    Board board("EP4CE22F17,XC2C64A");
    StopFlag stop{1};
    const ChainDetection detection = detectChainOnPort(&board.port, nullptr, &stop);
    EXPECT_EQ(detection.result.outcome, JobResult::Outcome::Stopped);
    EXPECT_EQ(detectionVerdict(detection.result).kind, Verdict::Kind::Stopped);
    EXPECT_TRUE(detection.table.empty());
    // It ends after its first sample, with the chain reset behind it.
    EXPECT_LE(detection.scan.samples, 1U);
    EXPECT_EQ(board.chain.state(), jtag::TapState::Reset);
}

TEST(ChainDetection, TheJobOpensThePortShowsTheTableAndClosesThePort) {
    Board board("EP4CE22F17,XC2C64A");
    RecordingSink sink;
    DownloadJob job(board.port, sink);
    const JobResult result = job.detectChain(detectRequest({"ttyACM7"}));
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.done, "2 devices found");
    EXPECT_EQ(board.port.openedNames(), std::vector<std::string>{"ttyACM7"});
    EXPECT_EQ(board.port.closeCount(), 1);
    EXPECT_NE(sink.logText().find("Detect JTAG chain. [ttyACM7]"), std::string::npos);
    const std::string info = sink.allInfoText();
    EXPECT_EQ(info.rfind("Devices from TDI to TDO:\n1  0x020F30DD", 0), 0U) << info;
    EXPECT_NE(info.find("Total IR length: 18 bits"), std::string::npos);

    // A gang takes the table for its own block instead.
    sink.reset();
    std::vector<std::string> table;
    EXPECT_TRUE(job.detectChain(detectRequest({"ttyACM7"}), &table).succeeded());
    EXPECT_EQ(sink.allInfoText(), "");
    EXPECT_EQ(table.size(), 4U);

    // A port that does not open: nothing is sent, the port error says why.
    TestPort closed;
    closed.setOpenSucceeds(false);
    DownloadJob noPort(closed, sink);
    const JobResult refused = noPort.detectChain(detectRequest({"ttyACM9"}));
    EXPECT_EQ(refused.outcome, JobResult::Outcome::PortError);
    EXPECT_EQ(detectionVerdict(refused).text, "FAILED: the port did not open");
    EXPECT_TRUE(closed.writes().empty());
}

}  // namespace
}  // namespace fennick
