#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/AdapterFirmware.h"

namespace fennick::sim {

// Serves the simulated adapter on a pseudo-terminal: the host opens the slave side as its
// serial port, the server answers on the master side. When the host closes the port the
// session is dropped (half-received messages, queued replies, a running job) and the
// server waits for the next open; the board keeps its state.
class PtyServer {
  public:
    // Opens a new pty; nullptr with `error` when that fails.
    static std::unique_ptr<PtyServer> create(SimBoard& board, std::string& error);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    // Serves until stop() is called or the adapter vanishes (the failure option).
    void serve();
    // Thread-safe: wakes serve() and makes it return.
    void stop();
    bool vanished() const { return vanished_.load(); }
    AdapterFirmware& firmware() { return firmware_; }

  private:
    PtyServer(SimBoard& board, int master, std::string slavePath, int wakeRead, int wakeWrite);
    bool flushOutbox();
    void closeMaster();

    SimBoard& board_;
    AdapterFirmware firmware_;
    int master_;
    std::string slavePath_;
    int wakeRead_;
    int wakeWrite_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> vanished_{false};
    std::vector<std::uint8_t> outbox_;
};

}  // namespace fennick::sim
