// Every method, stopped once its job has started, ends with outcome "stopped"; the same
// job left alone succeeds on the same simulated board, so it is the stop that decides.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "jobs/DownloadJob.h"
#include "jobs/JobCodes.h"
#include "jobs/MethodTable.h"
#include "log/RecordingSink.h"
#include "platform/AdapterPort.h"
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
        DownloadJob* current = nullptr;
        StoppingPort port(adapter, [&] { current->requestStop(); });
        DownloadJob job(port, sink);
        current = &job;
        port.stopAfterWrites(stopAfterWrites);
        const MethodRow& row = *findMethod(c.method);
        DownloadRequest request;
        request.portName = kSimulatedPortName;
        request.vendorText = row.vendorTitle;
        request.methodText = row.methodTitle;
        request.method = c.method;
        request.fileName = c.file;
        request.mode = c.mode;
        request.romType = c.romType;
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
    const std::vector<Case> cases = {
        {MethodId::Xsvf, example("xilinx_jtag.xsvf"), job::kShortBuffer, 0},
        {MethodId::Xsvf, example("xilinx_jtag.xsvf"), job::kLongBuffer, 0},
        {MethodId::SpiFlash, spi.path(), 'I', 0},
        {MethodId::SlaveSerial, example("xilinx_slave_serial.bit"), 'H', 0},
        {MethodId::JtagConfiguration, example("altera_jtag.cdf"), 0, 0},
        {MethodId::Epcs, rpd.path(), 'L', 101},
        {MethodId::PassiveSerial, example("altera_config.rbf"), 'M', 0},
        {MethodId::Vme, example("lattice_jtag.vme"), 0, 0},
    };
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

}  // namespace
}  // namespace fennick
