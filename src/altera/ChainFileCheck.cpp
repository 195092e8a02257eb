/*
 * Decides whether a chain description would lead to a device being configured, and words the
 * reason when it would not. chainDescriptionProblem reads the description with a temporary
 * ChainDescription that writes to a RecordingSink, then asks configurableDevicesProblem, then has
 * ProgrammingFileLocator look for the file of each device to be configured. The first stage that
 * finds a problem ends the check with its text; an empty string means none was found. The recorded
 * messages reach the caller's sink only when the read itself fails.
 */
#include "altera/ChainFileCheck.h"

#include <cctype>

#include "altera/ProgrammingFileLocator.h"
#include "log/RecordingSink.h"

namespace fennick {

namespace {

std::string extensionOf(const std::string& file) {
    const std::size_t slash = file.find_last_of("/\\");
    const std::size_t dot = file.rfind('.');
    // A dot before the last separator belongs to a directory: out.d/top has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string extension = file.substr(dot);
    for (char& c : extension) {
        // tolower is undefined for a negative char other than EOF, hence the cast for bytes above
        // 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

// The text of the last error message a failed read wrote, without its leading line
// breaks; empty when it wrote none (a description without a device entry).
std::string lastError(const RecordingSink& messages) {
    const std::vector<RecordingSink::Event> events = messages.events();
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        const bool message =
            event->kind == RecordingSink::Kind::Log || event->kind == RecordingSink::Kind::Info;
        if (!message || event->text.find("Error") == std::string::npos) {
            continue;
        }
        const std::string& text = event->text;
        const std::size_t first = text.find_first_not_of("\r\n ");
        const std::size_t last = text.find_last_not_of("\r\n ");
        if (first != std::string::npos) {
            return text.substr(first, last - first + 1);
        }
    }
    return {};
}

// Events of other kinds are dropped; the rest keep their order and their line flag.
void replay(const RecordingSink& recorded, LogSink& to) {
    for (const RecordingSink::Event& event : recorded.events()) {
        if (event.kind == RecordingSink::Kind::Log) {
            to.writeLog(event.text, event.asLine);
        } else if (event.kind == RecordingSink::Kind::Info) {
            to.writeInfo(event.text, event.asLine);
        }
    }
}

}  // namespace

std::string configurableDevicesProblem(const ChainDescription& chain) {
    std::string reasons;
    bool anyRequested = false;
    for (int n = 0; n < chain.deviceCount(); ++n) {
        const DeviceRecord& device = chain.chain().devices[static_cast<std::size_t>(n)];
        if (!device.configureRequested) {
            continue;
        }
        anyRequested = true;
        const std::string part = device.partname.empty()
                                     ? "device " + std::to_string(n + 1) + " (no part name)"
                                     : device.partname;
        // What the entry names, also when the reader did not take it as its FILE.
        const std::string& named = device.file.empty() ? device.fileNotRead : device.file;
        const std::string extension = extensionOf(named);
        std::string reason;
        // A .sof name is accepted in these tests although the reader stores .SOF names as .RBF,
        // because fileNotRead keeps the name unchanged. TOP.SOF hidden by a path with OUTPUT_FILES
        // thus gets the explanation below instead of being called the wrong type.
        if (named.empty()) {
            reason = part + " is given no file";
        } else if (extension != ".rbf" && extension != ".sof") {
            reason =
                part + " is given " + (extension.empty() ? "\"" + named + "\"" : "a " + extension);
        } else if (device.file.empty()) {
            reason = part + " is given " + named +
                     ", which is not read: a \"FILE\" earlier on its line (in the path) hides it";
        } else if (device.action != kActionConfigure) {
            reason = part + " is not a part the device table knows";
        } else {
            return {};  // this one will be configured
        }
        // The collected reasons matter only if no device qualifies: a single usable device returns
        // an empty text and discards them.
        reasons += (reasons.empty() ? "" : "; ") + reason;
    }
    if (!anyRequested) {
        return "the description names no device to configure (every device is set to Ign)";
    }
    return "the description names no .rbf to configure: " + reasons;
}

std::string chainDescriptionProblem(const std::string& fileName, LogSink* messages) {
    RecordingSink recorded;
    ChainDescription chain(&recorded);
    if (chain.describeChain(fileName) != 0 || chain.deviceCount() == 0) {
        if (messages != nullptr) {
            replay(recorded, *messages);
        }
        const std::string why = lastError(recorded);
        return why.empty() ? std::string("the chain description names no device") : why;
    }
    if (std::string problem = configurableDevicesProblem(chain); !problem.empty()) {
        return problem;
    }
    // One usable device satisfies configurableDevicesProblem, so the files of the others still
    // need checking here. A device that the part lookup set to bypass is skipped by its action,
    // even if its entry asked for CFG.
    for (int n = 0; n < chain.deviceCount(); ++n) {
        const DeviceRecord& device = chain.chain().devices[static_cast<std::size_t>(n)];
        if (device.action != kActionConfigure) {
            continue;
        }
        const ProgrammingFileLocator::Result file =
            ProgrammingFileLocator::locate(device.path, device.file, fileName);
        if (file.found.empty()) {
            std::string problem =
                "programming file of device " + std::to_string(n + 1) + " " +
                (file.refusal.empty() ? "not found: " + file.joined : "refused: " + file.refusal);
            // Reached when another device satisfied the earlier check while this one's file name
            // was hidden; device.file is then empty, and the locator's answer alone would not show
            // the cause.
            if (device.file.empty() && !device.fileNotRead.empty()) {
                problem += " (its File(\"" + device.fileNotRead +
                           "\") is not read: a \"FILE\" earlier on its line hides it)";
            }
            return problem;
        }
    }
    return {};
}

}  // namespace fennick
