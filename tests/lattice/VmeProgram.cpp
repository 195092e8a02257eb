/*
 * Builds small VME files byte by byte, plays them through the engine against a simulated JTAG
 * chain, and supplies the bit and pin-command helpers that tests compare with. Builder calls
 * append to a body kept apart from the header, and bytes() joins the two and prefixes the CRC
 * block, so the checksum covers everything appended so far. A VmeRun wires chain, recorder and
 * port together before a job starts; play() writes the program to the test's own folder and hands
 * the path to the engine. Afterwards the recorder holds the scans that dataScans() and
 * dataScansWith() read.
 */
#include "VmeProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "lattice/VmeCodes.h"
#include "lattice/VmeCrc.h"
#include "support/SimChainResponder.h"

namespace fennick::test {

VmeProgram::VmeProgram(bool compressed, Crc crc, const std::string& version) : crc_(crc) {
    head_.assign(version.begin(), version.end());
    head_.push_back(compressed ? vme::kModeCompressed : vme::kModePlain);
}

VmeProgram& VmeProgram::raw(std::initializer_list<std::uint8_t> bytes) {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
}

VmeProgram& VmeProgram::raw(const std::vector<std::uint8_t>& bytes) {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
}

// Cuts the value into 7-bit groups, lowest group first. The loop tests its condition last, so 0
// still yields one 0x00 byte. 300 gives 0x2C with the top bit set, 0xAC, then 0x02.
std::vector<std::uint8_t> VmeProgram::encodeNumber(std::uint32_t value) {
    std::vector<std::uint8_t> out;
    do {
        std::uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0) {
            // The top bit says another byte follows; it stays clear on the last one, which is how
            // a reader finds the end.
            byte |= 0x80;
        }
        out.push_back(byte);
    } while (value != 0);
    return out;
}

VmeProgram& VmeProgram::number(std::uint32_t value) {
    return raw(encodeNumber(value));
}

VmeProgram& VmeProgram::op(std::uint8_t code, std::initializer_list<std::uint8_t> operands) {
    body_.push_back(code);
    return raw(operands);
}

// Field data goes in exactly as given, in the caller's order. Its length is not compared with
// `bits`, so a test can also build a mismatched shift.
VmeProgram& VmeProgram::shift(std::uint8_t opcode, std::uint32_t bits, std::vector<Field> fields) {
    body_.push_back(opcode);
    number(bits);
    for (const Field& field : fields) {
        body_.push_back(field.code);
        raw(field.data);
    }
    body_.push_back(vme::field::kEnd);
    return *this;
}

VmeProgram& VmeProgram::pad(std::uint8_t opcode, std::uint32_t bits,
                            std::vector<std::uint8_t> data) {
    body_.push_back(opcode);
    number(bits);
    // A pad of zero bits consists of the opcode and the number 0 alone: `data` is ignored and no
    // end byte is written.
    if (bits > 0) {
        body_.push_back(vme::field::kTdi);
        raw(data);
        body_.push_back(vme::field::kEnd);
    }
    return *this;
}

VmeProgram& VmeProgram::end() {
    return op(vme::op::kEndProgram);
}

// The CRC is computed over version, mode and body, then placed in front of them as mark, high
// byte, low byte. The three block bytes are not part of the sum.
std::vector<std::uint8_t> VmeProgram::bytes() const {
    std::vector<std::uint8_t> covered = head_;
    covered.insert(covered.end(), body_.begin(), body_.end());
    if (crc_ == Crc::None) {
        return covered;
    }
    std::uint16_t crc = VmeCrc::of(covered.data(), covered.size());
    if (crc_ == Crc::Zero) {
        crc = 0;
    } else if (crc_ == Crc::Wrong) {
        // Flips the lowest bit of both CRC bytes, so neither matches: 0x1234 becomes 0x1335.
        crc = static_cast<std::uint16_t>(crc ^ 0x0101);
    }
    std::vector<std::uint8_t> out = {vme::kCrcMark, static_cast<std::uint8_t>(crc >> 8),
                                     static_cast<std::uint8_t>(crc & 0xFF)};
    out.insert(out.end(), covered.begin(), covered.end());
    return out;
}

std::string VmeProgram::write(const std::string& name) const {
    return writeFile(name, bytes());
}

// Process id and test name keep parallel processes and different tests apart. Outside a running
// test the process id stands alone.
std::string tempPath(const std::string& name) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = std::string("fennick_vme_") + std::to_string(::getpid());
    if (test != nullptr) {
        folder += std::string("_") + test->test_suite_name() + "_" + test->name();
    }
    // Parameterized tests have '/' in their names, which would otherwise turn one folder into
    // nested ones.
    for (char& c : folder) {
        if (c == '/') {
            c = '_';
        }
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / folder;
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// An existing file of that name is replaced. The stream closes on return, so the caller can open
// the path at once.
std::string writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = tempPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
}

sim::JtagDeviceProfile bareDevice() {
    sim::JtagDeviceProfile device;
    device.name = "lattice";
    device.irLength = 8;
    device.irCapture = 0x01;
    device.idcode = 0x21111043;
    device.idcodeOpcode = 0xE0;
    return device;
}

sim::ScanRegisterLayout reportingRegister(std::uint64_t opcode, std::size_t length,
                                          std::uint64_t capture) {
    sim::ScanRegisterLayout reg;
    reg.opcode = opcode;
    reg.length = length;
    reg.captures = {capture};
    return reg;
}

sim::JtagDeviceProfile defaultDevice() {
    sim::JtagDeviceProfile device = bareDevice();
    sim::ScanRegisterLayout kept;
    kept.opcode = 0x33;
    kept.length = 16;
    device.scanRegisters = {reportingRegister(0x16, 32, 0x12345678), kept,
                            reportingRegister(0x3C, 8, 0x3C)};
    return device;
}

// The reference points into the profile's vector, so use it before adding another register, which
// may move the elements.
sim::ScanRegisterLayout& scanRegister(sim::JtagDeviceProfile& profile, std::uint64_t opcode) {
    for (sim::ScanRegisterLayout& reg : profile.scanRegisters) {
        if (reg.opcode == opcode) {
            return reg;
        }
    }
    sim::ScanRegisterLayout reg;
    reg.opcode = opcode;
    reg.length = 8;
    profile.scanRegisters.push_back(reg);
    return profile.scanRegisters.back();
}

// Devices join the chain in vector order. The recorder is passed by address and the responder is
// built on this object's chain, so the parts belong together for the whole run.
VmeRun::VmeRun(std::vector<sim::JtagDeviceProfile> devices) : engine(std::make_unique<ispVME>()) {
    for (sim::JtagDeviceProfile& profile : devices) {
        chain.addDevice(std::make_unique<sim::JtagDevice>(std::move(profile)));
    }
    chain.setRecorder(&recorder);
    port.setResponder(chainResponder(chain));
}

std::vector<std::vector<std::uint8_t>> VmeRun::dataScans() const {
    std::vector<std::vector<std::uint8_t>> out;
    for (const sim::ScanRecorder::Scan* scan : recorder.scans(sim::ScanKind::Dr)) {
        out.push_back(scan->tdi.bytesMsbFirst());
    }
    return out;
}

std::size_t VmeRun::dataScansWith(std::size_t device, std::uint64_t instruction) const {
    std::size_t count = 0;
    for (const sim::ScanRecorder::Scan* scan : recorder.scans(sim::ScanKind::Dr)) {
        // A device index beyond the recorded instructions counts as no match; otherwise the
        // comparison adds 0 or 1.
        count += device < scan->instructions.size() && scan->instructions[device] == instruction;
    }
    return count;
}

int VmeRun::play(const VmeProgram& program, const std::string& name) {
    return playFile(program.write(name));
}

int VmeRun::playFile(const std::string& path) {
    return engine->runVmeJob(&port, path, &sink, &stop);
}

}  // namespace fennick::test

namespace fennick::test {

// Takes bits from the bottom and pushes them in from the right, so bit 0 ends up on top: 0x3D
// becomes 0xBC.
std::uint8_t reverseBits(std::uint8_t byte) {
    std::uint8_t out = 0;
    for (int i = 0; i < 8; ++i) {
        out = static_cast<std::uint8_t>((out << 1) | ((byte >> i) & 1));
    }
    return out;
}

// Rounds up to whole bytes and leaves unused low bits of the last byte zero. 0x16 in 8 bits has
// bits 1, 2 and 4 set, giving 0x40 | 0x20 | 0x08 = 0x68. `bits` must not exceed 64, the width of
// `value`.
std::vector<std::uint8_t> shiftBytes(std::uint64_t value, int bits) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>((bits + 7) / 8), 0);
    for (int i = 0; i < bits; ++i) {
        if (((value >> i) & 1) != 0) {
            out[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
        }
    }
    return out;
}

// Each character sets the TMS level before its clock pulse, and anything but '1' counts as 0. "10"
// gives 22 88 80, 20 88 80, then the closing 10 20.
std::vector<std::uint8_t> tmsPathCommands(const std::string& bits) {
    std::vector<std::uint8_t> out;
    for (char c : bits) {
        out.insert(out.end(), {static_cast<std::uint8_t>(c == '1' ? 0x22 : 0x20), 0x88, 0x80});
    }
    out.insert(out.end(), {0x10, 0x20});
    return out;
}

std::vector<std::uint8_t> tdiBitWithPulse(bool bit) {
    return {static_cast<std::uint8_t>(bit ? 0x11 : 0x10), 0x88, 0x80};
}

std::vector<std::uint8_t> pulseCommands() {
    return {0x88, 0x80};
}

// Remembers the last TMS level, starting low, and notes it at each 0x88. The closing bytes of
// tmsPathCommands() have no pulse and add nothing, so its output turns back into the original
// path.
std::string clockedTms(const std::vector<std::uint8_t>& commands) {
    std::string out;
    bool tms = false;
    for (std::uint8_t c : commands) {
        if (c == 0x20 || c == 0x22) {
            tms = c == 0x22;
        } else if (c == 0x88) {
            out += tms ? '1' : '0';
        }
    }
    return out;
}

}  // namespace fennick::test
