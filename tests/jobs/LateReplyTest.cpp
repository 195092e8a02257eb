// Every method against an adapter whose replies now and then come late (a busy host or USB
// hub): within the dead-adapter limit the job succeeds with exactly the frames of a healthy
// run and says once how late the replies were; beyond the limit it fails, never hangs.
// The simulated adapter runs in virtual time, so the waits cost nothing here.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jobs/DownloadJob.h"
#include "jobs/MethodTable.h"
#include "jobs/Verdict.h"
#include "link/BufferMode.h"
#include "log/RecordingSink.h"
#include "sim/SimBoard.h"
#include "sim/SimDirectPort.h"

namespace fennick {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps a copy of each buffer handed to write, in order, so that two runs can be compared frame by
// frame. The copy is taken before the call goes on to the base port, so it shows what was
// attempted, whatever number of bytes the base then accepts.
class RecordingSimPort : public sim::SimDirectPort {
  public:
    using SimDirectPort::SimDirectPort;
    std::size_t write(const std::uint8_t* data, std::size_t count) override {
        writes_.emplace_back(data, data + count);
        return SimDirectPort::write(data, count);
    }
    const std::vector<Bytes>& writes() const { return writes_; }

  private:
    std::vector<Bytes> writes_;
};

std::string example(const std::string& name) {
    return std::string(FENNICK_SOURCE_DIR) + "/examples/" + name;
}

struct Method {
    const char* name;
    MethodId id;
    std::string file;
    int mode;
    int romType;
};

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. Ten rows cover eight method ids: XSVF and SVF stand here twice, once for each buffer
// mode.
const std::vector<Method>& everyMethod() {
    static const std::vector<Method> methods = {
        {"XSVF short buffer", MethodId::Xsvf, example("xilinx_jtag.xsvf"), job::kShortBuffer, 0},
        {"XSVF long buffer", MethodId::Xsvf, example("xilinx_jtag.xsvf"), job::kLongBuffer, 0},
        {"SPI flash", MethodId::SpiFlash, example("xilinx_spi_flash.mcs"), 'I', 0},
        {"slave serial", MethodId::SlaveSerial, example("xilinx_slave_serial.bit"), 'H', 0},
        {"JTAG configuration", MethodId::JtagConfiguration, example("altera_jtag.cdf"), 0, 0},
        {"EPCS", MethodId::Epcs, example("altera_epcs.rpd"), 'L', 101},
        {"passive serial", MethodId::PassiveSerial, example("altera_config.rbf"), 'M', 0},
        {"VME", MethodId::Vme, example("lattice_jtag.vme"), 0, 0},
        {"SVF short buffer", MethodId::Svf, example("jtag_example.svf"), job::kShortBuffer, 0},
        {"SVF long buffer", MethodId::Svf, example("jtag_example.svf"), job::kLongBuffer, 0},
    };
    return methods;
}

struct JobRun {
    JobResult result;
    std::vector<Bytes> writes;
    SerialPort::LateReplies late;
    std::string log;
};

// Builds a new board, port and sink for each call, so no write, late count or log line carries
// over from one run to the next. The healthy run passes 0 for both lateEvery and lateMs.
JobRun runOn(const Method& m, std::int64_t lateEvery, std::int64_t lateMs, long long limitMs) {
    sim::BoardOptions options;
    options.eraseScale = 0.0;
    options.lateEvery = lateEvery;
    // The board counts in microseconds: 4000 ms becomes 4,000,000.
    options.lateMicros = lateMs * 1000;
    std::string error;
    std::unique_ptr<sim::SimBoard> board = sim::SimBoard::create(options, error);
    EXPECT_NE(board, nullptr) << error;
    RecordingSimPort port(*board);
    // Has to be set before the job starts, since the job's waits are measured against it.
    port.setDeadAdapterLimitMs(limitMs);
    RecordingSink sink;
    DownloadJob job(port, sink);
    JobRun run;
    run.result = job.download(makeJobRequest(JobKind::Download, *findMethod(m.id), {"SIM"}, m.file,
                                             m.mode, RomType::fromCode(m.romType)),
                              PortErrorPolicy::EndRun);
    // Copied out because port.writes() refers to a member of the local port, which is gone once
    // this function returns.
    run.writes = port.writes();
    run.late = port.lateReplies();
    run.log = sink.logText();
    return run;
}

TEST(LateReplies, WithinTheLimitEveryMethodSendsTheHealthyRunsFramesAndSucceeds) {
    // Late beyond every wait's own budget (the streaming waits' attempts last about 3.4 s),
    // within a dead-adapter limit of 6 s.
    constexpr std::int64_t kLateMs = 4000;
    constexpr long long kLimitMs = 6000;
    for (const Method& m : everyMethod()) {
        SCOPED_TRACE(m.name);
        const JobRun healthy = runOn(m, 0, 0, kLimitMs);
        // An assertion, not an expectation: this run is the reference for the comparisons below,
        // which would mean nothing if it had failed.
        ASSERT_TRUE(healthy.result.succeeded()) << healthy.log;
        EXPECT_EQ(healthy.late.count, 0u);
        // This fragment is common to the singular and the plural form of the message, so neither
        // can slip through.
        EXPECT_EQ(healthy.log.find("came late"), std::string::npos) << healthy.log;
        for (const std::int64_t every : {std::int64_t{1}, std::int64_t{3}}) {
            SCOPED_TRACE("every " + std::to_string(every));
            const JobRun late = runOn(m, every, kLateMs, kLimitMs);
            EXPECT_TRUE(late.result.succeeded()) << late.result.reason << "\n" << late.log;
            // Equal lists mean the same frames in the same order and number: a late reply led to
            // no frame being repeated, dropped or changed.
            EXPECT_EQ(late.writes, healthy.writes);
            ASSERT_GT(late.late.count, 0u);
            // The measured wait may fall up to 200 ms short of the delay set on the board, so 3800
            // to 6000 ms is accepted.
            EXPECT_GE(late.late.slowestMs, kLateMs - 200);
            EXPECT_LE(late.late.slowestMs, kLimitMs);
            // The wording depends on the count: with 3 late replies and a slowest of 4000 ms the
            // log must hold "3 replies came late, the slowest after 4000 ms".
            const std::string line =
                late.late.count == 1
                    ? "1 reply came late, after " + std::to_string(late.late.slowestMs) + " ms"
                    : std::to_string(late.late.count) + " replies came late, the slowest after " +
                          std::to_string(late.late.slowestMs) + " ms";
            EXPECT_NE(late.log.find(line), std::string::npos) << line << "\n" << late.log;
        }
    }
}

TEST(LateReplies, BeyondTheLimitEveryMethodFails) {
    for (const Method& m : everyMethod()) {
        SCOPED_TRACE(m.name);
        // The test relies on the default limit being shorter than these 9000 ms. If the default is
        // raised to that or beyond, the delay here has to grow with it.
        const JobRun run = runOn(m, 3, 9000, SerialPort::kDefaultDeadAdapterLimitMs);
        EXPECT_FALSE(run.result.succeeded());
        EXPECT_EQ(run.result.outcome, JobResult::Outcome::Failed) << run.log;
        EXPECT_EQ(verdictOf(m.id, run.result).kind, Verdict::Kind::Failed);
        // A reply that exceeds the limit ends the job and is not counted as late.
        EXPECT_EQ(run.late.count, 0u);
    }
}

}  // namespace
}  // namespace fennick
