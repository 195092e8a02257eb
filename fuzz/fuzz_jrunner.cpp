// A chain description and the JTAG configuration run on the simulated board's chain, over
// bit-bang frames in virtual time. The input is the description, then a NUL byte, then the
// programming file's bytes: they are written as "design.rbf" beside the description, the
// name a description reaches with File("design.sof") or File("design.rbf").
#include <algorithm>

#include "FuzzSupport.h"
#include "altera/JRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* end = data + size;
    const std::uint8_t* nul = std::find(data, end, std::uint8_t{0});
    const std::string description =
        fennick::fuzz::writeScratch("chain.cdf", data, static_cast<std::size_t>(nul - data));
    const std::uint8_t* rest = nul == end ? end : nul + 1;
    (void)fennick::fuzz::writeScratch("design.rbf", rest, static_cast<std::size_t>(end - rest));

    std::unique_ptr<fennick::sim::SimBoard> board = fennick::fuzz::defaultBoard();
    fennick::StopFlag stop{0};
    fennick::fuzz::BudgetPort port(*board, stop);
    fennick::fuzz::QuietSink log;
    auto runner = std::make_unique<fennick::JRunner>();
    runner->setPort(&port);
    runner->setLog(&log);
    (void)runner->runConfiguration(description, &stop);
    return 0;
}
