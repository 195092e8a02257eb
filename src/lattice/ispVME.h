#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "jtag/LinkJtagPins.h"
#include "lattice/VmeCodes.h"
#include "lattice/VmeCrc.h"
#include "link/BitBangLink.h"
#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick {

// One Lattice VME job: reads a VME file, plays its program against the JTAG chain through
// the adapter's bit-bang frames and reports in the information box of the method page.
// All state of the reader, the engine and the pin layer lives here; a fresh object serves
// one job. The file decides lengths and counts, never how far we read or write: every
// buffer is owned, sized from the (16-bit) lengths of the file and bounds-checked.
//
// The implementation is split by layer: ispVME.cpp (job and pin layer), ispVMEReader.cpp
// (file, byte sources, numbers, data fields, CRC), ispVMEEngine.cpp (opcodes, TAP moves,
// shifts), ispVMEBlocks.cpp (repeated bodies, retry blocks, walking bits, read-and-save).
class ispVME {
  public:
    // Pin bits of the pin mirror.
    static constexpr std::uint8_t kPinTdi = 0x01;
    static constexpr std::uint8_t kPinTck = 0x02;
    static constexpr std::uint8_t kPinTms = 0x04;
    static constexpr std::uint8_t kPinEnable = 0x08;
    static constexpr std::uint8_t kPinTrst = 0x10;

    static constexpr const char* kEngineVersion = "12.2";

    ispVME();
    virtual ~ispVME();
    ispVME(const ispVME&) = delete;
    ispVME& operator=(const ispVME&) = delete;

    // The job: banner, extension check, play, PASS/FAIL box. Returns the result code
    // (0 or 1 after a PASS box, negative after a FAIL box, 1 for a rejected file name).
    // `port`, `log` and `stop` are borrowed; `log` and `stop` may be null.
    int runVmeJob(SerialPort* port, const std::string& fileName, LogSink* log,
                  const StopFlag* stop);
    // True when the last runVmeJob ended with the PASS box.
    bool passed() const { return passed_; }
    // Why the last job's link gave up (None when it did not). The first frame the adapter
    // refuses or does not answer ends the play (-4, the FAIL box) and sends nothing more.
    LinkFailure linkFailure() const { return link_.failure(); }

    // The text of a result code ("pass", "verification fail", ...).
    static const char* resultText(int result);

    // --- Reader -------------------------------------------------------------------------
    // 0 when the header is good, -2 when the file cannot be opened, -3 for a wrong version.
    int openVmeFile(const std::string& fileName);
    // The next byte of the current source; 0xFF once the source is used up.
    std::uint8_t readVmeByte();
    // The next variable-length number (bits beyond 32 are dropped); false when it runs
    // into the end of its source.
    bool readVmeNumber(std::uint32_t& value);
    // Fills ceil(lengthBits / 8) bytes of `target` (grown if needed) with the next data
    // field; false on a malformed field.
    bool readDataField(std::vector<std::uint8_t>& target, std::uint16_t lengthBits);
    // After the run: `result`, or -6 with the two CRC lines when a successful run's CRC
    // differs from the expected one.
    int checkVmeCrc(int result);
    void closeVmeFile();

    // --- Engine -------------------------------------------------------------------------
    // Plays the program (or, while a body or retry source is active, the current level).
    int runVmeProgram(const StopFlag* stop);

    // --- Pin layer ----------------------------------------------------------------------
    void setVmePin(std::uint8_t pinBit, int level);
    void pulseVmeTCK();
    int readTDOBit();
    // t with bit 15 set: t & 0x7FFF ms; otherwise t / 1000 ms, at least 1.
    void delayVme(std::uint16_t t);

    // --- State, for the job's report and for tests ----------------------------------------
    std::uint16_t dataTypeFlags() const { return dataType_; }
    void setDataTypeFlags(std::uint16_t flags) { dataType_ = flags; }
    std::uint16_t flowFlags() const { return flow_; }
    const vme::ProgramState& tapState() const { return tapState_; }
    std::uint8_t pinMirror() const { return pins_; }
    std::uint32_t dataChecksum() const { return checksum_; }
    std::int64_t bytesRead() const { return bytesRead_; }
    std::int32_t progressStep() const { return progressStep_; }
    std::uint16_t expectedCrc() const { return expectedCrc_; }
    std::uint16_t computedCrc() const { return crc_.value(); }
    // Attaches the port and the sink without running a job (tests of the lower layers).
    void attach(SerialPort* port, LogSink* log);

  private:
    struct Pair {
        std::uint16_t first;
        std::uint16_t second;
        bool marked;
    };

    // Job.
    int playVmeFile(const std::string& fileName, const StopFlag* stop);
    void info(const std::string& text);
    void pauseMs(int milliseconds);
    // The link failed or the job was asked to stop: every loop of the engine ends.
    bool halted() const { return link_.halted(); }
    void freeBuffers();

    // Reader.
    bool refillFile();
    int readFileByte();  // -1 at the end of the file
    void countFileByte();
    bool readCount(std::uint16_t& value);
    bool decodeCompressed(std::uint8_t method, std::vector<std::uint8_t>& target,
                          std::size_t bytes);

    // Engine.
    int runOpcodes(const StopFlag* stop);
    void tapMove(const vme::ProgramState& target);
    void tapMove(jtag::TapState target) { tapMove(vme::ProgramState{target}); }
    void trstOpcode();
    // Opcodes that act alike in the program and inside a retry block (TRST, ENABLE, DELAY,
    // CLOCKS, MESSAGE). Answers false for any other opcode; otherwise `sound` tells whether
    // its operands could be read.
    bool runCommonOpcode(std::uint8_t opcode, bool& sound);
    void enableOpcode();
    int padOpcode(std::uint8_t opcode);
    int readPadDefinition(std::vector<std::uint8_t>& pad, std::uint16_t& padLength);
    void padShift(const std::vector<std::uint8_t>& pad, std::uint16_t bits);
    int shiftInstructionOrData(std::uint8_t opcode);
    void enterShiftState(bool instruction, bool cascade);
    bool readShiftFields();
    void ensureShiftBuffers();
    void shiftWithoutRead();
    int shiftWithRead();
    bool isIdcodeCheck(std::size_t bits, bool maskPresent) const;
    void vendorRecovery();
    int delayOpcode();
    int clocksOpcode();
    int messageOpcode();
    int skipOpcode();

    // Bodies, retry blocks, walking bits, read-and-save.
    int bodySizeOpcode();
    int bodyRepeatOpcode(const StopFlag* stop);
    int retryBlockOpcode();
    int runRetryBlock(int& result);
    int pairTableOpcode();
    int shiftUpDownOpcode(std::uint16_t pendingFlag);
    void applyWalkingShifts();
    void shiftBitsUp(std::uint16_t amount);
    void shiftBitsDown(std::uint16_t amount);
    int readAndSaveShift();

    static bool bit(const std::vector<std::uint8_t>& buffer, std::size_t position);
    static void setBit(std::vector<std::uint8_t>& buffer, std::size_t position, bool value);

    // Job.
    SerialPort* port_ = nullptr;
    LogSink* log_ = nullptr;
    const StopFlag* stop_ = nullptr;
    BitBangLink link_;
    jtag::LinkJtagPins jtagPins_{link_};  // the pins, one link command per call
    std::uint8_t pins_ = 0;

    // Reader.
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::vector<std::uint8_t> fileBuffer_;
    std::size_t filePos_ = 0;
    std::size_t fileFill_ = 0;
    bool fileEnded_ = false;
    bool sourceExhausted_ = false;  // the last readVmeByte ran past its source
    std::uint64_t fileSize_ = 0;
    std::int64_t bytesRead_ = 0;
    std::int32_t progressStep_ = 100;
    std::int64_t lastProgressIndex_ = 0;
    std::int64_t nextProgressAt_ = 100;
    std::int32_t progressTotal_ = 1;
    std::uint16_t expectedCrc_ = 0;
    VmeCrc crc_;
    std::vector<std::uint8_t> body_;
    std::uint16_t bodySize_ = 0;
    std::uint16_t bodyIndex_ = 0;
    std::vector<std::uint8_t> retry_;
    std::uint16_t retrySize_ = 0;
    std::uint16_t retryIndex_ = 0;

    // Engine.
    vme::ProgramState tapState_{jtag::TapState::Reset};
    vme::ProgramState endDr_{jtag::TapState::DrPause};
    vme::ProgramState endIr_{jtag::TapState::IrPause};
    std::uint16_t hirLength_ = 0;
    std::uint16_t tirLength_ = 0;
    std::uint16_t hdrLength_ = 0;
    std::uint16_t tdrLength_ = 0;
    std::vector<std::uint8_t> hir_;
    std::vector<std::uint8_t> tir_;
    std::vector<std::uint8_t> hdr_;
    std::vector<std::uint8_t> tdr_;
    std::uint16_t dataLength_ = 0;
    std::uint16_t maxDataLength_ = 0;
    std::uint8_t vendor_ = 1;
    std::uint32_t checksum_ = 0;
    std::uint32_t checksumBits_ = 0;
    std::uint16_t dataType_ = 0;
    std::uint16_t flow_ = 0;
    std::vector<std::uint8_t> tdi_;
    std::vector<std::uint8_t> tdo_;
    std::vector<std::uint8_t> mask_;
    std::vector<std::uint8_t> saveMask_;

    // Bodies, retry blocks, walking bits, read-and-save.
    std::uint16_t bodyCounter_ = 0;
    std::uint16_t shiftAmount_ = 0;
    std::vector<Pair> pairs_;
    std::vector<std::int32_t> pairBySecond_;  // first pair, in table order, per second bit
    std::int32_t firstMarkedPair_ = -1;
    bool passed_ = false;
    // The last compare that failed was an IDCODE check (32 bits that look like one, see
    // jtag::looksLikeIdcodeCheck).
    bool idcodeCheckFailed_ = false;
};

}  // namespace fennick
