#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "support/TestPort.h"

namespace fennick::test {

// A small JTAG chain driven pin by pin from "J" frames, for the VME engine's tests. Every
// device has an instruction register and data registers selected by the instruction:
// IDCODE, registers with scripted capture values, scan registers that keep what was
// shifted in, and a one-bit bypass for anything else. TDI enters device 0; TDO is the
// last device's output. Bits are held nearest-TDO first (index 0 is the next bit out).
class JtagChainModel {
  public:
    struct Register {
        int length = 8;
        // Values loaded at successive captures (the last one repeats); a register that
        // keeps its value captures what the last update left in it instead.
        std::vector<std::uint64_t> captures = {0};
        bool keeps = false;
    };
    struct Device {
        int irLength = 8;
        std::uint64_t idcodeInstruction = 0xE0;
        std::uint32_t idcode = 0x21111043;
        std::map<std::uint64_t, Register> registers;
    };
    // One completed scan (capture to update) of the whole chain.
    struct Scan {
        bool instruction = false;
        std::vector<bool> tdi;  // bits clocked in, in order
    };

    enum State {
        kTestLogicReset,
        kRunTestIdle,
        kSelectDr,
        kCaptureDr,
        kShiftDr,
        kExit1Dr,
        kPauseDr,
        kExit2Dr,
        kUpdateDr,
        kSelectIr,
        kCaptureIr,
        kShiftIr,
        kExit1Ir,
        kPauseIr,
        kExit2Ir,
        kUpdateIr,
    };

    explicit JtagChainModel(std::vector<Device> devices);

    // Answers every frame with 3 bytes, and a sample with 3 more carrying TDO in bit 2.
    TestPort::Responder responder();
    void apply(std::uint8_t command);

    int tdo() const;
    State state() const { return state_; }
    const std::vector<Scan>& scans() const { return scans_; }
    // Scans of the data registers only, as the bytes clocked in (first bit = MSB of byte 0).
    std::vector<std::vector<std::uint8_t>> dataScans() const;
    std::uint64_t instruction(std::size_t device) const { return devices_[device].instruction; }
    int captures(std::size_t device, std::uint64_t instruction) const;
    long risingEdges() const { return risingEdges_; }
    long samples() const { return samples_; }
    int frames() const { return frames_; }
    int startCodes() const { return startCodes_; }
    int endCodes() const { return endCodes_; }

  private:
    struct DeviceState {
        Device profile;
        std::deque<bool> ir;
        std::deque<bool> dr;
        std::uint64_t instruction = 0;
        std::map<std::uint64_t, int> captureCount;
        std::map<std::uint64_t, std::deque<bool>> kept;
    };

    void risingEdge();
    void captureDr(DeviceState& device);
    void updateDr(DeviceState& device);
    void resetDevices();

    std::vector<DeviceState> devices_;
    State state_ = kTestLogicReset;
    bool tck_ = false;
    bool tms_ = false;
    bool tdi_ = false;
    std::vector<Scan> scans_;
    Scan current_;
    long risingEdges_ = 0;
    long samples_ = 0;
    int frames_ = 0;
    int startCodes_ = 0;
    int endCodes_ = 0;
};

// The pin commands of every frame written to the port, frame headers removed.
std::vector<std::uint8_t> frameCommands(const TestPort& port);

}  // namespace fennick::test
