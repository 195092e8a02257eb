#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "jtag/SvfPinPlayer.h"
#include "jtag/SvfReader.h"
#include "jtag/SvfXsvfWriter.h"
#include "sim/ChainXsvfPins.h"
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
class CountingPins : public XsvfPins {
  public:
    explicit CountingPins(XsvfPins& inner) : inner_(inner) {}
    void setTCK(int level) override { inner_.setTCK(level); }
    void setTMS(int level) override { inner_.setTMS(level); }
    void setTDI(int level) override { inner_.setTDI(level); }
    int readTDOBit() override {
        ++samples;
        return inner_.readTDOBit();
    }
    void pulseTCK(std::int64_t count) override { inner_.pulseTCK(count); }
    std::uint64_t samples = 0;

  private:
    XsvfPins& inner_;
};

struct PlayOutcome {
    bool ok = true;
    std::string message;  // the reader's error or the mismatch
    std::uint64_t samples = 0;
};

// Plays SVF text pin by pin on the chain (the LONG transport's player).
inline PlayOutcome playLong(const std::string& text, sim::JtagChain& chain) {
    sim::ChainXsvfPins chainPins(chain);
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
    out.samples = pins.samples;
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

// Which scans compared anything, in order, "I" / "D" per scan and "c" after a compared one.
inline std::string compareProfile(const sim::ScanRecorder& recorder, bool includeIr) {
    std::string out;
    for (const sim::ScanRecorder::Scan& scan : recorder.scans()) {
        if (scan.kind == sim::ScanKind::Ir && !includeIr) {
            out += "I";
            continue;
        }
        out += scan.kind == sim::ScanKind::Ir ? "I" : "D";
        if (scan.sampled.countOnes() != 0) {
            out += "c";
        }
    }
    return out;
}

}  // namespace fennick::jtag::test
