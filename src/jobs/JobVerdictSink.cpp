#include "jobs/JobVerdictSink.h"

#include <cctype>

#include "jobs/JobCodes.h"

namespace fennick {

namespace {

const std::string kPassBox = "| PASS! |";
const std::string kFailBox = "| FAIL! |";
const std::string kDeviceOutcome = "Configuration of device #";
const std::string kNotSuccessful = " NOT successful!";
const std::string kSuccessful = " successful...";

// A report line may reach the sink in pieces; this much of the previous text is kept so
// that a marker split across two calls is still seen.
constexpr std::size_t kTailLength = 96;

}  // namespace

void JobVerdictSink::writeLog(const std::string& text, bool asLine) {
    inner_.writeLog(text, asLine);
}

void JobVerdictSink::writeInfo(const std::string& text, bool asLine) {
    note(formatInfoText(text, asLine));
    inner_.writeInfo(text, asLine);
}

void JobVerdictSink::showProgress(std::int32_t done, std::int32_t total) {
    inner_.showProgress(done, total);
}

void JobVerdictSink::clearInfo() {
    inner_.clearInfo();
}

void JobVerdictSink::note(const std::string& text) {
    const std::string seen = tail_ + text;
    if (seen.find(kPassBox) != std::string::npos) {
        passBox_ = true;
    }
    if (seen.find(kFailBox) != std::string::npos) {
        failBox_ = true;
    }
    // Device outcomes in the order written: a later success of the same device (a retry)
    // cancels an earlier failure. Re-reading the kept tail repeats earlier outcomes in
    // their order, which leaves the same result.
    for (std::size_t at = seen.find(kDeviceOutcome); at != std::string::npos;
         at = seen.find(kDeviceOutcome, at + 1)) {
        std::size_t pos = at + kDeviceOutcome.size();
        int device = 0;
        bool digits = false;
        while (pos < seen.size() && std::isdigit(static_cast<unsigned char>(seen[pos])) &&
               device < 1000000) {
            device = device * 10 + (seen[pos] - '0');
            digits = true;
            ++pos;
        }
        if (!digits) {
            continue;
        }
        if (seen.compare(pos, kNotSuccessful.size(), kNotSuccessful) == 0) {
            unconfigured_.insert(device);
        } else if (seen.compare(pos, kSuccessful.size(), kSuccessful) == 0) {
            unconfigured_.erase(device);
        }
    }
    tail_ = seen.size() > kTailLength ? seen.substr(seen.size() - kTailLength) : seen;
}

bool JobVerdictSink::succeeded(int code, int result) const {
    switch (code) {
        case job::kVme:
            // 0 or positive after a PASS box; 1 without any box is a rejected file name.
            return passBox_ && !failBox_ && result >= 0;
        case job::kJtagConfiguration:
            return result == 0 && unconfigured_.empty();
        default:
            return result == 0;
    }
}

}  // namespace fennick
