#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "XsvfTapModel.h"
#include "support/TestPort.h"
#include "xilinx/XsvfPins.h"

namespace fennick::xsvftest {

// Pins for player tests: drive a modelled device and record every call as one letter
// (upper case = high): "M"/"m" TMS, "D"/"d" TDI, "C"/"c" TCK, "R" a TDO read. Waits are
// recorded once more, as their pulse counts.
class ModelPins : public XsvfPins {
  public:
    explicit ModelPins(XsvfTapModel& model) : model_(model) {}

    void setTCK(int level) override {
        trace += level ? 'C' : 'c';
        model_.setTck(level);
    }
    void setTMS(int level) override {
        trace += level ? 'M' : 'm';
        model_.setTms(level);
    }
    void setTDI(int level) override {
        trace += level ? 'D' : 'd';
        model_.setTdi(level);
    }
    int readTDOBit() override {
        trace += 'R';
        ++reads;
        return forcedTdo >= 0 && reads <= forcedReads ? forcedTdo : model_.tdo();
    }
    void pulseTCK(std::int64_t count) override {
        if (count > 0) {
            waits.push_back(count);
        }
        XsvfPins::pulseTCK(count);
    }

    std::string trace;
    std::vector<std::int64_t> waits;
    int reads = 0;
    int forcedTdo = -1;         // 0 or 1 to make TDO read that level ...
    int forcedReads = 1 << 30;  // ... for the first this many reads

  private:
    XsvfTapModel& model_;
};

// A test-port responder that plays "J" frames on a modelled device: pin commands drive it,
// a frame ending in a TDO sample gets the sample reply with the model's TDO.
inline test::TestPort::Responder modelResponder(XsvfTapModel& model) {
    return [&model](const test::TestPort::Bytes& frame, test::TestPort& port) {
        if (frame.size() < 3 || frame[1] != 0x4A) {
            return;
        }
        int tdo = 0;
        for (std::size_t i = 2; i < frame.size(); ++i) {
            switch (frame[i]) {
                case 0x10:
                    model.setTdi(0);
                    break;
                case 0x11:
                    model.setTdi(1);
                    break;
                case 0x20:
                    model.setTms(0);
                    break;
                case 0x22:
                    model.setTms(1);
                    break;
                case 0x80:
                    model.setTck(0);
                    break;
                case 0x88:
                    model.setTck(1);
                    break;
                case 0x40:
                    tdo = model.tdo();
                    break;
                default:
                    break;
            }
        }
        port.queueReply({0x00, 0x00, 0x00});
        if (frame.back() == 0x40) {
            port.queueReply({0x00, 0x00, static_cast<std::uint8_t>(tdo ? 0x04 : 0x00)});
        }
    };
}

// Builds XSVF byte strings.
struct XsvfBytes {
    std::vector<std::uint8_t> bytes;

    XsvfBytes& op(std::uint8_t code) {
        bytes.push_back(code);
        return *this;
    }
    XsvfBytes& u8(std::uint8_t value) { return op(value); }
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

// Catches what a component prints on its console stream.
class ConsoleCapture {
  public:
    ConsoleCapture() : file_(std::tmpfile()) {}
    ~ConsoleCapture() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::FILE* file() const { return file_; }
    std::string text() const {
        std::string all;
        if (file_ == nullptr) {
            return all;
        }
        std::fflush(file_);
        const long end = std::ftell(file_);
        std::rewind(file_);
        all.resize(static_cast<std::size_t>(end > 0 ? end : 0));
        const std::size_t got = std::fread(all.data(), 1, all.size(), file_);
        all.resize(got);
        std::fseek(file_, 0, SEEK_END);
        return all;
    }

  private:
    std::FILE* file_;
};

}  // namespace fennick::xsvftest
