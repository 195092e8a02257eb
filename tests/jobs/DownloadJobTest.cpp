/*
 * Drives DownloadJob from a request to its result and compares the log, the information box, the
 * port's record and the JobResult. The fixture's port hands written frames to a scripted adapter
 * and queues its replies, so whole jobs run without hardware. The tests cover the places where a
 * job can end: no engine for the method, a refused file, an early stop, a port that does not open,
 * and the engine's own result. Where a job must end before the port opens, the list of opened
 * names has to stay empty.
 */
#include "jobs/DownloadJob.h"
#include "platform/AdapterPort.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "jobs/CommandExecute.h"
#include "jobs/ResultText.h"
#include "link/BufferMode.h"
#include "log/RecordingSink.h"
#include "support/HexText.h"
#include "support/ScratchFile.h"
#include "support/ScriptedAdapter.h"
#include "support/TestPort.h"

namespace fennick {
namespace {

using test::ScriptedAdapter;
using test::TestPort;

// The stamp that the recording sink puts before a log line in place of a time, which lets the
// expected log be written out as fixed text.
constexpr const char* S = RecordingSink::kStamp;

// Joins the port, the adapter and the sink for one test. The responder reaches adapter_ through
// this at the moment of a write, so a test can assign a fresh ScriptedAdapter to adapter_ without
// setting the responder again.
class DownloadJobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = test::makeScratchFolder("fennick-job-");
        port_.setResponder([this](const TestPort::Bytes& written, TestPort& port) {
            port.queueReply(adapter_.feed(written));
        });
        port_.close();  // the front end's port starts closed
        // Drops what the setup itself did to the port, so that tests can demand an empty list of
        // opened names or writes.
        port_.clearRecord();
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw for a file system error, so a folder that
        // cannot be removed does not fail the test.
        std::filesystem::remove_all(dir_, ec);
    }

    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        // Binary mode keeps line ends and NUL bytes as given, which matters for the expected file
        // sizes. The temporary stream is closed at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // A valid SPI flash download, which other tests change field by field. The method field picks
    // the engine, while vendorText and methodText supply the words in brackets in the log, so a
    // test that changes the method sets all three.
    JobRequest spiRequest(const std::string& file) {
        JobRequest r;
        r.ports = {"ttyACM0"};
        r.vendorText = "XILINX";
        r.methodText = "SPI Direct";
        r.method = MethodId::SpiFlash;
        r.fileName = file;
        r.rom = RomType::fromCode(0);  // M25P05
        return r;
    }

    std::filesystem::path dir_;
    TestPort port_;
    ScriptedAdapter adapter_;
    RecordingSink sink_;
};

TEST_F(DownloadJobTest, DownloadRunsTheWholeSequenceAndClosesThePort) {
    const std::string file = write("design.mcs", test::countingHexFile(300));
    const auto size = std::filesystem::file_size(file);
    // The setup closes the port too, so closings are counted from here and not from zero.
    const int closedBefore = port_.closeCount();
    DownloadJob job(port_, sink_);
    const JobResult outcome = job.download(spiRequest(file));

    EXPECT_EQ(sink_.logText(), std::string(S) + "Start download. [XILINX:SPI Direct]\n" + S + file +
                                   "\n" + S + "Start programming.\n");
    // The file size is that of the hex text on disk, while DATA is the 300 bytes it describes,
    // 0x12C. ROM is the 65,536 bytes of the chosen flash, 0x10000.
    EXPECT_EQ(sink_.infoText(), file + " is exist.  \nFile Size:[" + std::to_string(size) +
                                    "]\n\nSIZE: DATA=300/0000012C, ROM=65536/00010000\n");
    EXPECT_EQ(port_.openedNames(), std::vector<std::string>{"ttyACM0"});
    EXPECT_EQ(port_.closeCount(), closedBefore + 1);
    EXPECT_FALSE(port_.isOpen());
    EXPECT_EQ(outcome.outcome, JobResult::Outcome::Succeeded);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_FALSE(job.stopRequested());
    // The whole ROM image is sent, not just the 300 bytes from the file.
    EXPECT_EQ(adapter_.data().size(), 65536u);

    // The port was closed, so a second download on the same port object opens it again.
    sink_.reset();
    const JobResult again = job.download(spiRequest(file));
    EXPECT_TRUE(again.succeeded());
    EXPECT_EQ(port_.openedNames().size(), 2u);
    EXPECT_EQ(port_.closeCount(), closedBefore + 2);
}

TEST_F(DownloadJobTest, MissingFileEndsWithErrorMinusOneAndLeavesThePortAlone) {
    // An empty name and a path with no file behind it must end in the same way, with the name,
    // even an empty one, quoted in the messages.
    for (const std::string& name : {std::string(), (dir_ / "absent.mcs").string()}) {
        sink_.reset();
        DownloadJob job(port_, sink_);
        const JobResult outcome = job.download(spiRequest(name));
        EXPECT_EQ(sink_.logText(), std::string(S) + "Start download. [XILINX:SPI Direct]\n" + S +
                                       "File not found:" + name + "\n" + S + "ERROR:-1\n")
            << name;
        EXPECT_EQ(sink_.infoText(), name + " is not found.\n\n");
        EXPECT_EQ(outcome.outcome, JobResult::Outcome::FileRefused);
        EXPECT_EQ(outcome.code, -1);
        EXPECT_FALSE(outcome.succeeded());
    }
    // The port's record runs on over both rounds, so one check after the loop covers them
    // together.
    EXPECT_TRUE(port_.openedNames().empty());
}

TEST_F(DownloadJobTest, CorruptFilesAreRefusedBeforeThePortOpens) {
    std::string badChecksum = test::countingHexFile(48);
    // After the line end come the colon and eight digits for length, address and type, so the data
    // starts 10 characters on and 12 is the first digit of the second data byte. Flipping the
    // lowest bit turns a decimal digit into its neighbour, '0' into '1' for instance, so the line
    // still reads as hex and just its sum is wrong.
    badChecksum[badChecksum.find('\n') + 12] ^= 1;  // a data digit of line 2 changes
    std::string cut = test::countingHexFile(48);
    // Cuts the text just before the end-of-file record, so the records that remain are whole and
    // the missing end is the one thing to find.
    cut.resize(cut.rfind(":00000001FF"));
    // One damaged file with the method that is to read it. The problem is compared as a prefix, so
    // a message may go on after it, as the one for a checksum does.
    struct Case {
        MethodId method;
        const char* vendor;
        const char* page;
        std::string name;
        std::string text;
        std::string problem;
    };
    // Strings with NUL bytes are built with a length, or they would end at the first NUL. They are
    // also split after \x00 where a letter such as 'b' or 'E' follows, which would otherwise count
    // as a further hex digit. Two numbers come straight from the bytes: the "pl" of "plain text"
    // read as a length is 0x706C, or 28780, and the cut .bit announces 00 00 01 00, or 256 bytes,
    // but carries the 17 characters of its sentence.
    const std::vector<Case> cases = {
        {MethodId::SpiFlash, "XILINX", "SPI Direct", "design.mcs", badChecksum,
         "line 2: checksum "},
        {MethodId::SpiFlash, "XILINX", "SPI Direct", "design.mcs", cut,
         "no end-of-file record (the file may be cut short)"},
        {MethodId::Epcs, "ALTERA", "SRunner", "design.hex", ":0100000001ZZ\n",
         "line 1: 'Z' is not a hex digit"},
        {MethodId::Epcs, "ALTERA", "SRunner", "design.rpd", "", "the file is empty"},
        {MethodId::PassiveSerial, "ALTERA", "MicroBlaster", "design.rbf", "", "the file is empty"},
        {MethodId::SlaveSerial, "XILINX", "Slave Serial", "design.bit", "plain text, no header",
         "section 0 at byte 0 has length 28780, more than 256"},
        {MethodId::SlaveSerial, "XILINX", "Slave Serial", "design.bit",
         std::string("\x00\x00\x00\x00\x00\x00"
                     "b\x00\x00"
                     "c\x00\x00"
                     "d\x00\x00"
                     "e\x00\x00\x01\x00"
                     "only a part of it",
                     37),
         "the bitstream is cut short: its length field says 256 bytes, the file holds 17"},
        {MethodId::JtagConfiguration, "ALTERA", "JRunner", "chain.cdf",
         "JedecChain;\n\tFileRevision(JESD32A);\n\tDefaultMfr(6E);\nChainEnd;\n",
         "the chain description names no device"},
        {MethodId::JtagConfiguration, "ALTERA", "JRunner", "chain.cdf",
         "JedecChain;\n\tP ActionCode(Cfg)\n\t\tDevice PartName(EPM240T100) Path(\"\") "
         "File(\"cpld.pof\") MfrSpec(OpMask(1));\nChainEnd;\n",
         "the description names no .rbf to configure: EPM240T100 is given a .pof"},
        {MethodId::Epcs, "ALTERA", "SRunner", "cpld.pof",
         std::string("POF\0\0\0\1\0\6\0\0\0"
                     "\x02\x00\x0D\x00\x00\x00"
                     "EPM240T100C5\0",
                     31),
         "the .pof is made for EPM240T100C5, not for an EPCS serial configuration device"},
        {MethodId::Xsvf, "XILINX", "XSVF Player", "cut.xsvf", std::string("\x08\x00\x00", 3),
         "the file ends inside command #1 (XSDRSIZE)"},
        {MethodId::Xsvf, "XILINX", "XSVF Player", "empty.xsvf", "",
         "the file ends without XCOMPLETE"},
        {MethodId::Vme, "LATTICE", "ispVME ( JTAG / ISC 1532 )", "damaged.vme",
         std::string("e\x12\x34____12.1\xF2\x7F", 13), "the file's CRC does not match"},
        {MethodId::Svf, "JTAG", "SVF Player", "empty.svf", "! a comment and nothing else\n",
         "the file holds no SVF statement to play"},
    };
    for (const Case& c : cases) {
        // The sink serves all the cases, and without a reset an earlier refusal could satisfy the
        // search for this one.
        sink_.reset();
        JobRequest request = spiRequest(write(c.name, c.text));
        request.method = c.method;
        request.vendorText = c.vendor;
        request.methodText = c.page;
        DownloadJob job(port_, sink_);
        const JobResult outcome = job.download(request);
        EXPECT_EQ(outcome.outcome, JobResult::Outcome::FileRefused) << c.name << " " << c.page;
        EXPECT_EQ(outcome.code, DownloadJob::kFileRefusedResult);
        EXPECT_EQ(outcome.reason.substr(0, c.problem.size()), c.problem) << c.page;
        // The stamp directly before the words shows that the refusal starts a log line of its own.
        EXPECT_NE(sink_.logText().find(std::string(S) + "File refused: " + c.problem),
                  std::string::npos)
            << sink_.logText();
        EXPECT_NE(sink_.logText().find(std::string(S) + "ERROR:-1\n"), std::string::npos);
    }
    EXPECT_TRUE(port_.openedNames().empty());
    // No case may have opened the port or written to it; the record is not cleared between cases,
    // so a single slip in any of them shows here.
    EXPECT_TRUE(port_.writes().empty());
}

// What cannot be read as a file is named for what it is, before the port opens: a FIFO is
// never even opened (it would wait for a writer).
TEST_F(DownloadJobTest, ADirectoryOrAFifoIsRefusedForWhatItIs) {
    struct Case {
        std::string name;
        std::string what;
    };
    std::vector<Case> cases = {{dir_.string(), "is a directory, not a file"}};
#if !defined(_WIN32)
    const std::string fifo = (dir_ / "pipe.mcs").string();
    // An assertion that ends the test: without the pipe its case would report a missing file
    // instead. The port list and the sink are not involved yet.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, "is a named pipe (FIFO), not a file"});
    // Reading /dev/null gives no bytes, so without a look at the kind of file it would pass for an
    // empty one.
    cases.push_back({"/dev/null", "is a device or socket, not a file"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink_.reset();
        DownloadJob job(port_, sink_);
        const JobResult outcome = job.download(spiRequest(c.name));
        EXPECT_EQ(sink_.logText(), std::string(S) + "Start download. [XILINX:SPI Direct]\n" + S +
                                       "File refused: " + c.name + " " + c.what + "\n" + S +
                                       "ERROR:-1\n");
        EXPECT_EQ(sink_.infoText(), c.name + " " + c.what + ".\n\n");
        EXPECT_EQ(outcome.outcome, JobResult::Outcome::FileRefused);
        EXPECT_EQ(outcome.reason, c.name + " " + c.what);
        EXPECT_EQ(outcome.code, -1);
    }
    EXPECT_TRUE(port_.openedNames().empty());
}

// A refused .bit keeps the reader's own position/key line in the information box.
TEST_F(DownloadJobTest, ARefusedBitFileShowsThePositionAndKeyTheReaderFound) {
    // Three sections of length 1 take three bytes each and fill bytes 0 to 8. Byte 9 is then the
    // key of section 3, counted from 0, and holds a capital 'B', 0x42, where the small letter is
    // expected. The length 12 keeps the NUL bytes in the string.
    std::string bit(
        "\x00\x01\x00"
        "\x00\x01\x00"
        "\x00\x01\x00"
        "B\x00\x00",
        12);
    JobRequest request = spiRequest(write("design.bit", bit));
    request.method = MethodId::SlaveSerial;
    request.vendorText = "XILINX";
    request.methodText = "Slave Serial";
    DownloadJob job(port_, sink_);
    const JobResult outcome = job.download(request);
    EXPECT_EQ(outcome.reason, "section 3 at byte 9 has key 0x42, expected 'b'");
    EXPECT_NE(sink_.infoText().find("POS=  9 ID=42\nInvalid file format" + request.fileName + "\n"),
              std::string::npos)
        << sink_.infoText();
    EXPECT_TRUE(port_.openedNames().empty());
}

// Two limits apply in turn. The file must fit the image, which is 2 MiB for the EPCS16 job and 8
// MiB for the EPCS64 job, and then the chosen ROM, which can be smaller than the image. The
// 200,000 bytes pass the first limit and fail the second, since an EPCS1 holds 131,072.
TEST_F(DownloadJobTest, AFileTooBigForTheImageOrTheRomSaysWhy) {
    // 3 MiB raw image for the EPCS writer: more than the 2 MiB image of an EPCS16 job.
    const std::string big = write("design.rpd", std::string(3 * 1024 * 1024, '\x5A'));
    JobRequest request = spiRequest(big);
    request.method = MethodId::Epcs;
    request.vendorText = "ALTERA";
    request.methodText = "SRunner";
    request.rom = RomType::fromCode(102);  // EPCS16
    DownloadJob job(port_, sink_);
    // The test asks for the log's explanation and for no success; it does not fix the outcome or
    // the code.
    EXPECT_FALSE(job.download(request).succeeded());
    EXPECT_NE(sink_.logText().find(std::string(S) + "Invalid file format.\n" + S +
                                   "the image holds 2 MiB; this file has 3,145,728 bytes\n"),
              std::string::npos)
        << sink_.logText();

    // An EPCS64 job's image is the ROM's 8 MiB: 9 MiB do not fit it.
    sink_.reset();
    request.fileName = write("huge.rpd", std::string(9 * 1024 * 1024, '\x5A'));
    request.rom = RomType::fromCode(103);  // EPCS64
    EXPECT_FALSE(job.download(request).succeeded());
    EXPECT_NE(sink_.logText().find(std::string(S) + "Invalid file format.\n" + S +
                                   "the image holds 8 MiB (the size of the ROM); this file has "
                                   "9,437,184 bytes\n"),
              std::string::npos)
        << sink_.logText();

    // 200,000 bytes fit the image but not an EPCS1.
    sink_.reset();
    request.fileName = write("large.rpd", std::string(200000, '\x5A'));
    request.rom = RomType::fromCode(100);  // EPCS1
    EXPECT_FALSE(job.download(request).succeeded());
    EXPECT_NE(sink_.logText().find(std::string(S) +
                                   "EPCS1 holds 131,072 bytes; this file has 200,000 bytes\n"),
              std::string::npos)
        << sink_.logText();
    // This is about writes: the test does not say whether the port was opened, just that no byte
    // went out in any of the three jobs.
    EXPECT_TRUE(port_.writes().empty());
}

// The policy decides what follows a port that does not open. EndRun returns at once with PortError
// and -1, and the log ends with the port message. ContinueJob lets the engine start on the closed
// port, where its first command gets no reply, so the job ends as Failed with the engine's code.
TEST_F(DownloadJobTest, PortErrorCarriesOnForTheWindowAndEndsTheRunForTheCommandLine) {
    const std::string file = write("design.mcs", test::countingHexFile(32));
    port_.setOpenSucceeds(false);
    const std::string start = std::string(S) + "Start download. [XILINX:SPI Direct]\n" + S +
                              "Com-port error. Please select correct communication port.\n";

    DownloadJob job(port_, sink_);
    const JobResult ended = job.download(spiRequest(file), PortErrorPolicy::EndRun);
    // The whole log is compared, which also shows that no ERROR line follows a port error.
    EXPECT_EQ(sink_.logText(), start);
    EXPECT_EQ(ended.outcome, JobResult::Outcome::PortError);
    EXPECT_EQ(ended.code, -1);
    EXPECT_FALSE(ended.succeeded());
    EXPECT_TRUE(port_.writes().empty());

    sink_.reset();
    const JobResult carried = job.download(spiRequest(file), PortErrorPolicy::ContinueJob);
    // The engine meets the closed port and reports it in its own words.
    EXPECT_EQ(sink_.logText().substr(0, start.size()), start);
    EXPECT_NE(sink_.logText().find(std::string(S) + file + "\n"), std::string::npos);
    EXPECT_NE(sink_.logText().find("No response after execute ROM erase command."),
              std::string::npos)
        << sink_.logText();
    EXPECT_EQ(carried.outcome, JobResult::Outcome::Failed);
    // The same code that a silent adapter leads to in SilentAdapterFailsTheJob: for the engine a
    // closed port is one that does not answer.
    EXPECT_EQ(carried.code, -5);
    EXPECT_FALSE(carried.succeeded());
}

TEST_F(DownloadJobTest, PortErrorOfARealDeviceSaysWhyAboveTheComPortError) {
    const std::string file = write("design.mcs", test::countingHexFile(32));
    // The one test here with the real port class. The device path lies in a folder that does not
    // exist, so opening fails without any hardware and the reason is the same on each run.
    AdapterPort device;
    DownloadJob job(device, sink_);
    JobRequest request = spiRequest(file);
    request.ports = {"/dev/fennick_absent/ttyACM0"};
    const JobResult ended = job.download(request, PortErrorPolicy::EndRun);
    EXPECT_EQ(sink_.logText(), std::string(S) + "Start download. [XILINX:SPI Direct]\n" + S +
                                   "Port [/dev/fennick_absent/ttyACM0]: no such device\n" + S +
                                   "Com-port error. Please select correct communication port.\n");
    EXPECT_EQ(ended.outcome, JobResult::Outcome::PortError);
}

TEST_F(DownloadJobTest, XsvfResultOtherThanZeroIsLoggedAsError) {
    // A single zero byte is the XCOMPLETE command, the shortest XSVF file that is complete. It is
    // built by count because a plain "\0" literal would give an empty string.
    const std::string file = write("done.xsvf", std::string(1, '\0'));
    // The status the adapter reports at the end and the log text that must follow the file name:
    // nothing for 0, an ERROR line with the number otherwise.
    struct Case {
        int status;
        std::string tail;
    };
    const Case cases[] = {{0, ""}, {5, std::string(S) + "ERROR:5\n"}};
    for (const Case& c : cases) {
        sink_.reset();
        // A fresh adapter forgets the previous case. The final status has to be set after this,
        // since the assignment would wipe it.
        adapter_ = ScriptedAdapter();
        adapter_.setFinalStatus(static_cast<std::uint8_t>(c.status));
        DownloadJob job(port_, sink_);
        // makeJobRequest takes the vendor and method words from the method's table row, which is
        // how the log below comes to say XILINX:XSVF Player.
        const JobRequest request = makeJobRequest(JobKind::Download, *findMethod(MethodId::Xsvf),
                                                  {"ttyACM0"}, file, job::kShortBuffer, RomType());
        const JobResult outcome = job.download(request);
        EXPECT_EQ(sink_.logText(), std::string(S) + "Start download. [XILINX:XSVF Player]\n" + S +
                                       file + "\n" + c.tail);
        EXPECT_EQ(outcome.code, c.status);
        EXPECT_EQ(outcome.succeeded(), c.status == 0);
        EXPECT_FALSE(port_.isOpen());
    }
}

TEST_F(DownloadJobTest, EraseWritesItsLineRunsTheEraseJobAndClosesThePort) {
    struct Case {
        MethodId method;
        int romType;
        const char* line;
        const char* info;
    };
    const Case cases[] = {
        {MethodId::SpiFlash, 5, "Erase SPI FLASH ROM. [XILINX:SPI Direct]", "Erase ROM:M25P16\n"},
        {MethodId::Epcs, 102, "Erase EPCS FLASH ROM. [ALTERA:SRunner]", "Erase ROM:EPCS16\n"},
    };
    for (const Case& c : cases) {
        sink_.reset();
        adapter_ = ScriptedAdapter();
        DownloadJob job(port_, sink_);
        const JobResult outcome =
            job.erase(makeJobRequest(JobKind::Erase, *findMethod(c.method), {"ttyACM0"}, "", 0,
                                     RomType::fromCode(c.romType)));
        EXPECT_EQ(sink_.logText(), std::string(S) + c.line + "\n");
        EXPECT_EQ(sink_.infoText(), c.info);
        // Success alone would not prove that an erase was sent; the adapter must have seen its
        // start command.
        EXPECT_TRUE(adapter_.sawEraseStart());
        EXPECT_TRUE(outcome.succeeded()) << c.line;
        EXPECT_FALSE(port_.isOpen());
    }
}

TEST_F(DownloadJobTest, MethodWithoutEngineRunsNothing) {
    JobRequest request = spiRequest(write("x.bin", "x"));
    // 9 is a number that the method table has no row for. The file itself exists, so a missing
    // file cannot be what ends the job.
    request.method = static_cast<MethodId>(9);
    request.vendorText = "NONE";
    request.methodText = "Nothing";
    DownloadJob job(port_, sink_);
    const JobResult outcome = job.download(request);
    EXPECT_EQ(sink_.logText(),
              std::string(S) + "Start download. [NONE:Nothing]\n" + S +
                  "This build of Fennick has no engine for [NONE:Nothing]; nothing was run.\n");
    // The information box stays empty, without even the line that says the file exists: the job
    // ends before it reports on the file.
    EXPECT_EQ(sink_.infoText(), "");
    EXPECT_EQ(outcome.outcome, JobResult::Outcome::Failed);
    EXPECT_EQ(outcome.code, CommandExecute::kNoEngine);
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_TRUE(port_.openedNames().empty());
}

TEST_F(DownloadJobTest, StopRequestDuringTheJobReachesTheEngine) {
    const std::string file = write("design.mcs", test::countingHexFile(64));
    StopFlag stop{0};
    DownloadJob job(port_, sink_, &stop);
    int frames = 0;
    // Replaces the fixture's responder to count frames. It holds references to locals of this
    // test, so nothing may write to port_ once the test body has returned.
    port_.setResponder([&](const TestPort::Bytes& written, TestPort& port) {
        // The reply is queued before the flag is set, so the tenth frame is still answered and the
        // job ends because of the stop, not because of a missing reply.
        port.queueReply(adapter_.feed(written));
        if (++frames == 10) {
            stop.store(1);
        }
    });
    JobRequest request = spiRequest(file);
    request.rom = RomType::fromCode(6);  // M25P32: 32,768 frames unless stopped
    const JobResult outcome = job.download(request);
    EXPECT_TRUE(job.stopRequested());
    EXPECT_EQ(outcome.outcome, JobResult::Outcome::Stopped);
    EXPECT_FALSE(outcome.succeeded());
    // The margin above 10 leaves room for frames sent before the flag is next looked at and for
    // those that end the transfer. Without a stop there would be 4 MiB in frames of 128 bytes,
    // which is the 32,768 named above.
    EXPECT_LT(frames, 20);
    EXPECT_FALSE(port_.isOpen());
}

// A stop that comes before the port opens ends the job as stopped with a code of its own:
// never the method's code for success, so "Result: N" cannot read as a pass.
TEST_F(DownloadJobTest, AStopBeforeThePortOpensSendsNothingAndIsNoSuccessCode) {
    const std::string file = write("design.mcs", test::countingHexFile(64));
    // The flag is set before the job starts, so the first look at it already finds the stop.
    StopFlag stop{1};
    DownloadJob job(port_, sink_, &stop);
    const JobResult outcome = job.download(spiRequest(file));
    EXPECT_EQ(outcome.outcome, JobResult::Outcome::Stopped);
    EXPECT_EQ(outcome.code, DownloadJob::kStoppedBeforeSendingResult);
    EXPECT_NE(outcome.code, 0);
    // The code must have a sentence of its own, so that a front end which shows just the number's
    // meaning still tells the user that nothing was sent.
    EXPECT_EQ(resultSentence(MethodId::SpiFlash, outcome.code),
              "the job was stopped before anything was sent");
    EXPECT_TRUE(port_.openedNames().empty());
}

TEST_F(DownloadJobTest, SilentAdapterFailsTheJob) {
    adapter_.setSilent(true);
    // Built by hand without a ROM, because passive serial loads a device directly and the file's
    // 200 bytes are enough.
    JobRequest request;
    request.ports = {"ttyACM0"};
    request.vendorText = "ALTERA";
    request.methodText = "MicroBlaster";
    request.method = MethodId::PassiveSerial;
    request.fileName = write("design.rbf", std::string(200, 'x'));
    DownloadJob job(port_, sink_);
    const JobResult outcome = job.download(request);
    EXPECT_EQ(outcome.code, -5);
    EXPECT_EQ(outcome.outcome, JobResult::Outcome::Failed);
    EXPECT_FALSE(port_.isOpen());
}

}  // namespace
}  // namespace fennick
