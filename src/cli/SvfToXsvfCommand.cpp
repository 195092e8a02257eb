/*
 * Recognises the conversion's command line and carries it out: it checks the arguments, lets
 * jtag::convertSvfToXsvf read one file and write the other, and prints the counts from the summary
 * that call filled in.
 */
#include "cli/SvfToXsvfCommand.h"

#include <cstdio>

#include "jtag/SvfTransport.h"

namespace fennick::cli {

namespace {
constexpr const char* kOption = "--svf-to-xsvf";
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
}  // namespace

bool isSvfToXsvf(const std::vector<std::string>& args) {
    return !args.empty() && args.front() == kOption;
}

int runSvfToXsvf(const std::vector<std::string>& args) {
    // The option itself is still args[0], so a complete call has three entries; the size is tested
    // first because args[1] and args[2] may not exist.
    if (args.size() != 3 || args[1].empty() || args[2].empty()) {
        std::fprintf(stderr,
                     "fennick-cli: %s takes two files: IN.svf OUT.xsvf\n"
                     "Usage: fennick-cli --svf-to-xsvf IN.svf OUT.xsvf\n",
                     kOption);
        return kExitUsage;
    }
    std::string message;
    jtag::SvfFileSummary summary;
    if (!jtag::convertSvfToXsvf(args[1], args[2], message, &summary)) {
        std::fprintf(stderr, "fennick-cli: %s\n", message.c_str());
        return kExitFailure;
    }
    std::printf("%s: %llu scans, %llu with a TDO check, written to %s\n", args[1].c_str(),
                static_cast<unsigned long long>(summary.scans),
                static_cast<unsigned long long>(summary.compares), args[2].c_str());
    // Instruction compares left out of the XSVF earn a note, not a failure: the status stays 0.
    if (summary.irCompares != 0) {
        std::printf(
            "note: line %llu: %llu SIR compares are not in the XSVF (XSVF cannot "
            "compare an instruction scan)\n",
            static_cast<unsigned long long>(summary.firstIrCompareLine),
            static_cast<unsigned long long>(summary.irCompares));
    }
    std::fflush(stdout);
    return kExitSuccess;
}

}  // namespace fennick::cli
