#pragma once

#include <cstdint>
#include <string>

#include "log/LogSink.h"
#include "platform/StopFlag.h"

namespace fennick {

// Checks made on a programming file before the adapter's port is opened, so that a file
// that would put wrong data on a board never reaches it. Each answers why the file is
// refused, or an empty text when it may be sent.
namespace filecheck {

// What the named path is, before any reader opens it: only a readable regular file can
// be a programming file. A directory or a device reads nothing, and a FIFO would leave the
// reader waiting for a writer.
struct FileAccess {
    enum class Kind { Readable, Missing, Directory, Fifo, NotAFile, Unreadable };
    Kind kind = Kind::Missing;
    std::uintmax_t size = 0;  // of a readable file
    // What is wrong, to follow the file's name: "is not found", "is a directory, not a
    // file", "cannot be read: permission denied". Empty for a readable file.
    std::string problem;

    bool readable() const { return kind == Kind::Readable; }
};
FileAccess fileAccess(const std::string& fileName);

// Intel HEX (.mcs, .hex, .hexout): every record made of hex digits, as long as its count
// says, with a matching checksum, and an end-of-file record present. Names the line:
// "line 812: checksum 0x3C, expected 0x41". A stop request ends the check early (the
// answer is then empty; the caller sees the stop).
std::string intelHexProblem(const std::string& fileName, const StopFlag* stop);

// Raw images (.rbf, .rpd): at least one byte.
std::string rawImageProblem(const std::string& fileName);

// A .bit file: the header of a Xilinx bitstream, and the whole bitstream its length field
// announces. A refusal says where and what ("section 3 at byte 26 has key 0x42, expected
// 'b'"); the reader's own position/key line for a refused header goes to `info` (may be
// null) as the download's information box would show it.
std::string bitstreamProblem(const std::string& fileName, LogSink* info = nullptr);

// A .pof for the EPCS writer: the device the file names must be a serial configuration
// device (EPCS or EPCQ), and its data packet must be whole. A file that names no device is
// taken as it is.
std::string pofProblem(const std::string& fileName);
// The device a .pof names (its tag 2 text), empty when it names none.
std::string pofTargetDevice(const std::string& fileName);
// Whether `device` (as a .pof names it) is a serial configuration device.
bool isSerialConfigurationDevice(const std::string& device);

}  // namespace filecheck
}  // namespace fennick
