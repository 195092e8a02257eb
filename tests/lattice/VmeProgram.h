#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "lattice/ispVME.h"
#include "log/RecordingSink.h"
#include "sim/JtagChain.h"
#include "sim/JtagDevice.h"
#include "sim/ScanRecorder.h"
#include "support/TestPort.h"

namespace fennick::test {

// Builds the bytes of a VME file for tests.
class VmeProgram {
  public:
    enum class Crc { None, Correct, Zero, Wrong };

    // Header with version and data mode; the CRC block, if any, is filled in by bytes().
    explicit VmeProgram(bool compressed = false, Crc crc = Crc::None,
                        const std::string& version = "____12.1");

    VmeProgram& raw(std::initializer_list<std::uint8_t> bytes);
    VmeProgram& raw(const std::vector<std::uint8_t>& bytes);
    VmeProgram& number(std::uint32_t value);
    // Opcode followed by the given operand bytes.
    VmeProgram& op(std::uint8_t code, std::initializer_list<std::uint8_t> operands = {});
    // SIR/SDR of `bits` with fields given as (code, bytes) pairs, closed by 0x70.
    struct Field {
        std::uint8_t code;
        std::vector<std::uint8_t> data;
    };
    VmeProgram& shift(std::uint8_t opcode, std::uint32_t bits, std::vector<Field> fields);
    VmeProgram& pad(std::uint8_t opcode, std::uint32_t bits, std::vector<std::uint8_t> data);
    VmeProgram& end();  // END_PROGRAM

    std::vector<std::uint8_t> bytes() const;
    // Writes the file into the test's temporary folder and returns its path.
    std::string write(const std::string& name = "program.vme") const;

    static std::vector<std::uint8_t> encodeNumber(std::uint32_t value);

  private:
    Crc crc_;
    std::vector<std::uint8_t> head_;  // version + mode
    std::vector<std::uint8_t> body_;
};

// A path inside a fresh per-test temporary folder.
std::string tempPath(const std::string& name);
std::string writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

// A device with an 8-bit instruction register (capturing 0x01) and IDCODE 0x21111043 at
// 0xE0, nothing more.
sim::JtagDeviceProfile bareDevice();
// The default test device: the bare one with a 32-bit register at 0x16 (USERCODE style,
// captures 0x12345678), a 16-bit scan register at 0x33 that keeps its value, and an 8-bit
// register at 0x3C that captures 0x3C.
sim::JtagDeviceProfile defaultDevice();
// The profile's register for `opcode` (added, 8 bits, when it has none).
sim::ScanRegisterLayout& scanRegister(sim::JtagDeviceProfile& profile, std::uint64_t opcode);
sim::ScanRegisterLayout reportingRegister(std::uint64_t opcode, std::size_t length,
                                          std::uint64_t capture);

// One VME job against the simulator's chain (device 0 nearest TDI), in virtual time, with
// every scan recorded.
struct VmeRun {
    explicit VmeRun(std::vector<sim::JtagDeviceProfile> devices = {defaultDevice()});
    int play(const VmeProgram& program, const std::string& name = "program.vme");
    int playFile(const std::string& path);

    // The data scans, as the bytes clocked in (the first bit is the MSB of byte 0).
    std::vector<std::vector<std::uint8_t>> dataScans() const;
    // The data scans made while `device` held `instruction`.
    std::size_t dataScansWith(std::size_t device, std::uint64_t instruction) const;

    sim::JtagChain chain;
    sim::ScanRecorder recorder;
    TestPort port;
    RecordingSink sink;
    StopFlag stop{0};
    std::unique_ptr<ispVME> engine;
};

}  // namespace fennick::test

namespace fennick::test {

// The bytes of a register value in a VME data field: the first bit shifted (the value's
// least significant bit) is the most significant bit of byte 0.
std::vector<std::uint8_t> shiftBytes(std::uint64_t value, int bits);
std::uint8_t reverseBits(std::uint8_t byte);

// Pin-command sequences of the VME engine, for exact comparisons with frameCommands().
std::vector<std::uint8_t> tmsPathCommands(const std::string& bits);  // path, then TDI 0, TMS 0
std::vector<std::uint8_t> tdiBitWithPulse(bool bit);
std::vector<std::uint8_t> pulseCommands();
// The TMS level at every rising TCK edge of a command stream, as '0'/'1'.
std::string clockedTms(const std::vector<std::uint8_t>& commands);

}  // namespace fennick::test
