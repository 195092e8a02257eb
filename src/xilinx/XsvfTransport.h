#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "link/BitBangLink.h"
#include "link/XsvfStream.h"
#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick {

namespace xsvf {
// Results of runXsvfJob besides the player's codes, the adapter's status byte and the
// stream's kStreamAborted (link/XsvfStream.h).
inline constexpr int kFileNotOpened = 1;
}  // namespace xsvf

// Runs one XSVF job on the adapter behind `port` (borrowed, never opened or closed here).
//
// mode job::kShortBuffer (0) streams the file to the adapter, which plays it; mode
// job::kLongBuffer (1) plays it here and sends every pin change in bit-bang frames. Any
// other mode is taken as the short buffer, the page's default.
//
// `log` (may be null) receives the link's time-out lines in the information box and the
// progress on the gauge. `stop` (may be null) is seen inside every command and wait (long
// buffer) or at every read and piece (short buffer). The player's end-of-run lines and TDO
// time-outs go to `log` as console lines.
//
// Result: 0 success (or stopped, long buffer); 1 the file cannot be opened; 2-6 the
// player's error code (long buffer); 0-255 the adapter's status (short buffer); -3 the
// short-buffer stream ended early. In the long buffer, the first frame the adapter does not
// answer ends the run (1, unless the player had already failed) and is told in `failure`
// (may be null); the short buffer keeps its own codes and leaves it None.
//
// A TDO mismatch in the long buffer is described (command, expected, captured and mask
// values) in a log line and in `mismatch` (may be null); the short buffer's adapter says
// only its status. A long-buffer run that failed on an IDCODE check (see
// jtag::looksLikeIdcodeCheck) then detects the chain and writes "found: ..." to the
// information box (see jtag::describeFoundChain).
int runXsvfJob(SerialPort* port, const std::string& fileName, int mode, LogSink* log,
               const StopFlag* stop, LinkFailure* failure = nullptr,
               std::string* mismatch = nullptr);

}  // namespace fennick
