/*
 * Turns the program's arguments into a CliRequest, and a CliRequest into the JobRequest that
 * describes the work. parseCommandLine() first expands short options to long ones, then sorts the
 * result into flags, values, ports and files, and last checks the combination against the method
 * table. The first check that fails supplies the one error message, so the order of the checks
 * decides what the user reads. jobRequestOf() maps a finished request to a job. The usage errors
 * and the help text take method, mode and ROM names from the same method table, which keeps them
 * in step with what the parser accepts.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "jobs/MethodTable.h"
#include "link/RomTypes.h"
#include "platform/PortNames.h"

namespace fennick::cli {

namespace {

// toupper() is undefined for negative values, so the characters pass through unsigned char first.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string romNames(RomFamily family) {
    std::string names;
    // The separator goes in only when a name is already there, so a single ROM gives its bare name
    // and an empty family an empty string.
    for (const RomType type : romChoices(family)) {
        if (!names.empty()) {
            names += '|';
        }
        names += type.name();
    }
    return names;
}

// "spi and srunner": the methods that have something, for usage errors.
template <typename Predicate>
std::string methodsThat(Predicate has) {
    // The names are collected first because the separator depends on which name is the last.
    std::vector<std::string> names;
    for (const MethodRow& row : methodTable()) {
        if (has(row)) {
            names.push_back(row.cliName);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Three names give "a, b and c", two give "a and b". The test for the first name comes
        // first, because a single name is also the last one and would otherwise be led by " and ".
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

// This predicate and the two below serve twice: parseCommandLine() tests the chosen row with them,
// and methodsThat() lists the rows that pass when it does not. Check and message therefore cannot
// disagree.
bool hasModes(const MethodRow& row) {
    return !row.modes.empty();
}
bool hasRom(const MethodRow& row) {
    return row.rom != RomFamily::None;
}
bool erases(const MethodRow& row) {
    return static_cast<bool>(row.erase);
}

// The compact form for the help text, joined with '|'; modeNamesInWords() is the form for error
// messages.
std::string modeNames(const MethodRow& row) {
    std::string names;
    for (const MethodMode& mode : row.modes) {
        if (!names.empty()) {
            names += '|';
        }
        names += mode.cliName;
    }
    return names;
}

// Joins like methodsThat() but with "or": three modes give "x, y or z", and a single one stands
// alone.
std::string modeNamesInWords(const MethodRow& row) {
    std::string names;
    for (std::size_t i = 0; i < row.modes.size(); ++i) {
        names += (i == 0                      ? ""
                  : i + 1 == row.modes.size() ? " or "
                                              : ", ") +
                 std::string(row.modes[i].cliName);
    }
    return names;
}

// The options that take a value.
bool takesValue(const std::string& option) {
    // An option added here also needs its own branch where parseCommandLine() picks the slot for
    // the value.
    return option == "--port" || option == "--method" || option == "--mode" || option == "--rom" ||
           option == "--check-port" || option == "--reply-timeout";
}

bool isFlag(const std::string& option) {
    // A flag added here also needs its own branch where parseCommandLine() picks the variable to
    // set.
    return option == "--erase" || option == "--list-ports" || option == "--help" ||
           option == "-h" || option == "--version" || option == "--info" || option == "--quiet" ||
           option == "--verbose" || option == "--detect";
}

// The long option a short one stands for, or empty.
std::string longOption(char letter) {
    // Case matters: 'v' is verbose and 'V' is version. An empty answer makes the caller report the
    // letter as unknown.
    switch (letter) {
        case 'p':
            return "--port";
        case 'm':
            return "--method";
        case 'r':
            return "--rom";
        case 'e':
            return "--erase";
        case 'q':
            return "--quiet";
        case 'v':
            return "--verbose";
        case 'h':
            return "--help";
        case 'V':
            return "--version";
        default:
            return {};
    }
}

// Why a list of several ports cannot make a gang, if it cannot: one adapter named twice
// (two jobs would fight over it; "ttyACM0" and "/dev/ttyACM0" are one device),
// "auto-all" beside other ports, or "auto" (the one adapter) among several.
std::optional<std::string> gangPortProblem(const std::vector<std::string>& ports) {
    std::vector<std::string> devices;
    for (const std::string& port : ports) {
        // A lone auto-all must pass, because parseCommandLine() also sends that case here.
        if (port == kAllAdapters && ports.size() > 1) {
            return "--port " + std::string(kAllAdapters) +
                   " takes every adapter: give no other --port";
        }
        // With one port this function is called only for auto-all, so an auto met here is one of
        // several.
        if (port == kAutoPort) {
            return "--port " + std::string(kAutoPort) +
                   " takes the one adapter there is: use --port " + std::string(kAllAdapters) +
                   " for all of them";
        }
        // Ports are compared by device key, while the message quotes the name as the user typed
        // it.
        const std::string device = portDeviceKey(port);
        if (std::find(devices.begin(), devices.end(), device) != devices.end()) {
            return "port " + port + " given twice";
        }
        devices.push_back(device);
    }
    return std::nullopt;
}

// "--reply-timeout SECONDS": a decimal number of seconds from 0 to an hour, in
// milliseconds; nothing when the text is not one.
std::optional<long long> replyTimeoutMs(const std::string& text) {
    // Only digits and points get through to strtod(), which would otherwise also accept signs,
    // leading spaces, exponents, hexadecimal numbers, "inf" and "nan".
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    constexpr double kMsPerSecond = 1000.0;
    // The end pointer catches text that was read only in part: "1.2.3" stops after "1.2", and "."
    // converts nothing. A huge number, even one that overflows to infinity, fails the upper limit
    // here, before the cast below, which is undefined for values that do not fit.
    if (end != text.c_str() + text.size() || !(seconds >= 0) ||
        seconds * kMsPerSecond > static_cast<double>(SerialPort::kMaxDeadAdapterLimitMs)) {
        return std::nullopt;
    }
    // Adding a half rounds to the nearest millisecond, where the cast alone would cut off: 0.0016
    // s is 1.6 ms, becomes 2.1 and ends as 2.
    return static_cast<long long>(seconds * kMsPerSecond + 0.5);
}

// Sets the error text alone; the ok flag is set by the returns that succeed.
ParseResult fail(std::string message) {
    ParseResult result;
    result.error = std::move(message);
    return result;
}

// Joins like methodsThat(), but for rows already chosen, here the methods that share a file
// extension.
std::string joinNames(const std::vector<const MethodRow*>& rows) {
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        text += (i == 0                 ? ""
                 : i + 1 == rows.size() ? " and "
                                        : ", ") +
                std::string(rows[i]->cliName);
    }
    return text;
}

}  // namespace

// Syntax errors are reported as they are met, before any action is looked at, so "--help" beside
// an unknown option is still an error. What the options mean together is judged only after all of
// them are read, so their order on the command line does not matter.
ParseResult parseCommandLine(const std::vector<std::string>& args) {
    // The optionals tell an option that was not given from one given with an empty value, and they
    // reveal a second use of the same option.
    std::optional<std::string> method, mode, rom, checkName, replyTimeout;
    std::vector<std::string> ports;  // --port may be given once per adapter of a gang
    bool erase = false, listPorts = false, help = false, version = false, info = false;
    bool detect = false;
    bool quiet = false, verbose = false;
    std::vector<std::string> files;

    // Short options become their long forms first, so one loop below handles both.
    std::vector<std::string> expanded;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Plain words, a lone "-", long options and whatever follows "--" are passed on unchanged.
        // The "--" itself is passed on too, because the second loop needs it to see where the
        // options end.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || arg[1] == '-') {
            optionsEnded = optionsEnded || arg == "--";
            expanded.push_back(arg);
            continue;
        }
        // Letters can be grouped until one takes a value: "-qpSIM" becomes "--quiet" and
        // "--port=SIM", while "-qp SIM" becomes "--quiet", "--port" and "SIM".
        for (std::size_t k = 1; k < arg.size(); ++k) {
            const std::string option = longOption(arg[k]);
            if (option.empty()) {
                return fail(std::string("unknown option -") + arg[k]);
            }
            if (!takesValue(option)) {
                expanded.push_back(option);
                continue;
            }
            // The rest of the argument is the value, or else the next argument is.
            expanded.push_back(k + 1 < arg.size() ? option + "=" + arg.substr(k + 1) : option);
            // What is left of the argument was the value, so its letters must not be read as
            // options.
            break;
        }
    }

    // The first loop leaves this set after a "--"; without the reset, the options in front of it
    // would be taken for files.
    optionsEnded = false;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        const std::string& arg = expanded[i];
        // An empty argument and a lone "-" count as files, not as options.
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
        // The split is at the first '=', so a value may contain more of them: "--port=a=b" gives
        // the port "a=b". "--port=" gives an empty value, which is not the same as a missing one.
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            option = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        if (isFlag(option)) {
            if (value) {
                return fail("option " + option + " takes no value");
            }
            // The last branch is the help flag, so a flag known to isFlag() but without a branch
            // here would switch on the help. Giving a flag twice has the same effect as giving it
            // once.
            bool& flag = option == "--erase"        ? erase
                         : option == "--list-ports" ? listPorts
                         : option == "--version"    ? version
                         : option == "--info"       ? info
                         : option == "--quiet"      ? quiet
                         : option == "--verbose"    ? verbose
                         : option == "--detect"     ? detect
                                                    : help;
            flag = true;
            continue;
        }
        if (!takesValue(option)) {
            return fail("unknown option " + option);
        }
        if (!value) {
            if (i + 1 >= expanded.size()) {
                return fail("option " + option + " needs a value");
            }
            // Advancing the index consumes the value, so the loop does not read it again as a file
            // or an option.
            value = expanded[++i];
        }
        // The one value option that may be repeated; whether the ports go together is left to
        // gangPortProblem(), once all are known.
        if (option == "--port") {
            ports.push_back(*value);
            continue;
        }
        // The last branch is --check-port, so a new value option without a branch of its own would
        // end up in checkName.
        std::optional<std::string>& slot = option == "--method"          ? method
                                           : option == "--mode"          ? mode
                                           : option == "--rom"           ? rom
                                           : option == "--reply-timeout" ? replyTimeout
                                                                         : checkName;
        // A second use is refused even when both values are the same.
        if (slot) {
            return fail("option " + option + " given twice");
        }
        slot = *value;
    }

    ParseResult result;
    CliRequest& request = result.request;
    // Help and version are answered before the checks on combinations, so they work beside an
    // incomplete job, such as one with no port or method.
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
    if (quiet && verbose) {
        return fail("--quiet and --verbose cannot be combined");
    }
    request.verbosity = quiet     ? CliRequest::Verbosity::Quiet
                        : verbose ? CliRequest::Verbosity::Verbose
                                  : CliRequest::Verbosity::Normal;
    if (replyTimeout) {
        const std::optional<long long> ms = replyTimeoutMs(*replyTimeout);
        // The test is whether a number came back, not whether it is nonzero, since 0 is a valid
        // limit. The 3600 in the message is fixed text and has to follow kMaxDeadAdapterLimitMs if
        // that changes.
        if (!ms) {
            return fail("--reply-timeout takes seconds from 0 to 3600, not '" + *replyTimeout +
                        "'");
        }
        request.replyTimeoutMs = *ms;
    }
    // --quiet and --verbose are left out on purpose of this test, so they may accompany
    // --list-ports and --check-port.
    const bool jobOptions = !ports.empty() || method || mode || rom || erase || info || detect ||
                            replyTimeout || !files.empty();
    if (listPorts || checkName) {
        if (listPorts && checkName) {
            return fail("--list-ports and --check-port cannot be combined");
        }
        if (jobOptions) {
            return fail(std::string(listPorts ? "--list-ports" : "--check-port") +
                        " takes no other option or file");
        }
        request.action = listPorts ? CliRequest::Action::ListPorts : CliRequest::Action::CheckPort;
        // For --check-port the port field carries the name to test; for --list-ports it is empty.
        request.port = checkName.value_or("");
        result.ok = true;
        return result;
    }
    if (detect) {
        // The chain is found from the adapter alone: no method, file or job option.
        if (method || mode || rom || erase || info || !files.empty()) {
            return fail("--detect takes only --port");
        }
        if (ports.empty()) {
            return fail("missing --port");
        }
        // auto-all makes a gang even when it stands alone, because it may turn out to be several
        // adapters. front() is valid here, as an empty list was refused just above.
        if (ports.size() > 1 || ports.front() == kAllAdapters) {
            if (const std::optional<std::string> problem = gangPortProblem(ports)) {
                return fail(*problem);
            }
            request.gang = true;
        }
        request.action = CliRequest::Action::Detect;
        request.port = ports.front();
        request.ports = ports;
        result.ok = true;
        return result;
    }
    if (info) {
        if (!ports.empty() || erase || mode || replyTimeout) {
            return fail("--info takes only FILE, --method and --rom");
        }
        // With exactly one file and no --erase, an --info without --method always takes the branch
        // below that looks at the extension.
        if (files.size() != 1) {
            return fail(files.empty() ? "--info needs a FILE" : "more than one FILE given");
        }
    }

    // Each path that gets past this block has set row, so the code after it uses the row without a
    // null test.
    const MethodRow* row = nullptr;
    if (method) {
        row = findMethodByCliName(*method);
        if (row == nullptr) {
            return fail("unknown method '" + *method + "'");
        }
    } else if (files.size() == 1 && !erase) {
        // The method the file's extension names, when exactly one method reads it.
        const std::vector<const MethodRow*> rows = methodsReadingFile(files.front());
        // A download needs one definite method, so an extension shared by several is an error;
        // --info may go on and describe the file for each of them.
        if (rows.size() > 1 && !info) {
            return fail("the extension " + fileExtension(files.front()) + " is read by " +
                        joinNames(rows) + ": give --method");
        }
        if (rows.empty()) {
            return fail("missing --method (no method reads files named like " + files.front() +
                        ")");
        }
        // The first match stands for the request unless the loop below finds a better one for
        // --rom.
        row = rows.front();
        if (rows.size() > 1) {
            // Described for each of them; a --rom belongs to the one that has ROMs.
            for (const MethodRow* reading : rows) {
                request.infoMethods.push_back(reading->id);
                // Moves to the first method that has ROMs and stays there, because the condition
                // fails once row has a ROM family. With A having none and B and C having some, row
                // goes from A to B.
                if (rom && row->rom == RomFamily::None && reading->rom != RomFamily::None) {
                    row = reading;
                }
            }
        }
        request.methodFromFile = true;
    } else {
        // Reached without --method when --erase is given or when the number of files is not one,
        // since there is then no single extension to go by.
        return fail("missing --method");
    }
    if (ports.empty() && !info) {
        return fail("missing --port");
    }
    // The size is tested before front() because --info gets here with an empty list.
    if (ports.size() > 1 || (ports.size() == 1 && ports.front() == kAllAdapters)) {
        if (const std::optional<std::string> problem = gangPortProblem(ports)) {
            return fail(*problem);
        }
        request.gang = true;
    }
    request.methodName = row->cliName;
    request.method = row->id;
    // Only --info can have no port at this point, and it leaves the field empty.
    request.port = ports.empty() ? std::string() : ports.front();
    request.ports = ports;
    // The row's default mode holds unless --mode replaces it below.
    request.mode = jobModeValue(*row, row->defaultMode);

    if (mode) {
        if (!hasModes(*row)) {
            return fail("--mode applies to --method " + methodsThat(hasModes) + " only");
        }
        bool known = false;
        for (std::size_t i = 0; i < row->modes.size(); ++i) {
            // Mode names must match exactly, upper and lower case included, unlike ROM names,
            // which are put in capitals first.
            if (*mode == row->modes[i].cliName) {
                request.mode = row->modes[i].value;
                known = true;
            }
        }
        if (!known) {
            return fail("unknown mode '" + *mode + "' (" + modeNamesInWords(*row) + ")");
        }
    }

    // The method's default ROM is filled in even when --rom is absent; romGiven records whether
    // the user chose it.
    request.rom = defaultRomType(row->rom);
    if (rom) {
        if (!hasRom(*row)) {
            return fail("--rom applies to --method " + methodsThat(hasRom) + " only");
        }
        const RomType type = RomType::byName(upper(*rom), RomType());
        const std::vector<RomType> choices = romChoices(row->rom);
        // A ROM can be known and still be wrong here, when it belongs to another method's family,
        // so it must also be among the choices of this row. The message quotes the name as typed,
        // not in capitals.
        if (type.isNone() || std::find(choices.begin(), choices.end(), type) == choices.end()) {
            return fail("ROM '" + *rom + "' is not one of method " + row->cliName + ": " +
                        romNames(row->rom));
        }
        request.rom = type;
        request.romGiven = true;
    }

    // --info ends here, ahead of the erase and download branches, and its single file was ensured
    // earlier.
    if (info) {
        request.action = CliRequest::Action::Info;
        request.file = files.front();
        result.ok = true;
        return result;
    }
    if (erase) {
        // The method came from --method, because the extension is not consulted when --erase is
        // given.
        if (!erases(*row)) {
            return fail("--erase applies to --method " + methodsThat(erases) + " only");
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
    // Only a request with --method gets here with several files; without it, the same mistake was
    // already reported as a missing method.
    if (files.size() > 1) {
        return fail("more than one FILE given");
    }
    request.action = CliRequest::Action::Download;
    request.file = files.front();
    result.ok = true;
    return result;
}

// The ports come from the caller and request.ports is not read, so the job can run on other names
// than the ones typed. Meant for the actions that are jobs: an action other than Detect, Erase or
// Info is treated as a download.
JobRequest jobRequestOf(const CliRequest& request, std::vector<std::string> ports) {
    JobRequest job;
    if (request.action == CliRequest::Action::Detect) {
        // A detection has no method, so it skips the table and carries only the ports.
        job = detectRequest(std::move(ports));
    } else {
        const JobKind kind = request.action == CliRequest::Action::Erase  ? JobKind::Erase
                             : request.action == CliRequest::Action::Info ? JobKind::Info
                                                                          : JobKind::Download;
        if (const MethodRow* row = findMethod(request.method)) {
            job = makeJobRequest(kind, *row, std::move(ports), request.file, request.mode,
                                 request.rom);
        } else {
            // Without a row for the method the fields are copied as they are, so the job still
            // names the method that was asked for.
            job.kind = kind;
            job.ports = std::move(ports);
            job.method = request.method;
            job.fileName = request.file;
            job.mode = request.mode;
            job.rom = request.rom;
        }
    }
    // Set last, because the assignments above replace the whole job. It keeps a gang a gang even
    // when auto-all found a single adapter.
    job.gang = request.gang;
    return job;
}

// Kept apart from helpText(), which puts this text under its opening line.
std::string usageText() {
    return "Usage: fennick-cli --port PORT --method METHOD [--mode MODE] [--rom NAME] "
           "[--erase] [FILE]\n"
           "       fennick-cli --port PORT [--rom NAME] FILE   (METHOD from FILE's extension)\n"
           "       fennick-cli --info FILE [--method METHOD] [--rom NAME]\n"
           "       fennick-cli --port PORT [--port PORT...] --detect\n"
           "       fennick-cli --list-ports\n"
           "       fennick-cli --check-port NAME\n"
           "       fennick-cli --svf-to-xsvf IN.svf OUT.xsvf\n"
           "       fennick-cli --help | --version\n";
}

std::string helpText() {
    std::string text =
        "fennick-cli - program FPGAs, CPLDs and configuration flashes through the Fennick "
        "USB adapter\n\n" +
        usageText() + "\nMethods (METHOD, the page it stands for, the files it reads):\n";
    for (const MethodRow& row : methodTable()) {
        std::string name = row.cliName;
        // Pads the name to 14 characters so the next column lines up, but keeps at least one space
        // after a longer one: 3 characters grow to 14, and 15 grow to 16. The page title below is
        // padded to 36 in the same way.
        name.resize(std::max<std::size_t>(name.size() + 1, 14), ' ');
        std::string page = std::string(row.vendorTitle) + " " + row.methodTitle;
        page.resize(std::max<std::size_t>(page.size() + 1, 36), ' ');
        text += "  " + name + page + row.cliFiles + "\n";
    }
    text +=
        "\nOptions:\n"
        "  -p, --port PORT    the adapter's port: a device path (/dev/ttyACM0), a name\n"
        "                     under /dev (ttyACM0), auto for the one CDC-ACM adapter\n"
        "                     plugged in, or SIM for the built-in simulated adapter.\n"
        "                     Several --port options (or --port auto-all: every USB\n"
        "                     CDC-ACM adapter found) run the job on all of them at once,\n"
        "                     each log line led by its port's name, and end with a\n"
        "                     summary table; the exit status is 0 only if all succeeded\n"
        "  -m, --method METHOD  one of the methods above; without it the method follows\n"
        "                     from FILE's extension (.rbf needs it: microblaster or srunner)\n";
    // One entry for --mode, with a line per method that has modes.
    bool firstMode = true;
    for (const MethodRow& row : methodTable()) {
        if (row.modes.empty()) {
            continue;
        }
        // The heading is written with the first method that has modes, so a table without modes
        // gives no --mode entry.
        if (firstMode) {
            text += "  --mode MODE        the download mode of a method that has several:\n";
            firstMode = false;
        }
        text += std::string("                     ") + row.cliName + " (" + modeNames(row) + "):";
        for (std::size_t i = 0; i < row.modes.size(); ++i) {
            // defaultMode is compared with the position in the list, not with the mode's value, so
            // reordering a row's modes means adjusting it.
            text += std::string(i == 0 ? " " : ", ") + row.modes[i].cliName + " = " +
                    row.modes[i].label +
                    (static_cast<int>(i) == row.defaultMode ? " (default)" : "");
        }
        text += "\n";
    }
    bool firstRom = true;
    for (const MethodRow& row : methodTable()) {
        if (row.rom == RomFamily::None) {
            continue;
        }
        // The first ROM row carries the option's name and later ones an indent of the same width,
        // which makes them read as one entry.
        text += std::string(firstRom ? "  -r, --rom NAME     " : "                     ") +
                row.cliName + ": " + romNames(row.rom) + " (default " +
                defaultRomType(row.rom).name() + ")\n";
        firstRom = false;
    }
    // The erasing methods come from the table, but the reply-timeout default in this block is
    // fixed text and must be changed by hand along with the constant.
    text += "  -e, --erase        " + methodsThat(erases) +
            ": erase the flash only (no FILE)\n"
            "  --reply-timeout SECONDS\n"
            "                     how long to wait for a late reply of the adapter before\n"
            "                     the job ends with \"the adapter stopped answering\"\n"
            "                     (default 2; a busy computer or USB hub delays replies)\n"
            "  -q, --quiet        print only the verdict and errors\n"
            "  -v, --verbose      also print the players' console lines\n"
            "  --detect           list the devices of the JTAG chain behind the adapter,\n"
            "                     from TDI to TDO: IDCODE, maker, family, part, version\n"
            "                     and IR length, then the total IR length and the verdict\n"
            "                     (OK: N devices found, or FAILED: why); with several\n"
            "                     --port options one table per adapter\n"
            "  --info FILE        describe FILE as METHOD reads it, without an adapter;\n"
            "                     exit status 0 when the method would take it, 1 if not.\n"
            "                     Without --method: as every method that reads FILE does\n"
            "                     (.rbf: microblaster and srunner), 0 when all take it\n"
            "  --list-ports       list the USB CDC-ACM devices (the adapter is one) with\n"
            "                     their USB ids, maker, product and serial; opens nothing\n"
            "  --check-port NAME  open and close a port once and print GOOD or BAD on\n"
            "                     standard output (the log says why); a device that is no\n"
            "                     serial port (a virtual console, /dev/null) is BAD\n"
            "  --svf-to-xsvf IN.svf OUT.xsvf\n"
            "                     write the XSVF that svf's SHORT BUFFER mode streams (no\n"
            "                     adapter needed)\n"
            "  -h, --help         this text\n"
            "  -V, --version      the program's version\n"
            "\nOutput: the information text on standard output, the time-stamped log on\n"
            "standard error, ending with \"Result: N\" (the job's result code). On a\n"
            "terminal a progress line shows bytes, rate and time left.\n"
            "Exit status: 0 success, 1 the job failed (a bad file or port included),\n"
            "2 usage error, 130 the job was stopped by an interrupt (Ctrl-C).\n"
            "\nExamples:\n";
    // Each method brings its own download example from the table.
    for (const MethodRow& row : methodTable()) {
        text += "  " + std::string(row.cliExample) + "\n";
    }
    // A loop of its own puts the erase examples after the download ones. They name the row's
    // default ROM, so the printed command is one the parser accepts for that method.
    for (const MethodRow& row : methodTable()) {
        if (row.erase) {
            text += "  fennick-cli --port ttyACM0 --method " + std::string(row.cliName) +
                    " --rom " + defaultRomType(row.rom).name() + " --erase\n";
        }
    }
    text +=
        "  fennick-cli --port SIM --method vme design.vme\n"
        "  fennick-cli -p auto design.mcs\n"
        "  fennick-cli --port ttyACM0 --detect\n"
        "  fennick-cli --info design.bit\n";
    return text;
}

}  // namespace fennick::cli
