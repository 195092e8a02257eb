/*
 * Checks how an XSVF file travels over the adapter link in its two modes. In long-buffer mode the
 * host plays the file and sends pin commands in 0x4A frames; in the other mode it streams the raw
 * file in 254-byte pieces, one for each request of the adapter. A test typically puts the file
 * bytes in a temporary file, gives a TestPort a responder that plays the adapter, runs the job,
 * and compares the recorded writes, console lines, information text and gauge positions with exact
 * values. Simulated chains supply TDO bits where the file compares them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "XsvfTempFile.h"
#include "XsvfTestPins.h"
#include "jobs/CommandExecute.h"
#include "jobs/MethodTable.h"
#include "jtag/TapState.h"
#include "link/BufferMode.h"
#include "log/RecordingSink.h"
#include "sim/XsvfOnChain.h"
#include "support/SimChainResponder.h"
#include "support/TestPort.h"
#include "xilinx/XsvfPlayer.h"
#include "xilinx/XsvfTransport.h"

namespace fennick::xsvftest {
namespace {

using Bytes = test::TestPort::Bytes;
using namespace fennick::xsvf;

// One command, then six 0x80, 0x88 pairs, each pair being one TCK clock. IEEE 1149.1 needs at most
// five clocks with TMS high to reach Test-Logic-Reset from any state.
const Bytes kResetCommands = {0x22, 0x80, 0x88, 0x80, 0x88, 0x80, 0x88,
                              0x80, 0x88, 0x80, 0x88, 0x80, 0x88};
// Length 4, the frame type, then the start code directly followed by the end code. Streaming runs
// close with this frame, and so does a file that cannot be opened.
const Bytes kEndFrameAlone = {0x04, 0x4A, 0xFF, 0x0F};
const std::string kFrameTimeoutInfo = "ERROR: read command timeout.\n\n";

// The second byte tells the message types apart: 0x4A for bit-bang frames, 0x45 for the stream's
// start message and 0x54 for its pieces.
bool isBitBangFrame(const Bytes& write) {
    return write.size() >= 2 && write[1] == 0x4A;
}

// Every command byte of every "J" frame, in order, checking the frame layout on the way.
Bytes commandsOf(const test::TestPort& port) {
    Bytes commands;
    for (const Bytes& frame : port.writes()) {
        if (!isBitBangFrame(frame)) {
            continue;
        }
        // The first byte holds the length of the whole frame, itself included, which limits a
        // frame to 255 bytes and so to 253 commands. These checks are EXPECTs because gtest's
        // ASSERT macros cannot be used in a function that returns a value.
        EXPECT_LE(frame.size(), 255u);
        EXPECT_EQ(frame[0], frame.size());
        for (std::size_t i = 2; i < frame.size(); ++i) {
            // A sample (0x40) is allowed only as the last byte.
            EXPECT_TRUE(frame[i] != 0x40 || i + 1 == frame.size()) << "sample inside a frame";
        }
        // Dropping the two header bytes joins the frames into one command stream, so that tests
        // can compare it without caring where the frames were cut.
        commands.insert(commands.end(), frame.begin() + 2, frame.end());
    }
    return commands;
}

// One run with its own port and sink, both still readable afterwards. The temporary file exists
// only during run(), which is long enough because the job has finished with it when runXsvfJob
// returns.
struct Job {
    int run(const std::vector<std::uint8_t>& file, int mode, const StopFlag* stop = nullptr) {
        XsvfTempFile temp(file);
        return runXsvfJob(&port, temp.path(), mode, &sink, stop);
    }

    test::TestPort port;
    RecordingSink sink;  // the log, and the player's and the link's console lines
};

// ---- long buffer ---------------------------------------------------------------------

TEST(XsvfLongBuffer, CompleteOnlyFileSendsOneFrameOfSixteenCommands) {
    Job job;
    job.port.setResponder(test::bitBangResponder());
    ASSERT_EQ(job.run({XCOMPLETE}, job::kLongBuffer), kSuccess);
    // 18 bytes: the length, 0x4A and 16 commands, which are 0xFF, 0x22, the thirteen of the reset
    // and 0x0F. The reset begins with 0x22 as well, so that command appears twice in a row.
    Bytes expected = {18, 0x4A, 0xFF, 0x22};
    expected.insert(expected.end(), kResetCommands.begin(), kResetCommands.end());
    expected.push_back(0x0F);
    ASSERT_EQ(job.port.writes().size(), 1u);
    EXPECT_EQ(job.port.writes()[0], expected);
    EXPECT_EQ(job.sink.consoleText(), "SUCCESS - Completed XSVF execution.\n");
    EXPECT_EQ(job.sink.allInfoText(), "");
}

TEST(XsvfLongBuffer, FullFramesCarry253CommandsAndNothingIsLost) {
    Job job;
    job.port.setResponder(test::bitBangResponder());
    // 200 microseconds in Run-Test/Idle: 400 TCK commands.
    ASSERT_EQ(job.run(XsvfBytes().op(XRUNTEST).u32(200).op(XSIR).u8(0).op(XCOMPLETE).bytes,
                      job::kLongBuffer),
              kSuccess);
    Bytes expected = {0xFF, 0x22};
    expected.insert(expected.end(), kResetCommands.begin(), kResetCommands.end());
    expected.insert(expected.end(), {0x20, 0x80, 0x88});  // to Run-Test/Idle
    for (int i = 0; i < 200; ++i) {
        expected.insert(expected.end(), {0x80, 0x88});
    }
    expected.push_back(0x0F);
    EXPECT_EQ(commandsOf(job.port), expected);
    ASSERT_EQ(job.port.writes().size(), 2u);
    EXPECT_EQ(job.port.writes()[0].size(), 255u);
    // The stream has 2 + 13 + 3 + 400 + 1 = 419 commands. The first frame takes 253, which leaves
    // 166 and two header bytes, or 168 bytes, for the second.
    EXPECT_EQ(job.port.writes()[1].size(), expected.size() - 253 + 2);
}

TEST(XsvfLongBuffer, CapturedBitsEachEndAFrameWithTheSample) {
    XsvfChain device;
    Job job;
    job.port.setResponder(test::chainResponder(device.chain));
    const std::uint32_t idcode = xsvfTestDevice().idcode;
    ASSERT_EQ(job.run(XsvfBytes()
                          .op(XSDRSIZE)
                          .u32(32)
                          .op(XTDOMASK)
                          .u32(0xFFFFFFFF)
                          .op(XSDRTDO)
                          .u32(0)
                          .u32(idcode)
                          .op(XCOMPLETE)
                          .bytes,
                      job::kLongBuffer),
              kSuccess)
        << job.sink.consoleText();
    // The mask compares all 32 bits, so 32 samples are needed, and each has to close its frame.
    int sampleFrames = 0;
    for (const Bytes& frame : job.port.writes()) {
        sampleFrames += frame.back() == 0x40 ? 1 : 0;
    }
    EXPECT_EQ(sampleFrames, 32);
    // Called only for the layout checks it makes on the way; the commands themselves are not
    // compared here.
    commandsOf(job.port);
}

// Played by the host through bit-bang frames or by the adapter itself, a file makes the
// same scans with the same bits, however the two walk the TAP in between.
TEST(XsvfLongBuffer, MakesTheScansTheAdaptersOwnPlayerMakes) {
    // The second data scan expects 0x0ABC, the value the first one wrote: the simulated device
    // keeps what is shifted in under opcode 0x10 and returns it at the next scan. A wrong bit
    // order or a lost bit in either direction would therefore end the run with a mismatch.
    const std::vector<std::uint8_t> file = XsvfBytes()
                                               .op(XRUNTEST)
                                               .u32(20)
                                               .op(XSIR)
                                               .u8(8)
                                               .u8(0x10)
                                               .op(XSDRSIZE)
                                               .u32(12)
                                               .op(XSDR)
                                               .u16(0x0ABC)
                                               .op(XENDDR)
                                               .u8(1)
                                               .op(XSDRTDO)
                                               .u16(0x0123)
                                               .u16(0x0ABC)
                                               .op(XCOMPLETE)
                                               .bytes;
    XsvfChain host;
    Job job;
    job.port.setResponder(test::chainResponder(host.chain));
    ASSERT_EQ(job.run(file, job::kLongBuffer), kSuccess) << job.sink.consoleText();

    XsvfChain adapter;
    ASSERT_EQ(sim::playXsvfOnChain(adapter.chain, file), kSuccess);
    EXPECT_EQ(host.recorder.scanDifference(adapter.recorder), "");
    // One instruction scan and two data scans. Index 2 is the XSDRTDO scan, whose captured bits
    // are checked directly as well as through the run's result.
    ASSERT_EQ(host.recorder.scans().size(), 3u);
    EXPECT_EQ(host.recorder.scans()[2].tdo.value(0, 12), 0x0ABCu);
    EXPECT_EQ(host.recorder.clocksIn(jtag::TapState::Idle), 3u * 20u);  // after each shift
}

// A file made for an XC2C64A played on a board that holds another part: the IDCODE check
// fails, and the information box says what is on the cable. The run's own frames stay as
// they were; the detection's follow them, before the end code.
TEST(XsvfLongBuffer, AnIdcodeMismatchSaysWhatIsOnTheCable) {
    // The two files made here differ only in the expected value. The mask leaves out bits 28 to 31
    // and 12 to 14, but the rest still differs: 0x06E58093 is expected where the board gives
    // 0x020F00DD.
    const auto file = [](std::uint32_t expected) {
        return XsvfBytes()
            .op(XSDRSIZE)
            .u32(32)
            .op(XTDOMASK)
            .u32(0x0FFF8FFF)
            .op(XSDRTDO)
            .u32(0)
            .u32(expected)
            .op(XCOMPLETE)
            .bytes;
    };
    sim::JtagDeviceProfile cyclone = xsvfTestDevice();
    cyclone.idcode = 0x020F30DD;

    XsvfChain idcodeBoard(cyclone);
    Job idcode;
    idcode.port.setResponder(test::chainResponder(idcodeBoard.chain));
    EXPECT_EQ(idcode.run(file(0xF6E5F093), job::kLongBuffer), kErrorTdoMismatch);
    EXPECT_EQ(idcode.sink.allInfoText(), "found: EP4CE22 / EP3C25 (0x020F30DD)\n");

    // The same scan compared as data (no IDCODE's marker bit): no detection.
    XsvfChain dataBoard(cyclone);
    // Bit 0 of an IDCODE is always 1 under IEEE 1149.1. 0xF6E5F093 has it and 0xF6E5F092 does not,
    // so only the first can be meant as an IDCODE.
    Job data;
    data.port.setResponder(test::chainResponder(dataBoard.chain));
    EXPECT_EQ(data.run(file(0xF6E5F092), job::kLongBuffer), kErrorTdoMismatch);
    EXPECT_EQ(data.sink.allInfoText(), "");

    const Bytes withDetection = commandsOf(idcode.port);
    // The run without detection serves as the reference: less its end code, it has to be an exact
    // prefix of the run with detection.
    Bytes run = commandsOf(data.port);
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(run.back(), 0x0F);
    run.pop_back();
    ASSERT_GT(withDetection.size(), run.size());
    EXPECT_TRUE(std::equal(run.begin(), run.end(), withDetection.begin()));
    EXPECT_EQ(withDetection.back(), 0x0F);
    // A single start code and a single end code show that the detection runs inside the same
    // adapter session instead of opening a second one.
    EXPECT_EQ(std::count(withDetection.begin(), withDetection.end(), 0xFF), 1);
    EXPECT_EQ(std::count(withDetection.begin(), withDetection.end(), 0x0F), 1);
}

TEST(XsvfLongBuffer, AStoppedJobSendsNoEndCode) {
    Job before;
    before.port.setResponder(test::bitBangResponder());
    // The flag is set before the job starts, so this covers a stop that comes ahead of the first
    // frame.
    StopFlag stop{1};
    EXPECT_EQ(before.run({XCOMPLETE}, job::kLongBuffer, &stop), kSuccess);
    // The start code and the reset were only queued: nothing reaches the adapter.
    EXPECT_TRUE(before.port.writes().empty());
    EXPECT_EQ(before.sink.consoleText(), "SUCCESS - Completed XSVF execution.\n");

    Job during;
    StopFlag stopLater{0};
    const auto inner = test::bitBangResponder();
    during.port.setResponder([&](const Bytes& frame, test::TestPort& port) {
        // The reply is queued before the flag is set. The first frame thus counts as answered, and
        // the run ends because of the stop, not because of a timeout.
        inner(frame, port);
        stopLater.store(1);
    });
    const auto file =
        XsvfBytes().op(XRUNTEST).u32(500).op(XSIR).u8(0).op(XSIR).u8(0).op(XCOMPLETE).bytes;
    EXPECT_EQ(during.run(file, job::kLongBuffer, &stopLater), kSuccess);
    const Bytes commands = commandsOf(during.port);
    EXPECT_FALSE(commands.empty());
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0x0F), 0);
    // The stop came with the first frame's reply, inside the first wait of 500 clocks: the
    // wait ends there, the second command never starts, the rest is dropped unsent.
    ASSERT_EQ(during.port.writes().size(), 1u);
    // The wait of 500 clocks alone is 1000 commands, nearly four full frames, so a single frame
    // proves that it was cut short.
    EXPECT_EQ(during.port.writes()[0].size(), 255u);
}

TEST(XsvfLongBuffer, AFileThatCannotBeOpenedStillEndsTheAdapterSession) {
    const std::filesystem::path missing =
        std::filesystem::temp_directory_path() / "fennick_xsvf_no_such_file.xsvf";
    // A path with no file, a default string and a folder all have to fail alike, in both modes.
    // Short-buffer mode must not send its start message either, since the end frame is the only
    // write allowed.
    for (const std::string& name :
         {missing.string(), std::string(), std::filesystem::temp_directory_path().string()}) {
        for (int mode : {job::kShortBuffer, job::kLongBuffer}) {
            test::TestPort port;
            port.setResponder(test::bitBangResponder());
            ConsoleCapture console;
            EXPECT_EQ(runXsvfJob(&port, name, mode, console.sink(), nullptr), kFileNotOpened)
                << name;
            ASSERT_EQ(port.writes().size(), 1u) << name;
            EXPECT_EQ(port.writes()[0], kEndFrameAlone);
            EXPECT_EQ(console.text(), "");
        }
    }
}

TEST(XsvfLongBuffer, TheFirstUnansweredFrameOrSampleEndsTheRun) {
    // A silent adapter: the only frame goes unanswered; the run fails (1, "Unknown") rather
    // than ending as if it had played.
    Job silent;
    // No responder is set, so nothing answers the frame that carries the whole run.
    ASSERT_EQ(silent.run({XCOMPLETE}, job::kLongBuffer), kErrorUnknown);
    EXPECT_EQ(silent.sink.allInfoText(), kFrameTimeoutInfo);
    EXPECT_EQ(silent.port.writes().size(), 1u);

    // Frames answered, samples not: the first sample that times out ends the run there; no
    // TDO value is made up, so no mismatch is reported either.
    Job noSamples;
    // Three bytes answer a frame, but no further byte follows for the sample. Frame replies and
    // sample replies are thus told apart by which read comes up short.
    noSamples.port.setResponder([](const Bytes&, test::TestPort& port) {
        port.queueReply({0, 0, 0});
    });
    // The first XSDRTDO expects zeros and the second a one, so neither constant level could pass
    // for a real reading throughout the file. The first of them is command 3, after XSDRSIZE and
    // XTDOMASK, which is the number the error line gives.
    const auto file = XsvfBytes()
                          .op(XSDRSIZE)
                          .u32(4)
                          .op(XTDOMASK)
                          .u8(0x0F)
                          .op(XSDRTDO)
                          .u8(0x00)
                          .u8(0x00)
                          .op(XSDRTDO)
                          .u8(0x00)
                          .u8(0x01)
                          .op(XCOMPLETE)
                          .bytes;
    // Without patience for late replies: the first missing sample ends the run.
    noSamples.port.setDeadAdapterLimitMs(0);
    EXPECT_EQ(noSamples.run(file, job::kLongBuffer), kErrorUnknown);
    EXPECT_EQ(noSamples.sink.consoleText(),
              "ERROR: readTDOBit timeout.\n"
              "ERROR:  Unknown\n"
              "ERROR at or near XSVF command #3.  See line #3 in the XSVF ASCII file.\n");
    EXPECT_EQ(noSamples.sink.allInfoText(), "");
    EXPECT_EQ(noSamples.port.shortReads(), 1);
    // The first compare has four bits; one sample command shows that the other three were not
    // tried.
    EXPECT_EQ(test::commandCount(noSamples.port, pin::kSampleTdo), 1u);

    // Unplugged: the first frame is refused and the job ends at once.
    Job unplugged;
    unplugged.port.close();
    EXPECT_EQ(unplugged.run(file, job::kLongBuffer), kErrorUnknown);
    EXPECT_NE(unplugged.sink.allInfoText().find(kFrameTimeoutInfo), std::string::npos);
    // Measured on the port's virtual clock: a closed port must not cost the waiting time that a
    // silent adapter does.
    EXPECT_LT(unplugged.port.virtualTimeMs(), 1000);
}

TEST(XsvfLongBuffer, GaugeMovesEveryFiveHundredBytes) {
    Job job;
    job.port.setResponder(test::bitBangResponder());
    std::vector<std::uint8_t> file = {XCOMMENT};
    // One command byte and 1197 characters; the zero added next ends the comment, and XCOMPLETE is
    // byte 1200.
    file.resize(1198, 'x');
    file.push_back(0);
    file.push_back(XCOMPLETE);  // 1200 bytes
    ASSERT_EQ(job.run(file, job::kLongBuffer), kSuccess);
    // Positions are on a scale of 500: 500 * 500 / 1200 gives 208 and 1000 * 500 / 1200 gives 416,
    // both rounded down. The remaining 200 bytes move nothing.
    EXPECT_EQ(job.sink.progressPositions(), (std::vector<std::int32_t>{208, 416}));

    Job empty;
    empty.port.setResponder(test::bitBangResponder());
    // An empty file opens but holds no command, not even XCOMPLETE, so it ends as an illegal
    // command and leaves the gauge alone.
    EXPECT_EQ(empty.run({}, job::kLongBuffer), kErrorIllegalCommand);
    EXPECT_TRUE(empty.sink.progressPositions().empty());
}

// ---- short buffer --------------------------------------------------------------------

// The adapter's side of the "E" stream: asks for pieces with "t" replies carrying a tag,
// records the pieces, and finishes with "e" when told to.
struct StreamAdapter {
    enum class AfterLastPiece { AskAgain, Finish };

    int finishAfterPieces = -1;  // reply "e" after this many pieces (0: right after start)
    bool finishAfterMarkedPiece = false;
    std::uint8_t status = 0;
    // Suppresses only the stream replies: pieces are still recorded, and the closing bit-bang
    // frame is still answered.
    bool silent = false;
    std::vector<Bytes> pieces;
    // The first request carries 0x10 to 0x13, the next 0x14 to 0x17. As each request differs from
    // the one before, a piece that echoes an old tag is noticed.
    std::uint8_t tag = 0x10;

    test::TestPort::Responder responder() {
        return [this](const Bytes& written, test::TestPort& port) {
            // Answered ahead of everything else, so that the end frame gets its reply whatever the
            // settings are.
            if (isBitBangFrame(written)) {
                port.queueReply({0, 0, 0});
                return;
            }
            if (written.size() == 254 && written[1] == 0x54) {
                pieces.push_back(written);
            }
            if (silent) {
                return;
            }
            // Four 0xFF bytes in place of the echoed tag mark the last piece. A tag from this
            // adapter holds four consecutive values, so its echo cannot be mistaken for the mark.
            const bool marked = written.size() == 254 && written[2] == 0xFF && written[3] == 0xFF &&
                                written[4] == 0xFF && written[5] == 0xFF;
            // The piece just received is already counted. With 0 the start message itself gets the
            // "e" reply, and the default of -1 matches no count.
            if (static_cast<int>(pieces.size()) == finishAfterPieces ||
                (finishAfterMarkedPiece && marked)) {
                // The status is the fifth byte of the reply.
                port.queueReply({0x06, 0x65, 0, 0, status, 0});
                return;
            }
            port.queueReply({0x06, 0x74, tag, static_cast<std::uint8_t>(tag + 1),
                             static_cast<std::uint8_t>(tag + 2),
                             static_cast<std::uint8_t>(tag + 3)});
            tag = static_cast<std::uint8_t>(tag + 4);
        };
    }
};

// Since 13 is odd, the pattern repeats only after 256 bytes. Pieces hold 248, so a piece taken
// from the wrong offset does not match.
std::vector<std::uint8_t> fileOfSize(std::size_t size) {
    std::vector<std::uint8_t> file(size);
    for (std::size_t i = 0; i < size; ++i) {
        file[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    return file;
}

// The message expected for the file bytes starting at `from`: length 0xFE, type 0x54, four echo
// bytes and 248 data bytes, 254 in all. Past the end of the file the data is spaces, so `from` may
// equal the file size and give a piece of spaces only.
Bytes piece(const Bytes& echo, const std::vector<std::uint8_t>& file, std::size_t from) {
    Bytes expected = {0xFE, 0x54};
    expected.insert(expected.end(), echo.begin(), echo.end());
    for (std::size_t i = 0; i < 248; ++i) {
        expected.push_back(from + i < file.size() ? file[from + i] : 0x20);
    }
    return expected;
}

const Bytes kStartMessage = {0x0A, 0x45, 0, 0, 0, 0, 0, 0, 0, 0};
const Bytes kLastMark = {0xFF, 0xFF, 0xFF, 0xFF};

TEST(XsvfShortBuffer, AFileOfExactlyOnePieceGetsAnEmptyMarkedPieceAfterIt) {
    Job job;
    StreamAdapter adapter;
    job.port.setResponder(adapter.responder());
    const auto file = fileOfSize(248);
    // This adapter asks a third time after the marked piece. Nothing is left to send, so the
    // stream counts as aborted although the whole file went out.
    EXPECT_EQ(job.run(file, job::kShortBuffer), kStreamAborted);
    ASSERT_EQ(adapter.pieces.size(), 2u);
    EXPECT_EQ(adapter.pieces[0], piece({0x10, 0x11, 0x12, 0x13}, file, 0));
    EXPECT_EQ(adapter.pieces[1], piece(kLastMark, file, 248));
    // start, two pieces, then the end frame after the third request.
    ASSERT_EQ(job.port.writes().size(), 4u);
    EXPECT_EQ(job.port.writes()[0], kStartMessage);
    EXPECT_EQ(job.port.writes()[3], kEndFrameAlone);
}

TEST(XsvfShortBuffer, TheLastPieceIsFilledWithSpacesAndMarked) {
    Job job;
    StreamAdapter adapter;
    adapter.finishAfterMarkedPiece = true;
    job.port.setResponder(adapter.responder());
    // One byte more than a piece holds: the second piece has file[248] at index 6, right after the
    // header and the mark, and spaces from index 7 on.
    const auto file = fileOfSize(249);
    EXPECT_EQ(job.run(file, job::kShortBuffer), 0);
    ASSERT_EQ(adapter.pieces.size(), 2u);
    EXPECT_EQ(adapter.pieces[0], piece({0x10, 0x11, 0x12, 0x13}, file, 0));
    EXPECT_EQ(adapter.pieces[1], piece(kLastMark, file, 248));
    EXPECT_EQ(adapter.pieces[1][6], file[248]);
    EXPECT_EQ(adapter.pieces[1][7], 0x20);
    EXPECT_EQ(job.port.writes().back(), kEndFrameAlone);
    // 248 * 500 / 249 rounds down to 497; the last piece brings the gauge to its full 500.
    EXPECT_EQ(job.sink.progressPositions(), (std::vector<std::int32_t>{497, 500}));
}

TEST(XsvfShortBuffer, TheAdaptersStatusIsTheResult) {
    // A file of 2000 bytes needs nine pieces, so in each case the adapter finishes before the file
    // does, and its status still decides. 255 has to come back as 255, not as a negative number.
    for (int pieces : {0, 1, 3}) {
        for (std::uint8_t status : {0, 7, 255}) {
            Job job;
            StreamAdapter adapter;
            adapter.finishAfterPieces = pieces;
            adapter.status = status;
            job.port.setResponder(adapter.responder());
            EXPECT_EQ(job.run(fileOfSize(2000), job::kShortBuffer), status);
            EXPECT_EQ(static_cast<int>(adapter.pieces.size()), pieces);
            EXPECT_EQ(job.port.writes().back(), kEndFrameAlone);
        }
    }
}

TEST(XsvfShortBuffer, ASilentAdapterEndsTheStreamAfterElevenReadsAndTheLimit) {
    // Eleven 6-byte reads of 160 ms with pauses of 5 ms between them, and as many more as
    // the dead-adapter limit asks for (2 s: thirteen); then the end frame's reply.
    struct Case {
        long long limitMs;
        int reads;
    } cases[] = {{0, 11}, {1500, 11}, {2000, 13}, {5000, 31}};
    // n reads with pauses between them take 160n + 5(n - 1) ms. Eleven take 1810, which already
    // covers a limit of 1500. For 2000, twelve reach only 1975 and thirteen 2140; for 5000, thirty
    // reach 4945 and thirty-one 5110.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limitMs);
        Job job;
        job.port.setDeadAdapterLimitMs(c.limitMs);
        StreamAdapter adapter;
        adapter.silent = true;
        job.port.setResponder(adapter.responder());
        EXPECT_EQ(job.run(fileOfSize(100), job::kShortBuffer), kStreamAborted);
        EXPECT_EQ(job.port.pauses(), std::vector<int>(static_cast<std::size_t>(c.reads - 1), 5));
        // The extra read is the one for the end frame's reply.
        EXPECT_EQ(job.port.readCalls(), c.reads + 1);
        EXPECT_EQ(job.port.writes().back(), kEndFrameAlone);

        // A short reply is no better than none.
        Job partial;
        partial.port.setDeadAdapterLimitMs(c.limitMs);
        partial.port.setResponder([](const Bytes& written, test::TestPort& port) {
            if (isBitBangFrame(written)) {
                port.queueReply({0, 0, 0});
            } else {
                // Three of the six bytes of a request: the start of a valid "t" reply must not be
                // taken for a request.
                port.queueReply({0x06, 0x74, 0});
            }
        });
        EXPECT_EQ(partial.run(fileOfSize(100), job::kShortBuffer), kStreamAborted);
        EXPECT_EQ(partial.port.pauses().size(), static_cast<std::size_t>(c.reads - 1));
    }
}

TEST(XsvfShortBuffer, OtherRepliesAreReadPast) {
    Job job;
    bool first = true;
    job.port.setResponder([&](const Bytes& written, test::TestPort& port) {
        if (isBitBangFrame(written)) {
            port.queueReply({0, 0, 0});
        } else if (first) {
            first = false;
            // Both replies are queued at once: an unknown type first, the real request behind it.
            port.queueReply({0x06, 0x78, 1, 2, 3, 4});
            port.queueReply({0x06, 0x74, 1, 2, 3, 4});
        } else {
            port.queueReply({0x06, 0x65, 0, 0, 42, 0});
        }
    });
    EXPECT_EQ(job.run(fileOfSize(10), job::kShortBuffer), 42);
    // Pauses belong to reads that bring nothing; a stray reply is followed by the next read at
    // once.
    EXPECT_TRUE(job.port.pauses().empty());
}

TEST(XsvfShortBuffer, AnAdapterThatOnlyBabblesStillEndsTheStream) {
    Job job;
    job.port.setResponder([](const Bytes& written, test::TestPort& port) {
        if (isBitBangFrame(written)) {
            port.queueReply({0, 0, 0});
            return;
        }
        if (written.size() == 254) {
            // If the host did reach the late request, its piece would be answered here and the job
            // would return 42 instead of the abort code.
            port.queueReply({0x06, 0x65, 0, 0, 42, 0});
            return;
        }
        // Far more stray replies than any wait reads past, then a request that comes too late.
        for (int i = 0; i < 5000; ++i) {
            port.queueReply({0x06, 0x78, 1, 2, 3, 4});
        }
        port.queueReply({0x06, 0x74, 1, 2, 3, 4});
    });
    EXPECT_EQ(job.run(fileOfSize(10), job::kShortBuffer), kStreamAborted);
    for (const Bytes& w : job.port.writes()) {
        EXPECT_NE(w.size(), 254u) << "no piece was asked for";
    }
}

TEST(XsvfShortBuffer, AStopEndsTheStreamWithoutTheEndFrame) {
    Job before;
    StreamAdapter adapter;
    before.port.setResponder(adapter.responder());
    StopFlag stop{1};
    // The start message goes out even though the flag is already set; what the stop prevents is
    // the pieces and the end frame.
    EXPECT_EQ(before.run(fileOfSize(1000), job::kShortBuffer, &stop), kStreamAborted);
    ASSERT_EQ(before.port.writes().size(), 1u);
    EXPECT_EQ(before.port.writes()[0], kStartMessage);

    Job during;
    StreamAdapter later;
    StopFlag stopLater{0};
    const auto inner = later.responder();
    during.port.setResponder([&](const Bytes& written, test::TestPort& port) {
        inner(written, port);
        // Set once the first piece has been answered, so the next request is already waiting and
        // only the flag keeps the second of five pieces back.
        if (written.size() == 254) {
            stopLater.store(1);
        }
    });
    EXPECT_EQ(during.run(fileOfSize(1000), job::kShortBuffer, &stopLater), kStreamAborted);
    EXPECT_EQ(later.pieces.size(), 1u);
    for (const Bytes& write : during.port.writes()) {
        EXPECT_FALSE(isBitBangFrame(write));
    }
}

TEST(XsvfShortBuffer, GaugeFollowsThePiecesAndStaysWithinRange) {
    Job job;
    StreamAdapter adapter;
    adapter.finishAfterMarkedPiece = true;
    job.port.setResponder(adapter.responder());
    EXPECT_EQ(job.run(fileOfSize(600), job::kShortBuffer), 0);
    // Three pieces: 248 * 500 / 600 gives 206 and 496 * 500 / 600 gives 413. The third is only
    // partly filled with file bytes and must stop at 500, not run past it.
    EXPECT_EQ(job.sink.progressPositions(), (std::vector<std::int32_t>{206, 413, 500}));
}

TEST(XsvfShortBuffer, AnyModeButLongBufferStreams) {
    for (int mode : {job::kShortBuffer, 2, -1}) {
        Job job;
        StreamAdapter adapter;
        // The start message is answered with the status straight away, so the result 5 can only
        // come from the stream.
        adapter.finishAfterPieces = 0;
        adapter.status = 5;
        job.port.setResponder(adapter.responder());
        EXPECT_EQ(job.run(fileOfSize(10), mode), 5) << mode;
        ASSERT_FALSE(job.port.writes().empty());
        EXPECT_EQ(job.port.writes()[0], kStartMessage) << mode;
    }
}

// ---- the job runner ------------------------------------------------------------------

TEST(XsvfJobCode, CommandExecuteRunsTheXsvfJobWithItsMode) {
    // Shared by both runners below, so it has to outlive the second run.
    XsvfTempFile file({XCOMPLETE});
    test::TestPort port;
    port.setResponder(test::bitBangResponder());
    RecordingSink sink;
    CommandExecute runner(&port, file.path(), jobCode(MethodId::Xsvf), job::kLongBuffer, -1, &sink);
    const JobResult played = runner.run();
    EXPECT_EQ(played.code, kSuccess);
    EXPECT_TRUE(played.succeeded());
    ASSERT_EQ(port.writes().size(), 1u);
    // The same 18-byte frame that the job sends when it is called directly.
    EXPECT_EQ(port.writes()[0][0], 18);

    test::TestPort streamPort;
    StreamAdapter adapter;
    adapter.finishAfterPieces = 1;
    adapter.status = 3;
    streamPort.setResponder(adapter.responder());
    CommandExecute streamer(&streamPort, file.path(), jobCode(MethodId::Xsvf), job::kShortBuffer,
                            -1, &sink);
    const JobResult streamed = streamer.run();
    // A status other than zero is passed on unchanged as the code, and the outcome becomes Failed.
    EXPECT_EQ(streamed.code, 3);
    EXPECT_EQ(streamed.outcome, JobResult::Outcome::Failed);
    EXPECT_EQ(adapter.pieces.size(), 1u);
}

}  // namespace
}  // namespace fennick::xsvftest
