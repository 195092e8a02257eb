/*
 * Builds the table of download methods, each row joining the texts, pins and file types of a
 * method with the functions that check its file and run it, and for the two flash methods erase
 * it. A run function gets an EngineCall, creates or calls the engine with the call's port, log and
 * stop flag, and reduces the engine's code to a JobResult with an outcome, a reason and a done
 * text. Shared helpers then correct that result when the adapter was lost. Their order matters,
 * since a later step overwrites what an earlier one decided.
 */
#include "jobs/FileInfo.h"
#include "jobs/MethodTable.h"
#include "jobs/WindowText.h"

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
#include "link/BufferMode.h"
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

// The XSVF and SVF download modes.
using job::kLongBuffer;
using job::kShortBuffer;

// Command letters of the streaming protocol.
constexpr int kLetterSpi = 'I';
constexpr int kLetterSlaveSerial = 'H';
constexpr int kLetterEpcs = 'L';
constexpr int kLetterPassiveSerial = 'M';

// Erase-only job codes.
constexpr int kEraseSpiFlashCode = 101;
// Both erase codes differ from the download codes 0 to 7 in the rows below; a new row's codes must
// not collide with either group.
constexpr int kEraseEpcsCode = 102;

// Returned when the engine of a job could not be created for lack of memory.
constexpr int kOutOfMemory = -1001;

// A JTAG configuration that ran to its end without configuring every device it set out to
// (the engine itself answers 0 for it).
constexpr int kJtagNotConfigured = -2;

// Shared by the four rows that work over JTAG: XSVF, JTAG configuration, VME and SVF. An empty
// string holds the place of a header pin that has no signal to name, so the later entries keep
// their positions.
constexpr ConnectorPins kJtagPins = {"TCK", "GND", "TDO", "+3.3V", "TMS", "", "", "", "TDI", "GND"};

// ---- file checks before the port opens ------------------------------------------------

std::string checkIntelHex(const std::string& fileName, const StopFlag* stop, LogSink*) {
    // The checks share one signature because each is stored in a row's checkFile; a parameter that
    // a check has no use for stays unnamed. The answer is the problem found, and an empty string
    // lets the file through.
    return filecheck::intelHexProblem(fileName, stop);
}

std::string checkBitstream(const std::string& fileName, const StopFlag*, LogSink* info) {
    return filecheck::bitstreamProblem(fileName, info);
}

std::string checkRawImage(const std::string& fileName, const StopFlag*, LogSink*) {
    return filecheck::rawImageProblem(fileName);
}

// Picks the check by the kind SRunner assigns to the file. The question goes to the engine's own
// class, so this function needs no list of extensions that could drift from the engine's.
std::string checkEpcsFile(const std::string& fileName, const StopFlag* stop, LogSink*) {
    switch (SRunner::kindOf(fileName)) {
        case SRunner::FileKind::Hex:
            return filecheck::intelHexProblem(fileName, stop);
        case SRunner::FileKind::Raw:
            return filecheck::rawImageProblem(fileName);
        case SRunner::FileKind::Pof:
            return filecheck::pofProblem(fileName);
    }
    // Reached when the kind is none of the three above; the empty string then raises no objection.
    return {};
}

// A description the run would fail on, or that configures nothing, never starts one; a
// description that does not read is refused with the reader's own messages.
std::string checkChainDescription(const std::string& fileName, const StopFlag*, LogSink* info) {
    return chainDescriptionProblem(fileName, info);
}

// Has the whole file summarised and keeps just the error text; the rest of the summary is dropped
// here. The stop flag goes along to the summary's reading.
std::string checkXsvf(const std::string& fileName, const StopFlag* stop, LogSink*) {
    return summariseXsvf(fileName, stop).error;
}

std::string checkVme(const std::string& fileName, const StopFlag* stop, LogSink* info) {
    return vmeFileProblem(fileName, stop, info);
}

// Both modes play every statement the file holds; what only SHORT cannot say is refused
// by the job itself, before any pin moves.
std::string checkSvf(const std::string& fileName, const StopFlag*, LogSink*) {
    // The deleter closes the file on every return below. A unique_ptr does not call its deleter
    // for a null pointer, so a failed open does not reach fclose.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openFile(fileName, "rb"), &std::fclose);
    if (!file) {
        return "the SVF file could not be opened";
    }
    jtag::SvfFileSummary summary;
    std::string error;
    // The error text is handed on only when the check fails, so anything left in it after a good
    // check cannot refuse the file.
    return jtag::checkSvfFile(file.get(), false, summary, error) ? std::string() : error;
}

// Creates the writer of a job (its image 2 MiB, or its ROM's size), lends it the port and the log
// sink, makes the call and destroys it.
template <typename Writer, typename Call>
JobResult runWriter(const EngineCall& call, Call entry) {
    // The writer lives until this function returns, which is after entry has built its result.
    // That result must therefore own its data and hold no pointer or reference into the writer.
    std::unique_ptr<Writer> writer;
    // Guards the construction alone: a bad_alloc thrown later, while entry runs the job, is not
    // turned into kOutOfMemory but passes on to the caller.
    try {
        writer = std::make_unique<Writer>();
    } catch (const std::bad_alloc&) {
        // The log sink may be null. The result below carries the reason in any case, so the
        // failure is reported without a log as well.
        if (call.log != nullptr) {
            call.log->writeLog("Not enough memory for the job.", true);
        }
        return JobResult::with(JobResult::Outcome::Failed, kOutOfMemory,
                               "not enough memory for the job");
    }
    // Port and log have to be set before entry is called, because the callables passed in start
    // the job at once. Both stay the caller's property.
    writer->setPort(call.port);
    writer->setLog(call.log);
    return entry(*writer);
}

// A streaming job that failed because the adapter went away says so, rather than that it
// stopped answering: the port saw the hang-up.
void failOnHangUp(JobResult& result, const SerialPort* port) {
    // Replaces the reason alone: the outcome and the code stay as they were. A refused file keeps
    // its own reason even when the port has hung up, since the file would be refused on any
    // adapter. A null port is accepted and changes nothing.
    if (!result.succeeded() && result.outcome != JobResult::Outcome::FileRefused &&
        port != nullptr && port->hungUp()) {
        result.reason = linkFailureReason(LinkFailure::Disconnected);
    }
}

// The result of a writer's download: its code, and what it sent where.
JobResult writerResult(int code, const WriterBase& writer, const std::string& where) {
    // Turns a streaming writer's code into a result. It reads the length and the port from the
    // writer, so it must be called while the writer still exists, which means inside the callable
    // given to runWriter.
    JobResult result = JobResult::fromCode(code);
    // A file that ends too early is the file's fault, not the link's. Setting FileRefused here,
    // ahead of failOnHangUp, also keeps the reason from being replaced by a disconnection.
    if (code == readstatus::kTruncated) {
        result.outcome = JobResult::Outcome::FileRefused;
    }
    if (result.succeeded()) {
        // The length is signed and is held at zero or above: without that, a length of -1 would
        // become 18446744073709551615 in the cast to uint64_t.
        const std::int32_t length = std::max<std::int32_t>(writer.dataLength(), 0);
        result.bytes = static_cast<std::uint64_t>(length);
        result.done = byteCount(length) + " " + where;
    }
    failOnHangUp(result, writer.port());
    return result;
}

// The erase counterpart of writerResult. There is no byte count to report and no file to refuse,
// so the code and a hang-up decide the whole result; the port comes in directly because nothing
// else is needed from the writer.
JobResult eraseResult(int code, RomType rom, const SerialPort* port) {
    JobResult result = JobResult::fromCode(code);
    if (result.succeeded()) {
        result.done = rom.name() + " erased";
    }
    failOnHangUp(result, port);
    return result;
}

// A bit-bang job whose link failed has failed, whatever its code says: the board did not
// get what the file holds.
void failOnLink(JobResult& result, LinkFailure failure) {
    // Stronger than failOnHangUp: it overrides a success and a refused file too, and clears the
    // done text so that a failed job doesn't claim to have finished. The code is left alone, so a
    // Failed outcome can go with code 0. Callers must run it after their other decisions on the
    // outcome.
    if (failure != LinkFailure::None) {
        result.outcome = JobResult::Outcome::Failed;
        result.reason = linkFailureReason(failure);
        result.done.clear();
    }
}

// Serves both modes. The engine's code gives the first result, the mismatch text or the mode may
// sharpen its reason, and a link failure overrides both.
JobResult runXsvf(const EngineCall& call) {
    LinkFailure failure = LinkFailure::None;
    std::string mismatch;
    JobResult result =
        JobResult::fromCode(runXsvfJob(call.port, call.request.fileName, call.request.mode,
                                       call.log, call.stop, &failure, &mismatch));
    // A mismatch text from the player is the most exact reason and wins. Without one, a TDO
    // failure in a mode other than LONG BUFFER gets the table's sentence and the advice to use
    // LONG BUFFER. Other codes keep the reason that fromCode gave them.
    if (!mismatch.empty()) {
        result.reason = mismatch;
    } else if (call.request.mode != kLongBuffer &&
               (result.code == xsvf::kErrorTdoMismatch || result.code == xsvf::kErrorMaxRetries)) {
        result.reason = resultSentence(MethodId::Xsvf, result.code) +
                        " (the adapter plays the file and cannot say where; LONG BUFFER names "
                        "the command and the bits)";
    }
    // Has to come before the done text is chosen: a run that answered success over a lost link is
    // turned into a failure here and so does not get "played".
    failOnLink(result, failure);
    if (result.succeeded()) {
        result.done = call.request.mode == kLongBuffer ? "XSVF file played"
                                                       : "XSVF file played by the adapter";
    }
    return result;
}

JobResult runSpiFlash(const EngineCall& call) {
    const RomType rom = call.request.rom;
    // Capturing by reference is fine because runWriter calls the lambda before it returns; call
    // and rom outlive it.
    return runWriter<XSPIWriter>(call, [&](XSPIWriter& w) {
        // runJob is an argument of writerResult, so the download has ended before writerResult
        // asks the same writer for its length and its port.
        return writerResult(w.runJob(call.request.fileName, call.letter, rom, false, call.stop), w,
                            "written to " + rom.name());
    });
}

// Uses the same writer class and command letter as the download; the request supplies the flash
// type, and its file name is not looked at.
JobResult eraseSpiFlash(const EngineCall& call) {
    const RomType rom = call.request.rom;
    return runWriter<XSPIWriter>(call, [&](XSPIWriter& w) {
        return eraseResult(w.eraseRom(call.letter, rom, call.stop), rom, call.port);
    });
}

// The slave-serial path has no ROM type: the stream goes to the FPGA itself, so the done text
// names the FPGA where the flash jobs name a device type.
JobResult runSlaveSerial(const EngineCall& call) {
    return runWriter<XPSerialWriter>(call, [&](XPSerialWriter& w) {
        return writerResult(w.runSlaveSerial(call.request.fileName, call.letter, call.stop), w,
                            "sent to the FPGA");
    });
}

// Judges the run in layers, each able to overwrite the one before: the engine's code, the outcome
// of each device, a chain failure, a refusal of the file, and last the state of the link. Moving
// one of these steps changes which reason the user reads.
JobResult runJtagConfiguration(const EngineCall& call) {
    return runWriter<JRunner>(call, [&](JRunner& w) {
        JobResult result =
            JobResult::fromCode(w.runConfiguration(call.request.fileName, call.stop));
        int configured = 0;
        std::string notConfigured;
        for (const JRunner::DeviceOutcome& device : w.deviceOutcomes()) {
            // Every device the engine reports goes into the result, whether the run succeeded or
            // not, so a partial failure still shows which devices were configured.
            result.devices.push_back({device.device, device.configured});
            if (device.configured) {
                ++configured;
            } else {
                // Builds the list for the reason text. If devices 1 and 3 fail, the first gives
                // "#1" and the second adds ", #3", for "#1, #3".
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
            // No device failed, yet none was configured either, so the run had nothing it could
            // configure. That counts as a failure, because the board is no further than before.
            result.outcome = JobResult::Outcome::Failed;
            result.code = kJtagNotConfigured;
            // The chain description is asked first why it offers no device to configure; the
            // general sentence below stands in when it has no answer.
            result.reason = configurableDevicesProblem(w.chainDescription());
            if (result.reason.empty()) {
                result.reason = "no device was configured";
            }
        } else if (result.succeeded()) {
            // One configured device gives "1 device configured", two give "2 devices configured".
            // The zero case was taken by the branch above.
            result.done = std::to_string(configured) + (configured == 1 ? " device" : " devices") +
                          " configured";
        }
        // Replaces the reason, whichever branch above set it, and leaves the outcome and the code
        // as they are.
        if (!w.chainFailure().empty()) {
            result.reason = w.chainFailure();
        }
        // Comes after the chain failure so that a refusal of the file has the last word of the
        // two. It sets the outcome as well, which the chain failure does not.
        if (!w.fileRefusal().empty()) {
            result.outcome = JobResult::Outcome::FileRefused;
            result.reason = w.fileRefusal();
        }
        // Last on purpose: with the link gone, even a refusal or a full count of configured
        // devices becomes a failure with the link's reason.
        failOnLink(result, w.linkFailure());
        return result;
    });
}

// The Altera twin of runSpiFlash: the same call shape and result handling, with SRunner as the
// writer and the EPCS type taken from the request.
JobResult runEpcs(const EngineCall& call) {
    const RomType rom = call.request.rom;
    return runWriter<SRunner>(call, [&](SRunner& w) {
        return writerResult(w.runJob(call.request.fileName, call.letter, rom, false, call.stop), w,
                            "written to " + rom.name());
    });
}

// As in eraseSpiFlash, the ROM type and the letter are all the request has to supply; the result
// names the device that was erased.
JobResult eraseEpcs(const EngineCall& call) {
    const RomType rom = call.request.rom;
    return runWriter<SRunner>(call, [&](SRunner& w) {
        return eraseResult(w.eraseRom(call.letter, rom, call.stop), rom, call.port);
    });
}

// Like runSlaveSerial, this sends a file straight to the FPGA without a ROM type, here through
// MicroBlaster.
JobResult runPassiveSerial(const EngineCall& call) {
    return runWriter<MicroBlaster>(call, [&](MicroBlaster& w) {
        return writerResult(w.runPassiveSerial(call.request.fileName, call.letter, call.stop), w,
                            "sent to the FPGA");
    });
}

JobResult runVme(const EngineCall& call) {
    // This engine takes the port, the log and the stop flag in the job call itself, so it does not
    // go through runWriter, which needs a class with setPort and setLog.
    auto engine = std::make_unique<ispVME>();
    const int code = engine->runVmeJob(call.port, call.request.fileName, call.log, call.stop);
    // Filled in by hand and not by fromCode, because the code alone does not decide: 1 is a
    // success when PASS was shown and a refused file name when it was not.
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
        // No reason is set here: the code stays in the result, and the row's table has a sentence
        // for each of these three codes.
        result.outcome = JobResult::Outcome::FileRefused;
    } else {
        // Takes every remaining case, including a negative code that came with a PASS: passed()
        // with -1 fails the first test, matches no file code and ends here as Failed.
        result.outcome = JobResult::Outcome::Failed;
    }
    // Runs after the PASS test, so a PASS over a link that failed is not reported as a success.
    failOnLink(result, engine->linkFailure());
    return result;
}

// Runs the file in either mode. The engine hands back a code, a message, a summary and the link's
// state, and these are weighed in that order, with the link overriding the rest.
JobResult runSvf(const EngineCall& call) {
    std::string message;
    jtag::SvfFileSummary summary;
    LinkFailure failure = LinkFailure::None;
    const int code = jtag::runSvfJob(call.port, call.request.fileName, call.request.mode, call.log,
                                     call.stop, message, &summary, &failure);
    JobResult result = JobResult::fromCode(code);
    // The engine's own message replaces the reason from fromCode, whether or not it holds text;
    // the branches below may replace it again.
    result.reason = message;
    // These two codes blame the file, so the outcome becomes FileRefused while the engine's
    // message stays as the reason.
    if (code == jtag::svf::kFileNotOpened || code == jtag::svf::kFileError) {
        result.outcome = JobResult::Outcome::FileRefused;
    } else if (code == jtag::svf::kTdoMismatch && call.request.mode != kLongBuffer) {
        result.reason =
            "TDO did not match the expected value (the adapter plays the file and cannot say "
            "where; LONG BUFFER names the line)";
    }
    // As in runXsvf, this precedes the choice of the done text, so a lost link cannot end in
    // "played".
    failOnLink(result, failure);
    if (result.succeeded()) {
        if (call.request.mode == kLongBuffer) {
            result.done = "SVF file played";
        } else {
            result.done = "SVF file played by the adapter";
            // Instruction compares that the XSVF stream could not carry are owned up to in the
            // success text. With 3 of them it reads "SVF file played by the adapter (3 SIR
            // compares not checked: XSVF cannot)".
            if (summary.irCompares != 0) {
                result.done += " (" + std::to_string(summary.irCompares) +
                               " SIR compares not checked: XSVF cannot)";
            }
        }
    }
    return result;
}

// ---- result sentences of the engines that are not streaming writers -----------------

// XSVF: the player's results (played here or on the adapter) and the stream's end.
const std::vector<ResultSentence>& xsvfSentences() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. The initialisation of a local static is thread-safe in C++.
    static const std::vector<ResultSentence> sentences = {
        {1, "the XSVF file could not be opened, or the player met an unknown error"},
        {2, "TDO did not match the expected value"},
        {3, "TDO did not match the expected value after every retry"},
        {4, "the file holds an XSVF command the player does not know"},
        {5, "the file asks for a TAP state that does not exist"},
        {6, "a shift in the file is longer than the player can hold"},
        {-3, "the stream ended early: the adapter stopped asking for data, or asked past the end"},
    };
    return sentences;
}

// SVF: LONG plays here, SHORT gets the adapter's XSVF player's result.
const std::vector<ResultSentence>& svfSentences() {
    // Codes 2 to 6 and -3 carry the same meanings as in the XSVF table, since SHORT BUFFER reports
    // the same player's results. Code 1 speaks of the file alone here, and 7 and -4 exist just for
    // SVF.
    static const std::vector<ResultSentence> sentences = {
        {1, "the SVF file could not be opened"},
        {2, "TDO did not match the expected value"},
        {3, "TDO did not match the expected value after every retry"},
        {4, "the adapter's player met an XSVF command it does not know"},
        {5, "the adapter's player was asked for a TAP state that does not exist"},
        {6, "a shift is longer than the adapter's player can hold"},
        {7, "the SVF file is malformed or asks for something the player cannot do"},
        {-3, "the stream ended early: the adapter stopped asking for data, or asked past the end"},
        {-4, "the adapter went away or stopped answering"},
    };
    return sentences;
}

// ---- the methods, in page order --------------------------------------------------------

MethodRow xsvfMethod() {
    // Designated initialisers must follow the order in which MethodRow declares its members. A
    // member that is left out keeps its default, which is how a row says that it has no erase, no
    // ROM family or no command letter. This is the one row that sets logsErrorResult.
    return {
        .id = MethodId::Xsvf,
        .jobCode = 0,
        .vendorTitle = FENNICK_TEXT("XILINX"),
        .methodTitle = FENNICK_TEXT("XSVF Player"),
        .cliName = "xsvf",
        .cliFiles = ".xsvf",
        .cliExample = "fennick-cli --port ttyACM0 --method xsvf --mode long design.xsvf",
        .extensions = {".xsvf"},
        .fileFilter = "XSVF files (*.xsvf)|*.xsvf|All files (*.*)|*.*",
        .modes = {{"short", FENNICK_TEXT("SHORT BUFFER"), kShortBuffer},
                  {"long", FENNICK_TEXT("LONG BUFFER"), kLongBuffer}},
        .pins = kJtagPins,
        .page = {.caption = FENNICK_TEXT("Xsvf Filename"),
                 .description = FENNICK_TEXT(
                     "Plays an XSVF file (.xsvf) over JTAG. SHORT BUFFER streams it to the "
                     "adapter, which plays it; LONG BUFFER plays it here pin by pin and names "
                     "the command of a failed TDO check. Connect the JTAG pins shown below to "
                     "the board's JTAG header."),
                 .optionLabel = FENNICK_TEXT("Download Mode"),
                 .optionChoiceWidth = 200},
        .run = runXsvf,
        .checkFile = checkXsvf,
        .describe = describe::xsvf,
        .results = joinSentences({xsvfSentences(), adapterStatusSentences()}),
        .adapterStatuses = true,
        .logsErrorResult = true,
        .leftWhenStopped = "device left partly programmed: play the file again",
    };
}

MethodRow spiFlashMethod() {
    // The erase function and eraseJobCode belong together: this row and the EPCS row set both, the
    // others neither. The ROM family names the group of flash types offered, and the letter
    // reaches XSPIWriter through the EngineCall for downloads and erases alike.
    return {
        .id = MethodId::SpiFlash,
        .jobCode = 1,
        .eraseJobCode = kEraseSpiFlashCode,
        .vendorTitle = FENNICK_TEXT("XILINX"),
        .methodTitle = FENNICK_TEXT("SPI Direct"),
        .cliName = "spi",
        .cliFiles = ".mcs",
        .cliExample = "fennick-cli --port ttyACM0 --method spi --rom M25P16 design.mcs",
        .extensions = {".mcs"},
        .fileFilter = "PROM files (*.mcs)|*.mcs|All files (*.*)|*.*",
        .rom = RomFamily::SpiFlash,
        .letter = kLetterSpi,
        .pins = {"SCK", "GND", "MISO", "+3.3V", "CSO_B", "PROG_B", "", "", "MOSI", "GND"},
        .page = {.caption = FENNICK_TEXT("Intel HEX Filename (.mcs)"),
                 .description = FENNICK_TEXT(
                     "Programs an M25P-family SPI configuration flash (the type chosen below) "
                     "from an Intel HEX file (.mcs); ERASE erases the whole flash. Connect the "
                     "pins shown below to the flash's SPI lines and to the FPGA's PROG_B."),
                 .optionLabel = FENNICK_TEXT("SPI FlashROM TYPE"),
                 .optionChoiceWidth = 110},
        .run = runSpiFlash,
        .erase = eraseSpiFlash,
        .checkFile = checkIntelHex,
        .describe = describe::intelHex,
        .results = joinSentences({writerResultSentences(), adapterStatusSentences()}),
        .adapterStatuses = true,
        .leftWhenStopped = "flash partly written: erase or program again",
    };
}

MethodRow slaveSerialMethod() {
    // With no modes and no ROM family there is nothing to choose, so the page has no option label
    // or width. The check is the one for bitstreams, while the passive-serial row uses the check
    // for raw images.
    return {
        .id = MethodId::SlaveSerial,
        .jobCode = 2,
        .vendorTitle = FENNICK_TEXT("XILINX"),
        .methodTitle = FENNICK_TEXT("Slave Serial"),
        .cliName = "slave-serial",
        .cliFiles = ".bit",
        .cliExample = "fennick-cli --port ttyACM0 --method slave-serial design.bit",
        .extensions = {".bit"},
        .fileFilter = "Raw Binary files (*.bit)|*.bit|All files (*.*)|*.*",
        .letter = kLetterSlaveSerial,
        .pins = {"CCLK", "GND", "DONE", "+3.3V", "PROG_B", "", "INIT_B", "", "DI", "GND"},
        .page = {.caption = FENNICK_TEXT("Raw Binary Filename"),
                 .description = FENNICK_TEXT(
                     "Configures a Xilinx FPGA in slave-serial mode from a bitstream file "
                     "(.bit). Connect the pins shown below (PROG_B, INIT_B, CCLK, DI, DONE) "
                     "and set the FPGA's mode pins to slave serial.")},
        .run = runSlaveSerial,
        .checkFile = checkBitstream,
        .describe = describe::bitstream,
        .results = joinSentences({writerResultSentences(), adapterStatusSentences()}),
        .adapterStatuses = true,
        .leftWhenStopped = "FPGA not configured: download again",
    };
}

MethodRow jtagConfigurationMethod() {
    // The result table holds the engine's -1 and the -2 that runJtagConfiguration puts in as
    // kJtagNotConfigured; the constant and this sentence must change together. Adapter status
    // sentences are not joined in, and adapterStatuses is left at its default.
    return {
        .id = MethodId::JtagConfiguration,
        .jobCode = 3,
        .vendorTitle = FENNICK_TEXT("ALTERA"),
        .methodTitle = FENNICK_TEXT("JRunner"),
        .cliName = "jrunner",
        .cliFiles = ".cdf (naming .rbf files)",
        .cliExample = "fennick-cli --port ttyACM0 --method jrunner chain.cdf",
        .extensions = {".cdf"},
        .fileFilter = "CDF files (*.cdf)|*.cdf|All files (*.*)|*.*",
        .pins = kJtagPins,
        .page = {.caption = FENNICK_TEXT("Chain Description Filename"),
                 .description = FENNICK_TEXT(
                     "Configures the Altera FPGAs of a JTAG chain from a chain description "
                     "file (.cdf), which names each device's .rbf file; the chain is checked "
                     "against the file first. Connect the JTAG pins shown below to the board's "
                     "JTAG header.")},
        .run = runJtagConfiguration,
        .checkFile = checkChainDescription,
        .describe = describe::chainDescription,
        .results = {{-1, "the chain description, the chain check or a programming file failed"},
                    {-2, "a device of the chain was not configured"}},
        .leftWhenStopped = "chain not fully configured: run the job again",
    };
}

MethodRow epcsMethod() {
    // The .rbf extension is listed under extensions in the passive-serial row, so here it appears
    // under alsoReads, apart from the four this method names as its own. The file check sorts the
    // formats out by kind, since one row covers POF, Intel HEX and raw data.
    return {
        .id = MethodId::Epcs,
        .jobCode = 4,
        .eraseJobCode = kEraseEpcsCode,
        .vendorTitle = FENNICK_TEXT("ALTERA"),
        .methodTitle = FENNICK_TEXT("SRunner"),
        .cliName = "srunner",
        .cliFiles = ".pof .rpd .hex .hexout",
        .cliExample = "fennick-cli --port ttyACM0 --method srunner --rom EPCS16 design.pof",
        .extensions = {".pof", ".rpd", ".hex", ".hexout"},
        // Any file that is neither POF nor Intel HEX goes into the flash as it is.
        .alsoReads = {".rbf"},
        .fileFilter =
            "Programmer files (*.pof,*.rpd,*.hexout,*.hex)|*.pof;*.rpd;*.hexout;*.hex|"
            "Programmer Object files (*.pof)|*.pof|Raw Programming Data files (*.rpd)|*.rpd|"
            "Hexadecimal files (*.hex,*.hexout)|*.hex;*.hexout|All files (*.*)|*.*",
        .rom = RomFamily::Epcs,
        .letter = kLetterEpcs,
        .pins = {"DCLK", "GND", "CONF_DONE", "+3.3V", "nCONFIG", "nCE", "DATAO", "nCS", "ASDI",
                 "GND"},
        .page = {.caption = FENNICK_TEXT("Raw Programming Data Filename"),
                 .description = FENNICK_TEXT(
                     "Programs an EPCS configuration flash (active serial) from a .pof, .rpd, "
                     ".hex or .hexout file; ERASE erases the whole chosen EPCS device. Connect "
                     "the pins shown below to the board's active-serial header."),
                 .optionLabel = FENNICK_TEXT("EPCS FlashROM TYPE"),
                 .optionChoiceWidth = 110},
        .run = runEpcs,
        .erase = eraseEpcs,
        .checkFile = checkEpcsFile,
        .describe = describe::epcsFile,
        .results = joinSentences({writerResultSentences(), adapterStatusSentences()}),
        .adapterStatuses = true,
        .leftWhenStopped = "flash partly written: erase or program again",
    };
}

MethodRow passiveSerialMethod() {
    // The raw-image check is the same one the EPCS row applies to raw files. Results come from the
    // common writer and adapter tables, as for the other streaming writers, because
    // runPassiveSerial reports through writerResult.
    return {
        .id = MethodId::PassiveSerial,
        .jobCode = 5,
        .vendorTitle = FENNICK_TEXT("ALTERA"),
        .methodTitle = FENNICK_TEXT("MicroBlaster"),
        .cliName = "microblaster",
        .cliFiles = ".rbf",
        .cliExample = "fennick-cli --port ttyACM0 --method microblaster design.rbf",
        .extensions = {".rbf"},
        .fileFilter = "Raw Binary files (*.rbf)|*.rbf|All files (*.*)|*.*",
        .letter = kLetterPassiveSerial,
        .pins = {"DCLK", "GND", "CONF_DONE", "+3.3V", "nCONFIG", "", "nSTATUS", "", "DATAO", "GND"},
        .page = {.caption = FENNICK_TEXT("Raw Binary Filename"),
                 .description = FENNICK_TEXT(
                     "Configures an Altera FPGA in passive-serial mode from a raw binary file "
                     "(.rbf). Connect the pins shown below (nCONFIG, nSTATUS, DCLK, DATA0, "
                     "CONF_DONE) and set the FPGA's MSEL pins to passive serial.")},
        .run = runPassiveSerial,
        .checkFile = checkRawImage,
        .describe = describe::rawImage,
        .results = joinSentences({writerResultSentences(), adapterStatusSentences()}),
        .adapterStatuses = true,
        .leftWhenStopped = "FPGA not configured: download again",
    };
}

MethodRow vmeMethod() {
    // The sentence for code 1 describes the case with a PASS; when the same code means a refused
    // file name, runVme has already set a reason of its own. The codes -2, -3 and -6 are those it
    // reports as a refused file.
    return {
        .id = MethodId::Vme,
        .jobCode = 6,
        .vendorTitle = FENNICK_TEXT("LATTICE"),
        .methodTitle = FENNICK_TEXT("ispVME ( JTAG / ISC 1532 )"),
        .cliName = "vme",
        .cliFiles = ".vme",
        .cliExample = "fennick-cli --port ttyACM0 --method vme design.vme",
        .extensions = {".vme"},
        .fileFilter = "VME files (*.vme)|*.vme|All files (*.*)|*.*",
        .pins = kJtagPins,
        .page = {.caption = FENNICK_TEXT("VME Filename"),
                 .description = FENNICK_TEXT(
                     "Plays a Lattice VME file (.vme) over JTAG (IEEE 1532 ISC programming); "
                     "the file's CRC is checked before it starts. Connect the JTAG pins shown "
                     "below to the board's JTAG header.")},
        .run = runVme,
        .checkFile = checkVme,
        .describe = describe::vme,
        .results = {{1, "the USERCODE matched: the device already holds this design"},
                    {-1, "verification failed: TDO did not match"},
                    {-2, "the VME file could not be opened"},
                    {-3, "the file is not a VME file of a known version"},
                    {-4, "the VME file is malformed, or the run was stopped"},
                    {-5, "the VME file asks for an option the player does not have"},
                    {-6, "the VME file's CRC does not match: the file is damaged"}},
        .leftWhenStopped = "device left partly programmed: play the file again",
    };
}

// Vendor-neutral JTAG: every vendor tool exports SVF.
MethodRow svfMethod() {
    // The modes use the same names and values as the XSVF row. runSvf tests for kLongBuffer alone
    // and treats any other value as playing on the adapter, so a third mode would need a change
    // there too.
    return {
        .id = MethodId::Svf,
        .jobCode = 7,
        .vendorTitle = FENNICK_TEXT("JTAG"),
        .methodTitle = FENNICK_TEXT("SVF Player"),
        .cliName = "svf",
        .cliFiles = ".svf",
        .cliExample = "fennick-cli --port ttyACM0 --method svf --mode long design.svf",
        .extensions = {".svf"},
        .fileFilter = "SVF files (*.svf)|*.svf|All files (*.*)|*.*",
        .modes = {{"short", FENNICK_TEXT("SHORT BUFFER"), kShortBuffer},
                  {"long", FENNICK_TEXT("LONG BUFFER"), kLongBuffer}},
        .pins = kJtagPins,
        .page = {.caption = FENNICK_TEXT("Svf Filename"),
                 .description = FENNICK_TEXT(
                     "Plays the SVF files (.svf) that Vivado, ISE, Quartus, Diamond and Libero "
                     "export. SHORT BUFFER: the adapter plays it as XSVF; LONG BUFFER: played "
                     "here pin by pin, every TDO check named by its line. Connect the JTAG "
                     "pins shown below to the board's JTAG header."),
                 .optionLabel = FENNICK_TEXT("Download Mode"),
                 .optionChoiceWidth = 200},
        .run = runSvf,
        .checkFile = checkSvf,
        .describe = describe::svf,
        .results = joinSentences({svfSentences(), adapterStatusSentences()}),
        .adapterStatuses = true,
        .leftWhenStopped = "device left partly programmed: play the file again",
    };
}

}  // namespace

std::vector<MethodRow> builtInMethods() {
    // Each call builds the rows anew and hands them over by value. They go in by jobCode, 0 to 7,
    // and a method is part of the table only if it is pushed here.
    std::vector<MethodRow> rows;
    rows.push_back(xsvfMethod());
    rows.push_back(spiFlashMethod());
    rows.push_back(slaveSerialMethod());
    rows.push_back(jtagConfigurationMethod());
    rows.push_back(epcsMethod());
    rows.push_back(passiveSerialMethod());
    rows.push_back(vmeMethod());
    rows.push_back(svfMethod());
    return rows;
}

}  // namespace fennick
