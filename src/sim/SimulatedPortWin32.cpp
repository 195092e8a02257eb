#include "sim/PacedSimPort.h"
#include "sim/SimulatedPort.h"

namespace fennick::sim {

// Windows has no pseudo-terminals: the built-in adapter runs in the program, in real time.
std::unique_ptr<SerialPort> makeSimulatedPort(std::shared_ptr<SimBoard> board) {
    return std::make_unique<PacedSimPort>(std::move(board));
}

}  // namespace fennick::sim
