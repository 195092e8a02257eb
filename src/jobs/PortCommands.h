#pragma once

#include <string>
#include <vector>

#include "log/LogSink.h"
#include "platform/PortNames.h"
#include "platform/SerialPort.h"

namespace fennick {

// The worker's port commands. They use the front end's port object (opened and closed
// here with the line pulse) and write their log lines; the window updates its controls
// from the results.

// Probes every candidate in order and returns those that opened, under the names
// probed. Log: "Make Communication Port List.\nWait a moment, please." (a line), then per
// candidate "[name]" if it opened and "." (unstamped, one row), a 50 ms pause between
// probes (taken through the port, the time base of every wait), then an empty line and
// "<n> ports found.". Takes at least 100 x 50 ms with the default candidates.
std::vector<std::string> listPorts(
    SerialPort& port, LogSink& log,
    const std::vector<std::string>& candidates = portScanCandidates());

// Opens and closes the named port once. Log: "Communication Port [name] is OK." or
// "Bad Communication Port [name].", with the name as given. True when it opened.
bool checkPort(SerialPort& port, LogSink& log, const std::string& name);

// The pause between two probes of the scan.
inline constexpr int kPortScanPauseMs = 50;

}  // namespace fennick
