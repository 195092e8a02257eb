/*
 * Builds the requests that front ends hand to a job and narrows a gang's request down to one of
 * its adapters.
 */
#include "jobs/JobRequest.h"

#include <utility>

#include "jobs/MethodTable.h"

namespace fennick {

const std::string& JobRequest::portName() const {
    // Static, because the reference returned for an empty port list must outlive the call.
    static const std::string none;
    return ports.empty() ? none : ports.front();
}

JobRequest JobRequest::onPort(const std::string& port) const {
    JobRequest own = *this;
    own.ports.assign(1, port);
    // A copy that kept the flag would still count as a gang in isGang(), even with one port.
    own.gang = false;
    return own;
}

JobRequest makeJobRequest(JobKind kind, const MethodRow& row, std::vector<std::string> ports,
                          std::string fileName, int mode, RomType rom) {
    JobRequest request;
    request.kind = kind;
    request.ports = std::move(ports);
    request.vendorText = row.vendorTitle;
    request.methodText = row.methodTitle;
    request.method = row.id;
    // An erase writes no file.
    if (kind != JobKind::Erase) {
        request.fileName = std::move(fileName);
    }
    request.mode = mode;
    request.rom = rom;
    return request;
}

JobRequest detectRequest(std::vector<std::string> ports) {
    JobRequest request;
    request.kind = JobKind::Detect;
    request.ports = std::move(ports);
    return request;
}

}  // namespace fennick
