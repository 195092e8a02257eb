/*
 * Simulates a JTAG chain at pin level so that tests can check what a programmer sends. Frame bytes
 * reach feed, which sets the TMS, TDI and TCK levels; a rising clock edge then drives one TAP
 * state machine shared by all devices. Bits ripple from device 0 to the last one, whose front cell
 * is what a TDO sample sees. Levels, TAP state and the per-device records persist between frames,
 * so results depend on the whole history of bytes fed.
 */
#include "JtagChainModel.h"

#include <utility>

namespace fennick::test {

namespace {

// IEEE 1149.1 TAP states and transitions, written out independently of the engine's table.
enum : int {
    // kReset must stay 0, because the model's state_ starts at 0 and has to begin in reset.
    kReset,
    kIdle,
    kSelIr,
    kCapIr,
    kShIr,
    kEx1Ir,
    kPauseIr,
    kEx2Ir,
    kUpdIr,
    kSelDr,
    kCapDr,
    kShDr,
    kEx1Dr,
    kPauseDr,
    kEx2Dr,
    kUpdDr
};

// Five clocks with TMS high reach kReset from any state, e.g. kShDr, kEx1Dr, kUpdDr, kSelDr,
// kSelIr, kReset.
int next(int state, int tms) {
    switch (state) {
        case kReset:
            return tms ? kReset : kIdle;
        case kIdle:
            return tms ? kSelDr : kIdle;
        case kSelDr:
            return tms ? kSelIr : kCapDr;
        case kCapDr:
            return tms ? kEx1Dr : kShDr;
        case kShDr:
            return tms ? kEx1Dr : kShDr;
        case kEx1Dr:
            return tms ? kUpdDr : kPauseDr;
        case kPauseDr:
            return tms ? kEx2Dr : kPauseDr;
        case kEx2Dr:
            return tms ? kUpdDr : kShDr;
        case kUpdDr:
            return tms ? kSelDr : kIdle;
        case kSelIr:
            return tms ? kReset : kCapIr;
        case kCapIr:
            return tms ? kEx1Ir : kShIr;
        case kShIr:
            return tms ? kEx1Ir : kShIr;
        case kEx1Ir:
            return tms ? kUpdIr : kPauseIr;
        case kPauseIr:
            return tms ? kEx2Ir : kPauseIr;
        case kEx2Ir:
            return tms ? kUpdIr : kShIr;
        case kUpdIr:
            return tms ? kSelDr : kIdle;
        default:
            return kReset;
    }
}

// Bit 0 goes to the front, the TDO end, so values shift out least significant bit first. Cells
// past 32 are filled with 0, since shifting a 32-bit value that far is undefined.
void load(std::deque<std::uint8_t>& reg, std::uint32_t value, int length) {
    reg.clear();
    for (int i = 0; i < length; ++i) {
        reg.push_back(static_cast<std::uint8_t>(i < 32 ? (value >> i) & 1U : 0U));
    }
}

}  // namespace

// Each sequence number takes three cells, and the highest number lies nearest TDO. With jseqMax
// 100 and jseqConfDone 40 there are 300 cells, and CONF_DONE is cell 3 * 60 + 1 = 181.
ModelDevice alteraDevice(std::uint32_t idcode, int jseqMax, int jseqConfDone) {
    ModelDevice d;
    d.idcode = idcode;
    d.statusCells = 3 * jseqMax;
    d.confDoneCell = 3 * (jseqMax - jseqConfDone) + 1;
    return d;
}

ModelDevice foreignDevice(std::uint32_t idcode) {
    ModelDevice d;
    d.idcode = idcode;
    return d;
}

JtagChainModel::JtagChainModel(std::vector<ModelDevice> devices) : devices_(std::move(devices)) {}

// The lambda holds a plain pointer to this model, so the model must outlive the responder and stay
// at the same address.
TestPort::Responder JtagChainModel::responder() {
    return [this](const TestPort::Bytes& written, TestPort& port) { feed(written, port); };
}

int JtagChainModel::tdo() const {
    if (devices_.empty() || (state_ != kShIr && state_ != kShDr)) {
        return 1;  // TDO floats high outside the shift states
    }
    const ModelDevice& last = devices_.back();
    const auto& reg = state_ == kShIr ? last.ir : last.dr;
    return reg.empty() ? 0 : reg.front();
}

// Capture replaces the whole data register, so its length follows the current instruction.
void JtagChainModel::capture(ModelDevice& d) {
    switch (d.instruction) {
        case kIdcode:
            load(d.dr, d.idcode, 32);
            break;
        case kCheckStatus: {
            ++d.statusReads;
            d.dr.assign(static_cast<std::size_t>(d.statusCells > 0 ? d.statusCells : 1), 0);
            if (d.confDoneCell >= 0 && static_cast<std::size_t>(d.confDoneCell) < d.dr.size()) {
                d.dr[static_cast<std::size_t>(d.confDoneCell)] = d.confDone ? 1 : 0;
            }
            break;
        }
        default:  // BYPASS and the one-bit registers of PROGRAM and STARTUP capture 0
            d.dr.assign(1, 0);
            break;
    }
}

void JtagChainModel::setInstruction(ModelDevice& d, std::uint32_t value) {
    // Leaving PROGRAM ends a configuration session: CONF_DONE follows what arrived.
    if (d.instruction == kProgram && value != kProgram && !d.programSessions.empty()) {
        const std::size_t session = d.programSessions.size() - 1;
        // The session index counts from 0: with failingSessions 1, session 0 leaves CONF_DONE low
        // and session 1 can raise it.
        d.confDone = static_cast<int>(session) >= d.failingSessions &&
                     d.programSessions.back().size() >= d.requiredBits;
    }
    // Reloading PROGRAM while it is already active continues the same session. Opening the list
    // here is what lets risingEdge append to programSessions.back().
    if (value == kProgram && d.instruction != kProgram) {
        d.programSessions.emplace_back();
        d.confDone = false;
    }
    d.instruction = value;
}

void JtagChainModel::update(ModelDevice& d) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < d.ir.size() && i < 32; ++i) {
        value |= static_cast<std::uint32_t>(d.ir[i]) << i;
    }
    setInstruction(d, value);
}

// The edge first does the work of the state being left, then moves on. So the edge that enters a
// shift state shifts nothing, while the one that leaves it with TMS high still shifts the last
// bit.
void JtagChainModel::risingEdge() {
    switch (state_) {
        case kCapIr:
            for (ModelDevice& d : devices_) {
                load(d.ir, d.irCapture, d.irLength);
            }
            shiftsSinceCapture_ = 0;
            break;
        case kCapDr:
            for (ModelDevice& d : devices_) {
                capture(d);
            }
            shiftsSinceCapture_ = 0;
            break;
        case kShIr:
        case kShDr: {
            int in = tdi_;
            for (ModelDevice& d : devices_) {
                auto& reg = state_ == kShIr ? d.ir : d.dr;
                // Records the bit as it arrives at this device, after any delay upstream. With one
                // bypassed device ahead, the first recorded bit is that device's captured 0 and
                // the data starts at index 1.
                if (state_ == kShDr && d.instruction == kProgram) {
                    d.programSessions.back().push_back(static_cast<std::uint8_t>(in));
                }
                if (reg.empty()) {
                    continue;  // a zero-length register passes the bit straight on
                }
                const int out = reg.front();
                reg.pop_front();
                reg.push_back(static_cast<std::uint8_t>(in));
                in = out;
            }
            ++shiftsSinceCapture_;
            break;
        }
        // Counts edges that begin in idle: of three TMS-low clocks after kUpdIr, the first enters
        // idle and two are counted.
        case kIdle:
            for (ModelDevice& d : devices_) {
                if (d.instruction == kStartup) {
                    ++d.startupClocks;
                }
            }
            break;
        default:
            break;
    }
    state_ = next(state_, tms_);
    if (state_ == kUpdIr) {
        for (ModelDevice& d : devices_) {
            update(d);
        }
    } else if (state_ == kReset) {
        // Going through setInstruction means a reset also closes an open PROGRAM session and
        // settles CONF_DONE.
        for (ModelDevice& d : devices_) {
            setInstruction(d, kIdcode);
        }
    }
}

void JtagChainModel::feed(const TestPort::Bytes& frame, TestPort& port) {
    ++frames_;
    bool sampled = false;
    int sampledLevel = 1;
    // The first two bytes are skipped as a header without being checked.
    for (std::size_t i = 2; i < frame.size(); ++i) {
        switch (frame[i]) {
            case 0x10:
                tdi_ = 0;
                break;
            case 0x11:
                tdi_ = 1;
                break;
            case 0x20:
                tms_ = 0;
                break;
            case 0x22:
                tms_ = 1;
                break;
            case 0x80:
                tck_ = 0;
                break;
            case 0x88:
                // A repeated high level is no new edge. TMS and TDI must therefore be set before
                // the 0x88 that follows a 0x80.
                if (tck_ == 0) {
                    risingEdge();
                }
                tck_ = 1;
                break;
            case 0x40:
                sampled = true;
                sampledLevel = tdo();
                ++samples_;
                // The position is the number of shifts already done, so 0 means the first cell of
                // the last device. One bypassed device nearer TDO delays this device by one: its
                // cell 181 shows at position 182.
                if (state_ == kShDr) {
                    for (ModelDevice& d : devices_) {
                        if (d.instruction == kCheckStatus) {
                            d.statusSamplePositions.push_back(shiftsSinceCapture_);
                        }
                    }
                }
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
    // The frame's own reply is queued ahead of the sample reply. Several samples in one frame
    // yield a single sample reply, carrying the last level.
    port.queueReply({0x00, 0x00, 0x00});
    if (sampled) {
        port.queueReply({0x00, 0x00, static_cast<std::uint8_t>(sampledLevel ? 0x04 : 0x00)});
    }
}

// Bits 1, 0, 1 pack to 0x05, and a count of 10 gives two bytes. Where the range runs past the end
// of the list, the result keeps its full size and the remaining bits stay 0.
std::vector<std::uint8_t> packBits(const std::vector<std::uint8_t>& bits, std::size_t offset,
                                   std::size_t count) {
    std::vector<std::uint8_t> bytes((count + 7) / 8, 0);
    for (std::size_t i = 0; i < count && offset + i < bits.size(); ++i) {
        if (bits[offset + i] != 0) {
            bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | (1U << (i % 8)));
        }
    }
    return bytes;
}

}  // namespace fennick::test
