#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/AlteraConfigDevice.h"
#include "sim/JtagChain.h"

namespace fennick::test {

// One device of a simulated chain for the JTAG configuration tests, set up before the
// chain is built.
struct PartSpec {
    sim::JtagDeviceProfile profile;
    sim::AlteraConfigProfile config;
};

// An Altera part with the device table's numbers: 10-bit instruction register capturing
// 0x155, its IDCODE, and CHECK_STATUS of 3 x jseqMax cells with CONF_DONE in group
// jseqConfDone. CONF_DONE rises with any configuration, whatever data arrives.
inline PartSpec alteraDevice(std::uint32_t idcode, int jseqMax, int jseqConfDone) {
    PartSpec part;
    part.profile.name = "altera";
    part.profile.irLength = 10;
    part.profile.irCapture = 0x155;
    part.profile.idcode = idcode;
    part.profile.idcodeOpcode = 0x006;
    part.config.jseqMax = jseqMax;
    part.config.jseqConfDone = jseqConfDone;
    part.config.configurationBits = 0;
    return part;
}

// A device of another maker with its own IDCODE. It answers the same 10-bit instructions,
// so a PROGRAM or STARTUP sent to it by mistake would show.
inline PartSpec foreignDevice(std::uint32_t idcode) {
    PartSpec part = alteraDevice(idcode, 0, 0);
    part.profile.name = "foreign";
    return part;
}

// The chain of `parts`, device 0 nearest TDI.
inline sim::JtagChain chainOf(const std::vector<PartSpec>& parts) {
    sim::JtagChain chain;
    for (const PartSpec& part : parts) {
        chain.addDevice(std::make_unique<sim::AlteraConfigDevice>(part.profile, part.config));
    }
    return chain;
}

inline const sim::AlteraConfigDevice& part(const sim::JtagChain& chain, std::size_t index) {
    return dynamic_cast<const sim::AlteraConfigDevice&>(chain.device(index));
}

}  // namespace fennick::test
