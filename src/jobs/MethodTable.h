#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jobs/JobRequest.h"
#include "jobs/JobResult.h"
#include "link/RomTypes.h"
#include "log/LogSink.h"
#include "platform/SerialPort.h"
#include "platform/StopFlag.h"

namespace fennick {

// Which ROM table a method chooses from (see link/RomTypes.h).
enum class RomFamily { None, SpiFlash, Epcs };

// One download mode of a method with several (the XSVF player's buffers).
struct MethodMode {
    const char* cliName;  // "short"
    const char* label;    // the window's choice item, "SHORT BUFFER"
    int value;            // the job's mode argument
};

// What an engine is handed for one job: the request as the front end made it, the
// method's protocol letter, and the borrowed port, log sink and stop flag.
struct EngineCall {
    SerialPort* port = nullptr;
    JobRequest request;
    int letter = 0;  // the adapter protocol's command letter of the method (its row's)
    LogSink* log = nullptr;
    const StopFlag* stop = nullptr;
};

// Runs one job on the calling thread and says how it ended.
using EngineEntry = std::function<JobResult(const EngineCall&)>;

// Looks at a download's file before the port is opened: why it must not be sent, or an
// empty text. May stop early when the stop flag is set. `info` (may be null) gets the
// lines the method's own reader would show in the information box for a refused file
// (the position and key of a bad .bit header, the CRC lines of a damaged VME file).
using FileCheck =
    std::function<std::string(const std::string& fileName, const StopFlag* stop, LogSink* info)>;

struct FileInfo;  // jobs/FileInfo.h

// What `--info` and the window's File Info button are asked to describe.
struct DescribeCall {
    const std::string& fileName;
    std::uintmax_t size;             // the file's size in bytes
    RomType rom;                     // the chosen ROM, or none
    RomFamily family;                // the method's ROM table
    const StopFlag* stop = nullptr;  // set: end a long read early
};

// Adds the method's own lines about a file to `info` (ending each in "\n") and refuses
// the file (FileInfo::refuse) when the method's reader would.
using FileDescriber = std::function<void(FileInfo& info, const DescribeCall& call)>;

// A result code of a method's engine and the sentence that says it.
struct ResultSentence {
    int code;
    const char* text;
};

inline constexpr int kConnectorPins = 10;
using ConnectorPins = std::array<const char*, kConnectorPins>;
inline constexpr ConnectorPins kNoPins = {"", "", "", "", "", "", "", "", "", ""};

// The texts of a method's page in the window (the window names and lays out its controls).
struct MethodPageText {
    const char* caption = "";
    const char* description = nullptr;  // UTF-8; null: the page has no description
    // The option row: a choice of modes or ROM types (empty label: no row), followed by
    // the ERASE button for methods that erase.
    const char* optionLabel = "";
    int optionChoiceWidth = 0;
};

// Everything the front ends and the job runner know about one method: one definition per
// method, written with designated initializers.
struct MethodRow {
    MethodId id{};
    int jobCode = -1;      // the download's command code (negative: none)
    int eraseJobCode = 0;  // the erase-only job's code, 0 when the method does not erase

    const char* vendorTitle = "";  // the vendor page, "XILINX"
    const char* methodTitle = "";  // the method page, "SPI Direct"

    const char* cliName = "";     // --method NAME
    const char* cliFiles = "";    // the files it reads, for --help: ".pof .rpd .hex .hexout"
    const char* cliExample = "";  // one example command line for --help
    std::vector<std::string> extensions{};  // accepted file extensions, lower case with "."
    // Extensions the method also reads (as raw images) without claiming them: a method is
    // never inferred from such a file alone, since another method claims it too.
    std::vector<std::string> alsoReads{};
    const char* fileFilter = "";  // the file dialog's filter list, used as written

    RomFamily rom = RomFamily::None;
    std::vector<MethodMode> modes{};  // empty: the method has one way of running (mode 0)
    int defaultMode = 0;              // index into modes
    int letter = 0;                   // the adapter protocol's command letter, 0 for none

    ConnectorPins pins = kNoPins;  // the signal on connector pins 1-10

    MethodPageText page{};

    EngineEntry run{};    // the download
    EngineEntry erase{};  // the erase-only job; empty when the method does not erase
    // The check of a download's file before the port opens; empty: none.
    FileCheck checkFile{};
    // The method's lines in --info and File Info; empty: only the file's name and size.
    FileDescriber describe{};

    // The sentences of the engine's result codes (besides the job layer's own); with
    // `adapterStatuses`, any other code 1-255 is the adapter's final status byte.
    std::vector<ResultSentence> results{};
    bool adapterStatuses = false;
    // A non-zero result of this method's download is logged as "ERROR:<result>".
    bool logsErrorResult = false;

    // What a stopped download leaves behind, for its verdict ("flash partly written:
    // erase or program again"); null: the job did not finish, run it again.
    const char* leftWhenStopped = nullptr;
};

// A vendor page of the window, in the order of its first method in the table.
struct VendorPage {
    std::string title;
};

// The method table: the built-in methods in page order, then any added with addMethod.
const std::vector<MethodRow>& methodTable();
// The built-in methods' rows, in page order (one definition per method).
std::vector<MethodRow> builtInMethods();

// Adds a method at the end of the table (a test build's extra method, say). Its vendor
// page is created when no earlier row has the same vendor title. Not thread-safe: call it
// before any front end reads the table.
void addMethod(MethodRow row);
// Removes rows added with addMethod.
void removeAddedMethods();

const MethodRow* findMethod(MethodId id);
const MethodRow* findMethodByCliName(const std::string& name);
// The row whose download or erase-only job has this command code (the built-in methods'
// codes; an added method may have none).
const MethodRow* findMethodByJobCode(int code);
// The row at a method index (its position in the table), or null.
const MethodRow* methodAt(int index);
int methodIndex(MethodId id);
// The job codes of a method's download and erase-only job (0 when it does not erase).
int jobCode(MethodId id);
int eraseJobCode(MethodId id);

// The methods that read a file with this name's extension (lower-cased), claimed or also
// read: exactly one means the method follows from the file; none or several mean it must
// be given.
std::vector<const MethodRow*> methodsReadingFile(const std::string& fileName);
// The file name's extension, lower case with its ".", or empty.
std::string fileExtension(const std::string& fileName);

// The vendor pages in the order of their first method in the table.
std::vector<VendorPage> vendorPages();
// The rows of one vendor page, in table order.
std::vector<const MethodRow*> methodsOfVendor(const std::string& vendorTitle);

// The ROM types a method offers, in the order of its choice list.
std::vector<RomType> romChoices(RomFamily family);
// The ROM type selected when nothing else is chosen (no ROM for a method without one).
RomType defaultRomType(RomFamily family);

// The job's mode for the chosen mode position (0 for methods without modes); and its ROM type for
// the chosen position in its ROM choice list (0 for methods without a ROM).
int jobModeValue(const MethodRow& row, int modePosition);
RomType jobRomType(const MethodRow& row, int romPosition);

}  // namespace fennick
