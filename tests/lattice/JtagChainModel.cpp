/*
 * Models a JTAG chain at pin level, so that tests can look at what a player really clocked in. The
 * responder feeds each frame's commands to apply, which sets the pin levels and calls risingEdge
 * when TCK goes from low to high. That edge captures or shifts in the current state and then moves
 * the TAP by TMS; update states store the results and record the scan. All devices share one TAP
 * state, since TMS and TCK are common to the chain.
 */
#include "JtagChainModel.h"

namespace fennick::test {

namespace {

// Rows follow the order of enum State and the column is the TMS level, so reordering the enum
// without this table breaks each walk.
constexpr JtagChainModel::State kNext[16][2] = {
    {JtagChainModel::kRunTestIdle, JtagChainModel::kTestLogicReset},
    {JtagChainModel::kRunTestIdle, JtagChainModel::kSelectDr},
    {JtagChainModel::kCaptureDr, JtagChainModel::kSelectIr},
    {JtagChainModel::kShiftDr, JtagChainModel::kExit1Dr},
    {JtagChainModel::kShiftDr, JtagChainModel::kExit1Dr},
    {JtagChainModel::kPauseDr, JtagChainModel::kUpdateDr},
    {JtagChainModel::kPauseDr, JtagChainModel::kExit2Dr},
    {JtagChainModel::kShiftDr, JtagChainModel::kUpdateDr},
    {JtagChainModel::kRunTestIdle, JtagChainModel::kSelectDr},
    {JtagChainModel::kCaptureIr, JtagChainModel::kTestLogicReset},
    {JtagChainModel::kShiftIr, JtagChainModel::kExit1Ir},
    {JtagChainModel::kShiftIr, JtagChainModel::kExit1Ir},
    {JtagChainModel::kPauseIr, JtagChainModel::kUpdateIr},
    {JtagChainModel::kPauseIr, JtagChainModel::kExit2Ir},
    {JtagChainModel::kShiftIr, JtagChainModel::kUpdateIr},
    {JtagChainModel::kRunTestIdle, JtagChainModel::kSelectDr},
};

// The lowest bit comes first because it leaves first: 0xE0 in 8 bits becomes 0,0,0,0,0,1,1,1.
// Positions from 64 up are filled with zeros, as shifting a 64-bit value that far is undefined.
std::deque<bool> bitsOf(std::uint64_t value, int length) {
    std::deque<bool> bits(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        bits[static_cast<std::size_t>(i)] = i < 64 && ((value >> i) & 1) != 0;
    }
    return bits;
}

std::uint64_t valueOf(const std::deque<bool>& bits) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bits.size() && i < 64; ++i) {
        value |= static_cast<std::uint64_t>(bits[i]) << i;
    }
    return value;
}

}  // namespace

JtagChainModel::JtagChainModel(std::vector<Device> devices) {
    for (Device& profile : devices) {
        DeviceState device;
        device.profile = std::move(profile);
        devices_.push_back(std::move(device));
    }
    resetDevices();
}

// Kept register values and capture counts outlive a reset; just the instruction and the
// instruction register start over.
void JtagChainModel::resetDevices() {
    for (DeviceState& device : devices_) {
        device.instruction = device.profile.idcodeInstruction;
        device.ir.assign(static_cast<std::size_t>(device.profile.irLength), false);
    }
}

// The lambda holds a pointer to this model, so the model must outlive its use by the port.
TestPort::Responder JtagChainModel::responder() {
    return [this](const TestPort::Bytes& written, TestPort& port) {
        ++frames_;
        bool sample = false;
        // The first two bytes are the frame header. The flag is overwritten at each command, so a
        // sample gets its extra reply only as the last command of a frame; an earlier one is still
        // counted in samples_.
        for (std::size_t i = 2; i < written.size(); ++i) {
            apply(written[i]);
            sample = written[i] == 0x40;
        }
        port.queueReply({0x00, 0x00, 0x00});
        if (sample) {
            port.queueReply({0x00, 0x00, static_cast<std::uint8_t>(tdo() != 0 ? 0x04 : 0x00)});
        }
    };
}

void JtagChainModel::apply(std::uint8_t command) {
    switch (command) {
        case 0x10:
        case 0x11:
            tdi_ = command == 0x11;
            break;
        case 0x20:
        case 0x22:
            tms_ = command == 0x22;
            break;
        case 0x80:
            tck_ = false;
            break;
        case 0x88:
            // Repeating the high level is no new edge. TDI and TMS must therefore be set before
            // the command that raises TCK.
            if (!tck_) {
                risingEdge();
            }
            tck_ = true;
            break;
        case 0x40:
            ++samples_;
            break;
        case 0xFF:
            ++startCodes_;
            break;
        case 0x0F:
            ++endCodes_;
            break;
        default:
            break;
    }
}

int JtagChainModel::tdo() const {
    // With no devices, TDI is wired straight to TDO.
    if (devices_.empty()) {
        return tdi_ ? 1 : 0;
    }
    const DeviceState& last = devices_.back();
    if (state_ == kShiftDr && !last.dr.empty()) {
        return last.dr.front() ? 1 : 0;
    }
    if (state_ == kShiftIr && !last.ir.empty()) {
        return last.ir.front() ? 1 : 0;
    }
    return 0;
}

void JtagChainModel::captureDr(DeviceState& device) {
    const std::uint64_t instruction = device.instruction;
    if (instruction == device.profile.idcodeInstruction) {
        device.dr = bitsOf(device.profile.idcode, 32);
        return;
    }
    auto found = device.profile.registers.find(instruction);
    // An instruction without a register selects the one-bit bypass, which captures 0. Like IDCODE,
    // it is not counted in captureCount.
    if (found == device.profile.registers.end()) {
        device.dr.assign(1, false);
        return;
    }
    const Register& reg = found->second;
    int& count = device.captureCount[instruction];
    if (reg.keeps && device.kept.count(instruction) != 0) {
        device.dr = device.kept[instruction];
    } else {
        // With captures {5, 9} the successive values are 5, 9, 9 and so on. The list must hold at
        // least one value, because the index is limited to size() - 1. A register that keeps its
        // value also starts from this list until its first update.
        const std::size_t index =
            std::min(static_cast<std::size_t>(count), reg.captures.size() - 1);
        device.dr = bitsOf(reg.captures[index], reg.length);
    }
    ++count;
}

void JtagChainModel::updateDr(DeviceState& device) {
    // The value is kept per instruction, so selecting another register in between does not lose
    // it.
    auto found = device.profile.registers.find(device.instruction);
    if (found != device.profile.registers.end() && found->second.keeps) {
        device.kept[device.instruction] = device.dr;
    }
}

int JtagChainModel::captures(std::size_t device, std::uint64_t instruction) const {
    auto found = devices_[device].captureCount.find(instruction);
    return found == devices_[device].captureCount.end() ? 0 : found->second;
}

void JtagChainModel::risingEdge() {
    ++risingEdges_;
    // The work belongs to the state before the edge. A shift edge with TMS high thus still moves
    // its bit: an 8-bit scan is seven clocks with TMS low and an eighth with TMS high.
    switch (state_) {
        case kCaptureDr:
            for (DeviceState& device : devices_) {
                captureDr(device);
            }
            current_ = Scan{false, {}};
            break;
        case kCaptureIr:
            for (DeviceState& device : devices_) {
                device.ir.assign(static_cast<std::size_t>(device.profile.irLength), false);
                // The first bit out of a captured instruction register is 1, as the JTAG standard
                // asks, so irLength must be at least 1.
                device.ir[0] = true;
            }
            current_ = Scan{true, {}};
            break;
        case kShiftDr:
        case kShiftIr: {
            current_.tdi.push_back(tdi_);
            // The bit leaving one device enters the next on the same edge, so the chain acts as
            // one long register from TDI to TDO.
            bool in = tdi_;
            for (DeviceState& device : devices_) {
                std::deque<bool>& reg = state_ == kShiftDr ? device.dr : device.ir;
                if (reg.empty()) {
                    continue;
                }
                const bool out = reg.front();
                reg.pop_front();
                reg.push_back(in);
                in = out;
            }
            break;
        }
        default:
            break;
    }
    state_ = kNext[state_][tms_ ? 1 : 0];
    if (state_ == kTestLogicReset) {
        resetDevices();
    } else if (state_ == kUpdateDr) {
        for (DeviceState& device : devices_) {
            updateDr(device);
        }
        // Recording waits for the update, so a scan that pauses and shifts on remains a single
        // entry with all its bits.
        scans_.push_back(current_);
    } else if (state_ == kUpdateIr) {
        for (DeviceState& device : devices_) {
            // A shifted instruction takes effect here; until then the old one still selects the
            // data register.
            device.instruction = valueOf(device.ir);
        }
        scans_.push_back(current_);
    }
}

std::vector<std::vector<std::uint8_t>> JtagChainModel::dataScans() const {
    std::vector<std::vector<std::uint8_t>> out;
    for (const Scan& scan : scans_) {
        if (scan.instruction) {
            continue;
        }
        // The size is rounded up to whole bytes and unused low bits stay 0: the bits 1,0,1 give
        // the one byte 0xA0. Bits meant for bypassed devices are included.
        std::vector<std::uint8_t> bytes((scan.tdi.size() + 7) / 8, 0);
        for (std::size_t i = 0; i < scan.tdi.size(); ++i) {
            if (scan.tdi[i]) {
                bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | (0x80 >> (i % 8)));
            }
        }
        out.push_back(bytes);
    }
    return out;
}

std::vector<std::uint8_t> frameCommands(const TestPort& port) {
    std::vector<std::uint8_t> commands;
    for (const TestPort::Bytes& frame : port.writes()) {
        // Frames with nothing after their two header bytes add no commands.
        if (frame.size() > 2) {
            commands.insert(commands.end(), frame.begin() + 2, frame.end());
        }
    }
    return commands;
}

}  // namespace fennick::test
