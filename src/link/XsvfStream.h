#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick {

namespace xsvf {
// The end of an "E" stream that is not the adapter's status: stopped, adapter silent, or
// asked for data after the end of the file.
inline constexpr int kStreamAborted = -3;
}  // namespace xsvf

// Fills `count` bytes of the next piece of an XSVF stream; answers how many it filled
// (fewer than `count`: the stream ends there).
using XsvfStreamFill = std::function<std::size_t(std::uint8_t* into, std::size_t count)>;

// The SHORT BUFFER exchange: sends the "E" start message, then answers each of the
// adapter's requests with the next 248-byte piece from `fill` until the adapter reports its
// status. `pieceSent` (may be empty) hears the bytes sent so far after each piece. Answers
// the adapter's status, or kStreamAborted (stopped, adapter silent, asked past the end).
// The adapter plays the XSVF it receives; the host sends no pin commands.
int streamXsvfToAdapter(SerialPort* port, const XsvfStreamFill& fill,
                        const std::function<void(std::uint64_t bytesSent)>& pieceSent,
                        const StopFlag* stop);

}  // namespace fennick
