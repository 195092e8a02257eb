#pragma once

// What every fuzz target shares: the input as a file (the readers take file names), a
// simulated adapter in virtual time, and a work budget that stands in for the user's STOP.
//
// No input may stall a target: every wait runs in virtual time, and once an input has cost
// its budget the target raises the job's stop flag, as a user who has waited long enough
// would. An engine that then keeps working past a small grace is a fault (the stop did not
// act at once), and the target aborts so libFuzzer keeps the input.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "log/LogSink.h"
#include "platform/StopFlag.h"
#include "sim/ChainJtagPins.h"
#include "sim/SimBoard.h"
#include "sim/SimDirectPort.h"

namespace fennick::fuzz {

// A folder of this process's own for the input files.
inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::filesystem::path p = std::filesystem::path(base != nullptr ? base : "/tmp") /
                                  ("fennick-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

// Writes `size` bytes to `name` in the scratch folder and answers its path.
inline std::string writeScratch(const std::string& name, const std::uint8_t* data,
                                std::size_t size) {
    const std::filesystem::path path = scratchFolder() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path.string();
}

// A log sink that keeps nothing: the targets look for crashes, not texts.
class QuietSink : public LogSink {
  public:
    void writeLog(const std::string&, bool) override {}
    void writeInfo(const std::string&, bool) override {}
    void showProgress(std::int32_t, std::int32_t) override {}
    void clearInfo() override {}
};

[[noreturn]] inline void stopIgnored(const char* what, long long past) {
    std::fprintf(stderr, "%s: the engine went on for %lld after STOP\n", what, past);
    std::abort();
}

// The simulated adapter on the default board, in virtual time, with a budget of messages
// and of virtual milliseconds after which the stop flag is raised.
class BudgetPort : public sim::SimDirectPort {
  public:
    static constexpr long long kMessageBudget = 3000;
    static constexpr long long kMessageGrace = 64;
    static constexpr long long kVirtualMsBudget = 10LL * 60 * 1000;  // ten minutes
    static constexpr long long kPauseGraceMs = 200;

    BudgetPort(sim::SimBoard& board, StopFlag& stop) : SimDirectPort(board), stop_(stop) {}

    std::size_t write(const std::uint8_t* data, std::size_t count) override {
        if (++messages_ >= kMessageBudget) {
            raiseStop();
        }
        if (stopAtMessage_ >= 0 && messages_ - stopAtMessage_ > kMessageGrace) {
            stopIgnored("messages", messages_ - stopAtMessage_);
        }
        return SimDirectPort::write(data, count);
    }
    void pause(int milliseconds) override {
        pausedMs_ += milliseconds;
        if (pausedMs_ >= kVirtualMsBudget) {
            raiseStop();
        }
        if (stopAtMs_ >= 0 && pausedMs_ - stopAtMs_ > kPauseGraceMs) {
            stopIgnored("virtual milliseconds", pausedMs_ - stopAtMs_);
        }
        SimDirectPort::pause(milliseconds);
    }

  private:
    void raiseStop() {
        if (stopAtMessage_ < 0) {
            stop_.store(1);
            stopAtMessage_ = messages_;
            stopAtMs_ = pausedMs_;
        }
    }

    StopFlag& stop_;
    long long messages_ = 0;
    long long pausedMs_ = 0;
    long long stopAtMessage_ = -1;
    long long stopAtMs_ = -1;
};

// The chain's pins with a budget of pin operations: past it the stop flag goes up, and a
// player that keeps driving the pins well beyond that has ignored it.
class BudgetPins : public sim::ChainJtagPins {
  public:
    static constexpr long long kBudget = 400000;
    static constexpr long long kGrace = 20000;
    static constexpr std::int64_t kPulseSlice = 4096;

    BudgetPins(sim::JtagChain& chain, StopFlag& stop) : ChainJtagPins(chain), stop_(stop) {}

    void setTck(bool high) override {
        spend(1);
        ChainJtagPins::setTck(high);
    }
    void setTms(bool high) override {
        spend(1);
        ChainJtagPins::setTms(high);
    }
    void setTdi(bool high) override {
        spend(1);
        ChainJtagPins::setTdi(high);
    }
    bool readTdo() override {
        spend(1);
        return ChainJtagPins::readTdo();
    }
    // A wait is paid for clock by clock, in slices, so a stop is seen inside it.
    void pulseTck(std::int64_t count) override {
        while (count > 0 && !stopRequested(&stop_)) {
            const std::int64_t slice = count < kPulseSlice ? count : kPulseSlice;
            spend(slice);
            ChainJtagPins::pulseTck(slice);
            count -= slice;
        }
    }
    bool halted() const override { return stopRequested(&stop_); }

  private:
    void spend(long long amount) {
        used_ += amount;
        if (used_ >= kBudget && stopAt_ < 0) {
            stop_.store(1);
            stopAt_ = used_;
        }
        if (stopAt_ >= 0 && used_ - stopAt_ > kGrace + kPulseSlice) {
            stopIgnored("pin operations", used_ - stopAt_);
        }
    }

    StopFlag& stop_;
    long long used_ = 0;
    long long stopAt_ = -1;
};

inline std::unique_ptr<sim::SimBoard> defaultBoard() {
    sim::BoardOptions options;
    options.eraseScale = 0;
    std::string error;
    std::unique_ptr<sim::SimBoard> board = sim::SimBoard::create(options, error);
    if (!board) {
        std::fprintf(stderr, "the simulated board could not be made: %s\n", error.c_str());
        std::abort();
    }
    return board;
}

}  // namespace fennick::fuzz
