#pragma once

#include <functional>
#include <string>
#include <vector>

#include "log/LogSink.h"
#include "platform/PortNames.h"
#include "platform/SerialPort.h"

namespace fennick {

// The worker's port commands. They use the front end's port object (opened and closed
// here with the line pulse) and write their log lines; the window updates its controls
// from the results.

// Whether a port name stands for something that exists (a device node, or a virtual
// port such as "SIM"); the scan opens only those.
using PortExists = std::function<bool(const std::string& name)>;
bool portNameExists(const std::string& name);

// Probes every candidate in order and returns those that opened, under the names
// probed. Log: "Make Communication Port List.\nWait a moment, please." (a line), then per
// candidate "[name]" if it opened and "." (unstamped, one row), then an empty line and
// "<n> ports found.". A candidate that does not exist keeps its dot but is neither opened
// nor waited for, so only real devices are touched (an open pulses the modem lines, which
// resets some boards) and a scan of a machine without adapters takes no time; after each
// probe of an existing name the scan pauses 50 ms (through the port, the time base of
// every wait).
std::vector<std::string> listPorts(
    SerialPort& port, LogSink& log,
    const std::vector<std::string>& candidates = portScanCandidates(),
    const PortExists& exists = portNameExists);

// Opens and closes the named port once. Log: "Communication Port [name] is OK." or
// "Bad Communication Port [name].", with the name as given, the latter preceded by the
// reason when the port gives one (portFailureLine). True when it opened.
bool checkPort(SerialPort& port, LogSink& log, const std::string& name);

// "Port [name]: <why the open failed>", or empty when the port gives no reason.
std::string portFailureLine(const SerialPort& port, const std::string& name);

// The pause between two probes of the scan.
inline constexpr int kPortScanPauseMs = 50;

}  // namespace fennick
