#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/ScriptedAdapter.h"

namespace fennick::test {

// A ScriptedAdapter behind a real pseudo-terminal: the program under test opens
// slavePath() as its serial port, and a thread answers the frames on the master side.
// The test keeps its own descriptor of the slave open, so the master never sees a
// hang-up between two opens of the port by the program.
class PtyAdapter {
  public:
    PtyAdapter();
    ~PtyAdapter();
    PtyAdapter(const PtyAdapter&) = delete;
    PtyAdapter& operator=(const PtyAdapter&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    const std::string& slavePath() const { return slavePath_; }

    // Changes the model's behaviour, under the serving thread's lock.
    template <typename F>
    void configure(F f) {
        std::lock_guard<std::mutex> lock(mutex_);
        f(adapter_);
    }
    // A copy of the model with everything it received so far.
    ScriptedAdapter snapshot() {
        std::lock_guard<std::mutex> lock(mutex_);
        return adapter_;
    }

  private:
    void serve();

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::mutex mutex_;
    ScriptedAdapter adapter_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace fennick::test
