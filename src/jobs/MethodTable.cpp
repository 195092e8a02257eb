#include "jobs/MethodTable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "altera/ChainFileCheck.h"
#include "altera/JRunner.h"
#include "altera/MicroBlaster.h"
#include "altera/SRunner.h"
#include "jobs/ResultText.h"
#include "jtag/SvfTransport.h"
#include "lattice/VmeCodes.h"
#include "lattice/VmeFileCheck.h"
#include "lattice/ispVME.h"
#include "link/RomTypes.h"
#include "log/Numbers.h"
#include "platform/Host.h"
#include "writers/FileChecks.h"
#include "writers/WriterBase.h"
#include "xilinx/XPSerialWriter.h"
#include "xilinx/XSPIWriter.h"
#include "xilinx/XsvfPlayer.h"
#include "xilinx/XsvfSummary.h"
#include "xilinx/XsvfTransport.h"

namespace fennick {

namespace {

// The XSVF download modes.
constexpr int kShortBuffer = 0;
constexpr int kLongBuffer = 1;

// Command letters of the streaming protocol.
constexpr int kLetterSpi = 'I';
constexpr int kLetterSlaveSerial = 'H';
constexpr int kLetterEpcs = 'L';
constexpr int kLetterPassiveSerial = 'M';

// Erase-only job codes.
constexpr int kEraseSpiFlashCode = 101;
constexpr int kEraseEpcsCode = 102;

// The code of a method that is not in the table (no job runs it).
constexpr int kNoSuchJob = -1000;

// Returned when the engine of a job could not be created for lack of memory.
constexpr int kOutOfMemory = -1001;

// A JTAG configuration that ran to its end without configuring every device it set out to
// (the engine itself answers 0 for it).
constexpr int kJtagNotConfigured = -2;

using Pins = std::array<const char*, kConnectorPins>;
constexpr Pins kJtagPins = {"TCK", "GND", "TDO", "+3.3V", "TMS", "", "", "", "TDI", "GND"};

// ---- file checks before the port opens ------------------------------------------------

std::string checkIntelHex(const std::string& fileName, const StopFlag* stop, LogSink*) {
    return filecheck::intelHexProblem(fileName, stop);
}

std::string checkBitstream(const std::string& fileName, const StopFlag*, LogSink* info) {
    return filecheck::bitstreamProblem(fileName, info);
}

std::string checkRawImage(const std::string& fileName, const StopFlag*, LogSink*) {
    return filecheck::rawImageProblem(fileName);
}

std::string checkEpcsFile(const std::string& fileName, const StopFlag* stop, LogSink*) {
    switch (SRunner::kindOf(fileName)) {
        case SRunner::FileKind::Hex:
            return filecheck::intelHexProblem(fileName, stop);
        case SRunner::FileKind::Raw:
            return filecheck::rawImageProblem(fileName);
        case SRunner::FileKind::Pof:
            return filecheck::pofProblem(fileName);
    }
    return {};
}

// A description the run would fail on, or that configures nothing, never starts one; a
// description that does not read is refused with the reader's own messages.
std::string checkChainDescription(const std::string& fileName, const StopFlag*, LogSink* info) {
    return chainDescriptionProblem(fileName, info);
}

std::string checkXsvf(const std::string& fileName, const StopFlag* stop, LogSink*) {
    return summariseXsvf(fileName, stop).error;
}

std::string checkVme(const std::string& fileName, const StopFlag* stop, LogSink* info) {
    return vmeFileProblem(fileName, stop, info);
}

// Both modes play every statement the file holds; what only SHORT cannot say is refused
// by the job itself, before any pin moves.
std::string checkSvf(const std::string& fileName, const StopFlag*, LogSink*) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openFile(fileName, "rb"), &std::fclose);
    if (!file) {
        return "the SVF file could not be opened";
    }
    jtag::SvfFileSummary summary;
    std::string error;
    return jtag::checkSvfFile(file.get(), false, summary, error) ? std::string() : error;
}

// Creates the writer of a job (its image 2 MiB, or its ROM's size), lends it the port and the log
// sink, makes the call and destroys it.
template <typename Writer, typename Call>
JobResult runWriter(const EngineCall& call, Call entry) {
    std::unique_ptr<Writer> writer;
    try {
        writer = std::make_unique<Writer>();
    } catch (const std::bad_alloc&) {
        if (call.log != nullptr) {
            call.log->writeLog("Not enough memory for the job.", true);
        }
        return JobResult::with(JobResult::Outcome::Failed, kOutOfMemory,
                               "not enough memory for the job");
    }
    writer->setPort(call.port);
    writer->setLog(call.log);
    return entry(*writer);
}

// A streaming job that failed because the adapter went away says so, rather than that it
// stopped answering: the port saw the hang-up.
void failOnHangUp(JobResult& result, const SerialPort* port) {
    if (!result.succeeded() && result.outcome != JobResult::Outcome::FileRefused &&
        port != nullptr && port->hungUp()) {
        result.reason = linkFailureReason(LinkFailure::Disconnected);
    }
}

// The result of a writer's download: its code, and what it sent where.
JobResult writerResult(int code, const WriterBase& writer, const std::string& where) {
    JobResult result = JobResult::fromCode(code);
    if (code == readstatus::kTruncated) {
        result.outcome = JobResult::Outcome::FileRefused;
    }
    if (result.succeeded()) {
        const std::int32_t length = std::max<std::int32_t>(writer.dataLength(), 0);
        result.bytes = static_cast<std::uint64_t>(length);
        result.done = byteCount(length) + " " + where;
    }
    failOnHangUp(result, writer.port());
    return result;
}

JobResult eraseResult(int code, int romType, const SerialPort* port) {
    JobResult result = JobResult::fromCode(code);
    if (result.succeeded()) {
        result.done = romName(romType) + " erased";
    }
    failOnHangUp(result, port);
    return result;
}

// A bit-bang job whose link failed has failed, whatever its code says: the board did not
// get what the file holds.
void failOnLink(JobResult& result, LinkFailure failure) {
    if (failure != LinkFailure::None) {
        result.outcome = JobResult::Outcome::Failed;
        result.reason = linkFailureReason(failure);
        result.done.clear();
    }
}

JobResult runXsvf(const EngineCall& call) {
    LinkFailure failure = LinkFailure::None;
    std::string mismatch;
    JobResult result = JobResult::fromCode(
        runXsvfJob(call.port, call.fileName, call.mode, call.log, call.stop, &failure, &mismatch));
    if (!mismatch.empty()) {
        result.reason = mismatch;
    } else if (call.mode != kLongBuffer &&
               (result.code == xsvf::kErrorTdoMismatch || result.code == xsvf::kErrorMaxRetries)) {
        result.reason = resultSentence(MethodId::Xsvf, result.code) +
                        " (the adapter plays the file and cannot say where; LONG BUFFER names "
                        "the command and the bits)";
    }
    failOnLink(result, failure);
    if (result.succeeded()) {
        result.done =
            call.mode == kLongBuffer ? "XSVF file played" : "XSVF file played by the adapter";
    }
    return result;
}

JobResult runSpiFlash(const EngineCall& call) {
    return runWriter<XSPIWriter>(call, [&](XSPIWriter& w) {
        return writerResult(w.runJob(call.fileName, call.mode, call.romType, false, call.stop), w,
                            "written to " + romName(call.romType));
    });
}

JobResult eraseSpiFlash(const EngineCall& call) {
    return runWriter<XSPIWriter>(call, [&](XSPIWriter& w) {
        return eraseResult(w.eraseRom(call.mode, call.romType, call.stop), call.romType, call.port);
    });
}

JobResult runSlaveSerial(const EngineCall& call) {
    return runWriter<XPSerialWriter>(call, [&](XPSerialWriter& w) {
        return writerResult(w.runSlaveSerial(call.fileName, call.mode, call.stop), w,
                            "sent to the FPGA");
    });
}

JobResult runJtagConfiguration(const EngineCall& call) {
    return runWriter<JRunner>(call, [&](JRunner& w) {
        JobResult result = JobResult::fromCode(w.runConfiguration(call.fileName, call.stop));
        int configured = 0;
        std::string notConfigured;
        for (const JRunner::DeviceOutcome& device : w.deviceOutcomes()) {
            result.devices.push_back({device.device, device.configured});
            if (device.configured) {
                ++configured;
            } else {
                notConfigured +=
                    (notConfigured.empty() ? "#" : ", #") + std::to_string(device.device);
            }
        }
        if (result.succeeded() && !notConfigured.empty()) {
            // The run went through, but the chain is not what the file describes: the result
            // says so as well as the verdict.
            result.outcome = JobResult::Outcome::Failed;
            result.code = kJtagNotConfigured;
            result.reason =
                "device " + notConfigured + " was not configured (CONF_DONE stayed low)";
        } else if (result.succeeded() && configured == 0) {
            result.outcome = JobResult::Outcome::Failed;
            result.code = kJtagNotConfigured;
            result.reason = configurableDevicesProblem(w.chainDescription());
            if (result.reason.empty()) {
                result.reason = "no device was configured";
            }
        } else if (result.succeeded()) {
            result.done = std::to_string(configured) + (configured == 1 ? " device" : " devices") +
                          " configured";
        }
        if (!w.chainFailure().empty()) {
            result.reason = w.chainFailure();
        }
        if (!w.fileRefusal().empty()) {
            result.outcome = JobResult::Outcome::FileRefused;
            result.reason = w.fileRefusal();
        }
        failOnLink(result, w.linkFailure());
        return result;
    });
}

JobResult runEpcs(const EngineCall& call) {
    return runWriter<SRunner>(call, [&](SRunner& w) {
        return writerResult(w.runJob(call.fileName, call.mode, call.romType, false, call.stop), w,
                            "written to " + romName(call.romType));
    });
}

JobResult eraseEpcs(const EngineCall& call) {
    return runWriter<SRunner>(call, [&](SRunner& w) {
        return eraseResult(w.eraseRom(call.mode, call.romType, call.stop), call.romType, call.port);
    });
}

JobResult runPassiveSerial(const EngineCall& call) {
    // The letter is fixed here: the page passes no mode for this method.
    return runWriter<MicroBlaster>(call, [&](MicroBlaster& w) {
        return writerResult(
            w.runPassiveSerial(call.fileName, MicroBlaster::kCommandLetter, call.stop), w,
            "sent to the FPGA");
    });
}

JobResult runVme(const EngineCall& call) {
    auto engine = std::make_unique<ispVME>();
    const int code = engine->runVmeJob(call.port, call.fileName, call.log, call.stop);
    JobResult result;
    result.code = code;
    // A PASS box is success, whatever the code says (1 after a USERCODE match); without
    // one, the file was refused before play (1: the name, -2/-3/-6: unreadable, wrong
    // version, bad CRC) or the play failed.
    if (engine->passed() && code >= 0) {
        result.outcome = JobResult::Outcome::Succeeded;
        result.passShown = true;
        result.done = code == vme::kUsercodeMatched ? "PASS (the USERCODE matched)" : "PASS";
    } else if (code == vme::kUsercodeMatched) {
        result.outcome = JobResult::Outcome::FileRefused;
        result.reason = "VME files must end with the extension .vme";
    } else if (code == vme::kCannotOpen || code == vme::kWrongFileType || code == vme::kCrcError) {
        result.outcome = JobResult::Outcome::FileRefused;
    } else {
        result.outcome = JobResult::Outcome::Failed;
    }
    failOnLink(result, engine->linkFailure());
    return result;
}

JobResult runSvf(const EngineCall& call) {
    std::string message;
    jtag::SvfFileSummary summary;
    LinkFailure failure = LinkFailure::None;
    const int code = jtag::runSvfJob(call.port, call.fileName, call.mode, call.log, call.stop,
                                     message, &summary, &failure);
    JobResult result = JobResult::fromCode(code);
    result.reason = message;
    if (code == jtag::svf::kFileNotOpened || code == jtag::svf::kFileError) {
        result.outcome = JobResult::Outcome::FileRefused;
    } else if (code == jtag::svf::kTdoMismatch && call.mode != kLongBuffer) {
        result.reason =
            "TDO did not match the expected value (the adapter plays the file and cannot say "
            "where; LONG BUFFER names the line)";
    }
    failOnLink(result, failure);
    if (result.succeeded()) {
        if (call.mode == kLongBuffer) {
            result.done = "SVF file played";
        } else {
            result.done = "SVF file played by the adapter";
            if (summary.irCompares != 0) {
                result.done += " (" + std::to_string(summary.irCompares) +
                               " SIR compares not checked: XSVF cannot)";
            }
        }
    }
    return result;
}

std::vector<MethodRow> builtInMethods() {
    std::vector<MethodRow> rows;

    MethodRow xsvf{MethodId::Xsvf,
                   0,
                   0,
                   "XILINX",
                   "XSVF Player",
                   "xsvf",
                   ".xsvf",
                   "fennick-cli --port ttyACM0 --method xsvf --mode long design.xsvf",
                   {".xsvf"},
                   "XSVF files (*.xsvf)|*.xsvf|All files (*.*)|*.*",
                   RomFamily::None,
                   {{"short", "SHORT BUFFER", kShortBuffer}, {"long", "LONG BUFFER", kLongBuffer}},
                   0,
                   0,
                   kJtagPins,
                   runXsvf,
                   nullptr,
                   true,
                   {}};
    xsvf.page = {
        "ID_PANEL3",
        "Xsvf Filename",
        "ID_STATICTEXT9",
        "ID_XSVFFILENAME",
        "ID_SELECTXSVFFILE",
        "ID_XSVFFILEINFO",
        "ID_STATICTEXT22",
        "XSVF Playerは，Xilinx社のアプリケーション・ノートxapp058に基づいて作成されました．",
        "Download Mode",
        "ID_STATICTEXT10",
        "ID_XSVFDOWNLOADMODE",
        200,
        nullptr};
    xsvf.leftWhenStopped = "device left partly programmed: play the file again";
    xsvf.checkFile = checkXsvf;
    rows.push_back(std::move(xsvf));

    MethodRow spi{MethodId::SpiFlash,
                  1,
                  kEraseSpiFlashCode,
                  "XILINX",
                  "SPI Direct",
                  "spi",
                  ".mcs",
                  "fennick-cli --port ttyACM0 --method spi --rom M25P16 design.mcs",
                  {".mcs"},
                  "PROM files (*.mcs)|*.mcs|All files (*.*)|*.*",
                  RomFamily::SpiFlash,
                  {},
                  0,
                  kLetterSpi,
                  {"SCK", "GND", "MISO", "+3.3V", "CSO_B", "PROG_B", "", "", "MOSI", "GND"},
                  runSpiFlash,
                  eraseSpiFlash,
                  false,
                  {}};
    spi.page = {"ID_SELECTXSPIFILENAME",
                "Raw Binary Filename or PROM Filename",
                "ID_STATICTEXT7",
                "ID_XILINXSPIFILENAME",
                "ID_SELECTXSPIRAWFILE",
                "ID_XSPFILEINFO",
                nullptr,
                nullptr,
                "SPI FlashROM TYPE",
                "ID_STATICTEXT20",
                "ID_XILINXSPITYPE",
                110,
                "ID_XSPIERASE"};
    spi.leftWhenStopped = "flash partly written: erase or program again";
    spi.checkFile = checkIntelHex;
    rows.push_back(std::move(spi));

    MethodRow slaveSerial{MethodId::SlaveSerial,
                          2,
                          0,
                          "XILINX",
                          "Slave Serial",
                          "slave-serial",
                          ".bit",
                          "fennick-cli --port ttyACM0 --method slave-serial design.bit",
                          {".bit"},
                          "Raw Binary files (*.bit)|*.bit|All files (*.*)|*.*",
                          RomFamily::None,
                          {},
                          0,
                          kLetterSlaveSerial,
                          {"CCLK", "GND", "DONE", "+3.3V", "PROG_B", "", "INIT_B", "", "DI", "GND"},
                          runSlaveSerial,
                          nullptr,
                          false,
                          {}};
    slaveSerial.page = {
        "ID_PANEL4",
        "Raw Binary Filename",
        "ID_STATICTEXT11",
        "ID_SELECTXPSRAWFILENAME",
        "ID_SELECTXPSRAWFILE",
        "ID_XPSFILEINFO",
        "ID_STATICTEXT26",
        "SlaveSerialはザイリンクス社のアプリケーション・ノートxapp502を参考にして作成されました．"};
    slaveSerial.leftWhenStopped = "FPGA not configured: download again";
    slaveSerial.checkFile = checkBitstream;
    rows.push_back(std::move(slaveSerial));

    MethodRow jtag{MethodId::JtagConfiguration,
                   3,
                   0,
                   "ALTERA",
                   "JRunner",
                   "jrunner",
                   ".cdf (naming .rbf files)",
                   "fennick-cli --port ttyACM0 --method jrunner chain.cdf",
                   {".cdf"},
                   "CDF files (*.cdf)|*.cdf|All files (*.*)|*.*",
                   RomFamily::None,
                   {},
                   0,
                   0,
                   kJtagPins,
                   runJtagConfiguration,
                   nullptr,
                   false,
                   {}};
    jtag.page = {"ID_PANEL6",
                 "Chain Description Filename",
                 "ID_STATICTEXT14",
                 "ID_ALTERAJFILENAME",
                 "ID_SELECTAJFILENAME",
                 "ID_ALTERAJFINFO",
                 "ID_STATICTEXT23",
                 "JRunnerは，Altera社のアプリケーション・ノートan414に基づいて作成されました．"};
    jtag.leftWhenStopped = "chain not fully configured: run the job again";
    jtag.checkFile = checkChainDescription;
    rows.push_back(std::move(jtag));

    MethodRow epcs{
        MethodId::Epcs,
        4,
        kEraseEpcsCode,
        "ALTERA",
        "SRunner",
        "srunner",
        ".pof .rpd .hex .hexout",
        "fennick-cli --port ttyACM0 --method srunner --rom EPCS16 design.pof",
        {".pof", ".rpd", ".hex", ".hexout"},
        "Programmer files (*.pof,*.rpd,*.hexout,*.hex)|*.pof;*.rpd;*.hexout;*.hex|"
        "Programmer Object files (*.pof)|*.pof|Raw Programming Data files (*.rpd)|*.rpd|"
        "Hexadecimal files (*.hex,*.hexout)|*.hex;*.hexout|All files (*.*)|*.*",
        RomFamily::Epcs,
        {},
        0,
        kLetterEpcs,
        {"DCLK", "GND", "CONF_DONE", "+3.3V", "nCONFIG", "nCE", "DATAO", "nCS", "ASDI", "GND"},
        runEpcs,
        eraseEpcs,
        false,
        {}};
    epcs.page = {"ID_PANEL7",
                 "Raw Programming Data Filename",
                 "ID_STATICTEXT15",
                 "ID_ALTERASFILENAME",
                 "ID_SELECTASFILENAME",
                 "ID_ALTERASRINFO",
                 "ID_STATICTEXT24",
                 "SRunnerはアルテラ社のアプリケーション・ノートan418を参考にして作成されました．",
                 "EPCS FlashROM TYPE",
                 "ID_STATICTEXT21",
                 "ID_ALTERACONFDEVICE",
                 110,
                 "ID_EPCSERASE"};
    epcs.leftWhenStopped = "flash partly written: erase or program again";
    epcs.checkFile = checkEpcsFile;
    // Any file that is neither POF nor Intel HEX goes into the flash as it is.
    epcs.alsoReads = {".rbf"};
    rows.push_back(std::move(epcs));

    MethodRow passiveSerial{
        MethodId::PassiveSerial,
        5,
        0,
        "ALTERA",
        "MicroBlaster",
        "microblaster",
        ".rbf",
        "fennick-cli --port ttyACM0 --method microblaster design.rbf",
        {".rbf"},
        "Raw Binary files (*.rbf)|*.rbf|All files (*.*)|*.*",
        RomFamily::None,
        {},
        0,
        kLetterPassiveSerial,
        {"DCLK", "GND", "CONF_DONE", "+3.3V", "nCONFIG", "", "nSTATUS", "", "DATAO", "GND"},
        runPassiveSerial,
        nullptr,
        false,
        {}};
    passiveSerial.page = {
        "ID_PANEL8",
        "Raw Binary Filename",
        "ID_STATICTEXT16",
        "ID_ALTERAMFILENAME",
        "ID_SELECTAMFILENAME",
        "ID_ALTERAMFINFO",
        "ID_STATICTEXT25",
        "MicroBlasterはアルテラ社のアプリケーション・ノートan423を参考にして作成されました．"};
    passiveSerial.leftWhenStopped = "FPGA not configured: download again";
    passiveSerial.checkFile = checkRawImage;
    rows.push_back(std::move(passiveSerial));

    MethodRow vme{MethodId::Vme,
                  6,
                  0,
                  "LATTICE",
                  "ispVME ( JTAG / ISC 1532 )",
                  "vme",
                  ".vme",
                  "fennick-cli --port ttyACM0 --method vme design.vme",
                  {".vme"},
                  "VME files (*.vme)|*.vme|All files (*.*)|*.*",
                  RomFamily::None,
                  {},
                  0,
                  0,
                  kJtagPins,
                  runVme,
                  nullptr,
                  false,
                  {}};
    vme.page = {"ID_PANEL1",
                "VME Filename",
                "ID_STATICTEXT27",
                "ID_LATTICEVMEFILENAME",
                "ID_SELECTVMEFILENAME",
                "ID_LATTICEVMEINFO",
                "ID_STATICTEXT28",
                "ispVMEは，ラティス・セミコンダクタ社のembedded_sourceに基づいて作成されました．"};
    vme.leftWhenStopped = "device left partly programmed: play the file again";
    vme.checkFile = checkVme;
    rows.push_back(std::move(vme));

    // Vendor-neutral JTAG: every vendor tool exports SVF.
    MethodRow svf{MethodId::Svf,
                  7,
                  0,
                  "JTAG",
                  "SVF Player",
                  "svf",
                  ".svf",
                  "fennick-cli --port ttyACM0 --method svf --mode long design.svf",
                  {".svf"},
                  "SVF files (*.svf)|*.svf|All files (*.*)|*.*",
                  RomFamily::None,
                  {{"short", "SHORT BUFFER", kShortBuffer}, {"long", "LONG BUFFER", kLongBuffer}},
                  0,
                  0,
                  kJtagPins,
                  runSvf,
                  nullptr,
                  false,
                  {}};
    svf.page = {"ID_SVFPANEL",
                "Svf Filename",
                "ID_SVFCAPTION",
                "ID_SVFFILENAME",
                "ID_SELECTSVFFILE",
                "ID_SVFFILEINFO",
                "ID_SVFDESCRIPTION",
                "SVF Player plays the SVF files that Vivado, ISE, Quartus, Diamond and Libero "
                "export. SHORT BUFFER: the adapter plays it as XSVF; LONG BUFFER: played here "
                "pin by pin, every TDO check named by its line.",
                "Download Mode",
                "ID_SVFMODELABEL",
                "ID_SVFDOWNLOADMODE",
                200,
                nullptr};
    svf.leftWhenStopped = "device left partly programmed: play the file again";
    svf.checkFile = checkSvf;
    rows.push_back(std::move(svf));

    return rows;
}

// The window's names of the vendor pages it has always had; a vendor page added with a
// method gets names made from its title.
struct KnownVendor {
    const char* title;
    const char* panelName;
    const char* bookName;
    bool fixedWidthTabs;
    bool multiLineTabs;
};
constexpr KnownVendor kKnownVendors[] = {
    {"XILINX", "ID_XILINX", "ID_XILINXPAGE", true, true},
    {"ALTERA", "ID_ALTERA", "IDALTERAPAGE", true, false},
    {"LATTICE", "ID_LATTICE", "ID_LATTICEPAGE", false, false},
};

std::vector<MethodRow>& table() {
    static std::vector<MethodRow> rows = builtInMethods();
    return rows;
}

std::size_t builtInCount() {
    static const std::size_t count = builtInMethods().size();
    return count;
}

}  // namespace

const char* outcomeName(JobResult::Outcome outcome) {
    switch (outcome) {
        case JobResult::Outcome::Succeeded:
            return "succeeded";
        case JobResult::Outcome::Failed:
            return "failed";
        case JobResult::Outcome::Stopped:
            return "stopped";
        case JobResult::Outcome::FileRefused:
            return "file refused";
        case JobResult::Outcome::PortError:
            return "port error";
    }
    return "failed";
}

const std::vector<MethodRow>& methodTable() {
    return table();
}

void addMethod(MethodRow row) {
    (void)builtInCount();
    table().push_back(std::move(row));
}

void removeAddedMethods() {
    table().erase(table().begin() + static_cast<std::ptrdiff_t>(builtInCount()), table().end());
}

const MethodRow* findMethod(MethodId id) {
    for (const MethodRow& row : table()) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

const MethodRow* findMethodByCliName(const std::string& name) {
    for (const MethodRow& row : table()) {
        if (name == row.cliName) {
            return &row;
        }
    }
    return nullptr;
}

const MethodRow* findMethodByJobCode(int code) {
    for (const MethodRow& row : table()) {
        if (row.jobCode == code || (row.eraseJobCode != 0 && row.eraseJobCode == code)) {
            return &row;
        }
    }
    return nullptr;
}

const MethodRow* methodAt(int index) {
    if (index < 0 || index >= static_cast<int>(table().size())) {
        return nullptr;
    }
    return &table()[static_cast<std::size_t>(index)];
}

int methodIndex(MethodId id) {
    for (std::size_t i = 0; i < table().size(); ++i) {
        if (table()[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int jobCode(MethodId id) {
    const MethodRow* row = findMethod(id);
    return row != nullptr ? row->jobCode : kNoSuchJob;
}

int eraseJobCode(MethodId id) {
    const MethodRow* row = findMethod(id);
    return row != nullptr ? row->eraseJobCode : 0;
}

std::vector<VendorPage> vendorPages() {
    std::vector<VendorPage> pages;
    for (const MethodRow& row : table()) {
        bool seen = false;
        for (const VendorPage& page : pages) {
            seen = seen || page.title == row.vendorTitle;
        }
        if (seen) {
            continue;
        }
        VendorPage page{row.vendorTitle, std::string("ID_") + row.vendorTitle,
                        std::string("ID_") + row.vendorTitle + "PAGE"};
        for (const KnownVendor& known : kKnownVendors) {
            if (page.title == known.title) {
                page.panelName = known.panelName;
                page.bookName = known.bookName;
                page.fixedWidthTabs = known.fixedWidthTabs;
                page.multiLineTabs = known.multiLineTabs;
            }
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

std::vector<const MethodRow*> methodsOfVendor(const std::string& vendorTitle) {
    std::vector<const MethodRow*> rows;
    for (const MethodRow& row : table()) {
        if (vendorTitle == row.vendorTitle) {
            rows.push_back(&row);
        }
    }
    return rows;
}

std::vector<int> romChoices(RomFamily family) {
    std::vector<int> types;
    if (family == RomFamily::SpiFlash) {
        for (int type = kFirstSpiRom; type <= kLastSpiRom; ++type) {
            types.push_back(type);
        }
    } else if (family == RomFamily::Epcs) {
        for (int type = kFirstEpcsRom; type <= kLastEpcsRom; ++type) {
            types.push_back(type);
        }
    }
    return types;
}

int defaultRomType(RomFamily family) {
    switch (family) {
        case RomFamily::SpiFlash:
            return kDefaultSpiRom;
        case RomFamily::Epcs:
            return kDefaultEpcsRom;
        case RomFamily::None:
            break;
    }
    return 0;
}

int jobModeValue(const MethodRow& row, int modePosition) {
    if (row.modes.empty()) {
        return row.letter;
    }
    if (modePosition < 0 || modePosition >= static_cast<int>(row.modes.size())) {
        modePosition = row.defaultMode;
    }
    return row.modes[static_cast<std::size_t>(modePosition)].value;
}

int jobRomType(const MethodRow& row, int romPosition) {
    const std::vector<int> types = romChoices(row.rom);
    if (types.empty()) {
        return 0;
    }
    if (romPosition < 0 || romPosition >= static_cast<int>(types.size())) {
        return defaultRomType(row.rom);
    }
    return types[static_cast<std::size_t>(romPosition)];
}

std::string fileExtension(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string extension = fileName.substr(dot);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

std::vector<const MethodRow*> methodsReadingFile(const std::string& fileName) {
    const std::string extension = fileExtension(fileName);
    std::vector<const MethodRow*> rows;
    if (extension.empty()) {
        return rows;
    }
    for (const MethodRow& row : methodTable()) {
        const auto reads = [&](const std::vector<std::string>& list) {
            return std::find(list.begin(), list.end(), extension) != list.end();
        };
        if (reads(row.extensions) || reads(row.alsoReads)) {
            rows.push_back(&row);
        }
    }
    return rows;
}

}  // namespace fennick
