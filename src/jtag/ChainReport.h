#pragma once

#include <string>
#include <vector>

#include "jtag/ChainDetector.h"
#include "jtag/IdcodeTable.h"
#include "link/BitBangLink.h"

namespace fennick::jtag {

// The table of a detected chain, one line per device from TDI to TDO, then the total
// instruction-register length and, where every device's length is known, how it compares
// with their sum:
//   Devices from TDI to TDO:
//   1  0x020F30DD  Altera  Cyclone IV E / Cyclone III  EP4CE22 / EP3C25  version 0   IR 10
//   2  0xF6E5F093  Xilinx  CoolRunner-II               XC2C64A           version 15  IR 8
//   3  no IDCODE (selects BYPASS after reset)                                        IR ?
//   Total IR length: 21 bits
// An IDCODE the names table does not know shows its maker and part number:
//   4  0x0A001093  Xilinx  unknown part  0xA001  version 0   IR ?
// A detection that failed gives no table (its reason is the verdict).
std::vector<std::string> chainTable(const ChainScan& scan,
                                    const IdcodeTable& names = IdcodeTable::builtIn());

// "2 devices found", "1 device found".
std::string devicesFound(std::size_t count);

// The chain in one line, for a job that failed on it: "EP4CE22 / EP3C25 (0x020F30DD),
// XC2C64A (0xF6E5F093), a device without IDCODE, unknown Xilinx part (0x0A001093)".
// A failed detection gives "no device: <reason>".
std::string chainSummary(const ChainScan& scan, const IdcodeTable& names = IdcodeTable::builtIn());

// For the failure paths of the engines that play JTAG files: when a job failed on the
// chain (an IDCODE that did not match), detect what is there after all on the job's own
// link and answer "found: <chainSummary>". The caller calls it where its failing run has
// sent everything it sends (before its end code, if it sends one): the detection's pin
// commands follow the run's own, in the run's session on the adapter, and end sent, with
// the chain in Test-Logic-Reset. Answers an empty text, and sends nothing, when the link
// has failed or the job was stopped; an empty text also when the adapter stops answering
// during the detection.
std::string describeFoundChain(BitBangLink& link,
                               const IdcodeTable& names = IdcodeTable::builtIn());

}  // namespace fennick::jtag
