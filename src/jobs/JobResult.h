#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fennick {

// How one job ended. The command line's exit status and the window's verdict are taken
// from here; nothing decides an outcome by reading the job's log text.
struct JobResult {
    enum class Outcome {
        Succeeded,    // the job did what it was asked
        Failed,       // the engine ran and reported a failure
        Stopped,      // the user stopped it; whatever it was writing is incomplete
        FileRefused,  // the file is missing, unreadable or not what the method takes
        PortError,    // the adapter's port did not open; nothing was sent
    };

    // One device of a JTAG chain that the job set out to configure, numbered from 1 as
    // the job's own report numbers them.
    struct Device {
        int number = 0;
        bool configured = false;
    };

    Outcome outcome = Outcome::Failed;
    // The method's numeric result, as the log and "Result: N" show it.
    int code = 0;
    // Why the job did not succeed, when more is known than the code says (may be empty).
    std::string reason;
    // Per-device outcomes of a JTAG chain configuration, in the order they were settled.
    std::vector<Device> devices;
    // What a successful job did, for its verdict: "8,192 bytes written to M25P80".
    std::string done;
    // Bytes the job sent to the device or flash (0 where the method does not count them).
    std::uint64_t bytes = 0;
    // How long the job ran, from the engine's start to its end.
    double seconds = 0.0;
    // The engine has already shown the user that the job passed (the VME player's PASS
    // box): a stop request that comes after that cannot turn it into a stopped job.
    bool passShown = false;

    bool succeeded() const { return outcome == Outcome::Succeeded; }

    // Code 0 succeeded, anything else failed.
    static JobResult fromCode(int code) {
        JobResult result;
        result.code = code;
        result.outcome = code == 0 ? Outcome::Succeeded : Outcome::Failed;
        return result;
    }
    static JobResult with(Outcome outcome, int code, std::string reason = std::string()) {
        JobResult result;
        result.outcome = outcome;
        result.code = code;
        result.reason = std::move(reason);
        return result;
    }
};

// "succeeded", "failed", "stopped", "file refused", "port error".
const char* outcomeName(JobResult::Outcome outcome);

}  // namespace fennick
