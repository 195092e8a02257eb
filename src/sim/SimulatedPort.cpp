#include "sim/SimulatedPort.h"

#include "platform/AdapterPort.h"

namespace fennick::sim {

SimulatedPort::SimulatedPort(std::shared_ptr<SimBoard> board) : board_(std::move(board)) {}

SimulatedPort::~SimulatedPort() {
    port_.close();
    stopServer();
}

bool SimulatedPort::open(const std::string& /*name*/) {
    port_.close();
    stopServer();
    server_ = PtyServer::create(*board_, error_);
    if (!server_) {
        return false;
    }
    thread_ = std::thread([server = server_.get()] { server->serve(); });
    if (!port_.open(server_->slavePath())) {
        error_ = "cannot open " + server_->slavePath();
        stopServer();
        return false;
    }
    return true;
}

void SimulatedPort::close() {
    port_.close();
    stopServer();
}

void SimulatedPort::stopServer() {
    if (server_) {
        server_->stop();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    server_.reset();
}

std::size_t SimulatedPort::read(std::uint8_t* buffer, std::size_t count) {
    return port_.read(buffer, count);
}

std::size_t SimulatedPort::write(const std::uint8_t* data, std::size_t count) {
    return port_.write(data, count);
}

std::vector<std::string> simulatedPortNames() {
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
        AdapterPort::registerVirtualPort(
            names[i], [board = boards[i]] { return std::make_unique<SimulatedPort>(board); });
    }
    return true;
}

void registerSimulatedPort() {
    std::string error;
    (void)registerSimulatedPort(BoardOptions{}, error);
}

}  // namespace fennick::sim
