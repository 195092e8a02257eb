/*
 * Turns a programming file into a readable text and a verdict for a chosen method and ROM.
 * describeFile first checks that the file can be read, then lets the method's row call one of the
 * functions in the describe namespace, which pass the call's fields on to a describer for the
 * format. The describers share one FileInfo: they append lines to its text and hand a reason to
 * refuse() when the file does not suit. The method's own file check runs after that, and the stop
 * flag is read last, because a stop during either step makes the verdict worthless.
 */
#include "jobs/FileInfo.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <system_error>
#include <vector>

#include "altera/AlteraDeviceTable.h"
#include "altera/ChainDescription.h"
#include "altera/ChainFileCheck.h"
#include "altera/ProgrammingFileLocator.h"
#include "altera/SRunner.h"
#include "jtag/SvfTransport.h"
#include "lattice/VmeCodes.h"
#include "lattice/VmeFileCheck.h"
#include "lattice/ispVME.h"
#include "link/RomTypes.h"
#include "platform/Host.h"
#include "writers/BitstreamReader.h"
#include "writers/ByteFile.h"
#include "writers/FileChecks.h"
#include "writers/IntelHexReader.h"
#include "writers/PofReader.h"
#include "writers/RawImageReader.h"
#include "writers/WriterBase.h"
#include "xilinx/XsvfPlayer.h"
#include "xilinx/XsvfSummary.h"

namespace fennick {

namespace {

// The image every streaming writer loads its file into.
using Image = std::vector<std::uint8_t>;

// Formats into a fixed buffer, so a result is cut at 255 characters. The arguments go through C
// varargs: they must be numbers or C strings that match the pattern, not a std::string.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
    // snprintf returns the length the whole text would have had, which can exceed the buffer. The
    // min keeps the copy inside it: a 300 character result gives 255. A negative return is a
    // formatting error and gives an empty string.
    return n < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(n, sizeof buffer - 1));
}

// Pads to eight digits but does not cut: 0x1F prints as 0x0000001F, and an address above 32 bits
// prints with all its digits.
std::string hex32(std::uint64_t value) {
    return format("0x%08" PRIX64, value);
}

// Collects what a reader writes to the log and the information box, without stamps.
class CollectingSink : public LogSink {
  public:
    // Log and information box lines land in one list in the order they arrive, so describeChain
    // can take the last one as the reason for a refusal.
    void writeLog(const std::string& text, bool) override { add(text); }
    void writeInfo(const std::string& text, bool) override { add(text); }
    void showProgress(std::int32_t, std::int32_t) override {}
    void clearInfo() override {}
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    // Splits the text at line ends and drops empty pieces: "a\n\nb\n" stores "a" and "b".
    void add(const std::string& text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            // Without a further line end, find gives npos. Taking the text's size instead ends the
            // loop, as npos + 1 would wrap to 0 and start over.
            const std::size_t end = std::min(text.find('\n', start), text.size());
            if (end > start) {
                lines_.push_back(text.substr(start, end - start));
            }
            start = end + 1;
        }
    }
    std::vector<std::string> lines_;
};

void refuse(FileInfo& info, std::string reason) {
    info.refuse(std::move(reason));
}

// The image a streaming writer loads the file into: 2 MiB, or the ROM's size when that is
// larger; with no ROM chosen, the largest ROM's of the method.
Image imageFor(RomType rom, RomFamily family) {
    // The method's default capacity is the floor: a smaller ROM does not shrink the image. File
    // data that fits the image but not the ROM is therefore loaded, and checkImage can name the
    // ROM in its refusal.
    std::int32_t capacity = kImageCapacity;
    if (!rom.isNone()) {
        capacity = imageCapacityFor(rom);
    } else if (family != RomFamily::None) {
        for (const RomType choice : romChoices(family)) {
            capacity = std::max(capacity, imageCapacityFor(choice));
        }
    }
    // 0xFF is what erased flash reads, so bytes the file does not set look like untouched flash.
    return Image(static_cast<std::size_t>(capacity), 0xFF);
}

// The common refusals of an image loaded by a streaming writer.
void checkImage(FileInfo& info, const ReadOutcome& read, RomType rom, const Image& image) {
    // The tests form one chain, so at most one reason is given here. The status comes first
    // because a length is worth judging only after a complete load. A length equal to the ROM's
    // size passes.
    if (read.status == readstatus::kBeyondImage) {
        refuse(info, "the file holds data beyond the " +
                         imageSizeText(static_cast<std::int64_t>(image.size())) + " image");
    } else if (read.status != readstatus::kLoaded) {
        refuse(info, "Invalid file format.");
    } else if (read.dataLength <= 0) {
        // The writer's own words for it.
        refuse(info, "Data lenth is zero.");
    } else if (!rom.isNone() && read.dataLength > rom.size()) {
        refuse(info, "File size is bigger than ROM size. (" + rom.name() + " holds " +
                         std::to_string(rom.size()) + " bytes)");
    }
}

// "fits: M25P40 and larger" for the flash methods when no ROM was chosen.
std::string smallestRomLine(RomFamily family, std::int32_t dataLength) {
    if (family == RomFamily::None) {
        return {};
    }
    // Takes the first choice that is large enough, so the line is true only while romChoices lists
    // the ROMs from small to large.
    for (const RomType rom : romChoices(family)) {
        if (rom.size() >= dataLength) {
            return "Smallest ROM that holds it: " + rom.name() + "\n";
        }
    }
    return "No ROM of the method holds it.\n";
}

// A chosen ROM is shown with its size even when the file is too long for it; checkImage does the
// refusing.
std::string romLine(RomType rom, std::int32_t dataLength, RomFamily family) {
    if (!rom.isNone()) {
        return "ROM: " + rom.name() + " (" + std::to_string(rom.size()) + " bytes)\n";
    }
    return smallestRomLine(family, dataLength);
}

// --- Intel HEX ------------------------------------------------------------------------

// The address ranges a HEX file fills, read by the loading rules of IntelHexReader (the
// reader itself only keeps the image).
struct HexSummary {
    // Counts the records of all types, those with a wrong checksum included.
    std::uint64_t records = 0;
    std::uint64_t checksumErrors = 0;
    // The sum of the data records' counts. Bytes written twice by overlapping records count twice
    // here, but once in the ranges.
    std::uint64_t dataBytes = 0;
    // The ranges neither overlap nor touch: addRange merges them as they come in. The end is
    // exclusive, so a range's size is end minus first.
    std::map<std::uint64_t, std::uint64_t> ranges;  // first address -> one past the last
};

// Reads the file a second time, apart from IntelHexReader::load, to learn where the data lies. A
// change to the reader's rules for record types or base addresses has to be made here too, or the
// ranges shown will not match the image.
HexSummary summariseHex(const std::string& fileName) {
    HexSummary summary;
    ByteFile file(fileName);
    // Added to the address of the data records that follow, until another extended address record
    // replaces it.
    std::uint64_t base = 0;
    const auto readByte = [&](unsigned& sum) {
        const int high = file.next();
        const int low = file.next();
        // The mask keeps the value within 0 to 255 whatever digitValue gives for a character that
        // is no hex digit.
        const int value =
            (IntelHexReader::digitValue(high) * 16 + IntelHexReader::digitValue(low)) & 0xFF;
        sum += static_cast<unsigned>(value);
        return value;
    };
    // Adds first up to, but not including, end, and needs end > first. With 0-32 and 48-64 stored,
    // adding 32-48 finds 0-32 as the range before it, extends that to 48, then absorbs 48-64,
    // which leaves the single range 0-64.
    const auto addRange = [&](std::uint64_t first, std::uint64_t end) {
        // Records are almost always in order: extend the range that ends where this starts.
        auto next = summary.ranges.upper_bound(first);
        if (next != summary.ranges.begin()) {
            auto previous = std::prev(next);
            if (previous->second >= first) {
                previous->second = std::max(previous->second, end);
                next = std::next(previous);
                // The longer range may now reach one or more of its followers. erase returns the
                // next entry, which keeps the iterator usable.
                while (next != summary.ranges.end() && next->first <= previous->second) {
                    previous->second = std::max(previous->second, next->second);
                    next = summary.ranges.erase(next);
                }
                return;
            }
        }
        // No stored range reaches this start, so the key is new and emplace does insert. A map key
        // cannot be changed, so a follower that touches the new range is merged into this entry
        // and erased, not moved down.
        auto inserted = summary.ranges.emplace(first, end).first;
        auto after = std::next(inserted);
        while (after != summary.ranges.end() && after->first <= inserted->second) {
            inserted->second = std::max(inserted->second, after->second);
            after = summary.ranges.erase(after);
        }
    };
    for (;;) {
        int c = file.next();
        // Whatever stands between records, such as line ends, is skipped up to the next colon.
        while (c != ByteFile::kEnd && c != ':') {
            c = file.next();
        }
        if (c == ByteFile::kEnd) {
            break;
        }
        unsigned sum = 0;
        const int count = readByte(sum);
        const int address = readByte(sum) * 256 + readByte(sum);
        const int type = readByte(sum);
        // The payload length follows the record type: an extended address is read as two bytes and
        // an end record as none, whatever the count field says. A wrong length here would take the
        // checksum from the wrong place.
        int dataBytes = count;
        if (type == IntelHexReader::kExtendedSegment || type == IntelHexReader::kExtendedLinear) {
            dataBytes = 2;
        } else if (type == IntelHexReader::kEndOfFile) {
            dataBytes = 0;
        }
        // Only the extended address records use this value. In a long data record it wraps round,
        // which does no harm as it is unsigned and then ignored.
        std::uint64_t value = 0;
        for (int i = 0; i < dataBytes; ++i) {
            value = value * 256 + static_cast<std::uint64_t>(readByte(sum));
        }
        // The checksum byte is read only for its share in the sum.
        readByte(sum);
        ++summary.records;
        // A record's bytes, checksum included, add up to 0 modulo 256. The end record 00 00 00 01
        // FF gives 0x100, whose low byte is 0. A record that fails is counted, but its data and
        // base address still take effect.
        if ((sum & 0xFF) != 0) {
            ++summary.checksumErrors;
        }
        // An empty data record would make a range with end equal to first, which addRange does not
        // expect.
        if (type == IntelHexReader::kData && count > 0) {
            const std::uint64_t first = base + static_cast<std::uint64_t>(address);
            addRange(first, first + static_cast<std::uint64_t>(count));
            summary.dataBytes += static_cast<std::uint64_t>(count);
        } else if (type == IntelHexReader::kExtendedSegment) {
            // A segment counts in units of 16 bytes: the value 0x1000 moves the base to 0x10000
            // when the record's address is 0.
            base = (value & 0xFFFF) * 16 + static_cast<std::uint64_t>(address);
        } else if (type == IntelHexReader::kExtendedLinear) {
            // A linear base supplies the upper 16 bits: the value 0x0800 gives 0x08000000 when the
            // record's address is 0.
            base = (value & 0xFFFF) * 65536 + static_cast<std::uint64_t>(address);
        }
    }
    return summary;
}

constexpr std::size_t kRangesShown = 16;

// The length and the verdict come from the reader that fills the image, the records and ranges
// from summariseHex. The text is written before checkImage, so a refused file still shows what it
// holds.
void describeHex(FileInfo& info, const std::string& fileName, RomType rom, RomFamily family) {
    Image image = imageFor(rom, family);
    const ReadOutcome read = IntelHexReader::load(fileName, image);
    const HexSummary summary = summariseHex(fileName);
    info.text += "Intel HEX: " + std::to_string(summary.records) + " records, " +
                 std::to_string(summary.dataBytes) + " data bytes in " +
                 std::to_string(summary.ranges.size()) + " address range" +
                 (summary.ranges.size() == 1 ? "" : "s") + "\n";
    std::size_t shown = 0;
    for (const auto& [first, end] : summary.ranges) {
        // Compares before counting up: with 20 ranges, 16 are printed and the seventeenth pass
        // writes "4 more ranges". Exactly 16 ranges need no such line.
        if (shown++ == kRangesShown) {
            info.text +=
                "  ... " + std::to_string(summary.ranges.size() - kRangesShown) + " more ranges\n";
            break;
        }
        // The stored end is exclusive, while the line shows the last address filled.
        info.text += "  " + hex32(first) + "-" + hex32(end - 1) + " (" +
                     std::to_string(end - first) + " bytes)\n";
    }
    if (summary.checksumErrors != 0) {
        info.text +=
            "Records with a wrong checksum: " + std::to_string(summary.checksumErrors) + "\n";
    }
    info.text += "Data length (from address 0): " + std::to_string(read.dataLength) + " bytes\n";
    info.text += romLine(rom, read.dataLength, family);
    checkImage(info, read, rom, image);
}

// --- Raw images, POF, bitstreams ------------------------------------------------------

void describeRaw(FileInfo& info, const std::string& fileName, RomType rom, RomFamily family) {
    Image image = imageFor(rom, family);
    const ReadOutcome read = RawImageReader::load(fileName, image);
    info.text += "Raw image: " + std::to_string(read.dataLength) + " bytes\n";
    info.text += romLine(rom, read.dataLength, family);
    checkImage(info, read, rom, image);
}

// Shows the texts stored in the POF, then judges the target device before the size: a file made
// for another kind of device is refused whatever its length.
void describePof(FileInfo& info, const std::string& fileName, RomType rom, RomFamily family) {
    Image image = imageFor(rom, family);
    const PofReader::Outcome pof = PofReader::load(fileName, image);
    const auto line = [&](const char* label, const std::string& text) {
        info.text += std::string(label) + (text.empty() ? "(none)" : text) + "\n";
    };
    line("POF file type: ", pof.texts.fileType);
    line("Created by: ", pof.texts.deviceInfo);
    line("Device: ", pof.texts.epcsType);
    line("Title: ", pof.texts.title);
    line("Page information: ", pof.texts.pageInfo);
    info.text += "Flash data: " + std::to_string(pof.read.dataLength) + " bytes\n";
    // A POF that names no device is not refused for that and goes on to the size checks.
    if (!pof.texts.epcsType.empty() &&
        !filecheck::isSerialConfigurationDevice(pof.texts.epcsType)) {
        // A file for a CPLD or an FPGA's own flash: no EPCS is the right one for it.
        info.text += "Target device " + pof.texts.epcsType +
                     " is not an EPCS serial configuration device.\n";
        refuse(info, filecheck::pofProblem(fileName));
        return;
    }
    info.text += romLine(rom, pof.read.dataLength, family);
    checkImage(info, pof.read, rom, image);
}

// The text inside the brackets of a stored section line ("POS= 14 L=10  [design]").
std::string bracketText(const std::string& line) {
    // For "POS= 14 L=10  [design]" open is 13 and close is 21, so 6 characters from position 15
    // are taken. Searching for the closing bracket from the end keeps a "]" inside the name.
    const std::size_t open = line.find(" [");
    const std::size_t close = line.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open + 2) {
        return {};
    }
    return line.substr(open + 2, close - open - 2);
}

void describeBit(FileInfo& info, const std::string& fileName) {
    Image image(kImageCapacity, 0xFF);
    const BitstreamReader::Outcome bit = BitstreamReader::load(fileName, image);
    if (bit.read.status == readstatus::kNotThisForm) {
        // The sections read before the refusal, and the reader's own position/key line.
        info.text += "Not a bitstream file: the header does not have its sections.\n";
        for (const std::string& line : bit.sectionLines) {
            if (!line.empty()) {
                info.text += "  " + line + "\n";
            }
        }
        // Only the first line of the failure text is shown; without a line end, npos makes substr
        // take all of it.
        const std::size_t end = bit.failureLine.find('\n');
        info.text += "  " + bit.failureLine.substr(0, end) + "\n";
        refuse(info, bit.refusal);
        return;
    }
    // The indexes follow the order in which BitstreamReader stores its section lines. A line added
    // there before the design would shift all four labels.
    info.text += "Design: " + bracketText(bit.sectionLines[2]) + "\n";
    info.text += "Part: " + bracketText(bit.sectionLines[3]) + "\n";
    info.text += "Date: " + bracketText(bit.sectionLines[4]) + "\n";
    info.text += "Time: " + bracketText(bit.sectionLines[5]) + "\n";
    info.text += "Bitstream: " + std::to_string(bit.read.dataLength) + " bytes\n";
    // The empty ROM type skips the ROM comparison, so the length is held only against the image.
    checkImage(info, bit.read, RomType(), image);
}

// --- Chain descriptions ---------------------------------------------------------------

std::string partIdcode(const std::string& partName) {
    // The name must match exactly. Rows without identification are passed over, as their idcode
    // would tell nothing.
    for (const AlteraDeviceRow& row : AlteraDeviceTable::rows()) {
        if (row.hasIdentification() && partName == row.partName) {
            return hex32(row.idcode);
        }
    }
    return {};
}

void describeChain(FileInfo& info, const std::string& fileName) {
    // The sink is declared before the chain that is given its address, so it outlives the chain.
    CollectingSink messages;
    ChainDescription chain(&messages);
    const int result = chain.describeChain(fileName);
    // A description that parses but holds no device is refused like a faulty one, since the list
    // below would be empty.
    if (result != 0 || chain.deviceCount() == 0) {
        info.text += "Chain description not accepted.\n";
        for (const std::string& line : messages.lines()) {
            info.text += "  " + line + "\n";
        }
        refuse(info, messages.lines().empty() ? std::string("no device in the chain description")
                                              : messages.lines().back());
        return;
    }
    info.text += "JTAG chain: " + std::to_string(chain.deviceCount()) + " device" +
                 (chain.deviceCount() == 1 ? "" : "s") + ", TDI first\n";
    for (int n = 0; n < chain.deviceCount(); ++n) {
        const DeviceRecord& device = chain.chain().devices[static_cast<std::size_t>(n)];
        const bool configure = device.action == kActionConfigure;
        std::string line = "  " + std::to_string(n + 1) + ". " +
                           (configure ? "configure" : "bypass   ") + "  " +
                           (device.partname.empty() ? "(no part name)" : device.partname);
        // An idcode in the description wins over the device table; zero counts as not given and
        // leads to a lookup by part name.
        const std::string idcode =
            device.idcode != 0 ? hex32(device.idcode) : partIdcode(device.partname);
        line += "  IDCODE " + (idcode.empty() ? std::string("(not in the device table)") : idcode);
        line += "  IR " + std::to_string(chain.instLengths()[static_cast<std::size_t>(n)]);
        if (configure) {
            // The description's own path goes in as well, so that the locator can look for the
            // file relative to it. The line shows where the file was found or, failing that, the
            // joined name that was tried.
            const ProgrammingFileLocator::Result file =
                ProgrammingFileLocator::locate(device.path, device.file, fileName);
            if (!file.found.empty()) {
                line += "  file " + file.found + " (found)";
            } else {
                line += "  file " + file.joined + " (missing)";
            }
        } else if (device.configureRequested) {
            // Cfg in the description, but the run cannot configure it.
            const std::string& named = device.file.empty() ? device.fileNotRead : device.file;
            line += "  Cfg with " + (named.empty() ? std::string("no file") : named);
        }
        info.text += line + "\n";
    }
    // The listing itself refuses nothing: a file marked missing above leads to a refusal only if
    // this check reports a problem.
    const std::string problem = chainDescriptionProblem(fileName);
    if (!problem.empty()) {
        refuse(info, problem);
    }
}

// --- XSVF -----------------------------------------------------------------------------

// Assumed cost of one exchange with the adapter (a USB full-speed round trip).
constexpr double kExchangeSeconds = 0.001;
constexpr int kCommandsPerFrame = 253;
constexpr int kCommandsPerBit = 3;        // TDI (or TMS), TCK low, TCK high
constexpr int kCommandsPerWaitClock = 2;  // the player waits one TCK per microsecond
constexpr int kTapMoveClocks = 6;         // a typical walk into and out of a shift state
constexpr std::size_t kXsvfPiece = 248;   // bytes per piece in the streamed mode

// Below one second the value is shown in whole milliseconds: 0.25 gives "250 ms" and 2.5 gives
// "2.5 s".
std::string seconds(double value) {
    return value < 1 ? format("%.0f ms", value * 1000) : format("%.1f s", value);
}

void describeXsvf(FileInfo& info, const std::string& fileName, std::uintmax_t fileSize,
                  const StopFlag* stop) {
    const XsvfSummary s = summariseXsvf(fileName, stop);
    info.text += "XSVF commands: " + std::to_string(s.commands) + "\n";
    // The last command code is included, so counts needs kLastCommand + 1 entries.
    for (int code = 0; code <= xsvf::kLastCommand; ++code) {
        if (s.counts[static_cast<std::size_t>(code)] != 0) {
            info.text +=
                format("  %-13s %llu\n", xsvf::commandName(code),
                       static_cast<unsigned long long>(s.counts[static_cast<std::size_t>(code)]));
        }
    }
    info.text += "IDCODE checks: " + std::to_string(s.idcodeCount) + "\n";
    for (const auto& [expected, mask] : s.idcodeChecks) {
        // A mask of all ones compares the whole code and is not worth showing.
        info.text += "  expects " + hex32(expected) +
                     (mask == 0xFFFFFFFF ? std::string() : " under mask " + hex32(mask)) + "\n";
    }
    info.text += "Total scan bits: " + std::to_string(s.scanBits) + " (" +
                 std::to_string(s.capturedBits) + " compared)\n";
    info.text += "Waits: " + seconds(static_cast<double>(s.waitMicroseconds) / 1e6) + "\n";
    // Played on the host, every pin change is a command in a frame and every compared bit
    // a TDO sample of its own exchange; streamed, the adapter plays the pieces itself.
    const double commands =
        static_cast<double>(s.scanBits + s.tapMoves * kTapMoveClocks) * kCommandsPerBit +
        static_cast<double>(s.waitMicroseconds) * kCommandsPerWaitClock;
    // 1000 scan bits and 10 moves make (1000 + 60) * 3 = 3180 commands, or about 12.6 exchanges;
    // 100 compared bits raise that to 112.6, shown as 113 ms. Waits are already in the commands,
    // so they are not added again: one second of waiting is 2,000,000 commands, about 7.9 s.
    const double longExchanges = commands / kCommandsPerFrame + static_cast<double>(s.capturedBits);
    // Rounds up to whole pieces: 1000 bytes take (1000 + 247) / 248 = 5 exchanges. The waits are
    // added as plain time in the sum below, because they cost no exchanges in this mode.
    const double shortExchanges = static_cast<double>((fileSize + kXsvfPiece - 1) / kXsvfPiece);
    info.text +=
        "Estimated adapter time: SHORT BUFFER " +
        seconds(shortExchanges * kExchangeSeconds + static_cast<double>(s.waitMicroseconds) / 1e6) +
        ", LONG BUFFER " + seconds(longExchanges * kExchangeSeconds) + " (at 1 ms per exchange)\n";
    // Comes last, so the counts gathered are shown for a refused file as well.
    if (!s.error.empty()) {
        refuse(info, s.error);
    }
}

// --- VME ------------------------------------------------------------------------------

void describeVme(FileInfo& info, const std::string& fileName, const StopFlag* stop) {
    info.text += std::string("Lattice Semiconductor VME file player, ispVME engine, version ") +
                 ispVME::kEngineVersion + "\n";
    // These facts only feed the text. The verdict comes from vmeFileProblem below, so the "NOT
    // valid" line does not refuse the file by itself.
    const VmeFileFacts facts = readVmeFileFacts(fileName);
    info.text += "Version: " + (facts.version.empty() ? std::string("(none)") : facts.version) +
                 (facts.knownVersion ? "\n" : " (not a known VME version)\n");
    if (!facts.hasCrc) {
        info.text += "CRC: none in the file\n";
    } else if (facts.expectedCrc == 0) {
        // Tested before the mismatch, since an expected value of 0 means that no comparison is
        // wanted.
        info.text += "CRC: 0x0000 (no check)\n";
    } else if (!facts.crcMismatch()) {
        info.text += format("CRC: 0x%04X, valid\n", facts.expectedCrc);
    } else {
        info.text += format("CRC: 0x%04X expected, 0x%04X calculated: NOT valid\n",
                            facts.expectedCrc, facts.computedCrc);
    }
    const std::string problem = vmeFileProblem(fileName, stop);
    if (!problem.empty()) {
        refuse(info, problem);
    }
}

// SVF: the file's comment lines (tool, device, date) and what it scans; refused with the
// line of the first statement the player cannot take.
void describeSvf(FileInfo& info, const std::string& fileName) {
    std::FILE* file = openFile(fileName, "rb");
    if (file == nullptr) {
        refuse(info, "the SVF file could not be opened");
        return;
    }
    jtag::SvfFileSummary summary;
    std::string error;
    const bool good = jtag::checkSvfFile(file, false, summary, error);
    // Closed before the result is looked at, so both outcomes release the file. The summary and
    // the error are local objects and stay usable.
    std::fclose(file);
    for (const std::string& line : summary.comments) {
        info.text += line + "\n";
    }
    // The bracket opened here is closed after the optional part about SIR compares.
    info.text += "Scans: " + std::to_string(summary.scans) + " (" +
                 std::to_string(summary.compares) + " with a TDO check";
    if (summary.irCompares != 0) {
        info.text += ", " + std::to_string(summary.irCompares) +
                     " of them SIR: not checked in SHORT BUFFER mode";
    }
    info.text += ")\n";
    if (!good) {
        refuse(info, error);
    }
}

}  // namespace

namespace describe {

// Like its neighbours in this namespace, it has the signature describeFile calls through a method
// row, and passes on only the fields its describer needs.
void xsvf(FileInfo& info, const DescribeCall& call) {
    describeXsvf(info, call.fileName, call.size, call.stop);
}

void intelHex(FileInfo& info, const DescribeCall& call) {
    describeHex(info, call.fileName, call.rom, call.family);
}

void bitstream(FileInfo& info, const DescribeCall& call) {
    describeBit(info, call.fileName);
}

void chainDescription(FileInfo& info, const DescribeCall& call) {
    describeChain(info, call.fileName);
}

void epcsFile(FileInfo& info, const DescribeCall& call) {
    // The ROM and the family go to whichever reader is picked, so the three formats meet the same
    // size limits.
    const RomType rom = call.rom;
    // The reader SRunner itself would pick.
    switch (SRunner::kindOf(call.fileName)) {
        case SRunner::FileKind::Pof:
            describePof(info, call.fileName, rom, call.family);
            break;
        case SRunner::FileKind::Hex:
            describeHex(info, call.fileName, rom, call.family);
            break;
        // A kind that is neither POF nor HEX is taken as a plain image, which has no header that
        // could contradict it.
        default:
            describeRaw(info, call.fileName, rom, call.family);
            break;
    }
}

void rawImage(FileInfo& info, const DescribeCall& call) {
    // With neither a ROM nor a family, the image has the default capacity and no ROM line is
    // written.
    describeRaw(info, call.fileName, RomType(), RomFamily::None);
}

void vme(FileInfo& info, const DescribeCall& call) {
    describeVme(info, call.fileName, call.stop);
}

void svf(FileInfo& info, const DescribeCall& call) {
    describeSvf(info, call.fileName);
}

}  // namespace describe

// The text is filled even when the file is refused, so a caller can show both. A set stop flag
// overrides a verdict reached earlier.
FileInfo describeFile(const std::string& fileName, MethodId method, RomType rom,
                      const StopFlag* stop) {
    FileInfo info;
    info.valid = true;
    const filecheck::FileAccess access = filecheck::fileAccess(fileName);
    if (!access.readable()) {
        info.text = fileName + " " + access.problem + ".\n";
        refuse(info, access.kind == filecheck::FileAccess::Kind::Missing
                         ? "file not found: " + fileName
                         : fileName + " " + access.problem);
        // Returns before the method is looked up: the describers and the method's check expect a
        // file that can be opened.
        return info;
    }
    const std::uintmax_t size = access.size;
    const MethodRow* row = findMethod(method);
    info.text = "File: " + fileName + "\nSize: " + std::to_string(size) + " bytes\n";
    if (row != nullptr) {
        info.text += std::string("Method: ") + row->cliName + " (" + row->vendorTitle + " " +
                     row->methodTitle + ")\n";
    }
    // An unknown method is refused, whereas a known one without a describer keeps just the lines
    // above and can still pass its file check.
    if (row == nullptr) {
        refuse(info, "this method has no file information");
    } else if (row->describe) {
        row->describe(info, DescribeCall{fileName, size, rom, row->rom, stop});
    }
    // The check a download makes before it opens the port comes first: its refusal is
    // the one the user would meet.
    if (row != nullptr && row->checkFile) {
        // An empty string means the check found nothing to object to.
        const std::string problem = row->checkFile(fileName, stop, nullptr);
        if (!problem.empty()) {
            refuse(info, problem);
        }
    }
    // A look cut short says nothing about the file: never that the method takes it.
    if (stopRequested(stop)) {
        // The fields are set directly, so this reason replaces an earlier refusal, which may come
        // from a half-read file. The text gathered so far is kept.
        info.stopped = true;
        info.valid = false;
        info.refusal = "stopped before the whole file was read";
    }
    return info;
}

}  // namespace fennick
