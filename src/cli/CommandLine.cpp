#include "cli/CommandLine.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "jobs/JobCodes.h"
#include "jobs/MethodTitles.h"
#include "link/RomTypes.h"

namespace fennick::cli {

namespace {

enum class RomKind { None, SpiFlash, Epcs };

struct MethodRow {
    const char* name;
    int method;
    int letter;  // the command letter of the bulk protocol, 0 when the method has none
    RomKind rom;
    const char* files;
    const char* example;
};

constexpr int kLetterSpi = 'I';
constexpr int kLetterSlaveSerial = 'H';
constexpr int kLetterEpcs = 'L';
constexpr int kLetterPassiveSerial = 'M';

constexpr std::array<MethodRow, 7> kMethods{{
    {"xsvf", job::kXsvf, 0, RomKind::None, ".xsvf",
     "fennick-cli --port ttyACM0 --method xsvf --mode long design.xsvf"},
    {"spi", job::kSpiFlash, kLetterSpi, RomKind::SpiFlash, ".mcs",
     "fennick-cli --port ttyACM0 --method spi --rom M25P16 design.mcs"},
    {"slave-serial", job::kSlaveSerial, kLetterSlaveSerial, RomKind::None, ".bit",
     "fennick-cli --port ttyACM0 --method slave-serial design.bit"},
    {"jrunner", job::kJtagConfiguration, 0, RomKind::None, ".cdf (naming .rbf files)",
     "fennick-cli --port ttyACM0 --method jrunner chain.cdf"},
    {"srunner", job::kEpcs, kLetterEpcs, RomKind::Epcs, ".pof .rpd .hex .hexout",
     "fennick-cli --port ttyACM0 --method srunner --rom EPCS16 design.pof"},
    {"microblaster", job::kPassiveSerial, kLetterPassiveSerial, RomKind::None, ".rbf",
     "fennick-cli --port ttyACM0 --method microblaster design.rbf"},
    {"vme", job::kVme, 0, RomKind::None, ".vme",
     "fennick-cli --port ttyACM0 --method vme design.vme"},
}};

const MethodRow* findMethod(const std::string& name) {
    for (const MethodRow& row : kMethods) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

RomKind romKindOf(int romType) {
    if (romType >= kFirstSpiRom && romType <= kLastSpiRom) {
        return RomKind::SpiFlash;
    }
    if (romType >= kFirstEpcsRom && romType <= kLastEpcsRom) {
        return RomKind::Epcs;
    }
    return RomKind::None;
}

std::string romNames(int first, int last) {
    std::string names;
    for (int type = first; type <= last; ++type) {
        names += (names.empty() ? "" : "|") + romName(type);
    }
    return names;
}

// The options that take a value.
bool takesValue(const std::string& option) {
    return option == "--port" || option == "--method" || option == "--mode" || option == "--rom" ||
           option == "--check-port";
}

bool isFlag(const std::string& option) {
    return option == "--erase" || option == "--list-ports" || option == "--help" ||
           option == "-h" || option == "--version";
}

ParseResult fail(std::string message) {
    ParseResult result;
    result.error = std::move(message);
    return result;
}

}  // namespace

ParseResult parseCommandLine(const std::vector<std::string>& args) {
    std::optional<std::string> port, method, mode, rom, checkName;
    bool erase = false, listPorts = false, help = false, version = false;
    std::vector<std::string> files;

    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string option = arg;
        std::optional<std::string> value;
        const std::size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            option = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        if (isFlag(option)) {
            if (value) {
                return fail("option " + option + " takes no value");
            }
            bool& flag = option == "--erase"        ? erase
                         : option == "--list-ports" ? listPorts
                         : option == "--version"    ? version
                                                    : help;
            flag = true;
            continue;
        }
        if (!takesValue(option)) {
            return fail("unknown option " + option);
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                return fail("option " + option + " needs a value");
            }
            value = args[++i];
        }
        std::optional<std::string>& slot = option == "--port"     ? port
                                           : option == "--method" ? method
                                           : option == "--mode"   ? mode
                                           : option == "--rom"    ? rom
                                                                  : checkName;
        if (slot) {
            return fail("option " + option + " given twice");
        }
        slot = *value;
    }

    ParseResult result;
    CliRequest& request = result.request;
    if (help) {
        request.action = CliRequest::Action::Help;
        result.ok = true;
        return result;
    }
    if (version) {
        request.action = CliRequest::Action::Version;
        result.ok = true;
        return result;
    }
    const bool jobOptions = port || method || mode || rom || erase || !files.empty();
    if (listPorts || checkName) {
        if (listPorts && checkName) {
            return fail("--list-ports and --check-port cannot be combined");
        }
        if (jobOptions) {
            return fail(std::string(listPorts ? "--list-ports" : "--check-port") +
                        " takes no other option or file");
        }
        request.action = listPorts ? CliRequest::Action::ListPorts : CliRequest::Action::CheckPort;
        request.port = checkName.value_or("");
        result.ok = true;
        return result;
    }

    if (!method) {
        return fail("missing --method");
    }
    const MethodRow* row = findMethod(*method);
    if (row == nullptr) {
        return fail("unknown method '" + *method + "'");
    }
    if (!port) {
        return fail("missing --port");
    }
    request.methodName = row->name;
    request.method = row->method;
    request.port = *port;
    request.mode = row->letter;

    if (mode) {
        if (row->method != job::kXsvf) {
            return fail("--mode applies to --method xsvf only");
        }
        if (*mode != "short" && *mode != "long") {
            return fail("unknown mode '" + *mode + "' (short or long)");
        }
    }
    if (row->method == job::kXsvf) {
        request.mode = (mode && *mode == "long") ? job::kLongBuffer : job::kShortBuffer;
    }

    if (row->rom == RomKind::SpiFlash) {
        request.romType = kDefaultSpiRom;
    } else if (row->rom == RomKind::Epcs) {
        request.romType = kDefaultEpcsRom;
    }
    if (rom) {
        if (row->rom == RomKind::None) {
            return fail("--rom applies to --method spi and srunner only");
        }
        const int type = romTypeByName(upper(*rom), kNoRom);
        if (type == kNoRom || romKindOf(type) != row->rom) {
            const std::string valid = row->rom == RomKind::SpiFlash
                                          ? romNames(kFirstSpiRom, kLastSpiRom)
                                          : romNames(kFirstEpcsRom, kLastEpcsRom);
            return fail("ROM '" + *rom + "' is not one of method " + row->name + ": " + valid);
        }
        request.romType = type;
    }

    if (erase) {
        if (row->rom == RomKind::None) {
            return fail("--erase applies to --method spi and srunner only");
        }
        if (!files.empty()) {
            return fail("--erase takes no FILE");
        }
        request.action = CliRequest::Action::Erase;
        result.ok = true;
        return result;
    }
    if (files.empty()) {
        return fail("missing FILE");
    }
    if (files.size() > 1) {
        return fail("more than one FILE given");
    }
    request.action = CliRequest::Action::Download;
    request.file = files.front();
    result.ok = true;
    return result;
}

std::string usageText() {
    return "Usage: fennick-cli --port PORT --method METHOD [--mode short|long] [--rom NAME] "
           "[--erase] [FILE]\n"
           "       fennick-cli --list-ports\n"
           "       fennick-cli --check-port NAME\n"
           "       fennick-cli --help | --version\n";
}

std::string helpText() {
    std::string text =
        "fennick-cli - program FPGAs, CPLDs and configuration flashes through the Fennick "
        "USB adapter\n\n" +
        usageText() + "\nMethods (METHOD, the page it stands for, the files it reads):\n";
    for (const MethodRow& row : kMethods) {
        std::string name = row.name;
        name.resize(14, ' ');
        std::string page = vendorTitle(row.method) + " " + methodTitle(row.method);
        page.resize(36, ' ');
        text += "  " + name + page + row.files + "\n";
    }
    text +=
        "\nOptions:\n"
        "  --port PORT        the adapter's port: a device path (/dev/ttyACM0), a name\n"
        "                     under /dev (ttyACM0), or SIM for the built-in simulated "
        "adapter\n"
        "  --method METHOD    one of the methods above\n"
        "  --mode short|long  xsvf only: SHORT BUFFER (default, the adapter plays the\n"
        "                     file) or LONG BUFFER (played here, pin by pin)\n"
        "  --rom NAME         spi: " +
        romNames(kFirstSpiRom, kLastSpiRom) + " (default " + romName(kDefaultSpiRom) +
        ")\n"
        "                     srunner: " +
        romNames(kFirstEpcsRom, kLastEpcsRom) + " (default " + romName(kDefaultEpcsRom) +
        ")\n"
        "  --erase            spi, srunner: erase the flash only (no FILE)\n"
        "  --list-ports       scan /dev/ttyACM0 to /dev/ttyACM99 for the adapter\n"
        "  --check-port NAME  open and close a port once: GOOD or BAD\n"
        "\nOutput: the information text on standard output, the time-stamped log on\n"
        "standard error, ending with \"Result: N\" (the job's result code).\n"
        "Exit status: 0 success, 1 the job failed, 2 usage error.\n"
        "\nExamples:\n";
    for (const MethodRow& row : kMethods) {
        text += "  " + std::string(row.example) + "\n";
    }
    text +=
        "  fennick-cli --port ttyACM0 --method spi --rom M25P80 --erase\n"
        "  fennick-cli --port ttyACM0 --method srunner --rom EPCS4 --erase\n"
        "  fennick-cli --port SIM --method vme design.vme\n";
    return text;
}

}  // namespace fennick::cli
