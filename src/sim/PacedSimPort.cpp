/*
 * Wraps the in-process simulated port and sleeps after reads, writes and pauses until real time
 * matches simulated time. open records a starting point on both clocks, and keepPace measures from
 * that pair.
 */
#include "sim/PacedSimPort.h"

#include <thread>

namespace fennick::sim {

PacedSimPort::PacedSimPort(std::shared_ptr<SimBoard> board)
    : board_(std::move(board)), direct_(*board_) {
    direct_.close();  // closed until opened, like a device port
}

bool PacedSimPort::open(const std::string& name) {
    realStart_ = std::chrono::steady_clock::now();
    simulatedStart_ = direct_.nowMicros();
    return direct_.open(name);
}

void PacedSimPort::close() {
    // A second close returns here, without the pauses.
    if (!direct_.isOpen()) {
        return;
    }
    // The line pulse of a device port's close.
    pause(100);
    pause(10);
    direct_.close();
}

std::size_t PacedSimPort::read(std::uint8_t* buffer, std::size_t count) {
    const std::size_t got = direct_.read(buffer, count);
    // Only a read that brings data is charged the round trip.
    if (got > 0) {
        direct_.advance(kRoundTripMicros);
    }
    keepPace();
    return got;
}

std::size_t PacedSimPort::write(const std::uint8_t* data, std::size_t count) {
    const std::size_t sent = direct_.write(data, count);
    keepPace();
    return sent;
}

void PacedSimPort::pause(int milliseconds) {
    direct_.pause(milliseconds);
    keepPace();
}

void PacedSimPort::keepPace() {
    // If 5000 simulated microseconds have passed since open but only 3000 real ones, this sleeps
    // for 2000. A due time already past returns at once.
    const auto due = realStart_ + std::chrono::microseconds(direct_.nowMicros() - simulatedStart_);
    std::this_thread::sleep_until(due);
}

}  // namespace fennick::sim
