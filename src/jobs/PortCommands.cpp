/*
 * Probes serial ports by opening and at once closing them through the caller's port object, and
 * logs the outcome. Neither command leaves a port it opened open.
 */
#include "jobs/PortCommands.h"

#include "platform/AdapterPort.h"

namespace fennick {

bool portNameExists(const std::string& name) {
    // Virtual names are accepted first, without looking for a device.
    if (AdapterPort::isVirtualPort(name)) {
        return true;
    }
    return portDeviceExists(name);
}

std::string portFailureLine(const SerialPort& port, const std::string& name) {
    const std::string why = port.openFailure();
    return why.empty() ? std::string() : "Port [" + name + "]: " + why;
}

std::vector<std::string> listPorts(SerialPort& port, LogSink& log,
                                   const std::vector<std::string>& candidates,
                                   const PortExists& exists) {
    log.writeLog("Make Communication Port List.\nWait a moment, please.", true);
    std::vector<std::string> found;
    for (const std::string& name : candidates) {
        // An absent first candidate and a second one, B, that opens log the row ".[B].".
        if (!exists(name)) {
            log.writeLog(".", false);
            continue;
        }
        if (port.open(name)) {
            port.close();
            found.push_back(name);
            log.writeLog("[" + name + "]", false);
        }
        // A port that exists but fails to open also gets its dot and pause; only its name is left
        // out.
        log.writeLog(".", false);
        port.pause(kPortScanPauseMs);
    }
    // The empty stamped call ends the row of dots before the count line.
    log.writeLog("", true);
    log.writeLog(std::to_string(found.size()) + " ports found.", true);
    return found;
}

bool checkPort(SerialPort& port, LogSink& log, const std::string& name) {
    if (port.open(name)) {
        port.close();
        log.writeLog("Communication Port [" + name + "] is OK.", true);
        return true;
    }
    // The reason is read straight after the failed open, before the port object is used again.
    const std::string why = portFailureLine(port, name);
    if (!why.empty()) {
        log.writeLog(why, true);
    }
    log.writeLog("Bad Communication Port [" + name + "].", true);
    return false;
}

}  // namespace fennick
