#include "jobs/PortCommands.h"

namespace fennick {

std::vector<std::string> listPorts(SerialPort& port, LogSink& log,
                                   const std::vector<std::string>& candidates) {
    log.writeLog("Make Communication Port List.\nWait a moment, please.", true);
    std::vector<std::string> found;
    for (const std::string& name : candidates) {
        if (port.open(name)) {
            port.close();
            found.push_back(name);
            log.writeLog("[" + name + "]", false);
        }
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
    log.writeLog("Bad Communication Port [" + name + "].", true);
    return false;
}

}  // namespace fennick
