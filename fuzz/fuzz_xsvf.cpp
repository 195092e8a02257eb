// The XSVF player from memory on the simulated board's chain, as the adapter plays a file
// in short-buffer mode. Waits are clocks on the modelled chain, so no real time passes.
#include <vector>

#include "FuzzSupport.h"
#include "jtag/XsvfMemorySource.h"
#include "xilinx/XsvfPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<fennick::sim::SimBoard> board = fennick::fuzz::defaultBoard();
    fennick::StopFlag stop{0};
    fennick::fuzz::BudgetPins pins(board->chain(), stop);
    fennick::XsvfMemorySource source(std::vector<std::uint8_t>(data, data + size));
    (void)fennick::playXsvf(pins, source, &stop, nullptr);
    return 0;
}
