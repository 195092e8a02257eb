#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/JtagDevice.h"

namespace fennick::sim {

// The devices a simulated chain can be built from, by name (case-insensitive):
//  - "xilinx":   Xilinx-style FPGA, 10-bit IR capturing 0x155, IDCODE 0x0A001093 at
//                instruction 0x3C9, a 32-bit user register at 0x3C2.
//  - "lattice":  Lattice-style FPGA, 10-bit IR capturing 0x155, IDCODE 0x0A002043 at 0x016,
//                a 64-bit user register at 0x032.
//  - "xc2c":     Xilinx-style CPLD, 8-bit IR capturing 0x01, IDCODE 0x0A003093 at 0x01,
//                a 16-bit user register at 0x02.
//  - "lattice8": Lattice-style CPLD, 8-bit IR capturing 0x1D, IDCODE 0x0A004043 at 0x16,
//                a 32-bit user register at 0x32.
//  - "noid":     a device without IDCODE (a boundary-scan-only part): BYPASS after reset,
//                a 5-bit IR capturing 0x01 ("ir=N" sets 2 to 32 bits).
//  - "XC2C64A", "EPM240", "5M240Z": CPLDs with a modelled flash array (IscFlashDevice),
//                the parts of the real SVF files: their IDCODEs (0xF6E5F093, 0x020A10DD,
//                0x020A50DD) and silicon-ID words, erase, program and read-back.
//  - Altera parts by their part name, any part of the host's device table that carries
//    identification data (EP2C35F672, EP4CE10E22, ...): its IR length (10 bits for the
//    FPGAs) capturing 0x155, IDCODE at 0x006 and the JTAG configuration model.
// The Altera JTAG configuration checks that every instruction register of the chain
// captures 0x155 over ten bits, so chains with "xc2c" or "lattice8" suit the XSVF and VME
// methods only.
//
// Attributes follow the name, separated by ':': "idcode=HEX" replaces the identification
// code (0: the device has none and selects BYPASS after reset); for Altera parts "conf=BYTES" sets
// the configuration size (default 4096 bytes) and "noconf" makes CONF_DONE stay low.
class DeviceCatalog {
  public:
    static constexpr std::uint64_t kDefaultConfigurationBytes = 4096;

    // Answers the device for one entry of a chain description, or nullptr with `error`.
    static std::unique_ptr<JtagDevice> make(const std::string& entry, std::string& error);
    static std::string names();

    // Instruction codes and registers of the generic devices (the examples use them).
    static constexpr std::uint64_t kXilinxIdcodeOpcode = 0x3C9;
    static constexpr std::uint64_t kXilinxUserOpcode = 0x3C2;
    static constexpr std::size_t kXilinxUserLength = 32;
    static constexpr std::uint32_t kXilinxIdcode = 0x0A001093;
    static constexpr std::uint64_t kLatticeIdcodeOpcode = 0x016;
    static constexpr std::uint64_t kLatticeUserOpcode = 0x032;
    static constexpr std::size_t kLatticeUserLength = 64;
    static constexpr std::uint32_t kLatticeIdcode = 0x0A002043;
};

}  // namespace fennick::sim
