#pragma once

#include <cstdio>
#include <string>

#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick {

namespace xsvf {
// Results of runXsvfJob besides the player's codes and the adapter's status byte.
inline constexpr int kFileNotOpened = 1;
inline constexpr int kStreamAborted = -3;  // short buffer: stopped, adapter silent, or
                                           // asked for data after the end of the file
}  // namespace xsvf

// Runs one XSVF job on the adapter behind `port` (borrowed, never opened or closed here).
//
// mode job::kShortBuffer (0) streams the file to the adapter, which plays it; mode
// job::kLongBuffer (1) plays it here and sends every pin change in bit-bang frames. Any
// other mode is taken as the short buffer, the page's default.
//
// `log` (may be null) receives the link's time-out lines in the information box and the
// progress on the gauge. `stop` (may be null) is polled between commands (long buffer) or
// after each piece (short buffer). The player's end-of-run lines and TDO time-outs go to
// `log` as console lines.
//
// Result: 0 success (or stopped, long buffer); 1 the file cannot be opened; 2-6 the
// player's error code (long buffer); 0-255 the adapter's status (short buffer); -3 the
// short-buffer stream ended early.
int runXsvfJob(SerialPort* port, const std::string& fileName, int mode, LogSink* log,
               const StopFlag* stop);

}  // namespace fennick
