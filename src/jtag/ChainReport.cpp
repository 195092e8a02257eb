/*
 * Turns a finished chain scan into text, as an aligned table or as one line, and can also run a
 * scan on a job's own link to say what is connected there. Both forms look up IDCODEs in the names
 * table, and a code that no part matches is still shown by its number and maker. The table takes
 * two passes: the first collects cells and column widths, the second pads the lines and sums the
 * IR lengths, which are then compared with the measured total. Nothing is kept between calls.
 */
#include "jtag/ChainReport.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "jtag/LinkJtagPins.h"

namespace fennick::jtag {

namespace {

constexpr const char* kNoIdcode = "no IDCODE (selects BYPASS after reset)";
constexpr const char* kGap = "  ";
// Code, maker, family, part, version: the columns between the number and the IR length.
constexpr std::size_t kMiddleColumns = 5;

std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string padded(const std::string& text, std::size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// All five cells get text even when no part matches: bits 27..12 then stand in for the part name.
// Meant for a device with an IDCODE, since the field is just 0 without one.
std::array<std::string, kMiddleColumns> middleCells(const DetectedDevice& device,
                                                    const IdcodeTable& names) {
    const IdcodeName name = names.name(device.idcode);
    char part[16];
    std::snprintf(part, sizeof part, "0x%04X",
                  static_cast<unsigned>(idcodePartNumber(device.idcode)));
    return {hex32(device.idcode), name.maker, name.known() ? name.family : "unknown part",
            name.known() ? name.part : part,
            "version " + std::to_string(idcodeVersion(device.idcode))};
}

// 0 means not known, which a device without IDCODE gives as well; chainTable relies on this to
// skip the comparison of lengths.
int irLengthOf(const DetectedDevice& device, const IdcodeTable& names) {
    return device.hasIdcode ? names.name(device.idcode).irLength : 0;
}

}  // namespace

std::string devicesFound(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " device found" : " devices found");
}

std::vector<std::string> chainTable(const ChainScan& scan, const IdcodeTable& names) {
    std::vector<std::string> lines;
    if (!scan.found()) {
        return lines;
    }
    std::vector<std::array<std::string, kMiddleColumns>> cells;
    std::array<std::size_t, kMiddleColumns> widths{};
    for (const DetectedDevice& device : scan.devices) {
        // A device without IDCODE gets a row of empty cells, so that cells[i] and scan.devices[i]
        // stay in step.
        cells.push_back(device.hasIdcode ? middleCells(device, names)
                                         : std::array<std::string, kMiddleColumns>{});
        if (device.hasIdcode) {
            for (std::size_t c = 0; c < kMiddleColumns; ++c) {
                widths[c] = std::max(widths[c], cells.back()[c].size());
            }
        }
    }
    std::size_t span = 0;
    for (std::size_t width : widths) {
        span += width;
    }
    // Widths of 10, 6, 12, 6 and 9 make 43, and four gaps of two make 51: a BYPASS line padded to
    // that puts its IR column under the others.
    span += (kMiddleColumns - 1) * std::string(kGap).size();
    const std::size_t numberWidth = std::to_string(scan.devices.size()).size();

    lines.push_back("Devices from TDI to TDO:");
    int irSum = 0;
    bool allKnown = true;
    for (std::size_t i = 0; i < scan.devices.size(); ++i) {
        const DetectedDevice& device = scan.devices[i];
        std::string line = padded(std::to_string(i + 1), numberWidth) + kGap;
        if (device.hasIdcode) {
            for (std::size_t c = 0; c < kMiddleColumns; ++c) {
                line += padded(cells[i][c], widths[c]) + kGap;
            }
        } else {
            line += padded(kNoIdcode, span) + kGap;
        }
        const int ir = irLengthOf(device, names);
        line += ir > 0 ? "IR " + std::to_string(ir) : std::string("IR ?");
        lines.push_back(line);
        irSum += ir;
        // One unknown length is enough to drop the comparison, because the sum would lack that
        // device's bits.
        allKnown = allKnown && ir > 0;
    }
    std::string total = "Total IR length: " + std::to_string(scan.irTotal) + " bits";
    if (allKnown && irSum == scan.irTotal) {
        total += " (the parts' IR lengths add up to it)";
    }
    lines.push_back(total);
    if (allKnown && irSum != scan.irTotal) {
        lines.push_back("Warning: the parts' IR lengths add up to " + std::to_string(irSum) +
                        " bits, not " + std::to_string(scan.irTotal) +
                        ": a part may be misnamed, or the chain is unstable");
    }
    return lines;
}

std::string chainSummary(const ChainScan& scan, const IdcodeTable& names) {
    if (!scan.found()) {
        return std::string("no device: ") + detectFailureReason(scan.outcome);
    }
    std::string text;
    for (const DetectedDevice& device : scan.devices) {
        std::string item;
        if (!device.hasIdcode) {
            item = "a device without IDCODE";
        } else {
            const IdcodeName name = names.name(device.idcode);
            item = name.known() ? name.part : "unknown " + name.maker + " part";
            item += " (" + hex32(device.idcode) + ")";
        }
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

std::string describeFoundChain(BitBangLink& link, const IdcodeTable& names) {
    // Checked before the scan because detect() clocks its resets even on halted pins, and after a
    // stop those would still reach the target.
    if (link.halted()) {
        return {};
    }
    LinkJtagPins pins(link);
    const ChainScan scan = ChainDetector(pins).detect();
    // detect() leaves its last reset pending. Sending it before the check below lets link.failed()
    // cover that last send too.
    pins.flush();
    if (scan.outcome == DetectOutcome::Halted || link.failed()) {
        return {};
    }
    return "found: " + chainSummary(scan, names);
}

}  // namespace fennick::jtag
