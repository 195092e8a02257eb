#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "support/TestPort.h"

namespace fennick::test {

// One device of the modelled chain. Register contents are bit lists, index 0 at the TDO
// end.
struct ModelDevice {
    int irLength = 10;
    std::uint32_t irCapture = 0x155;
    std::uint32_t idcode = 0;
    // CHECK_STATUS register: its length in cells and the cell (counted from the TDO end)
    // that carries CONF_DONE.
    int statusCells = 0;
    int confDoneCell = 0;
    // CONF_DONE stays low after this many PROGRAM sessions; a session sets it only when
    // at least `requiredBits` bits went into the device.
    int failingSessions = 0;
    std::size_t requiredBits = 1;

    // What the device saw.
    std::uint32_t instruction = 0x006;
    bool confDone = false;
    std::vector<std::vector<std::uint8_t>> programSessions;  // bits, in arrival order
    int startupClocks = 0;
    int statusReads = 0;
    std::vector<int> statusSamplePositions;  // shifts since capture at each TDO sample

    std::deque<std::uint8_t> ir;
    std::deque<std::uint8_t> dr;
};

// A device with the table's data for an Altera part.
ModelDevice alteraDevice(std::uint32_t idcode, int jseqMax, int jseqConfDone);
// A device of another maker: 10-bit instruction register, its own IDCODE.
ModelDevice foreignDevice(std::uint32_t idcode);

// Models a JTAG chain pin by pin behind the adapter: decodes "J" frames, runs one IEEE
// 1149.1 TAP shared by every device on each rising TCK edge, and answers every frame (and
// every TDO sample) the way the adapter does. Device 0 is nearest TDI.
class JtagChainModel {
  public:
    explicit JtagChainModel(std::vector<ModelDevice> devices);

    TestPort::Responder responder();
    void feed(const TestPort::Bytes& frame, TestPort& port);

    std::vector<ModelDevice>& devices() { return devices_; }
    const ModelDevice& device(std::size_t i) const { return devices_.at(i); }
    int tapState() const { return state_; }
    int samples() const { return samples_; }
    int startCodes() const { return startCodes_; }
    int endCodes() const { return endCodes_; }
    int frames() const { return frames_; }

    static constexpr std::uint32_t kBypass = 0x3FF;
    static constexpr std::uint32_t kIdcode = 0x006;
    static constexpr std::uint32_t kProgram = 0x002;
    static constexpr std::uint32_t kCheckStatus = 0x004;
    static constexpr std::uint32_t kStartup = 0x003;

  private:
    void risingEdge();
    void capture(ModelDevice& d);
    void update(ModelDevice& d);
    void setInstruction(ModelDevice& d, std::uint32_t value);
    int tdo() const;

    std::vector<ModelDevice> devices_;
    int state_ = 0;
    int tms_ = 0;
    int tdi_ = 0;
    int tck_ = 0;
    int shiftsSinceCapture_ = 0;
    int samples_ = 0;
    int startCodes_ = 0;
    int endCodes_ = 0;
    int frames_ = 0;
};

// `count` bits of a bit list from `offset`, packed least significant bit first.
std::vector<std::uint8_t> packBits(const std::vector<std::uint8_t>& bits, std::size_t offset,
                                   std::size_t count);

}  // namespace fennick::test
