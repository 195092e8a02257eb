#pragma once

#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "jobs/JobRunner.h"

namespace fennick::cli {

// The ports of a gang: the --port values as given, or for "auto-all" every USB CDC-ACM
// adapter present (the system's list, or the one under `sysClassTty` as for
// listUsbSerialDevices when it is given).
std::vector<std::string> gangPorts(const CliRequest& request, const std::string& sysClassTty = {});

// Runs the request's download, erase or chain detection on every port of the gang at once
// (through `runner`, whose stop flag stops every adapter), with each adapter's lines led by
// its name, a progress line per adapter on a terminal and the summary table at the end.
// Answers the exit status, as the summary rows say it: 0 when every adapter succeeded, 130
// (the shells' status for SIGINT) when one was stopped, 1 otherwise (also when "auto-all"
// finds no adapter).
int runGang(const CliRequest& request, JobRunner& runner);

inline constexpr int kExitStopped = 130;

}  // namespace fennick::cli
