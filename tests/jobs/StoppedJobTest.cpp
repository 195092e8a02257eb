// Every method, stopped once its job has started, ends with outcome "stopped"; the same
// job left alone succeeds on the same simulated board, so it is the stop that decides.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "jobs/DownloadJob.h"
#include "jobs/MethodTable.h"
#include "link/BufferMode.h"
#include "log/RecordingSink.h"
#include "platform/AdapterPort.h"
#ifndef _WIN32
#include "sim/PtyServer.h"  // pseudo-terminals: POSIX only
#endif
#include "sim/SimBoard.h"
#include "sim/SimDirectPort.h"
#include "sim/SimulatedPort.h"
#include "support/HexText.h"
#include "support/ScratchFile.h"

namespace fennick {
namespace {

// The front end's port with a hand on the wire: after a set number of writes it asks the
// job to stop, as the STOP button or Ctrl-C would in the middle of a job.
class StoppingPort : public SerialPort {
  public:
    StoppingPort(SerialPort& inner, std::function<void()> stop)
        : inner_(inner), stop_(std::move(stop)) {}

    void stopAfterWrites(int writes) { stopAfter_ = writes; }
    int writes() const { return writes_; }

    bool open(const std::string& name) override { return inner_.open(name); }
    void close() override { inner_.close(); }
    bool isOpen() const override { return inner_.isOpen(); }
    std::size_t read(std::uint8_t* buffer, std::size_t count) override {
        return inner_.read(buffer, count);
    }
    std::size_t write(const std::uint8_t* data, std::size_t count) override {
        ++writes_;
        if (writes_ == stopAfter_) {
            stop_();
        }
        return inner_.write(data, count);
    }
    void pause(int milliseconds) override { inner_.pause(milliseconds); }

  private:
    SerialPort& inner_;
    std::function<void()> stop_;
    int stopAfter_ = 0;
    int writes_ = 0;
};

std::string example(const std::string& name) {
    return std::string(FENNICK_SOURCE_DIR) + "/examples/" + name;
}

struct Case {
    MethodId method;
    std::string file;
    int mode;
    int romType;
};

// A job of every method but SVF, on files long enough that a stop lands in the middle: the
// XSVF player in both modes, the streaming writers (`spi`: an Intel HEX image, `rpd`: a raw
// EPCS image), the JTAG configuration (the fifth case) and VME.
std::vector<Case> bitBangAndStreamingJobs(const std::string& spi, const std::string& rpd) {
    return {
        {MethodId::Xsvf, example("xilinx_jtag.xsvf"), job::kShortBuffer, 0},
        {MethodId::Xsvf, example("xilinx_jtag.xsvf"), job::kLongBuffer, 0},
        {MethodId::SpiFlash, spi, 0, 0},
        {MethodId::SlaveSerial, example("xilinx_slave_serial.bit"), 0, kNoRom},
        {MethodId::JtagConfiguration, example("altera_jtag.cdf"), 0, kNoRom},
        {MethodId::Epcs, rpd, 0, 101},
        {MethodId::PassiveSerial, example("altera_config.rbf"), 0, kNoRom},
        {MethodId::Vme, example("lattice_jtag.vme"), 0, kNoRom},
    };
}

class StoppedJob : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        sim::BoardOptions options;
        options.eraseScale = 0.0;
        std::string error;
        ASSERT_TRUE(sim::registerSimulatedPort(options, error)) << error;
    }

    JobResult run(const Case& c, int stopAfterWrites, int* writes = nullptr) {
        AdapterPort adapter;
        RecordingSink sink;
        StopFlag stop{0};
        StoppingPort port(adapter, [&] { stop.store(1); });
        DownloadJob job(port, sink, &stop);
        port.stopAfterWrites(stopAfterWrites);
        const JobRequest request =
            makeJobRequest(JobKind::Download, *findMethod(c.method), {kSimulatedPortName}, c.file,
                           c.mode, RomType::fromCode(c.romType));
        const JobResult result = job.download(request, PortErrorPolicy::EndRun);
        if (writes != nullptr) {
            *writes = port.writes();
        }
        return result;
    }
};

TEST_F(StoppedJob, EveryMethodStoppedAfterItStartedEndsAsStopped) {
    // Files long enough that the stop lands in the middle of the job.
    const test::ScratchFile spi("design.mcs", test::hexFile(test::patternBytes(8192)));
    const test::ScratchFile rpd("design.rpd", test::patternBytes(60000));
    const std::vector<Case> cases = bitBangAndStreamingJobs(spi.path(), rpd.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(findMethod(c.method)->cliName) + " " + c.file);
        ASSERT_TRUE(std::filesystem::exists(c.file));
        int allWrites = 0;
        const JobResult unstopped = run(c, 0, &allWrites);
        ASSERT_TRUE(unstopped.succeeded())
            << outcomeName(unstopped.outcome) << " " << unstopped.code;
        ASSERT_GE(allWrites, 3) << "the job is too short to be stopped in the middle";

        int stoppedWrites = 0;
        const JobResult stopped = run(c, 2, &stoppedWrites);
        EXPECT_EQ(stopped.outcome, JobResult::Outcome::Stopped);
        // The job ended early: the stop was acted on, not just noted.
        EXPECT_LT(stoppedWrites, allWrites);
        EXPECT_FALSE(stopped.succeeded());
    }
}

// ---- a stop acts at once, wherever the job is waiting --------------------------------

struct LongWait {
    const char* what;
    MethodId method;
    std::vector<std::uint8_t> file;  // empty: an erase-only job
    const char* extension;
    int mode;
    int romType;
    double eraseScale;
};

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a,
                                    const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::uint8_t> text(const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

TEST(StopLatency, AStopEndsEveryLongWaitLongBeforeItsEnd) {
    // Files of a few bytes that would hold a job for minutes or hours; the stop comes
    // 300 ms in, while the engine is deep inside the wait or the retries.
    constexpr std::uint8_t kVmeDelay = 0x1A, kVmeSdr = 0x12, kVmeRetry = 0x66, kVmeEnd = 0x7F;
    constexpr std::uint8_t kTdi = 0x13, kTdo = 0x14, kFieldEnd = 0x70, kBodyEnd = 0x59;
    const std::vector<std::uint8_t> vmeHead = text("____12.1") + std::vector<std::uint8_t>{0xF2};
    // DELAY of 0x7FFF ms, twice: 65 s.
    const std::vector<std::uint8_t> vmeDelays =
        vmeHead + std::vector<std::uint8_t>{kVmeDelay, 0xFF, 0xFF, 0x03,   kVmeDelay,
                                            0xFF,      0xFF, 0x03, kVmeEnd};
    // 65,533 attempts of an 8-bit data shift expecting what the chain's IDCODE never gives.
    const std::vector<std::uint8_t> block = {kVmeSdr, 8,    kTdi,      0x00,
                                             kTdo,    0x55, kFieldEnd, kBodyEnd};
    const std::vector<std::uint8_t> vmeRetries =
        vmeHead +
        std::vector<std::uint8_t>{kVmeRetry, 0xFD, 0xFF, 0x03,
                                  static_cast<std::uint8_t>(block.size())} +
        block + std::vector<std::uint8_t>{kVmeEnd};
    // XWAIT in Run-Test/Idle for 2^31 - 1 clocks (8 bytes).
    const std::vector<std::uint8_t> xsvfWait = {23, 1, 1, 0x7F, 0xFF, 0xFF, 0xFF, 0};
    // XREPEAT 255, a run-test time (retries need one), then a 56,000-bit XSDRTDO that
    // cannot match: every retry samples 56,000 bits.
    std::vector<std::uint8_t> xsvfRetries = {7, 255, 4, 0, 0, 0x03, 0xE8, 8, 0, 0, 0xDA, 0xC0, 9};
    xsvfRetries.resize(xsvfRetries.size() + 7000, 0x00);  // TDI
    xsvfRetries.resize(xsvfRetries.size() + 7000, 0x55);  // expected TDO
    xsvfRetries.push_back(0);                             // XCOMPLETE

    const std::vector<LongWait> cases = {
        {"VME DELAY", MethodId::Vme, vmeDelays, ".vme", 0, -1, 0.0},
        {"VME retry block", MethodId::Vme, vmeRetries, ".vme", 0, -1, 0.0},
        {"XSVF wait", MethodId::Xsvf, xsvfWait, ".xsvf", job::kLongBuffer, -1, 0.0},
        {"XSVF retries", MethodId::Xsvf, xsvfRetries, ".xsvf", job::kLongBuffer, -1, 0.0},
        // SVF played here: a wait of an hour, and one scan of a bitstream's length (64 Mbit,
        // hours of frames).
        {"SVF wait", MethodId::Svf, text("RUNTEST 3600 SEC;\n"), ".svf", job::kLongBuffer, -1, 0.0},
        {"SVF long scan", MethodId::Svf, text("SDR 67108864 TDI (0);\n"), ".svf", job::kLongBuffer,
         -1, 0.0},
        // The bulk erase of an EPCS128 stretched to five minutes: the job waits for the
        // adapter's final reply.
        {"bulk wait", MethodId::Epcs, {}, "", 'L', 104, 100.0},
    };
    for (const LongWait& c : cases) {
        SCOPED_TRACE(c.what);
        sim::BoardOptions options;
        options.eraseScale = c.eraseScale;
        std::string error;
        ASSERT_TRUE(sim::registerSimulatedPort(options, error)) << error;
        std::unique_ptr<test::ScratchFile> file;
        if (!c.file.empty()) {
            file = std::make_unique<test::ScratchFile>(std::string("long") + c.extension, c.file);
        }
        AdapterPort adapter;
        RecordingSink sink;
        StopFlag stop{0};
        DownloadJob job(adapter, sink, &stop);
        const MethodRow& row = *findMethod(c.method);

        using Clock = std::chrono::steady_clock;
        const Clock::time_point started = Clock::now();
        std::atomic<long long> stoppedAtMs{-1};
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stoppedAtMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started)
                    .count();
            stop.store(1);
        });
        const JobRequest request =
            makeJobRequest(file ? JobKind::Download : JobKind::Erase, row, {kSimulatedPortName},
                           file ? file->path() : "", c.mode, RomType::fromCode(c.romType));
        const JobResult result = job.run(request, PortErrorPolicy::EndRun);
        const long long endedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        stopper.join();
        EXPECT_EQ(result.outcome, JobResult::Outcome::Stopped) << sink.allInfoText();
        ASSERT_GE(stoppedAtMs.load(), 0);
        // Each wait lasts a minute at least (most of them hours): an end within a few
        // seconds of the stop shows that the stop broke into it. The bound is loose on
        // purpose, for a loaded machine and the sanitizers; on an idle one the job ends
        // about 100-200 ms after the stop (the port's close and its line pulse included).
        EXPECT_LT(endedMs - stoppedAtMs.load(), 15000)
            << "stopped at " << stoppedAtMs.load() << " ms, ended at " << endedMs << " ms";
    }
}

// ---- a stopped job leaves nothing behind for the next one ------------------------------

#ifndef _WIN32
TEST(StaleReplies, TwoJobsPassAfterAJobStoppedBetweenAFrameAndItsReply) {
    // A simulator that outlives the jobs, as fennick-sim does: whatever it answered to the
    // stopped job's last frame reaches the pty whether or not anyone reads it.
    sim::BoardOptions options;
    options.eraseScale = 0.0;
    options.latencyMicros = 2000;  // the reply comes after the job has stopped
    std::string error;
    std::unique_ptr<sim::SimBoard> board = sim::SimBoard::create(options, error);
    ASSERT_NE(board, nullptr) << error;
    std::unique_ptr<sim::PtyServer> server = sim::PtyServer::create(*board, error);
    ASSERT_NE(server, nullptr) << error;
    std::thread serving([&] { server->serve(); });

    const test::ScratchFile spi("design.mcs", test::hexFile(test::patternBytes(8192)));
    const MethodRow& row = *findMethod(MethodId::SpiFlash);
    auto runJob = [&](int stopAfterWrites) {
        AdapterPort adapter;
        RecordingSink sink;
        StopFlag stop{0};
        StoppingPort port(adapter, [&] { stop.store(1); });
        DownloadJob job(port, sink, &stop);
        port.stopAfterWrites(stopAfterWrites);
        return job.download(makeJobRequest(JobKind::Download, row, {server->slavePath()},
                                           spi.path(), 0, RomType::fromCode(0)),
                            PortErrorPolicy::EndRun);
    };
    // Stopped right after a data frame went out: its acknowledgement is never read.
    EXPECT_EQ(runJob(3).outcome, JobResult::Outcome::Stopped);
    for (int i = 0; i < 2; ++i) {
        const JobResult next = runJob(0);
        EXPECT_TRUE(next.succeeded())
            << "job " << i + 1 << ": " << outcomeName(next.outcome) << " " << next.code;
    }
    server->stop();
    serving.join();
}
#endif

// ---- a stopped job leaves the adapter ready for the next one ---------------------------

// The simulated adapter in virtual time with a hand on the wire: it asks the job to stop
// after a set number of writes, or at the first write from then on after which TCK is
// high (the level the pin commands of the "J" frames leave it at).
class StopPointPort : public sim::SimDirectPort {
  public:
    using SimDirectPort::SimDirectPort;

    void arm(StopFlag* stop, int afterWrites, bool onTckHigh) {
        stop_ = stop;
        stopAfter_ = afterWrites;
        onTckHigh_ = onTckHigh;
        writes_ = 0;
        stoppedWithTckHigh_ = false;
    }
    int writes() const { return writes_; }
    bool stoppedWithTckHigh() const { return stoppedWithTckHigh_; }

    std::size_t write(const std::uint8_t* data, std::size_t count) override {
        ++writes_;
        if (count >= 3 && data[1] == 'J') {
            for (std::size_t i = 2; i < count; ++i) {
                if ((data[i] & 0xF0) == 0x80) {
                    tckHigh_ = (data[i] & 0x08) != 0;
                }
            }
        }
        if (stop_ != nullptr && stopAfter_ > 0 && writes_ >= stopAfter_ &&
            (!onTckHigh_ || tckHigh_) && !stopRequested(stop_)) {
            stoppedWithTckHigh_ = tckHigh_;
            stop_->store(1);
        }
        return SimDirectPort::write(data, count);
    }

  private:
    StopFlag* stop_ = nullptr;
    int stopAfter_ = 0;
    bool onTckHigh_ = false;
    bool tckHigh_ = false;
    bool stoppedWithTckHigh_ = false;
    int writes_ = 0;
};

TEST(StoppedJobLeavesTheAdapterReady, EveryMethodStoppedAnywhereThenTheNextJobSucceeds) {
    const test::ScratchFile spi("design.mcs", test::hexFile(test::patternBytes(8192)));
    const test::ScratchFile rpd("design.rpd", test::patternBytes(60000));
    std::vector<Case> cases = bitBangAndStreamingJobs(spi.path(), rpd.path());
    cases.insert(cases.end(),
                 {
                     {MethodId::Svf, example("jtag_example.svf"), job::kShortBuffer, 0},
                     {MethodId::Svf, example("jtag_example.svf"), job::kLongBuffer, 0},
                 });
    // After a stopped job of each kind, the JTAG configuration and the method's own job.
    const Case jtag = cases[4];
    constexpr int kStopPoints = 8;
    for (const Case& c : cases) {
        const MethodRow& row = *findMethod(c.method);
        SCOPED_TRACE(std::string(row.cliName) + " " + c.file);
        sim::BoardOptions options;
        options.eraseScale = 0.0;
        std::string error;
        const std::unique_ptr<sim::SimBoard> board = sim::SimBoard::create(options, error);
        ASSERT_NE(board, nullptr) << error;
        StopPointPort port(*board);
        RecordingSink sink;
        StopFlag stop{0};
        DownloadJob job(port, sink, &stop);
        const auto runJob = [&](const Case& which, int stopAfter, bool onTckHigh) {
            stop.store(0);
            port.arm(&stop, stopAfter, onTckHigh);
            sink.reset();
            return job.download(
                makeJobRequest(JobKind::Download, *findMethod(which.method), {"SIM"}, which.file,
                               which.mode, RomType::fromCode(which.romType)),
                PortErrorPolicy::EndRun);
        };
        const JobResult whole = runJob(c, 0, false);
        ASSERT_TRUE(whole.succeeded()) << sink.logText();
        const int allWrites = port.writes();
        // Stop points spread over the whole job, each once as it is and once moved on to
        // the next write that leaves TCK high.
        for (int point = 0; point < kStopPoints; ++point) {
            const int stopAfter = 1 + point * (allWrites - 1) / kStopPoints;
            for (const bool onTckHigh : {false, true}) {
                SCOPED_TRACE("stopped after write " + std::to_string(stopAfter) +
                             (onTckHigh ? " with TCK high" : ""));
                const JobResult stopped = runJob(c, stopAfter, onTckHigh);
                EXPECT_NE(stopped.outcome, JobResult::Outcome::Failed) << sink.logText();
                for (const Case& next : {jtag, c}) {
                    const JobResult again = runJob(next, 0, false);
                    EXPECT_TRUE(again.succeeded())
                        << findMethod(next.method)->cliName
                        << " after the stop: " << outcomeName(again.outcome) << " " << again.code
                        << " " << again.reason << "\n"
                        << sink.logText() << sink.allInfoText();
                }
            }
        }
    }
}

}  // namespace
}  // namespace fennick
