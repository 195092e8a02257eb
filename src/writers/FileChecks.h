#pragma once

#include <string>

#include "platform/StopFlag.h"

namespace fennick {

// Checks made on a programming file before the adapter's port is opened, so that a file
// that would put wrong data on a board never reaches it. Each answers why the file is
// refused, or an empty text when it may be sent.
namespace filecheck {

// Intel HEX (.mcs, .hex, .hexout): every record made of hex digits, as long as its count
// says, with a matching checksum, and an end-of-file record present. Names the line:
// "line 812: checksum 0x3C, expected 0x41". A stop request ends the check early (the
// answer is then empty; the caller sees the stop).
std::string intelHexProblem(const std::string& fileName, const StopFlag* stop);

// Raw images (.rbf, .rpd): at least one byte.
std::string rawImageProblem(const std::string& fileName);

// A .bit file: the header of a Xilinx bitstream must be there.
std::string bitstreamProblem(const std::string& fileName);

}  // namespace filecheck
}  // namespace fennick
