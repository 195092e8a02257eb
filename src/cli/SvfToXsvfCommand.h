#pragma once

#include <string>
#include <vector>

namespace fennick::cli {

// `fennick-cli --svf-to-xsvf IN.svf OUT.xsvf`: writes the XSVF that the SVF method's SHORT
// BUFFER mode streams to the adapter, for any XSVF player. No adapter is needed.

// True when the command line asks for the conversion (its first argument is the option).
bool isSvfToXsvf(const std::vector<std::string>& args);

// Runs the conversion: a summary on standard output, errors on standard error. Answers
// the exit status (0 written, 1 the SVF was refused or a file failed, 2 usage error).
int runSvfToXsvf(const std::vector<std::string>& args);

}  // namespace fennick::cli
