#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "link/BitBangLink.h"
#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick::jtag {

// Results of an SVF job besides the adapter's status byte (SHORT mode, 0-255).
namespace svf {
inline constexpr int kSuccess = 0;
inline constexpr int kFileNotOpened = 1;
inline constexpr int kTdoMismatch = 2;  // LONG mode; SHORT mode gets the adapter's 2
inline constexpr int kFileError = 7;    // malformed, or asks for what cannot be played
inline constexpr int kStreamAborted = -3;
inline constexpr int kLinkFailed = -4;  // the adapter went away or stopped answering
}  // namespace svf

// What a look through a whole SVF file found, before anything is played.
struct SvfFileSummary {
    std::vector<std::string> comments;  // the first comment lines
    std::uint64_t statements = 0;       // the operations the statements make
    std::uint64_t scans = 0;
    std::uint64_t compares = 0;
    std::uint64_t irCompares = 0;  // SIR with TDO: XSVF cannot check these
    std::uint64_t firstIrCompareLine = 0;
};

// Reads the whole file once, checking every statement (and, with `forXsvf`, that XSVF can
// say each of them). False with `error` naming the line when it cannot be played, and
// for a file without a single statement (nothing would be played: an empty or truncated
// file, or one of comments only).
bool checkSvfFile(std::FILE* file, bool forXsvf, SvfFileSummary& summary, std::string& error);

// Runs one SVF job on the adapter behind `port` (borrowed). The file is checked first, so a
// malformed file never reaches the TAP. mode 1 (LONG) plays it here pin by pin in bit-bang
// frames; mode 0 (SHORT) turns it into XSVF on the fly and streams it to the adapter, which
// plays it. `message` receives why a job failed ("line 40: TDO mismatch in SDR 32: ...").
//
// Result: 0 success (or stopped, LONG); 1 the file cannot be opened; 7 the file is refused;
// LONG: 2 a compare failed; SHORT: the adapter's status (0 = played to the end, 2 = TDO
// mismatch, ...) or -3 the stream ended early; -4 the link failed (the adapter went away or
// stopped answering: LONG's play ends there), which `failure` (may be null) says.
int runSvfJob(SerialPort* port, const std::string& fileName, int mode, LogSink* log,
              const StopFlag* stop, std::string& message, SvfFileSummary* summary = nullptr,
              LinkFailure* failure = nullptr);

// Writes the XSVF that SHORT mode streams for `svfPath` to `xsvfPath`. False with `message`
// when the SVF is refused or a file cannot be opened or written. `summary` (may be null)
// says what was converted.
bool convertSvfToXsvf(const std::string& svfPath, const std::string& xsvfPath, std::string& message,
                      SvfFileSummary* summary = nullptr);

}  // namespace fennick::jtag
