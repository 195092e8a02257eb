#pragma once

#include <set>
#include <string>

#include "log/LogSink.h"

namespace fennick {

// Passes everything on to the front end's sink and notes the parts of a job's own report
// that decide whether it succeeded where the result code alone does not: the VME
// player's PASS / FAIL box (its result 1 means both "USERCODE matched" after a PASS box
// and "rejected file name" with no box), and the JTAG configuration's per-device
// outcome (its result is 0 whatever each device did).
class JobVerdictSink : public LogSink {
  public:
    explicit JobVerdictSink(LogSink& inner) : inner_(inner) {}

    void writeLog(const std::string& text, bool asLine) override;
    void writeInfo(const std::string& text, bool asLine) override;
    void showProgress(std::int32_t done, std::int32_t total) override;
    void clearInfo() override;

    bool sawPassBox() const { return passBox_; }
    bool sawFailBox() const { return failBox_; }
    // Devices whose last configuration attempt was reported NOT successful.
    const std::set<int>& unconfiguredDevices() const { return unconfigured_; }

    // The verdict on a job of the given code that returned `result`.
    bool succeeded(int code, int result) const;

  private:
    void note(const std::string& text);

    LogSink& inner_;
    bool passBox_ = false;
    bool failBox_ = false;
    std::set<int> unconfigured_;
    std::string tail_;
};

}  // namespace fennick
