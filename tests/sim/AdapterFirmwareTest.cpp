/*
 * Plays messages into a simulated adapter and checks its replies, the state of the JTAG chain, the
 * flash contents and the time taken. Each test builds a board first and then a SimDirectPort on
 * it, which refers to the board. Hand-made messages go through exchange, while whole jobs run
 * through the host's BitBangLink, BulkExchange and runXsvfJob, so both ends of the protocol are
 * tested together. Time is the port's own virtual clock, which lets erase times, latency and
 * time-outs be compared as numbers.
 */
#include "sim/AdapterFirmware.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "link/BitBangLink.h"
#include "link/BulkExchange.h"
#include "sim/DeviceCatalog.h"
#include "sim/FirmwareStatus.h"
#include "sim/SimDirectPort.h"
#include "sim/XsvfOnChain.h"
#include "xilinx/XsvfTransport.h"

namespace fennick::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Uses EXPECT because ASSERT returns without a value, which does not compile in a function that
// has a result. When the options are refused the caller gets a null pointer, with the reason in
// the test's output.
std::unique_ptr<SimBoard> makeBoard(BoardOptions options = {}) {
    std::string error;
    auto board = SimBoard::create(options, error);
    EXPECT_TRUE(board) << error;
    return board;
}

// Returns only the bytes that came: the reply is cut to what read delivered. Asking for 6 and
// comparing with 3 bytes therefore also proves that nothing followed the first reply.
Bytes exchange(SimDirectPort& port, const Bytes& message, std::size_t replyBytes) {
    port.write(message.data(), message.size());
    Bytes reply(replyBytes);
    reply.resize(port.read(reply.data(), reply.size()));
    return reply;
}

// The length byte 0x0A counts itself, so the frame has ten bytes. The size goes most significant
// byte first: 256 becomes 0, 0, 1, 0.
Bytes startFrame(std::uint8_t letter, std::uint32_t size, std::uint8_t typeByte,
                 std::uint8_t flag) {
    return {0x0A,
            letter,
            static_cast<std::uint8_t>(size >> 24),
            static_cast<std::uint8_t>(size >> 16),
            static_cast<std::uint8_t>(size >> 8),
            static_cast<std::uint8_t>(size),
            typeByte,
            flag,
            0,
            0};
}

// Six bytes including the length byte, with the status in byte 4. In these tests `kind` is the
// job's letter in lower case, or 'i' when the message started or belonged to no job.
Bytes finalReply(std::uint8_t kind, std::uint8_t status) {
    return {6, kind, 0, 0, status, 0};
}
// The answer to an accepted start frame. It has the length of a final reply, so the kind byte 't'
// is what tells the two apart.
const Bytes kAck = {6, 't', 0, 0, 0, 0};

TEST(AdapterFirmware, BitBangFramesThroughTheHostLinkReachTheChain) {
    auto board = makeBoard();
    SimDirectPort port(*board);
    BitBangLink link(&port, nullptr, BitBangVariant::altera());
    link.sendStartCode();
    // One clock with the given TMS level: 0x22 sets TMS high and 0x20 low, then 0x88 raises TCK
    // and 0x80 lowers it. TMS has to be set first because the chain takes it at the rising edge.
    auto step = [&](int tms) {
        link.appendCommand(tms ? 0x22 : 0x20);
        link.appendCommand(0x88);
        link.appendCommand(0x80);
    };
    for (int tms : {1, 1, 1, 1, 1, 0, 1, 1, 0, 0}) {  // reset, idle, to Shift-IR
        step(tms);
    }
    std::uint32_t captured = 0;
    for (int i = 0; i < 30; ++i) {
        // The last step above entered Shift-IR, so the first captured bit is at TDO before any
        // further clock. Sampling after the pulse would lose bit 0. TMS is still low, so the
        // thirty pulses stay in Shift-IR, as the state check at the end expects.
        captured |= static_cast<std::uint32_t>(link.readTDOBit()) << i;
        link.appendCommand(0x11);
        link.appendCommand(0x88);
        link.appendCommand(0x80);
    }
    // Each of the three devices has a 10-bit instruction register that captures 0x155, so the
    // pattern appears at bits 0, 10 and 20.
    EXPECT_EQ(captured, 0x155U | (0x155U << 10) | (0x155U << 20));
    link.sendEndCode();
    EXPECT_EQ(link.frameTimeouts(), 0U);
    EXPECT_EQ(link.sampleTimeouts(), 0U);
    EXPECT_EQ(board->chain().state(), jtag::TapState::IrShift);
}

TEST(AdapterFirmware, SampleRepliesFollowTheFrameReplyAndCarryTdoInBit2) {
    auto board = makeBoard();
    SimDirectPort port(*board);
    // Outside the shift states TDO is pulled high.
    EXPECT_EQ(exchange(port, {0x03, 'J', 0x40}, 6), (Bytes{3, 'j', 0, 3, 'j', 0x04}));
    // A frame without a sample gets exactly three bytes.
    EXPECT_EQ(exchange(port, {0x05, 'J', 0x22, 0x88, 0x80}, 6), (Bytes{3, 'j', 0}));
    // Start and end codes are answered like any frame.
    EXPECT_EQ(exchange(port, {0x03, 'J', 0xFF}, 3), (Bytes{3, 'j', 0}));
    // A frame that arrives byte by byte is answered once complete.
    const Bytes frame = {0x04, 'J', 0x0F, 0x40};
    // Sends all but the last byte singly and keeps 0x40 for the exchange below. An early answer to
    // a part of the frame would stand in front of the expected six bytes.
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
        port.write(&frame[i], 1);
    }
    EXPECT_EQ(exchange(port, {frame.back()}, 6), (Bytes{3, 'j', 0, 3, 'j', 0x04}));
    // The rest of a message that never comes is dropped after a while instead of
    // swallowing the next message.
    const Bytes half = {0x05, 'J', 0x22};
    // Announces five bytes but brings three. Without the pause, the 0x03 and 'J' of the next
    // message would be taken for the missing two.
    port.write(half.data(), half.size());
    port.pause(200);
    EXPECT_EQ(exchange(port, {0x03, 'J', 0xFF}, 6), (Bytes{3, 'j', 0}));
}

// One download and the status it must end with. `data` holds the bytes that matter; the test pads
// them with 0xFF up to `transferSize`.
struct StreamCase {
    const char* what;
    BoardOptions options;
    std::uint8_t letter;
    std::uint8_t typeByte;
    Bytes data;
    std::uint32_t transferSize;
    // The ROM's size for the flash letters 'I' and 'L', and 0 for 'H' and 'M', which load a device
    // directly.
    std::int32_t eraseRomSize;
    int expected;
};

// Neighbouring bytes differ by 7 modulo 256 (seed 1 gives 1, 8, 15), so the sync word AA 99 55 66
// can't turn up by chance. The 99 bytes from seed 0 also hold no 0x6A, which keeps the case
// without a preamble honest.
Bytes pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return b;
}

// Takes the prefix by value, so `ff32` stays unchanged and can serve several cases.
Bytes withPrefix(Bytes prefix, const Bytes& rest) {
    prefix.insert(prefix.end(), rest.begin(), rest.end());
    return prefix;
}

TEST(AdapterFirmware, StreamingJobsEndWithTheRightStatus) {
    BoardOptions fixedEpcs4;
    fixedEpcs4.epcs = "EPCS4";
    BoardOptions failing;
    // Used with a stream that has its preamble, so that the status 42 can't come from a fault in
    // the data.
    failing.failStatus = 42;
    const Bytes ff32(32, 0xFF);
    // Sizes include any prefix: 6 + 500 = 506 for the sync word, 32 + 1 + 99 = 132 for the
    // preamble. The image too large for an EPCS1 is one byte over its 0x20000.
    const std::vector<StreamCase> cases = {
        {"SPI flash M25P05, 1000 bytes in a whole-ROM transfer",
         {},
         'I',
         0x01,
         pattern(1000, 1),
         0x10000,
         0x10000,
         0},
        {"EPCS1, 300 bytes", {}, 'L', 0x01, pattern(300, 2), 300, 0x20000, 0},
        {"slave serial with the sync word",
         {},
         'H',
         0xFF,
         withPrefix({0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66}, pattern(500, 3)),
         506,
         0,
         0},
        {"slave serial without a sync word",
         {},
         'H',
         0xFF,
         pattern(200, 4),
         200,
         0,
         status::kDoneNotSeen},
        {"passive serial with its preamble",
         {},
         'M',
         0x00,
         withPrefix(withPrefix(ff32, {0x6A}), pattern(99, 5)),
         132,
         0,
         0},
        {"passive serial without preamble",
         {},
         'M',
         0x00,
         withPrefix(ff32, pattern(99, 0)),
         131,
         0,
         status::kDoneNotSeen},
        {"unknown M25P type byte",
         {},
         'I',
         0x03,
         pattern(10, 6),
         10,
         0x10000,
         status::kUnknownRomType},
        {"image larger than EPCS1",
         {},
         'L',
         0x01,
         pattern(10, 7),
         0x20001,
         0x20000,
         status::kImageTooLarge},
        {"EPCS1 named where an EPCS4 is fitted", fixedEpcs4, 'L', 0x01, pattern(10, 8), 10, 0x20000,
         status::kFlashTypeMismatch},
        {"forced failure status", failing, 'M', 0x00,
         withPrefix(withPrefix(ff32, {0x6A}), pattern(10, 9)), 43, 0, 42},
    };
    for (const StreamCase& c : cases) {
        auto board = makeBoard(c.options);
        SimDirectPort port(*board);
        BulkExchange bulk(&port);
        Bytes image = c.data;
        // The maximum keeps the resize from ever cutting data. The number of real bytes, without
        // the padding, is passed to streamImage separately.
        image.resize(std::max<std::size_t>(image.size(), c.transferSize), 0xFF);
        const StreamResult r =
            bulk.streamImage(image, static_cast<std::uint32_t>(c.data.size()), c.letter, c.typeByte,
                             c.transferSize, c.eraseRomSize, 10, nullptr);
        EXPECT_EQ(r.code, c.expected) << c.what;
        if (c.expected == 0 && (c.letter == 'I' || c.letter == 'L')) {
            // ASSERT leaves the test here if no flash was used, before the pointer is dereferenced
            // below.
            ASSERT_NE(board->lastFlash(), nullptr) << c.what;
            const Bytes& contents = board->lastFlash()->contents();
            EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), contents.begin())) << c.what;
            // The first byte after the data must still be erased, for instance contents[1000] in
            // the M25P05 case.
            EXPECT_EQ(contents[c.data.size()], 0xFF) << c.what;
            // The erase took (virtual) time proportional to the part's size.
            EXPECT_GE(port.nowMicros(), board->lastFlash()->bulkEraseMicros(1.0)) << c.what;
        }
    }
}

TEST(AdapterFirmware, EraseJobEndsAfterTheScaledEraseTime) {
    auto board = makeBoard();
    SimDirectPort port(*board);
    BulkExchange bulk(&port);
    Bytes image = pattern(256, 9);
    // Fills the start of the flash first, so that contents[0] is 9. Without this the 0xFF expected
    // after the erase would prove nothing. Type byte 0x10 under 'L' is the EPCS16 that the erase
    // names too.
    ASSERT_EQ(bulk.streamImage(image, 256, 'L', 0x10, 256, 0x200000, 10, nullptr).code, 0);
    // Taken after the download, so that only the erase job's own time is measured.
    const std::int64_t before = port.nowMicros();
    EXPECT_EQ(bulk.eraseExchange('L', RomType::fromCode(102), nullptr), 0);  // EPCS16
    EXPECT_GE(port.nowMicros() - before, board->lastFlash()->bulkEraseMicros(1.0));
    EXPECT_EQ(board->lastFlash()->contents()[0], 0xFF);
}

TEST(AdapterFirmware, MalformedAndUnexpectedMessagesGetAFailureReply) {
    struct Case {
        const char* what;
        Bytes message;
        Bytes reply;
    };
    const std::vector<Case> cases = {
        {"length byte 0", {0x00}, finalReply('i', status::kMalformedMessage)},
        {"length byte 1", {0x01}, finalReply('i', status::kMalformedMessage)},
        {"letter only", {0x02, 'J'}, finalReply('i', status::kMalformedMessage)},
        {"start frame one byte short",
         {0x09, 'I', 0, 0, 0, 1, 1, 0, 0},
         finalReply('i', status::kMalformedMessage)},
        {"unknown letter", {0x05, 'Q', 1, 2, 3}, finalReply('i', status::kMalformedMessage)},
        {"data frame with no download",
         {0x07, 'T', 0, 0, 0, 0, 0x55},
         finalReply('i', status::kUnexpectedData)},
        {"data frame too long", Bytes(135, 0), finalReply('i', status::kMalformedMessage)},
        {"empty download", startFrame('H', 0, 0xFF, 0), finalReply('h', status::kEmptyDownload)},
    };
    // Copies the case because the message may be completed below.
    for (Case c : cases) {
        // The table can only fill this message with zeros, so its length and letter are set here.
        // 135 is one byte more than the full data frame used in DataFrameOutOfOrderEndsTheJob.
        if (c.message.size() == 135) {
            c.message[0] = 135;
            c.message[1] = 'T';
        }
        // A new board for each case, so that no state left by one message can affect the next.
        auto board = makeBoard();
        SimDirectPort port(*board);
        EXPECT_EQ(exchange(port, c.message, 6), c.reply) << c.what;
        // The adapter is in step again afterwards.
        EXPECT_EQ(exchange(port, {0x03, 'J', 0x0F}, 3), (Bytes{3, 'j', 0})) << c.what;
    }
}

TEST(AdapterFirmware, DataFrameOutOfOrderEndsTheJob) {
    auto board = makeBoard();
    SimDirectPort port(*board);
    EXPECT_EQ(exchange(port, startFrame('H', 256, 0xFF, 0), 6), kAck);
    // Six header bytes and 128 of data. The length is right, so the refusal comes from the offset
    // in bytes 2 to 5.
    Bytes frame(134, 0x11);
    frame[0] = 134;
    frame[1] = 'T';
    frame[2] = frame[3] = frame[4] = 0;
    frame[5] = 128;  // offset 128 where 0 is due
    EXPECT_EQ(exchange(port, frame, 6), finalReply('h', status::kFrameOutOfOrder));
}

// An XSVF program for the default chain: checks the Xilinx-style part's IDCODE (device 0,
// behind two bypass bits) `repeats` times, expecting `idcode`.
Bytes idcodeXsvf(std::uint32_t idcode, int repeats) {
    // Device 0 is nearest TDI, so its opcode is shifted last and sits in bits 20 to 29. The two
    // fields of ones below it put the other devices into BYPASS.
    const std::uint64_t ir =
        (std::uint64_t{DeviceCatalog::kXilinxIdcodeOpcode} << 20) | (0x3FFU << 10) | 0x3FFU;
    Bytes x = {18, 0, 18, 1, 8, 0, 0, 0, 34, 2, 30};  // XSTATE 0, 1; XSDRSIZE 34; XSIR 30
    // Thirty instruction bits take four bytes, most significant first.
    for (int i = 3; i >= 0; --i) {
        x.push_back(static_cast<std::uint8_t>(ir >> (8 * i)));
    }
    // Values of the 34-bit data register take five bytes, also most significant first.
    auto put5 = [&x](std::uint64_t v) {
        for (int i = 4; i >= 0; --i) {
            x.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    x.push_back(1);  // XTDOMASK
    // Bits 0 and 1 come from the two bypass registers and are left out of the comparison. The
    // expected IDCODE is moved up by the same two bits.
    put5(std::uint64_t{0xFFFFFFFF} << 2);
    for (int r = 0; r < repeats; ++r) {
        x.push_back(9);  // XSDRTDO
        put5(0);
        put5(std::uint64_t{idcode} << 2);
    }
    x.push_back(0);  // XCOMPLETE
    return x;
}

TEST(AdapterFirmware, XsvfShortBufferPlaysOnTheChainLikeTheLongBuffer) {
    ASSERT_TRUE(xsvfPlayerAvailable());
    struct Case {
        const char* what;
        Bytes file;
        int expected;
    };
    const std::vector<Case> cases = {
        {"one piece", idcodeXsvf(DeviceCatalog::kXilinxIdcode, 1), 0},
        {"several pieces", idcodeXsvf(DeviceCatalog::kXilinxIdcode, 40), 0},
        {"wrong IDCODE", idcodeXsvf(0x12345093, 1), 2},
    };
    const std::string path = ::testing::TempDir() + "fennick_sim_test.xsvf";
    for (const Case& c : cases) {
        // Makes sure the cases test what they are named for. A program has 22 + 11 * repeats
        // bytes: 33 for one repeat fits into a piece's 248 data bytes, 462 for forty does not.
        ASSERT_EQ(c.file.size() > 248, std::string(c.what) == "several pieces");
        {
            // The inner block closes the stream, so the file is complete on disk before runXsvfJob
            // opens it.
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.file.data()),
                      static_cast<std::streamsize>(c.file.size()));
        }
        for (int mode : {0, 1}) {  // short buffer: the adapter plays; long: the host plays
            auto board = makeBoard();
            SimDirectPort port(*board);
            EXPECT_EQ(runXsvfJob(&port, path, mode, nullptr, nullptr), c.expected)
                << c.what << ", mode " << mode;
        }
    }
    std::remove(path.c_str());
}

TEST(AdapterFirmware, XsvfPieceWithoutTheRequestedEchoEndsTheRun) {
    auto board = makeBoard();
    SimDirectPort port(*board);
    // A size of 0 is accepted for 'E', while the same size for 'H' is refused as an empty
    // download.
    EXPECT_EQ(exchange(port, startFrame('E', 0, 0, 0), 6), kAck);  // asks for piece 0
    Bytes piece(254, 0x20);
    piece[0] = 0xFE;
    piece[1] = 'T';
    piece[5] = 1;  // echoes piece 1
    EXPECT_EQ(exchange(port, piece, 6), finalReply('e', status::kFrameOutOfOrder));
}

TEST(AdapterFirmware, SilentLatentAndVanishingAdapters) {
    BoardOptions silent;
    silent.silent = true;
    auto quiet = makeBoard(silent);
    SimDirectPort quietPort(*quiet);
    EXPECT_TRUE(exchange(quietPort, {0x03, 'J', 0xFF}, 3).empty());
    // Nothing was sent back, so the clock stands at exactly one read time-out, converted from
    // milliseconds to microseconds.
    EXPECT_EQ(quietPort.nowMicros(), SerialPort::readTimeoutMs(3) * 1000);

    BoardOptions latent;
    latent.latencyMicros = 2500;
    auto slow = makeBoard(latent);
    SimDirectPort slowPort(*slow);
    EXPECT_EQ(exchange(slowPort, {0x03, 'J', 0xFF}, 3).size(), 3U);
    EXPECT_EQ(slowPort.nowMicros(), 2500);

    BoardOptions vanishing;
    vanishing.vanishAfterMessages = 2;
    auto gone = makeBoard(vanishing);
    SimDirectPort gonePort(*gone);
    EXPECT_EQ(exchange(gonePort, {0x03, 'J', 0xFF}, 3).size(), 3U);
    // The second message is the one that makes the adapter vanish. The temporary Bytes lives until
    // the end of the full expression, so its pointer is valid throughout the write.
    gonePort.write(Bytes{0x03, 'J', 0x0F}.data(), 3);
    EXPECT_FALSE(gonePort.isOpen());
    EXPECT_EQ(gonePort.write(Bytes{0x03, 'J', 0x0F}.data(), 3), 0U);
}

TEST(AdapterFirmware, FlashDumpHoldsTheContentsAfterEachFlashJob) {
    BoardOptions options;
    options.flashDump = ::testing::TempDir() + "fennick_sim_dump.bin";
    // Removes a dump left by an earlier run, which could otherwise pass for this one's.
    std::remove(options.flashDump.c_str());
    auto board = makeBoard(options);
    SimDirectPort port(*board);
    BulkExchange bulk(&port);
    Bytes image = pattern(1000, 3);
    // Padded to the full size of the M25P05, so that the dump can be compared with the image as a
    // whole, erased rest included.
    image.resize(0x10000, 0xFF);
    ASSERT_EQ(bulk.streamImage(image, 1000, 'I', 0x01, 0x10000, 0x10000, 10, nullptr).code, 0);
    std::ifstream in(options.flashDump, std::ios::binary);
    const Bytes dumped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(dumped, image);
    EXPECT_TRUE(port.firmware().lastDumpOk());
    std::remove(options.flashDump.c_str());
}

}  // namespace
}  // namespace fennick::sim
