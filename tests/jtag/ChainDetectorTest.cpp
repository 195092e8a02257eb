// Chain detection on the simulator's chain, pins wired straight to it: what is found, in
// which order, what the instruction registers measure, how a broken chain is told, and
// that only the bits that tell something are sampled.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jtag/ChainDetector.h"
#include "sim/ChainJtagPins.h"
#include "sim/DeviceCatalog.h"
#include "sim/SimBoard.h"

namespace fennick::jtag {
namespace {

using sim::JtagChain;

JtagChain chainOf(const std::string& description) {
    JtagChain chain;
    std::string error;
    EXPECT_TRUE(sim::SimBoard::buildChain(description, chain, error)) << error;
    return chain;
}

ChainScan detectOn(JtagChain& chain) {
    sim::ChainJtagPins pins(chain);
    return ChainDetector(pins).detect();
}

// The samples a detection needs: 32 per IDCODE, 1 per device without, 8 for the end of
// the data registers, then one per instruction bit and one for the marker itself.
std::uint64_t expectedSamples(const ChainScan& scan) {
    std::uint64_t samples = ChainDetector::kEndMarkerBits;
    for (const DetectedDevice& device : scan.devices) {
        samples += device.hasIdcode ? ChainDetector::kIdcodeBits : 1;
    }
    return samples + static_cast<std::uint64_t>(scan.irTotal) + 1;
}

struct Found {
    const char* chain;
    std::vector<std::uint32_t> idcodes;  // 0: a device without IDCODE
    int irTotal;
};

TEST(ChainDetector, ListsTheDevicesFromTdiToTdoAndMeasuresTheInstructionRegisters) {
    const Found cases[] = {
        {"EP2C35F672", {0x020B40DD}, 10},
        {"EP4CE22F17,XC2C64A", {0x020F30DD, 0xF6E5F093}, 18},
        {"XC2C64A,EP4CE22F17", {0xF6E5F093, 0x020F30DD}, 18},
        {"noid", {0}, 5},
        {"xilinx,noid:ir=7,lattice8", {0x0A001093, 0, 0x0A004043}, 25},
        {"noid:ir=2,noid:ir=3", {0, 0}, 5},
        {"xilinx,lattice,xc2c,lattice8,XC2C64A,EPM240,5M240Z,EP3C16F484",
         {0x0A001093, 0x0A002043, 0x0A003093, 0x0A004043, 0xF6E5F093, 0x020A10DD, 0x020A50DD,
          0x020F20DD},
         74},
        {"xilinx:idcode=12345677,EP4CE22F17:idcode=7FFFF0DD", {0x12345677, 0x7FFFF0DD}, 20},
    };
    for (const Found& c : cases) {
        SCOPED_TRACE(c.chain);
        JtagChain chain = chainOf(c.chain);
        const ChainScan scan = detectOn(chain);
        ASSERT_EQ(scan.outcome, DetectOutcome::Found);
        ASSERT_EQ(scan.devices.size(), c.idcodes.size());
        for (std::size_t i = 0; i < c.idcodes.size(); ++i) {
            EXPECT_EQ(scan.devices[i].hasIdcode, c.idcodes[i] != 0) << "device " << i + 1;
            EXPECT_EQ(scan.devices[i].idcode, c.idcodes[i]) << "device " << i + 1;
        }
        EXPECT_EQ(scan.irTotal, c.irTotal);
        EXPECT_EQ(scan.samples, expectedSamples(scan));
        EXPECT_EQ(chain.tdoSamples(), scan.samples);
        // Every device is left as a reset leaves it.
        EXPECT_EQ(chain.state(), TapState::Reset);
    }
}

struct Broken {
    const char* chain;
    DetectOutcome outcome;
    std::uint64_t maxSamples;
};

TEST(ChainDetector, ABrokenOrEmptyChainIsToldInABoundedNumberOfSamples) {
    const Broken cases[] = {
        // Zeros read as devices without IDCODE, up to the most a chain may hold.
        {"stuck0", DetectOutcome::TdoStuckLow, ChainDetector::kMaxDevices + 1},
        {"EP2C35F672,stuck0", DetectOutcome::TdoStuckLow, ChainDetector::kMaxDevices + 1},
        // Ones read as the end of the chain at once; the marker then never shows.
        {"stuck1", DetectOutcome::TdoStuckHigh, ChainDetector::kEndMarkerBits + 1},
        {"xilinx,EP2C35F672,stuck1", DetectOutcome::TdoStuckHigh,
         ChainDetector::kEndMarkerBits + 1},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.chain);
        JtagChain chain = chainOf(c.chain);
        const ChainScan scan = detectOn(chain);
        EXPECT_EQ(scan.outcome, c.outcome);
        EXPECT_TRUE(scan.devices.empty());
        EXPECT_LE(scan.samples, c.maxSamples);
        EXPECT_STRNE(detectFailureReason(scan.outcome), "");
    }

    // Nothing between TDI and TDO: TDO follows TDI.
    JtagChain empty;
    const ChainScan none = detectOn(empty);
    EXPECT_EQ(none.outcome, DetectOutcome::NoDevice);
    EXPECT_EQ(none.irTotal, 0);
}

JtagChain chainOfDevices(std::size_t count, std::size_t irLength) {
    JtagChain chain;
    for (std::size_t i = 0; i < count; ++i) {
        sim::JtagDeviceProfile profile;
        profile.name = "part";
        profile.irLength = irLength;
        profile.irCapture = 0x01;
        profile.idcode = 0x0A001093;
        chain.addDevice(std::make_unique<sim::JtagDevice>(profile));
    }
    return chain;
}

// Pins that answer from the chain for the first `good` samples, then read 1 for ever.
class FadingPins : public JtagPins {
  public:
    FadingPins(JtagPins& inner, std::uint64_t good) : inner_(inner), good_(good) {}
    void setTck(bool high) override { inner_.setTck(high); }
    void setTms(bool high) override { inner_.setTms(high); }
    void setTdi(bool high) override { inner_.setTdi(high); }
    bool readTdo() override {
        const bool level = inner_.readTdo();
        return samples() > good_ ? true : level;
    }
    std::uint64_t samples() const override { return inner_.samples(); }

  private:
    JtagPins& inner_;
    std::uint64_t good_;
};

TEST(ChainDetector, StopsAtTheMostDevicesAndInstructionBitsAChainMayHave) {
    JtagChain full = chainOfDevices(ChainDetector::kMaxDevices, 8);
    const ChainScan fullScan = detectOn(full);
    EXPECT_EQ(fullScan.outcome, DetectOutcome::Found);
    EXPECT_EQ(fullScan.devices.size(), static_cast<std::size_t>(ChainDetector::kMaxDevices));
    EXPECT_EQ(fullScan.irTotal, 8 * ChainDetector::kMaxDevices);

    JtagChain tooMany = chainOfDevices(ChainDetector::kMaxDevices + 1, 8);
    const ChainScan tooManyScan = detectOn(tooMany);
    EXPECT_EQ(tooManyScan.outcome, DetectOutcome::TooManyDevices);
    EXPECT_LE(tooManyScan.samples, static_cast<std::uint64_t>(ChainDetector::kMaxDevices + 1) *
                                       ChainDetector::kIdcodeBits);

    // A chain that reads well through its data registers, then gives only ones: the marker
    // is not waited for beyond the bound.
    JtagChain fading = chainOfDevices(1, 8);
    sim::ChainJtagPins chainPins(fading);
    FadingPins pins(chainPins, ChainDetector::kIdcodeBits + ChainDetector::kEndMarkerBits);
    const ChainScan fadingScan = ChainDetector(pins).detect();
    EXPECT_EQ(fadingScan.outcome, DetectOutcome::IrMarkerLost);
    EXPECT_TRUE(fadingScan.devices.empty());
    EXPECT_EQ(fadingScan.samples, static_cast<std::uint64_t>(
                                      ChainDetector::kIdcodeBits + ChainDetector::kEndMarkerBits +
                                      ChainDetector::kMaxIrBitsPerDevice + 1));

    // Fewer instruction bits than the devices must have: not a chain to trust.
    JtagChain shortIr = chainOfDevices(2, 1);
    EXPECT_EQ(detectOn(shortIr).outcome, DetectOutcome::IrTooShort);
}

// Pins whose TDO is noise (a floating line): whatever it reads, the detection ends within
// its bound and claims a chain only when the bits happen to make one.
class NoisyPins : public JtagPins {
  public:
    explicit NoisyPins(std::uint32_t seed) : state_(seed | 1U) {}
    void setTck(bool) override {}
    void setTms(bool) override {}
    void setTdi(bool) override {}
    bool readTdo() override {
        ++samples_;
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return (state_ & 1U) != 0;
    }
    std::uint64_t samples() const override { return samples_; }

  private:
    std::uint32_t state_;
    std::uint64_t samples_ = 0;
};

TEST(ChainDetector, NoiseOnTdoEndsWithinTheBound) {
    // Data registers: at most one slot of 32 bits past the most devices; instruction
    // registers: the marker's wait for the devices found.
    constexpr std::uint64_t kMostSamples =
        (ChainDetector::kMaxDevices + 1) * ChainDetector::kIdcodeBits +
        ChainDetector::kMaxDevices * ChainDetector::kMaxIrBitsPerDevice + 1;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        NoisyPins pins(seed * 2654435761U);
        const ChainScan scan = ChainDetector(pins).detect();
        EXPECT_LE(scan.samples, kMostSamples) << seed;
        EXPECT_EQ(scan.samples, pins.samples()) << seed;
        if (scan.found()) {
            EXPECT_FALSE(scan.devices.empty()) << seed;
            EXPECT_GE(scan.irTotal,
                      ChainDetector::kMinIrBitsPerDevice * static_cast<int>(scan.devices.size()))
                << seed;
        } else {
            EXPECT_TRUE(scan.devices.empty()) << seed;
        }
    }
}

TEST(ChainDetector, StartsWithTckLowSoTheFirstResetClockIsNotLost) {
    // An engine before it may leave TCK high (the XSVF player's pins rest there) and the
    // TAP anywhere: the detection still resets the chain and reads it.
    JtagChain chain = chainOf("EP4CE22F17,XC2C64A");
    chain.setTck(true);
    chain.setTms(false);
    chain.setTck(false);
    chain.setTck(true);  // one clock with TMS low: Run-Test/Idle, TCK left high
    ASSERT_EQ(chain.state(), TapState::Idle);
    const ChainScan scan = detectOn(chain);
    ASSERT_EQ(scan.outcome, DetectOutcome::Found);
    EXPECT_EQ(scan.devices.size(), 2U);
    EXPECT_EQ(scan.irTotal, 18);
}

}  // namespace
}  // namespace fennick::jtag
