/*
 * Runs one configuration pass over a JTAG chain, from reading its description to the end code, and
 * lets a failed link or a user's stop cut the pass short at nearly every stage. Description,
 * verification, data and start-up follow in that order, because each relies on the one before:
 * lengths and IDCODEs come from the description, and data goes only to a chain that matched it.
 * The steps share one link and one TAP driver, whose state is tracked by the host alone, so each
 * step must leave the TAP in a state from which the next one's walk is defined. Results are kept
 * in members that callers read afterwards.
 */
#include "altera/JRunner.h"

#include <vector>

#include "altera/AlteraDeviceTable.h"
#include "altera/ProgrammingFileLocator.h"
#include "altera/TextFormat.h"
#include "jtag/ChainReport.h"
#include "platform/Host.h"

namespace fennick {

namespace {

// Configuration data is read from the file in blocks of this size.
constexpr std::size_t kReadBlockBytes = 64 * 1024;
constexpr int kBitsPerByte = 8;

}  // namespace

// The link starts without port or log, so bindBorrowed() has to run before it is used. The TAP
// driver keeps a reference to link_, which is why link_ must stay declared ahead of tap_ in the
// class.
JRunner::JRunner() : link_(nullptr, nullptr, BitBangVariant::altera()), tap_(link_) {}

// Both ranges include their ends, so 0x020B60DD still skips the header and 0x020B60DE does not.
// This is a plain number comparison; the device table is not asked.
bool JRunner::skipsFileHeader(std::uint32_t idcode) {
    return (idcode >= kCycloneFirstId && idcode <= kCycloneLastId) ||
           (idcode >= kCycloneIIFirstId && idcode <= kCycloneIILastId);
}

// The description reader gets the log sink but no port, since it never drives the adapter.
void JRunner::bindBorrowed() {
    link_.setPort(port());
    link_.setLog(log());
    tap_.setLog(log());
    chain_.setLog(log());
}

// Leaves TMS alone, so the TAP stays in its shift state only if the caller has already walked
// there and TMS is still low.
void JRunner::clockTdi(int level, int count) {
    for (int n = 0; n < count; ++n) {
        tap_.setPin(jtag::kTdi, level);
        tap_.pulseTCK();
    }
}

int JRunner::describeChain(const std::string& descriptionName) {
    bindBorrowed();
    return chain_.describeChain(descriptionName);
}

// The tidying sits here so that it follows every exit of configureChain(), early ones included.
// The result is taken first and is not changed by it.
int JRunner::runConfiguration(const std::string& descriptionName, const StopFlag* stop) {
    const int result = configureChain(descriptionName, stop);
    link_.leaveReadyAfterStop();
    return result;
}

int JRunner::configureChain(const std::string& descriptionName, const StopFlag* stop) {
    bindBorrowed();
    // Every run starts from scratch: the host's idea of the TAP state is only a belief,
    // and nothing of an earlier description may carry over.
    tap_.setState(jtag::TapState::Reset);
    // The callers read these after the run, so they are emptied before the first step that can
    // return early; otherwise a refused description would show the previous run's outcomes.
    outcomes_.clear();
    refusal_.clear();
    chainFailure_.clear();
    link_.clearFailure();
    link_.setStopFlag(stop);
    // The description is checked before the start code goes out, so a bad one ends the run without
    // any chain traffic.
    if (chain_.describeChain(descriptionName) != 0) {
        return -1;
    }
    link_.sendStartCode();
    // A link that failed, or a stop, ends the run where it is: no further frame, no
    // start-up and no end code (the adapter is gone, or the user wants out now).
    if (link_.halted()) {
        return -1;
    }
    infoLine("Info: Verifying device chain...");
    if (verifyChain() != 0 || link_.halted()) {
        // The chain is not the one described: say what is there (while the adapter still
        // answers). The run still ends without the end code.
        const std::string found = jtag::describeFoundChain(link_);
        if (!found.empty()) {
            // The search for the real chain drives the link directly, past tap_, so the state tap_
            // had tracked no longer holds.
            tap_.setState(jtag::TapState::Reset);
            infoLine(found);
        }
        return -1;
    }

    const int n = chain_.deviceCount();
    int configuredDevices = 0;
    for (int device = 1; device <= n; ++device) {
        // Devices that are not marked for configuration are passed over and get no entry in
        // outcomes_.
        if (chain_.chain().devices[static_cast<std::size_t>(device - 1)].action !=
            kActionConfigure) {
            continue;
        }
        bool configured = false;
        const int result = configureDevice(device, descriptionName, stop, configured);
        // Recorded before the result is looked at, so a device whose file could not be opened, or
        // that was interrupted, is still listed as not configured.
        outcomes_.push_back({device, configured});
        // A nonzero result means the programming file could not be opened. A device that used up
        // its attempts answers 0, and the run goes on to the next one.
        if (result != 0 || link_.halted()) {
            return -1;
        }
        if (configured) {
            ++configuredDevices;
        }
    }
    // Start-up waits until every marked device has had its turn, and is left out when none
    // succeeded. It then walks the whole chain, not just the configured devices.
    if (configuredDevices > 0) {
        for (int device = 1; device <= n && !link_.halted(); ++device) {
            startupDevice(device);
        }
    }
    if (link_.halted()) {
        return -1;
    }
    link_.sendEndCode();
    // Asked once more because sending the end code can itself fail.
    return link_.failed() ? -1 : 0;
}

// Sets `configured` only on success and never clears it, so the caller must pass it in as false.
// Returns -1 only when the file cannot be opened, which is not retried.
int JRunner::configureDevice(int device, const std::string& descriptionName, const StopFlag* stop,
                             bool& configured) {
    const DeviceRecord& record = chain_.chain().devices[static_cast<std::size_t>(device - 1)];
    for (int attempt = 0; attempt < kAttemptsPerDevice; ++attempt) {
        if (attempt == 0) {
            infoLine(formatText("\nInfo: Configuration setup device #%d", device));
        } else {
            infoLine(
                formatText("\nInfo: Configuration setup device #%d (Retry# %d)", device, attempt));
        }
        const ProgrammingFileLocator::Result where =
            ProgrammingFileLocator::locate(record.path, record.file, descriptionName);
        std::FILE* file = where.found.empty() ? nullptr : openFile(where.found, "rb");
        if (file == nullptr) {
            const std::string& shown = where.found.empty() ? where.joined : where.found;
            logLine(formatText("Error: Could not open programming file #%d: \"%s\"", device,
                               shown.c_str()));
            if (!where.refusal.empty()) {
                refusal_ = where.refusal;
                logLine("Error: " + where.refusal);
            }
            return -1;
        }
        infoLine(formatText("Info: Programming file #%d: \"%s\" opened...", device,
                            where.found.c_str()));
        programDevice(file, device, record.idcode, stop);
        std::fclose(file);
        // The status check would need a working link, so a halted one is left to the caller, with
        // `configured` still false.
        if (link_.halted()) {
            return 0;  // the run ends; the caller sees why
        }
        if (checkDeviceStatus(device) != 0) {
            // A halt during the check says nothing about the device, so no warning is given and no
            // attempt follows.
            if (link_.halted()) {
                return 0;
            }
            infoLine(formatText("\nWarning: Configuration of device #%d NOT successful!", device));
            continue;
        }
        infoLine(formatText("\nInfo: Configuration of device #%d successful...", device));
        configured = true;
        break;
    }
    return 0;
}

int JRunner::verifyChain() {
    bindBorrowed();
    chainFailure_.clear();
    const int n = chain_.deviceCount();
    tap_.tapReset();
    // Fails when a device's instruction register does not capture the expected pattern. The
    // description's lengths may then be wrong, so the explanation counts the devices without using
    // them.
    if (tap_.loadInstructionAll(jtag::kBypass, n, chain_.instLengths()) != 0) {
        if (!link_.halted()) {
            explainChainFailure(true, {});
        }
        return 1;
    }

    tap_.tapGotoShiftDr();
    // The bypass registers capture 0 and come out first, then the pattern.
    const std::uint32_t captured =
        tap_.shiftBits(n + kLengthTestExtraBits, kLengthTestPattern, false);
    if (link_.failed()) {
        return 1;
    }
    // For n = 3, a matching chain gives 0x2A8: three zeros, then 0x55 after the shift. With four
    // devices present the result is 0x550, which shifts down to 0xAA; with two it is 0x154, whose
    // bit 2 is already set among the bypass bits.
    const std::uint32_t bypassMask = (1U << n) - 1U;
    const std::uint32_t pattern = captured >> n;
    const bool lengthMatches = (captured & bypassMask) == 0 && pattern == kLengthTestPattern;
    if (lengthMatches) {
        infoLine(formatText("Info: Detected %d device(s) in chain...", n));
    } else {
        // Position of the first one among the bypass bits, for the message only; n means there was
        // none, and the pattern is shown instead.
        int lowestOne = n;
        for (int bit = 0; bit < n; ++bit) {
            if ((captured >> bit) & 1U) {
                lowestOne = bit;
                break;
            }
        }
        const std::uint32_t shown = lowestOne < n ? 1U : pattern;
        infoLine(
            formatText("Error: JTAG chain broken or #device in chain unmatch! %d, %02X:%02X:%02X",
                       lowestOne, captured, shown, kLengthTestPattern));
    }
    tap_.tapExitShiftDr();

    (void)tap_.loadInstructionAll(jtag::kIdcode, n, chain_.instLengths());
    tap_.tapGotoShiftDr();
    std::string firstMismatch;
    // The device nearest TDO comes out first, so the records are matched from n down to 1.
    for (int m = n; m >= 1; --m) {
        constexpr int kIdcodeBits = 32;
        const std::uint32_t id = tap_.shiftBits(kIdcodeBits, 0, false);
        if (link_.failed()) {
            return 1;
        }
        const std::uint32_t expected =
            chain_.chain().devices[static_cast<std::size_t>(m - 1)].idcode;
        // A device without an expected IDCODE is reported but cannot fail the check.
        if (expected == 0) {
            infoLine(formatText("Info: Dev%d: Non-Altera: 0x%X", m, id));
        } else if (id == expected) {
            infoLine(formatText("Info: Dev%d: Altera: 0x%X", m, expected));
        } else {
            infoLine(formatText("Error: Expected 0x%X but detected 0x%X!", expected, id));
            // Every mismatch is logged, but only the first one found, the one nearest TDO, goes
            // into the failure text.
            if (firstMismatch.empty()) {
                const std::string& part =
                    chain_.chain().devices[static_cast<std::size_t>(m - 1)].partname;
                firstMismatch =
                    formatText("device %d (", m) + part +
                    formatText(") has IDCODE 0x%08X, the description's part 0x%08X", id, expected);
            }
        }
    }
    tap_.tapExitShiftDr();
    tap_.tapGotoRunIdle();
    // A chain of another length is not the chain the description names, even when the
    // IDCODEs that were read happen to match: nothing is configured on it.
    if (lengthMatches && firstMismatch.empty()) {
        return 0;
    }
    if (!link_.halted()) {
        explainChainFailure(!lengthMatches, firstMismatch);
    }
    return 1;
}

// Counting drives the chain, so it is done only when the length is in doubt, and a halt meanwhile
// leaves the reason empty. If the count agrees with the description, an IDCODE mismatch is given
// as the reason when there is one.
void JRunner::explainChainFailure(bool lengthInDoubt, const std::string& idcodeMismatch) {
    const int n = chain_.deviceCount();
    const auto devices = [](int count) {
        return std::to_string(count) + (count == 1 ? " device" : " devices");
    };
    if (lengthInDoubt) {
        const int found = countChainDevices();
        if (link_.halted()) {
            return;
        }
        if (found < 0) {
            chainFailure_ = "no bit came back through the chain (TDO stuck low, or more than " +
                            devices(kMaxCountedDevices) + "); the description names " + devices(n);
            return;
        }
        if (found == 0) {
            chainFailure_ = "TDO stays high: the JTAG chain is broken or not connected";
            return;
        }
        if (found != n) {
            chainFailure_ =
                "the chain has " + devices(found) + ", the description names " + std::to_string(n);
            return;
        }
        if (idcodeMismatch.empty()) {
            chainFailure_ = "the chain has " + devices(n) +
                            " as described, but they do not answer as the description's parts "
                            "do (instruction lengths?)";
            return;
        }
    }
    chainFailure_ = "the chain does not match the description: " + idcodeMismatch;
}

int JRunner::countChainDevices() {
    bindBorrowed();
    tap_.tapReset();
    // Reset, Run-Test/Idle, Select-DR, Select-IR, Capture-IR, Shift-IR.
    for (const int tms : {0, 1, 1, 0, 0}) {
        tap_.tapStep(tms);
    }
    // The last of the 1024 ones is held back, because the step out of Shift-IR clocks a bit as
    // well.
    clockTdi(1, kIrFillBits - 1);
    tap_.setPin(jtag::kTdi, 1);
    tap_.tapStep(1);  // Exit1-IR, clocking the last one in
    tap_.tapStep(1);  // Update-IR: every device in BYPASS
    tap_.tapGotoShiftDr();
    // Zeros first, so that a one seen later can only be the one put in after them, unless TDO is
    // stuck high.
    clockTdi(0, kMaxCountedDevices);
    tap_.setPin(jtag::kTdi, 1);
    int found = -1;
    // TDO is read before each clock. With three devices it is low after 0, 1 and 2 clocks and high
    // after 3, so the answer is 3; a one before the first clock gives 0. The bound is inclusive so
    // that a chain of exactly 64 is still counted.
    for (int clocks = 0; clocks <= kMaxCountedDevices && !link_.halted(); ++clocks) {
        if (tap_.readTdo()) {
            found = clocks;
            break;
        }
        tap_.pulseTCK();
    }
    tap_.tapExitShiftDr();
    tap_.tapGotoRunIdle();
    return found;
}

void JRunner::programDevice(std::FILE* file, int device, std::uint32_t idcode,
                            const StopFlag* stop) {
    bindBorrowed();
    const int n = chain_.deviceCount();
    // Without an IDCODE the device is only put in BYPASS and the file is not read.
    if (idcode == 0) {
        tap_.loadInstructionOne(n, device, chain_.instLengths(), jtag::kBypass);
        return;
    }
    tap_.loadInstructionOne(n, device, chain_.instLengths(), jtag::kProgram);
    tap_.setPin(jtag::kTdi, 1);
    tap_.tapGotoShiftDr();
    // The lead-in length depends on the device family the description was resolved to, so a
    // description must have been read first.
    clockTdi(1, AlteraDeviceTable::leadInClocks(chain_.familyIndex()));
    sendConfigurationData(file, idcode, stop);
    if (link_.halted()) {
        return;
    }
    // The devices ahead of this one each delay the data by one bypass bit, so the last file bits
    // are still on their way; these clocks push them through before Shift-DR is left.
    clockTdi(1, kTrailingClocks);
    tap_.tapExitShiftDr();
    tap_.tapGotoRunIdle();
}

void JRunner::sendConfigurationData(std::FILE* file, std::uint32_t idcode, const StopFlag* stop) {
    bindBorrowed();
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) {
        infoLine("Error: End of file could not be located!");
        return;
    }
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        infoLine("Error: End of file could not be located!");
        return;
    }
    infoLine(formatText("Info: Programming file size: %ld", size));
    infoLine("Info: Start configuration process.\n  Please wait...");

    const bool skipHeader = skipsFileHeader(idcode);
    std::vector<std::uint8_t> block(kReadBlockBytes);
    std::int64_t b = 0;
    bool stopped = false;
    // The size taken at the start is the limit, so bytes added to the file meanwhile are not sent.
    // An empty file skips the loop, and with it the division by size.
    while (b < size && !stopped) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file);
        if (got == 0) {
            break;  // the file shrank while we read it: send no bytes we do not have
        }
        for (std::size_t k = 0; k < got && b < size; ++k, ++b) {
            // The product is 64-bit, so large files do not overflow it. Byte 500 is no multiple of
            // 200 and reports nothing; byte 400 of 1000 reports 80 of 200.
            if (b % kProgressEveryBytes == 0 && log() != nullptr) {
                log()->showProgress(static_cast<std::int32_t>(kProgressScale * b / size),
                                    kProgressScale);
            }
            // Header bytes are read and counted for progress but not clocked out: a 1000-byte file
            // sends 956 bytes, or 7648 clocks.
            if (!(skipHeader && b < kCycloneHeaderBytes)) {
                const unsigned value = block[k];
                // Least significant bit first: 0x6A goes out as 0, 1, 0, 1, 0, 1, 1, 0.
                for (int bit = 0; bit < kBitsPerByte; ++bit) {
                    tap_.setPin(jtag::kTdi, static_cast<int>((value >> bit) & 1U));
                    tap_.pulseTCK();
                }
            }
            // Looked at after each byte, so a stop does not wait for the rest of the block.
            if (stopRequested(stop) || link_.failed()) {
                stopped = true;
                break;
            }
        }
    }
    // Data the adapter did not take is not done: the link has said what went wrong.
    if (!link_.failed()) {
        infoLine(" done\n");
    }
}

int JRunner::checkDeviceStatus(int device) {
    bindBorrowed();
    const int n = chain_.deviceCount();
    if (device < 1 || device > n) {
        return 1;
    }
    if (log() != nullptr) {
        log()->writeInfo("Info: Checking Status", true);
    }
    tap_.loadInstructionOne(n, device, chain_.instLengths(), jtag::kCheckStatus);
    tap_.tapGotoShiftDr();
    const DeviceRecord& record = chain_.chain().devices[static_cast<std::size_t>(device - 1)];
    // Past the CHECK_STATUS register's cells behind CONF_DONE and past the one-bit bypass
    // registers of the devices between this one and TDO.
    const std::int64_t clocks = 3LL * (record.jseq_max - record.jseq_conf_done) + 1 + (n - device);
    // With three devices, device 1 and jseq_max 10 above jseq_conf_done, this is 3 * 10 + 1 + 2 =
    // 33 clocks; the next bit at TDO is CONF_DONE.
    clockTdi(0, static_cast<int>(clocks));
    const std::uint32_t level = tap_.shiftBits(1, 0, false);
    tap_.tapExitShiftDr();
    tap_.tapGotoRunIdle();
    return level == 1 ? 0 : 1;
}

void JRunner::startupDevice(int device) {
    bindBorrowed();
    tap_.loadInstructionOne(chain_.deviceCount(), device, chain_.instLengths(), jtag::kStartup);
    tap_.tapGotoRunIdle();
    // TMS is still low from the walk, so these clocks keep the TAP in Run-Test/Idle.
    for (int n = 0; n < kStartupClocks; ++n) {
        tap_.setPin(jtag::kTck, 0);
        tap_.setPin(jtag::kTck, 1);
    }
    // Brings the TAP to a known state from which the next device's instruction load can start.
    tap_.tapReset();
    infoLine(formatText("Startup device:%d", device));
}

}  // namespace fennick
