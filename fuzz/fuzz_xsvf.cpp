// The XSVF player from memory on the simulated board's chain, as the adapter plays a file
// in short-buffer mode. Waits are clocks on the modelled chain, so no real time passes.
#include <vector>

#include "FuzzSupport.h"
#include "sim/ChainXsvfPins.h"
#include "xilinx/XsvfMemorySource.h"
#include "xilinx/XsvfPlayer.h"

namespace {

// The chain's pins with a budget of pin operations: past it the stop flag goes up, and a
// player that keeps driving the pins well beyond that has ignored it.
class BudgetPins : public fennick::sim::ChainXsvfPins {
  public:
    static constexpr long long kBudget = 400000;
    static constexpr long long kGrace = 20000;
    static constexpr std::int64_t kPulseSlice = 4096;

    BudgetPins(fennick::sim::JtagChain& chain, fennick::StopFlag& stop)
        : ChainXsvfPins(chain), stop_(stop) {}

    void setTCK(int level) override {
        spend(1);
        ChainXsvfPins::setTCK(level);
    }
    void setTMS(int level) override {
        spend(1);
        ChainXsvfPins::setTMS(level);
    }
    void setTDI(int level) override {
        spend(1);
        ChainXsvfPins::setTDI(level);
    }
    int readTDOBit() override {
        spend(1);
        return ChainXsvfPins::readTDOBit();
    }
    // A wait is paid for clock by clock, in slices, so a stop is seen inside it.
    void pulseTCK(std::int64_t count) override {
        while (count > 0 && !fennick::stopRequested(&stop_)) {
            const std::int64_t slice = count < kPulseSlice ? count : kPulseSlice;
            spend(slice);
            ChainXsvfPins::pulseTCK(slice);
            count -= slice;
        }
    }
    bool halted() const override { return fennick::stopRequested(&stop_); }

  private:
    void spend(long long amount) {
        used_ += amount;
        if (used_ >= kBudget && stopAt_ < 0) {
            stop_.store(1);
            stopAt_ = used_;
        }
        if (stopAt_ >= 0 && used_ - stopAt_ > kGrace + kPulseSlice) {
            fennick::fuzz::stopIgnored("pin operations", used_ - stopAt_);
        }
    }

    fennick::StopFlag& stop_;
    long long used_ = 0;
    long long stopAt_ = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<fennick::sim::SimBoard> board = fennick::fuzz::defaultBoard();
    fennick::StopFlag stop{0};
    BudgetPins pins(board->chain(), stop);
    fennick::XsvfMemorySource source(std::vector<std::uint8_t>(data, data + size));
    (void)fennick::playXsvf(pins, source, &stop, nullptr);
    return 0;
}
