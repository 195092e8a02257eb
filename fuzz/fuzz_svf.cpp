// The SVF reader on text in memory, and both ways an SVF file is played: every operation is
// turned into XSVF (SHORT mode and --svf-to-xsvf) and played pin by pin on the simulated
// chain (LONG mode). When the whole input converts, its XSVF is then played by the XSVF
// player on a second board, and two things must hold: the converter writes only XSVF that
// the player understands, and both ways agree on whether the data registers matched (XSVF
// cannot compare an instruction scan, so a run that failed on an SIR is not compared).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "jtag/SvfPinPlayer.h"
#include "jtag/SvfReader.h"
#include "jtag/SvfXsvfWriter.h"
#include "jtag/XsvfMemorySource.h"
#include "xilinx/XsvfPlayer.h"

namespace {

using fennick::jtag::SvfOperation;

// The reader accepts scans of up to 2^28 bits (a large FPGA's bitstream in one SDR), and a
// statement of a few dozen bytes may ask for one: reading and converting it is linear work
// on some 32 MB buffers, which under the sanitizers takes seconds and hides nothing that a
// scan of a megabit does not show (the same word loops, cut into the same 32,768-bit
// pieces). So the target lowers the limit to a megabit, and stops reading an input once its
// scans add up to a budget.
constexpr std::size_t kMaxScanBits = std::size_t{1} << 20;
constexpr std::uint64_t kScanBitBudget = std::uint64_t{1} << 24;
// The XSVF of an input is kept for the second player only up to this size.
constexpr std::size_t kMaxXsvfKept = std::size_t{1} << 20;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "svf: %s\n", what);
    std::abort();
}

// What the reader promises of every operation it gives.
void checkOperation(const SvfOperation& op) {
    if (op.kind != SvfOperation::Kind::Scan) {
        return;
    }
    const std::size_t total = op.tdi.size();
    if (op.expected.size() != total || op.mask.size() != total ||
        op.headerBits + op.dataBits > total || total > kMaxScanBits) {
        fault("a scan's parts disagree on its length");
    }
    if (!op.compare && op.mask.any()) {
        fault("a scan without TDO has mask bits set");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fennick;
    std::unique_ptr<sim::SimBoard> board = fuzz::defaultBoard();
    StopFlag stop{0};
    fuzz::BudgetPins pins(board->chain(), stop);
    jtag::SvfPinPlayer player(pins, nullptr, &stop);
    player.begin();

    jtag::SvfReader reader(reinterpret_cast<const char*>(data), size);
    reader.limitScanBits(kMaxScanBits);
    std::vector<std::uint8_t> piece;
    jtag::SvfXsvfWriter writer(piece);
    std::vector<std::uint8_t> xsvf = piece;
    bool converting = true;  // every operation so far converted
    bool keeping = true;     // and the XSVF is small enough to keep
    bool playing = true;     // LONG has not failed yet
    bool irMismatch = false;
    bool drMismatch = false;
    std::uint64_t scanBits = 0;

    SvfOperation op;
    while (scanBits <= kScanBitBudget && reader.next(op)) {
        checkOperation(op);
        scanBits += op.tdi.size();
        if (converting) {
            piece.clear();
            converting = writer.add(op);
            keeping = keeping && converting && xsvf.size() + piece.size() <= kMaxXsvfKept;
            if (keeping) {
                xsvf.insert(xsvf.end(), piece.begin(), piece.end());
            }
        }
        if (playing && !player.halted()) {
            if (!player.play(op)) {
                playing = false;
                (op.ir ? irMismatch : drMismatch) = true;
                if (player.failure().empty()) {
                    fault("a failed compare has no message");
                }
            }
        }
    }
    const bool whole = !reader.failed() && scanBits <= kScanBitBudget;
    if (!whole || !converting || !keeping || player.halted() || irMismatch) {
        return 0;
    }
    piece.clear();
    writer.finish();
    xsvf.insert(xsvf.end(), piece.begin(), piece.end());

    // The same file as the adapter would play it.
    std::unique_ptr<sim::SimBoard> second = fuzz::defaultBoard();
    StopFlag xsvfStop{0};
    fuzz::BudgetPins xsvfPins(second->chain(), xsvfStop);
    XsvfMemorySource source(std::move(xsvf));
    const int result = playXsvf(xsvfPins, source, &xsvfStop, nullptr);
    if (stopRequested(&xsvfStop)) {
        return 0;
    }
    if (result == xsvf::kErrorIllegalCommand || result == xsvf::kErrorIllegalState ||
        result == xsvf::kErrorDataOverflow) {
        fault("the XSVF player refused what the converter wrote");
    }
    if (drMismatch != (result == xsvf::kErrorTdoMismatch)) {
        fault(drMismatch ? "LONG found a mismatch the converted XSVF did not"
                         : "the converted XSVF failed where LONG passed");
    }
    if (!drMismatch && result != xsvf::kSuccess) {
        fault("the converted XSVF did not play to its end");
    }
    return 0;
}
