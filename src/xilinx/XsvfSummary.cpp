/*
 * Walks an XSVF file once from front to back and adds up its scans, waits and IDCODE checks
 * without driving a cable. summariseXsvf reads a command code, then uses OperandReader to read or
 * pass over the operands that code calls for. Operand lengths depend on earlier commands, so the
 * sizes and masks they set are kept between passes of the loop, and a single misjudged length
 * would make data bytes read as commands. A return at any point hands back the totals so far, with
 * the reason in the error text when the file could not be followed further.
 */
#include "xilinx/XsvfSummary.h"

#include <bit>
#include <cstdio>

#include "writers/ByteFile.h"
#include "xilinx/XsvfPlayer.h"

namespace fennick {

namespace {

// The count is zero on the first pass, so a stop that is already requested returns before any
// command is read.
constexpr std::uint64_t kCommandsBetweenStopChecks = 4096;
constexpr int kLastTapState = 15;

// The file as the summary reads it: operand bytes past the end read as 0xFF, as the
// player reads them, and are remembered, so that a command cut by the end of the file is
// told apart from a file that just lacks its XCOMPLETE.
class OperandReader {
  public:
    explicit OperandReader(const std::string& fileName) : file_(fileName) {}

    // Gives the end marker back as it is and leaves cut_ alone, because a file that ends between
    // two commands is not cut inside one.
    int command() { return file_.next(); }

    // Big-endian: the bytes 01 02 give 1 * 256 + 2 = 258. More than eight bytes would overflow the
    // result.
    std::uint64_t number(int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = value * 256 + static_cast<std::uint64_t>(byte());
        }
        return value;
    }

    // The last four bytes of an operand, read as the player reads a 32-bit value.
    std::uint32_t value(std::uint64_t bytes) {
        // Older bytes are shifted out at the top, so 11 22 33 44 55 gives 0x22334455; a zero
        // length gives 0.
        std::uint32_t result = 0;
        for (std::uint64_t i = 0; i < bytes; ++i) {
            result = (result << 8) | static_cast<std::uint32_t>(byte());
        }
        return result;
    }

    void skip(std::uint64_t bytes) {
        if (file_.skip(bytes) < bytes) {
            cut_ = true;
        }
    }

    int byte() {
        const int c = file_.next();
        if (c == ByteFile::kEnd) {
            cut_ = true;
            return 0xFF;
        }
        return c;
    }

    // An operand of the command just read ran past the end of the file.
    bool cut() const { return cut_; }

  private:
    ByteFile file_;
    // Never cleared: the main loop returns after the first command that sets it.
    bool cut_ = false;
};

std::string commandLabel(std::uint64_t number, int code) {
    char text[96];
    std::snprintf(text, sizeof text, "command #%llu (%s)", static_cast<unsigned long long>(number),
                  xsvf::commandName(code));
    return text;
}

}  // namespace

XsvfSummary summariseXsvf(const std::string& fileName, const StopFlag* stop) {
    XsvfSummary s;
    OperandReader file(fileName);
    // Both sizes stay zero until XSDRSIZE comes, so an earlier data shift takes no operand bytes.
    std::uint64_t sdrBits = 0;
    std::uint64_t sdrBytes = 0;
    std::uint64_t runTest = 0;
    std::uint64_t dataMaskOnes = 0;
    bool afterIr = false;  // an instruction was shifted and no data shift followed yet
    std::uint32_t lastMask = 0xFFFFFFFF;
    // Every data shift ends what an instruction shift began.
    const auto shift = [&](std::uint64_t bits, bool capture) {
        // XSDRTDO must test this flag before it calls shift, or it would never see an IDCODE
        // check.
        afterIr = false;
        s.scanBits += bits;
        if (capture) {
            s.capturedBits += bits;
        }
        ++s.tapMoves;
    };
    for (;;) {
        if (s.commands % kCommandsBetweenStopChecks == 0 && stopRequested(stop)) {
            return s;
        }
        const int code = file.command();
        ++s.commands;
        if (code == ByteFile::kEnd) {
            s.error = "the file ends without XCOMPLETE";
            return s;
        }
        // The end marker has been handled above, so the code is a byte value and fits the 256
        // counters. Unsupported codes are counted too.
        ++s.counts[static_cast<std::size_t>(code)];
        switch (code) {
            case xsvf::XCOMPLETE:
                return s;
            case xsvf::XTDOMASK:
                lastMask = file.value(sdrBytes);
                break;
            case xsvf::XSIR:
            case xsvf::XSIR2: {
                const std::uint64_t bits = file.number(code == xsvf::XSIR ? 1 : 2);
                // A cut length is padded with 0xFF and could look too long, so it is left to the
                // cut check after the switch. Bits round up to whole bytes: 10 bits take 2.
                if (!file.cut() && (bits + 7) / 8 > ShiftBuffer::MAX_LEN) {
                    s.error = xsvf::errorText(xsvf::kErrorDataOverflow);
                    return s;
                }
                file.skip((bits + 7) / 8);
                shift(bits, false);
                s.waitMicroseconds += runTest;
                // A 32-bit compare that follows is read as an IDCODE check.
                afterIr = true;
                break;
            }
            case xsvf::XSDR:
                file.skip(sdrBytes);
                shift(sdrBits, true);
                s.waitMicroseconds += runTest;
                break;
            case xsvf::XRUNTEST:
                // Adds no wait by itself; the value stays in force and is added at each later
                // XSIR, XSIR2, XSDR, XSDRTDO and XSDRINC shift.
                runTest = file.number(4);
                break;
            case xsvf::XREPEAT:
                file.skip(1);
                break;
            case xsvf::XSDRSIZE:
                sdrBits = file.number(4);
                sdrBytes = (sdrBits + 7) / 8;
                if (!file.cut() && sdrBytes > ShiftBuffer::MAX_LEN) {
                    s.error = xsvf::errorText(xsvf::kErrorDataOverflow);
                    return s;
                }
                break;
            case xsvf::XSDRTDO: {
                file.skip(sdrBytes);
                const std::uint32_t expected = file.value(sdrBytes);
                // Only the first data shift after an instruction counts. XSDRSIZE or XTDOMASK in
                // between does not clear the flag.
                if (afterIr && sdrBits == 32) {
                    ++s.idcodeCount;
                    if (s.idcodeChecks.size() < XsvfSummary::kIdcodesShown) {
                        s.idcodeChecks.emplace_back(expected, lastMask);
                    }
                }
                shift(sdrBits, true);
                s.waitMicroseconds += runTest;
                break;
            }
            case xsvf::XSETSDRMASKS: {
                // The first mask is passed over; only the ones in the second, the data mask,
                // matter for the length of XSDRINC.
                file.skip(sdrBytes);
                dataMaskOnes = 0;
                for (std::uint64_t i = 0; i < sdrBytes; ++i) {
                    dataMaskOnes += static_cast<std::uint64_t>(
                        std::popcount(static_cast<unsigned>(file.byte())));
                }
                break;
            }
            case xsvf::XSDRINC: {
                file.skip(sdrBytes);
                const std::uint64_t pieces = file.number(1);
                // Each piece carries only the bits the data mask selects. With 32-bit scans, 8
                // mask ones and 3 pieces, 3 bytes are skipped, and 4 scans give 128 bits and 4
                // waits.
                file.skip(pieces * ((dataMaskOnes + 7) / 8));
                shift(sdrBits * (pieces + 1), true);
                s.waitMicroseconds += runTest * (pieces + 1);
                break;
            }
            case xsvf::XSDRB:
            case xsvf::XSDRC:
            case xsvf::XSDRE:
                file.skip(sdrBytes);
                shift(sdrBits, false);
                break;
            case xsvf::XSDRTDOB:
            case xsvf::XSDRTDOC:
            case xsvf::XSDRTDOE:
                // The data to send and the expected value, each sdrBytes long, are passed over
                // together.
                file.skip(2 * sdrBytes);
                shift(sdrBits, true);
                break;
            case xsvf::XSTATE: {
                const std::uint64_t state = file.number(1);
                if (!file.cut() && state > kLastTapState) {
                    s.error = xsvf::errorText(xsvf::kErrorIllegalState);
                    return s;
                }
                ++s.tapMoves;
                break;
            }
            case xsvf::XENDIR:
            case xsvf::XENDDR:
                // The byte has to be read before cut() is asked, since the read is what sets it; a
                // missing byte reads as 0xFF and is reported as a cut.
                if (file.number(1) > 1 && !file.cut()) {
                    s.error = xsvf::errorText(xsvf::kErrorIllegalState);
                    return s;
                }
                break;
            case xsvf::XCOMMENT: {
                // A comment may run to the end of the file: the player ends it there.
                int c = file.command();
                while (c != 0 && c != ByteFile::kEnd) {
                    c = file.command();
                }
                break;
            }
            case xsvf::XWAIT:
                file.skip(2);
                s.waitMicroseconds += file.number(4);
                s.tapMoves += 2;
                break;
            // The operand length of an unsupported command is not known, so the next command could
            // not be found and the walk ends here.
            default: {
                char text[128];
                std::snprintf(text, sizeof text,
                              "unsupported XSVF command #%d (%s) at command %llu", code,
                              xsvf::commandName(code), static_cast<unsigned long long>(s.commands));
                s.error = text;
                return s;
            }
        }
        // One check serves all operands of the command, since the mark stays set whichever read
        // ran out.
        if (file.cut()) {
            s.error = "the file ends inside " + commandLabel(s.commands, code);
            return s;
        }
    }
}

}  // namespace fennick
