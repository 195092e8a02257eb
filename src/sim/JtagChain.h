#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "jtag/TapState.h"
#include "sim/JtagDevice.h"
#include "sim/ScanRecorder.h"
#include "sim/TapController.h"

namespace fennick::sim {

// The target board's JTAG chain behind the adapter's pins. Devices are numbered from TDI:
// device 0 takes TDI, the last device drives TDO. Every device follows the same TAP
// controller; a rising TCK edge captures, shifts or updates the registers the state asks
// for, with TMS and TDI as they stand at that edge.
class JtagChain {
  public:
    // The adapter's pin command codes: the high nibble names the signal, the low nibble
    // carries the level in the same bit position.
    static constexpr std::uint8_t kTdiLow = 0x10;
    static constexpr std::uint8_t kTdiHigh = 0x11;
    static constexpr std::uint8_t kTmsLow = 0x20;
    static constexpr std::uint8_t kTmsHigh = 0x22;
    static constexpr std::uint8_t kSampleTdo = 0x40;
    static constexpr std::uint8_t kTckLow = 0x80;
    static constexpr std::uint8_t kTckHigh = 0x88;

    void addDevice(std::unique_ptr<JtagDevice> device);
    std::size_t size() const { return devices_.size(); }
    JtagDevice& device(std::size_t index) { return *devices_.at(index); }
    const JtagDevice& device(std::size_t index) const { return *devices_.at(index); }

    // Applies one pin command; answers true when it was a pin or sample code.
    bool applyCommand(std::uint8_t code);
    // Plays the pin commands of one "J" frame in order. Every sample code samples TDO where
    // it stands and writes the level (0 or 1) to the next element of `tdoLevels`, which
    // has room for `count`; answers the number of samples.
    std::size_t playCommands(const std::uint8_t* codes, std::size_t count, std::uint8_t* tdoLevels);
    void setTck(bool level);
    void setTms(bool level) { tms_ = level; }
    void setTdi(bool level) { tdi_ = level; }
    // `count` TCK pulses (low, then high) with TMS and TDI unchanged. Waits in a stable
    // state are counted in one step, so long waits cost nothing.
    void pulseTck(std::uint64_t count);
    // TDO as the host would sample it now: the bit nearest TDO of the register being
    // shifted, or high (pulled up) outside the shift states; the stuck level, if any.
    bool tdo() const;
    // A broken board: TDO held at one level whatever the chain does (no power, TDO not
    // connected). Nothing: TDO works.
    void setStuckTdo(std::optional<bool> level) { stuckTdo_ = level; }
    std::optional<bool> stuckTdo() const { return stuckTdo_; }
    // TDO read by the host: counted, and seen by the recorder.
    bool sampleTdo();
    std::uint64_t tdoSamples() const { return tdoSamples_; }

    jtag::TapState state() const { return tap_.state(); }
    bool tck() const { return tck_; }
    std::uint64_t risingEdges() const { return risingEdges_; }

    // Power-on: every device and the TAP return to Test-Logic-Reset, pins low.
    void powerOn();

    // Every clock from now on is reported to `recorder` (borrowed; null detaches it).
    void setRecorder(ScanRecorder* recorder) { recorder_ = recorder; }

  private:
    void risingEdge();

    std::vector<std::unique_ptr<JtagDevice>> devices_;
    TapController tap_;
    bool tck_ = false;
    bool tms_ = false;
    bool tdi_ = false;
    std::uint64_t risingEdges_ = 0;
    std::uint64_t tdoSamples_ = 0;
    std::optional<bool> stuckTdo_;
    ScanRecorder* recorder_ = nullptr;
};

}  // namespace fennick::sim
