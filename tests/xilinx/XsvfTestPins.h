#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "jtag/TapState.h"
#include "log/RecordingSink.h"
#include "sim/ChainJtagPins.h"
#include "sim/JtagChain.h"
#include "sim/JtagDevice.h"
#include "sim/ScanRecorder.h"
#include "support/TestPort.h"

namespace fennick::xsvftest {

// The device the player tests run against: an 8-bit instruction register capturing 01,
// IDCODE 0x0A5A5093 at 0x01, and for every other instruction (but BYPASS) a data register
// that keeps the last value shifted into it, whatever its length (reading as ones beyond
// that, like an erased part).
inline sim::JtagDeviceProfile xsvfTestDevice() {
    sim::JtagDeviceProfile device;
    device.name = "xsvf test device";
    device.irLength = 8;
    device.irCapture = 0x01;
    device.idcode = 0x0A5A5093;
    device.idcodeOpcode = 0x01;
    device.otherInstructionsKeep = true;
    return device;
}

// Gives `opcode` a register that reports a finished operation when captured: the two bits
// nearest TDO read 1, 0 (as in-system-programming status registers do), the rest what it
// keeps.
inline void addStatusRegister(sim::JtagDeviceProfile& device, std::uint64_t opcode) {
    sim::ScanRegisterLayout status;
    status.opcode = opcode;
    status.reportsDone = true;
    device.scanRegisters.push_back(status);
}

// The simulator's chain with one such device, every scan recorded.
struct XsvfChain {
    explicit XsvfChain(sim::JtagDeviceProfile device = xsvfTestDevice()) {
        chain.addDevice(std::make_unique<sim::JtagDevice>(std::move(device)));
        chain.setRecorder(&recorder);
    }
    XsvfChain(const XsvfChain&) = delete;
    XsvfChain& operator=(const XsvfChain&) = delete;

    jtag::TapState state() const { return chain.state(); }
    std::uint64_t instruction() const { return chain.device(0).instruction(); }
    // Every value Update-DR wrote into a keep-value register (not BYPASS or IDCODE), first
    // bit shifted first.
    std::vector<std::vector<std::uint8_t>> drUpdates() const {
        const sim::JtagDevice& device = chain.device(0);
        std::vector<std::vector<std::uint8_t>> updates;
        for (const sim::ScanRecorder::Scan* scan : recorder.scans(sim::ScanKind::Dr)) {
            const std::uint64_t instruction = scan->instructions.at(0);
            if (instruction == device.profile().idcodeOpcode ||
                instruction == device.bypassOpcode()) {
                continue;
            }
            std::vector<std::uint8_t> bits;
            for (std::size_t i = 0; i < scan->tdi.size(); ++i) {
                bits.push_back(scan->tdi[i] ? 1 : 0);
            }
            updates.push_back(std::move(bits));
        }
        return updates;
    }

    sim::JtagChain chain;
    sim::ScanRecorder recorder;
};

// Pins for player tests: drive the chain and record every call as one letter (upper case
// = high): "M"/"m" TMS, "D"/"d" TDI, "C"/"c" TCK, "R" a TDO read. Waits are recorded once
// more, as their pulse counts.
class TracePins : public sim::ChainJtagPins {
  public:
    explicit TracePins(sim::JtagChain& chain) : ChainJtagPins(chain) {}

    void setTck(bool high) override {
        trace += high ? 'C' : 'c';
        ChainJtagPins::setTck(high);
    }
    void setTms(bool high) override {
        trace += high ? 'M' : 'm';
        ChainJtagPins::setTms(high);
    }
    void setTdi(bool high) override {
        trace += high ? 'D' : 'd';
        ChainJtagPins::setTdi(high);
    }
    bool readTdo() override {
        trace += 'R';
        ++reads;
        return forcedTdo >= 0 && reads <= forcedReads ? forcedTdo != 0 : ChainJtagPins::readTdo();
    }
    // One pulse at a time, so that the trace shows each.
    void pulseTck(std::int64_t count) override {
        if (count > 0) {
            waits.push_back(count);
        }
        JtagPins::pulseTck(count);
    }

    std::string trace;
    std::vector<std::int64_t> waits;
    int reads = 0;
    int forcedTdo = -1;         // 0 or 1 to make TDO read that level ...
    int forcedReads = 1 << 30;  // ... for the first this many reads
};

// Builds XSVF byte strings.
struct XsvfBytes {
    std::vector<std::uint8_t> bytes;

    XsvfBytes& op(std::uint8_t code) {
        bytes.push_back(code);
        return *this;
    }
    XsvfBytes& u8(std::uint8_t value) { return op(value); }
    XsvfBytes& state(jtag::TapState state) { return u8(jtag::xsvfCode(state)); }
    XsvfBytes& u16(std::uint32_t value) {
        return u8(static_cast<std::uint8_t>(value >> 8)).u8(static_cast<std::uint8_t>(value));
    }
    XsvfBytes& u32(std::uint32_t value) { return u16(value >> 16).u16(value & 0xFFFFu); }
    XsvfBytes& raw(const std::vector<std::uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

}  // namespace fennick::xsvftest

namespace fennick::xsvftest {

// Catches the console lines that a component hands to its sink.
class ConsoleCapture {
  public:
    LogSink* sink() { return &sink_; }
    std::string text() const { return sink_.consoleText(); }

  private:
    RecordingSink sink_;
};

}  // namespace fennick::xsvftest
