#pragma once

#include <string>
#include <vector>

#include "jobs/MethodId.h"
#include "link/RomTypes.h"

namespace fennick {

struct MethodRow;  // jobs/MethodTable.h

// What a job does: write a file (download), wipe the flash (erase), read the JTAG chain
// (detect) or look at a file without an adapter (info).
enum class JobKind { Download, Erase, Detect, Info };

// One job as a front end asks for it. Both front ends build it once, from the method's row
// and the user's choices (makeJobRequest, detectRequest), and it goes unchanged through
// the job runner and the job to the method's engine: the engine reads its file, mode and
// ROM from here, its protocol letter from the row.
struct JobRequest {
    JobKind kind = JobKind::Download;
    // The adapter's port; with two or more, the job runs on every one of them at once (a
    // gang). Empty for an info request.
    std::vector<std::string> ports;
    // Run as a gang (each adapter its own lines and a summary) even on one port, as for
    // every adapter found when only one is there.
    bool gang = false;
    // The method's page titles as the log names them ("XILINX", "SPI Direct").
    std::string vendorText;
    std::string methodText;
    MethodId method = MethodId::Xsvf;
    std::string fileName;  // download and info; empty for an erase or a detection
    // The download mode of a method that has several (the XSVF and SVF players' buffers),
    // one of its MethodMode values; 0 for methods with one way of running.
    int mode = 0;
    RomType rom;  // the ROM chosen on the page or with --rom; none for methods without one

    // The first port, or empty.
    const std::string& portName() const;
    bool isGang() const { return gang || ports.size() > 1; }
    // The same job on one port alone (a gang's adapter).
    JobRequest onPort(const std::string& port) const;
};

// The request of a job of the method of `row`, with the row's page titles.
JobRequest makeJobRequest(JobKind kind, const MethodRow& row, std::vector<std::string> ports,
                          std::string fileName, int mode, RomType rom);
// A chain detection on `ports` (no method).
JobRequest detectRequest(std::vector<std::string> ports);

}  // namespace fennick
