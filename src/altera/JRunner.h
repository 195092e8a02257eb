#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "altera/ChainDescription.h"
#include "altera/JtagTap.h"
#include "link/BitBangLink.h"
#include "platform/StopFlag.h"
#include "writers/WriterBase.h"

namespace fennick {

// Configures the Altera FPGAs of a JTAG chain from a chain description: reads and checks
// the description, verifies the chain behind the adapter (length and IDCODEs), streams
// each marked device's raw configuration file in with PROGRAM, checks CONF_DONE with
// CHECK_STATUS (up to three attempts) and starts the devices with STARTUP. All pin
// traffic travels in bit-bang frames.
//
// Of the writer base it uses the borrowed port and log sink only.
class JRunner : public WriterBase {
  public:
    static constexpr int kAttemptsPerDevice = 3;
    static constexpr std::uint32_t kLengthTestPattern = 0x55;
    static constexpr int kLengthTestExtraBits = 8;
    static constexpr int kTrailingClocks = 128;
    static constexpr int kStartupClocks = 200;
    static constexpr std::int32_t kProgressScale = 200;
    static constexpr std::int64_t kProgressEveryBytes = 200;
    // Cyclone and Cyclone II parts take their data without the file's first 44 bytes.
    static constexpr std::int64_t kCycloneHeaderBytes = 44;
    static constexpr std::uint32_t kCycloneFirstId = 0x02080001;
    static constexpr std::uint32_t kCycloneLastId = 0x02085FFF;
    static constexpr std::uint32_t kCycloneIIFirstId = 0x020B10DD;
    static constexpr std::uint32_t kCycloneIILastId = 0x020B60DD;

    JRunner();
    ~JRunner() override = default;

    // 0 = the chain was verified and every device processed (whatever each outcome);
    // -1 = the run ended early. The log tells the outcome.
    int runConfiguration(const std::string& descriptionName, const StopFlag* stop);

    // 0 = chain verified, 1 = failed. A chain that does not match the description (its
    // length test, or an IDCODE) fails; chainFailure() then says how.
    int verifyChain();
    // Counts the devices between TDI and TDO: every instruction register filled with ones
    // (BYPASS in every IEEE 1149.1 device), the bypass bits flushed with zeros, then a one
    // shifted in and the clocks counted until it comes out at TDO. Answers the count, or -1
    // when no one came out within kMaxCountedDevices clocks (TDO stuck low, or a longer
    // chain). Leaves the TAP in Run-Test/Idle.
    int countChainDevices();
    static constexpr int kMaxCountedDevices = 64;
    static constexpr int kIrFillBits = 1024;
    void programDevice(std::FILE* file, int device, std::uint32_t idcode, const StopFlag* stop);
    void sendConfigurationData(std::FILE* file, std::uint32_t idcode, const StopFlag* stop);
    // 0 = CONF_DONE high (configured), 1 = not configured.
    int checkDeviceStatus(int device);
    void startupDevice(int device);

    // Reads, checks and lists a description without touching the adapter.
    int describeChain(const std::string& descriptionName);

    static bool skipsFileHeader(std::uint32_t idcode);

    // The devices the last run set out to configure, numbered from 1, in chain order,
    // each with the outcome of its last attempt.
    struct DeviceOutcome {
        int device;
        bool configured;
    };
    const std::vector<DeviceOutcome>& deviceOutcomes() const { return outcomes_; }

    ChainDescription& chainDescription() { return chain_; }
    JtagTap& tap() { return tap_; }
    BitBangLink& link() { return link_; }
    // Why the last run's link gave up (None when it did not).
    LinkFailure linkFailure() const { return link_.failure(); }
    // Why the last run refused a programming file the description named (empty if none).
    const std::string& fileRefusal() const { return refusal_; }
    // Why the last run's chain did not match its description ("the chain has 3 devices, the
    // description names 1"); empty when it matched or was never checked.
    const std::string& chainFailure() const { return chainFailure_; }
    int deviceCount() const { return chain_.deviceCount(); }
    std::int32_t familyIndex() const { return chain_.familyIndex(); }

  private:
    // runConfiguration without the tidying after a stop.
    int configureChain(const std::string& descriptionName, const StopFlag* stop);
    // The port and log sink are set on the writer base after construction: the link, the
    // TAP driver and the reader take them from there at every entry.
    void bindBorrowed();
    void clockTdi(int level, int count);
    int configureDevice(int device, const std::string& descriptionName, const StopFlag* stop,
                        bool& configured);

    // Why the chain failed its check, counting its devices when the length is in doubt.
    void explainChainFailure(bool lengthInDoubt, const std::string& idcodeMismatch);

    BitBangLink link_;
    JtagTap tap_;
    ChainDescription chain_;
    std::vector<DeviceOutcome> outcomes_;
    std::string refusal_;
    std::string chainFailure_;
};

}  // namespace fennick
