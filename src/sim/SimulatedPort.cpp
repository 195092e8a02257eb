/*
 * Connects a serial port to a PtyServer running on its own thread. open() starts the server and
 * then opens its slave path, after which read() and write() pass straight through.
 */
#include "sim/SimulatedPort.h"

namespace fennick::sim {

SimulatedPort::SimulatedPort(std::shared_ptr<SimBoard> board) : board_(std::move(board)) {}

SimulatedPort::~SimulatedPort() {
    port_.close();
    stopServer();
}

bool SimulatedPort::open(const std::string& /*name*/) {
    // An earlier session must end first, since assigning to a std::thread that is still joinable
    // terminates the program.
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

// The order matters: stop() makes serve() return, join() waits for that, and then the server may
// be destroyed, as the thread holds just a raw pointer to it. Calling this with nothing running
// does no harm.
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

std::unique_ptr<SerialPort> makeSimulatedPort(std::shared_ptr<SimBoard> board) {
    return std::make_unique<SimulatedPort>(std::move(board));
}

}  // namespace fennick::sim
