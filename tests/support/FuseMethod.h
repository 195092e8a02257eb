#pragma once

// A method added by a test: one row of the method table with an engine, a file check, a
// file description and result sentences of its own, and nothing else anywhere.

#include <string>

#include "jobs/FileInfo.h"
#include "jobs/MethodTable.h"

namespace fennick::test {

inline constexpr auto kFuseMethod = static_cast<MethodId>(42);
inline constexpr int kFuseJobCode = 42;
inline constexpr int kSlowMode = 5;
inline constexpr int kFastMode = 9;
// The engine's result for a fuse that did not blow, and its sentence.
inline constexpr int kFuseNotBlown = 7;
inline constexpr const char* kFuseNotBlownText = "a fuse did not blow";

// What the engine of the added method was handed.
struct EngineLog {
    int calls = 0;
    EngineCall call;
    bool portOpen = false;
};

// The row; its engine records its call in `seen` and ends with `resultCode`. A file that
// starts with "bad" is refused before the port opens, and described as a bad fuse map.
inline MethodRow fuseRow(EngineLog& seen, int resultCode) {
    return {
        .id = kFuseMethod,
        .jobCode = kFuseJobCode,
        .vendorTitle = "ACME",
        .methodTitle = "Fuse Blower",
        .cliName = "fuse",
        .cliFiles = ".fuse",
        .cliExample = "fennick-cli --port ttyACM0 --method fuse board.fuse",
        .extensions = {".fuse"},
        .fileFilter = "Fuse files (*.fuse)|*.fuse|All files (*.*)|*.*",
        .modes = {{"slow", "SLOW BLOW", kSlowMode}, {"fast", "FAST BLOW", kFastMode}},
        .defaultMode = 1,
        .pins = {"TCK", "GND", "TDO", "+3.3V", "TMS", "", "", "", "TDI", "GND"},
        .page = {.caption = "Fuse Map Filename",
                 .optionLabel = "Blow Mode",
                 .optionChoiceWidth = 120},
        .run =
            [&seen, resultCode](const EngineCall& call) {
                ++seen.calls;
                seen.call = call;
                seen.portOpen = call.port != nullptr && call.port->isOpen();
                if (call.log != nullptr) {
                    call.log->writeInfo("blown", true);
                }
                return JobResult::fromCode(resultCode);
            },
        .checkFile =
            [](const std::string& fileName, const StopFlag*, LogSink*) {
                const std::string base = fileName.substr(fileName.find_last_of('/') + 1);
                return base.rfind("bad", 0) == 0 ? std::string("not a fuse map") : std::string();
            },
        .describe =
            [](FileInfo& info, const DescribeCall& call) {
                info.text += "Fuse map: " + std::to_string(call.size) + " bytes\n";
            },
        .results = {{kFuseNotBlown, kFuseNotBlownText}},
    };
}

}  // namespace fennick::test
