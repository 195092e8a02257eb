#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace fennick {

// The devices of one JTAG chain as a chain description declares them, completed from the
// device table. Device n (1-based, description order, device 1 nearest TDI) is record n - 1.
inline constexpr int kMaxChainDevices = 10;

// Longest texts the records keep. The limits are those of the fixed fields every other
// tool reading these files uses; a description that exceeds them is refused, not cut.
inline constexpr std::size_t kMaxPartNameLength = 19;
inline constexpr std::size_t kMaxPathLength = 99;
inline constexpr std::size_t kMaxFileLength = 42;

inline constexpr char kActionConfigure = 'P';
inline constexpr char kActionBypass = 'B';

struct DeviceRecord {
    std::uint32_t idcode = 0;  // expected IDCODE; 0 = none (bypassed or unknown part)
    std::int32_t jseq_max = 0;
    std::int32_t jseq_conf_done = 0;
    char action = 0;  // kActionConfigure, kActionBypass, or 0 while never set
    std::string partname;
    std::string path;
    std::string file;
    std::int32_t inst_len = 0;  // 0 = not specified
    // The description asks for the device to be configured (ActionCode(Cfg)), whatever the
    // device table made of it: a part it does not know is bypassed all the same.
    bool configureRequested = false;
    // A file the entry names that the reader did not take as its FILE (a "FILE" inside an
    // earlier path on the line hides it); for messages only.
    std::string fileNotRead;
};

struct ChainTable {
    // The first device's instruction-register length starts at 10, the length of every
    // Altera part, so a lone device needs no explicit length.
    static constexpr std::int32_t kInitialFirstLength = 10;

    std::array<DeviceRecord, kMaxChainDevices> devices{};
    // Instruction-register length per device, as the instruction loaders take them.
    std::array<std::int32_t, kMaxChainDevices> instLengths{};

    ChainTable() { reset(); }

    // Back to the state before any description was read; every run starts here so that
    // nothing is borrowed from an earlier description.
    void reset() {
        devices.fill(DeviceRecord{});
        instLengths.fill(0);
        instLengths[0] = kInitialFirstLength;
    }
};

}  // namespace fennick
