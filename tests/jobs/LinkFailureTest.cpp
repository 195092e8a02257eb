// The bit-bang methods (XSVF and SVF long buffer, JTAG configuration, VME) against an
// adapter that vanishes mid-job or never answers: the first frame that fails ends the job,
// nothing is written after it, what went before is exactly what a healthy run sends, and
// the job fails with the adapter named as the reason - never a success.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jobs/CommandExecute.h"
#include "jobs/MethodTable.h"
#include "jobs/Verdict.h"
#include "link/BufferMode.h"
#include "log/RecordingSink.h"
#include "sim/SimBoard.h"
#include "sim/SimDirectPort.h"

namespace fennick {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The simulated adapter in virtual time, with every write attempt recorded (accepted or
// not).
class RecordingSimPort : public sim::SimDirectPort {
  public:
    using SimDirectPort::SimDirectPort;

    std::size_t write(const std::uint8_t* data, std::size_t count) override {
        if (gone_) {
            ++writesAfterGone_;
        }
        attempts_.emplace_back(data, data + count);
        const std::size_t accepted = SimDirectPort::write(data, count);
        gone_ = gone_ || accepted < count;
        return accepted;
    }
    std::size_t read(std::uint8_t* buffer, std::size_t count) override {
        if (gone_) {
            ++readsAfterGone_;
        }
        const std::size_t got = SimDirectPort::read(buffer, count);
        gone_ = gone_ || (got < count && hungUp());
        return got;
    }
    const std::vector<Bytes>& attempts() const { return attempts_; }
    // Transfers tried once the host could know the adapter was gone.
    int afterGone() const { return writesAfterGone_ + readsAfterGone_; }

  private:
    std::vector<Bytes> attempts_;
    bool gone_ = false;
    int writesAfterGone_ = 0;
    int readsAfterGone_ = 0;
};

std::string example(const std::string& name) {
    return std::string(FENNICK_SOURCE_DIR) + "/examples/" + name;
}

struct Method {
    const char* name;
    MethodId id;
    std::string file;
    int mode;
};

const std::vector<Method>& bitBangMethods() {
    static const std::vector<Method> methods = {
        {"XSVF long buffer", MethodId::Xsvf, example("xilinx_jtag.xsvf"), job::kLongBuffer},
        {"JTAG configuration", MethodId::JtagConfiguration, example("altera_jtag.cdf"), 0},
        {"VME", MethodId::Vme, example("lattice_jtag.vme"), 0},
        {"SVF long buffer", MethodId::Svf, example("jtag_example.svf"), job::kLongBuffer},
    };
    return methods;
}

struct JobRun {
    JobResult result;
    std::vector<Bytes> attempts;
    int afterGone = 0;
    std::string info;
};

JobRun runOn(const Method& m, const sim::BoardOptions& options) {
    std::string error;
    std::unique_ptr<sim::SimBoard> board = sim::SimBoard::create(options, error);
    EXPECT_NE(board, nullptr) << error;
    RecordingSimPort port(*board);
    RecordingSink sink;
    CommandExecute job(&port, m.file, jobCode(m.id), m.mode, -1, &sink);
    JobRun run;
    run.result = job.run();
    run.attempts = port.attempts();
    run.afterGone = port.afterGone();
    run.info = sink.allInfoText();
    return run;
}

TEST(LinkFailure, AVanishingAdapterEndsTheJobAtTheFirstRefusedFrame) {
    for (const Method& m : bitBangMethods()) {
        SCOPED_TRACE(m.name);
        const JobRun healthy = runOn(m, sim::BoardOptions{});
        ASSERT_TRUE(healthy.result.succeeded()) << healthy.result.code;
        ASSERT_GT(healthy.attempts.size(), 12u);
        for (std::int64_t after : {std::int64_t{1}, std::int64_t{5}, std::int64_t{12}}) {
            SCOPED_TRACE("vanish after " + std::to_string(after));
            sim::BoardOptions options;
            options.vanishAfterMessages = after;
            const JobRun run = runOn(m, options);
            EXPECT_EQ(run.result.outcome, JobResult::Outcome::Failed);
            EXPECT_EQ(run.result.reason, "the adapter was disconnected");
            EXPECT_TRUE(run.result.done.empty());
            // Nothing is tried once the adapter is known to be gone, and every frame that
            // went out before is the healthy run's.
            EXPECT_EQ(run.afterGone, 0);
            ASSERT_LE(run.attempts.size(), static_cast<std::size_t>(after + 1));
            for (std::size_t i = 0; i < run.attempts.size(); ++i) {
                EXPECT_EQ(run.attempts[i], healthy.attempts[i]) << "frame " << i;
            }
            const Verdict verdict = verdictOf(m.id, run.result);
            EXPECT_EQ(verdict.kind, Verdict::Kind::Failed);
            EXPECT_EQ(verdict.text, "FAILED: the adapter was disconnected");
        }
    }
}

TEST(LinkFailure, ASilentAdapterEndsTheJobAfterItsFirstFrame) {
    const std::string frameTimeout[] = {
        "ERROR: read command timeout.\n", "ERROR: send command timeout.\n",
        "ERROR: read command timeout.\n", "ERROR: read command timeout.\n"};
    int index = 0;
    for (const Method& m : bitBangMethods()) {
        SCOPED_TRACE(m.name);
        sim::BoardOptions options;
        options.silent = true;
        const JobRun run = runOn(m, options);
        EXPECT_EQ(run.result.outcome, JobResult::Outcome::Failed);
        EXPECT_EQ(run.result.reason, "the adapter stopped answering");
        EXPECT_EQ(run.attempts.size(), 1u) << "frames after the unanswered one";
        // The frame layer's message, once.
        const std::string& message = frameTimeout[index++];
        const std::size_t at = run.info.find(message);
        EXPECT_NE(at, std::string::npos) << run.info;
        EXPECT_EQ(run.info.find(message, at + 1), std::string::npos) << run.info;
        EXPECT_EQ(verdictOf(m.id, run.result).text, "FAILED: the adapter stopped answering");
    }
}

}  // namespace
}  // namespace fennick
