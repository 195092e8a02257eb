#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "jtag/SvfPinPlayer.h"
#include "jtag/SvfReader.h"
#include "jtag/SvfXsvfWriter.h"
#include "sim/ChainJtagPins.h"
#include "sim/ScanRecorder.h"
#include "sim/SimBoard.h"

namespace fennick::jtag::test {

// A simulated board with a recorder on its chain.
struct RecordedBoard {
    std::unique_ptr<sim::SimBoard> board;
    sim::ScanRecorder recorder;

    explicit RecordedBoard(const std::string& chain) {
        sim::BoardOptions options;
        options.chain = chain;
        std::string error;
        board = sim::SimBoard::create(options, error);
        if (board) {
            board->chain().setRecorder(&recorder);
        }
    }
    sim::JtagChain& chain() { return board->chain(); }
};

// Counts TDO samples on their way to the chain.
class CountingPins : public JtagPins {
  public:
    explicit CountingPins(JtagPins& inner) : inner_(inner) {}
    void setTck(bool high) override { inner_.setTck(high); }
    void setTms(bool high) override { inner_.setTms(high); }
    void setTdi(bool high) override { inner_.setTdi(high); }
    bool readTdo() override {
        ++samples_;
        return inner_.readTdo();
    }
    void pulseTck(std::int64_t count) override { inner_.pulseTck(count); }
    std::uint64_t samples() const override { return samples_; }

  private:
    JtagPins& inner_;
    std::uint64_t samples_ = 0;
};

struct PlayOutcome {
    bool ok = true;
    std::string message;  // the reader's error or the mismatch
    std::uint64_t samples = 0;
};

// Plays SVF text pin by pin on the chain (the LONG transport's player).
inline PlayOutcome playLong(const std::string& text, sim::JtagChain& chain) {
    sim::ChainJtagPins chainPins(chain);
    CountingPins pins(chainPins);
    SvfPinPlayer player(pins, nullptr);
    SvfReader reader(text.data(), text.size());
    player.begin();
    PlayOutcome out;
    SvfOperation op;
    while (reader.next(op)) {
        if (!player.play(op)) {
            out.ok = false;
            out.message = player.failure();
            break;
        }
    }
    if (reader.failed()) {
        out.ok = false;
        out.message = reader.error();
    }
    out.samples = pins.samples();
    return out;
}

// The XSVF that SHORT mode streams for SVF text; empty with `error` when it cannot be made.
inline std::vector<std::uint8_t> toXsvf(const std::string& text, std::string& error) {
    std::vector<std::uint8_t> xsvf;
    SvfXsvfWriter writer(xsvf);
    SvfReader reader(text.data(), text.size());
    SvfOperation op;
    while (reader.next(op)) {
        if (!writer.add(op)) {
            error = writer.error();
            return {};
        }
    }
    if (reader.failed()) {
        error = reader.error();
        return {};
    }
    writer.finish();
    return xsvf;
}

// Empty when every TDO bit that `compared` sampled in a DR scan was sampled by `other` in
// the same scan too (the XSVF player captures every bit of a compared shift); otherwise
// the first scan where it was not. Also counts the DR scans `compared` sampled in.
inline std::string drSamplesCovered(const sim::ScanRecorder& compared,
                                    const sim::ScanRecorder& other, std::size_t& comparedScans) {
    comparedScans = 0;
    const auto& a = compared.scans();
    const auto& b = other.scans();
    if (a.size() != b.size()) {
        return "different scan counts";
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != sim::ScanKind::Dr || a[i].sampled.countOnes() == 0) {
            continue;
        }
        ++comparedScans;
        for (std::size_t bit = 0; bit < a[i].sampled.size(); ++bit) {
            if (a[i].sampled[bit] && (bit >= b[i].sampled.size() || !b[i].sampled[bit])) {
                return "scan " + std::to_string(i) + " bit " + std::to_string(bit);
            }
        }
    }
    return "";
}

}  // namespace fennick::jtag::test
