/*
 * Offers simulated adapters as virtual ports, with a separate board behind each name. Boards are
 * created before registration, and the factory given to AdapterPort makes a port for its board on
 * request.
 */
#include "platform/AdapterPort.h"
#include "sim/SimulatedPort.h"

namespace fennick::sim {

std::vector<std::string> simulatedPortNames() {
    // The first name has no number: three adapters would give the plain name, then the name with 1
    // and with 2.
    std::vector<std::string> names{kSimulatedPortName};
    for (int number = 1; number < kSimulatedAdapters; ++number) {
        names.push_back(kSimulatedPortName + std::to_string(number));
    }
    return names;
}

bool registerSimulatedPort(const BoardOptions& options, std::string& error) {
    // Build every board first, so a bad option registers none of them.
    std::vector<std::shared_ptr<SimBoard>> boards;
    for (int number = 0; number < kSimulatedAdapters; ++number) {
        std::shared_ptr<SimBoard> board = SimBoard::create(options, error);
        if (!board) {
            return false;
        }
        boards.push_back(std::move(board));
    }
    const std::vector<std::string> names = simulatedPortNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The lambda shares ownership of its board, so flash contents outlast a port and are there
        // for the next one.
        AdapterPort::registerVirtualPort(names[i],
                                         [board = boards[i]] { return makeSimulatedPort(board); });
    }
    return true;
}

void registerSimulatedPort() {
    std::string error;
    (void)registerSimulatedPort(BoardOptions{}, error);
}

}  // namespace fennick::sim
