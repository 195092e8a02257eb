// A VME file read and played by the ispVME engine over bit-bang frames to the simulated
// adapter in virtual time (DELAY opcodes cost no real time).
#include "FuzzSupport.h"
#include "lattice/ispVME.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fennick::fuzz::writeScratch("input.vme", data, size);
    std::unique_ptr<fennick::sim::SimBoard> board = fennick::fuzz::defaultBoard();
    fennick::StopFlag stop{0};
    fennick::fuzz::BudgetPort port(*board, stop);
    fennick::fuzz::QuietSink log;
    auto engine = std::make_unique<fennick::ispVME>();
    (void)engine->runVmeJob(&port, path, &log, &stop);
    return 0;
}
