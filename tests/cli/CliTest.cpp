/*
 * Runs the built command-line program as a child process and checks what a user or script sees:
 * the exit status, standard output and standard error. Most tests write an input file through the
 * fixture, run the program against the scripted adapter or the built-in "SIM" one, and compare the
 * log after withoutStamps has removed its times. Where a pty is used, a snapshot of the scripted
 * adapter then shows which bytes arrived, or that none did. The usage and info tests need neither
 * folder nor adapter, so they start the program directly. Tests that depend on the real data
 * folder or on the attached hardware skip themselves when the machine does not suit them.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <set>

#include "CliFixture.h"
#include "altera/RealDataFolder.h"
#include "jobs/DownloadJob.h"
#include "link/BufferMode.h"
#include "platform/UsbSerialDevices.h"

namespace fennick::test {
namespace {

// A command line that cannot be accepted ends with 2, which keeps it apart from a run that was
// accepted and then failed with 1.
constexpr int kUsageExit = 2;

// Builds the text that opens the information output of a download. The size is that of the file on
// disk, not of the data decoded from it, and the spaces and blank line count, because callers
// compare the text exactly.
std::string fileCheck(const std::string& path, std::size_t size) {
    return path + " is exist.  \nFile Size:[" + std::to_string(size) + "]\n\n";
}

// ---------------------------------------------------------------- usage, help, refusal

TEST(CliUsage, ErrorsGiveOneLineAndTheUsageWithStatus2) {
    // The arguments without the program name, and the first line expected on standard error
    // without its "fennick-cli: " prefix.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Several rows break more than one rule, so they also fix which error is reported first: an
    // empty command line lacks a port and a file too, yet the method is named. The test creates
    // none of the files named here, so the message must come from the arguments alone. The rows
    // with "a" and "/dev/a" show that a short port name is expanded before duplicates are looked
    // for.
    const Case cases[] = {
        {{}, "missing --method"},
        {{"--port", "ttyACM0", "--method", "jtag", "a.bit"}, "unknown method 'jtag'"},
        {{"--port", "ttyACM0", "--method", "spi", "--speed", "9", "a.mcs"},
         "unknown option --speed"},
        {{"--port", "ttyACM0", "--method", "spi"}, "missing FILE"},
        {{"--method", "spi", "a.mcs"}, "missing --port"},
        {{"--port", "ttyACM0", "--method", "spi", "--rom", "EPCS4", "a.mcs"},
         "ROM 'EPCS4' is not one of method spi: "
         "M25P05|M25P10|M25P20|M25P40|M25P80|M25P16|M25P32"},
        {{"--port", "ttyACM0", "--method", "srunner", "--rom", "M25P80", "a.pof"},
         "ROM 'M25P80' is not one of method srunner: EPCS1|EPCS4|EPCS16|EPCS64|EPCS128"},
        {{"--port", "ttyACM0", "--method", "vme", "--rom", "EPCS4", "a.vme"},
         "--rom applies to --method spi and srunner only"},
        {{"--port", "ttyACM0", "--method", "spi", "--mode", "long", "a.mcs"},
         "--mode applies to --method xsvf and svf only"},
        {{"--port", "ttyACM0", "--method", "xsvf", "--mode", "medium", "a.xsvf"},
         "unknown mode 'medium' (short or long)"},
        {{"--port", "ttyACM0", "--method", "slave-serial", "--erase"},
         "--erase applies to --method spi and srunner only"},
        {{"--port", "ttyACM0", "--method", "spi", "--erase", "a.mcs"}, "--erase takes no FILE"},
        {{"--port", "ttyACM0", "--method", "spi", "a.mcs", "b.mcs"}, "more than one FILE given"},
        {{"--port", "a", "--port", "/dev/a", "--method", "spi", "a.mcs"},
         "port /dev/a given twice"},
        {{"--port", "auto-all", "--port", "b", "--method", "spi", "a.mcs"},
         "--port auto-all takes every adapter: give no other --port"},
        {{"--port", "SIM", "--port", "auto", "--method", "spi", "a.mcs"},
         "--port auto takes the one adapter there is: use --port auto-all for all of them"},
        {{"--port"}, "option --port needs a value"},
        {{"--list-ports", "--port", "ttyACM0"}, "--list-ports takes no other option or file"},
        {{"--list-ports", "--check-port", "x"}, "--list-ports and --check-port cannot be combined"},
        {{"--erase=yes", "--port", "x", "--method", "spi"}, "option --erase takes no value"},
        {{"-p", "x", "-x", "a.mcs"}, "unknown option -x"},
        {{"-q", "-v", "-p", "x", "a.mcs"}, "--quiet and --verbose cannot be combined"},
        {{"-p", "x", "design.bin"},
         "missing --method (no method reads files named like design.bin)"},
        {{"-p", "x", "design.rbf"},
         "the extension .rbf is read by srunner and microblaster: give --method"},
        {{"--info"}, "--info needs a FILE"},
        {{"--info", "-p", "x", "a.mcs"}, "--info takes only FILE, --method and --rom"},
        {{"--detect"}, "missing --port"},
        {{"--port", "x", "--detect", "a.mcs"}, "--detect takes only --port"},
        {{"--port", "x", "--detect", "--method", "spi"}, "--detect takes only --port"},
        {{"--port", "x", "--detect", "--erase"}, "--detect takes only --port"},
        {{"--port", "x", "--detect=yes"}, "option --detect takes no value"},
        {{"--port", "a", "--port", "/dev/a", "--detect"}, "port /dev/a given twice"},
        {{"--detect", "--list-ports"}, "--list-ports takes no other option or file"},
        {{"-p", "x", "--reply-timeout", "soon", "a.mcs"},
         "--reply-timeout takes seconds from 0 to 3600, not 'soon'"},
        {{"-p", "x", "--reply-timeout=-1", "a.mcs"},
         "--reply-timeout takes seconds from 0 to 3600, not '-1'"},
        {{"-p", "x", "--reply-timeout", "3601", "a.mcs"},
         "--reply-timeout takes seconds from 0 to 3600, not '3601'"},
        {{"-p", "x", "--reply-timeout", "1", "--reply-timeout", "2", "a.mcs"},
         "option --reply-timeout given twice"},
        {{"--info", "--reply-timeout", "1", "a.mcs"}, "--info takes only FILE, --method and --rom"},
        {{"--check-port", "x", "--reply-timeout", "1"},
         "--check-port takes no other option or file"},
    };
    for (const Case& c : cases) {
        // A plain TEST has no fixture and so no runCli; the program path is put in front of the
        // arguments here.
        std::vector<std::string> argv{cliPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ChildProcess::Result r = ChildProcess::run(argv);
        EXPECT_EQ(r.exitCode, kUsageExit) << c.message;
        // Only the text before the first newline is compared. Without a newline, find gives npos
        // and substr returns the whole text, so the comparison still works.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("fennick-cli: ") + c.message);
        EXPECT_NE(r.err.find("Usage: fennick-cli --port PORT --method METHOD"), std::string::npos)
            << c.message;
        // Errors must leave standard output empty, so that a script reading it does not take a
        // message for data.
        EXPECT_EQ(r.out, "") << c.message;
    }
}

TEST(CliUsage, HelpNamesEveryMethodEveryRomAndAnExamplePerMethod) {
    const ChildProcess::Result r = ChildProcess::run({cliPath(), "--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* method :
         {"xsvf", "spi", "slave-serial", "jrunner", "srunner", "microblaster", "vme"}) {
        // The space after the method makes the name end there, so a longer name with the same
        // beginning would not count as its example.
        EXPECT_NE(r.out.find(std::string("fennick-cli --port ttyACM0 --method ") + method + " "),
                  std::string::npos)
            << "no example for " << method;
    }
    for (const char* rom : {"M25P05", "M25P10", "M25P20", "M25P40", "M25P80", "M25P16", "M25P32",
                            "EPCS1", "EPCS4", "EPCS16", "EPCS64", "EPCS128"}) {
        EXPECT_NE(r.out.find(rom), std::string::npos) << rom;
    }
    EXPECT_NE(r.out.find("--erase"), std::string::npos);
    EXPECT_NE(r.out.find("fennick-cli --port ttyACM0 --detect"), std::string::npos);

    const ChildProcess::Result v = ChildProcess::run({cliPath(), "--version"});
    EXPECT_EQ(v.exitCode, 0);
    // rfind with position 0 can match only at the very start, which makes it a "starts with" test.
    // The version itself is left open, so a new release does not break the test.
    EXPECT_EQ(v.out.rfind("fennick-cli ", 0), 0u) << v.out;
}

// ---------------------------------------------------------------- downloads on a pty

using CliDownload = CliFixture;

TEST_F(CliDownload, SpiFlashProgramsTheWholeRomAndSucceeds) {
    const std::vector<std::uint8_t> data = pattern(300);
    // The HEX text is longer than its data: 300 bytes make 18 records of 45 characters, one of 37
    // and an end record of 13, 860 in all. The file check must show this size, while the SIZE line
    // shows the 300 decoded bytes.
    const std::string file = writeText("design.mcs", intelHex(data));
    const auto size = std::filesystem::file_size(file);
    const ChildProcess::Result r =
        runCli({"--port", adapter_.slavePath(), "--method", "spi", "--rom", "M25P05", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, fileCheck(file, size) + "SIZE: DATA=300/0000012C, ROM=65536/00010000\n");
    // The whole log is compared, so an added, missing or reordered line fails the test. Only the
    // stamps and the duration are replaced beforehand.
    EXPECT_EQ(withoutStamps(r.err), "<stamp> Start download. [XILINX:SPI Direct]\n<stamp> " + file +
                                        "\n<stamp> Start programming.\n"
                                        "OK: 300 bytes written to M25P05 in <time>\nResult: 0\n");
    const ScriptedAdapter seen = adapter_.snapshot();
    // This must be an ASSERT: the lines below read up to index 300 and would run past the end of a
    // shorter record.
    ASSERT_EQ(seen.data().size(), 65536u);  // the whole M25P05, past the data 0xFF
    EXPECT_TRUE(std::equal(data.begin(), data.end(), seen.data().begin()));
    // Index 300 is the first byte after the data, so it shows where the filling begins.
    EXPECT_EQ(seen.data()[300], 0xFF);
}

TEST_F(CliDownload, StreamingMethodsSendTheFileAndSucceed) {
    // One streaming method with the file it reads and the texts its run must produce. No ROM is
    // named on the command line, so the sizes in writerInfo are what each method reports by
    // itself.
    struct Case {
        const char* method;
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* vendorMethod;
        std::string writerInfo;  // the engine's own information lines
        std::size_t dataLength;
    };
    const std::vector<std::uint8_t> stream = pattern(300);
    // The three files carry the same 300 bytes. The .bit file wraps them in a header, the other
    // two hold them bare, so one expected stream serves all rows.
    const Case cases[] = {
        {"slave-serial", "top.bit", bitFile(stream), "XILINX:Slave Serial", "", 300},
        {"srunner", "design.rpd", stream, "ALTERA:SRunner",
         "SIZE: DATA=300/0000012C, ROM=524288/00080000\n", 300},
        {"microblaster", "design.rbf", stream, "ALTERA:MicroBlaster",
         "SIZE: DATA=300/0000012C, ROM=0/00000000\n", 300},
    };
    for (const Case& c : cases) {
        const std::string file = writeFile(c.name, c.bytes);
        const ChildProcess::Result r =
            runCli({"--port", adapter_.slavePath(), "--method", c.method, file});
        EXPECT_EQ(r.exitCode, 0) << c.method << r.err;
        EXPECT_EQ(r.out, fileCheck(file, c.bytes.size()) + c.writerInfo) << c.method;
        const std::string start =
            std::string("<stamp> Start download. [") + c.vendorMethod + "]\n<stamp> " + file + "\n";
        // The log is compared at its start and its end only, which leaves the verdict line between
        // them free to differ by method. "Result: 0" with its newline is 10 characters.
        const std::string log = withoutStamps(r.err);
        EXPECT_EQ(log.substr(0, start.size()), start) << c.method;
        EXPECT_EQ(log.substr(log.size() - 10), "Result: 0\n") << c.method;
        const ScriptedAdapter seen = adapter_.snapshot();
        // Equality proves two things: the .bit header was removed before sending, and nothing was
        // padded, unlike the SPI flash run that fills the whole ROM. It also needs the adapter's
        // record to start afresh with each run, as every pass expects the same 300 bytes.
        EXPECT_EQ(seen.data(), stream) << c.method;
    }
}

TEST_F(CliDownload, XsvfPlaysInBothModes) {
    // XCOMPLETE alone: the short buffer sends one piece, the long buffer one frame.
    const std::string file = writeFile("done.xsvf", {0x00});
    // The order matters: "long" must run last, because the checks after the loop take the
    // adapter's last frame to be the long buffer's.
    for (const std::string mode : {"short", "long"}) {
        const ChildProcess::Result r =
            runCli({"--port", adapter_.slavePath(), "--method", "xsvf", "--mode", mode, file});
        EXPECT_EQ(r.exitCode, 0) << mode << r.err;
        EXPECT_EQ(r.out, fileCheck(file, 1)) << mode;
        // The verdict names the player: in short mode the adapter interprets the file, so the text
        // says so.
        const std::string played =
            mode == "short" ? "XSVF file played by the adapter" : "XSVF file played";
        EXPECT_EQ(withoutStamps(r.err), "<stamp> Start download. [XILINX:XSVF Player]\n<stamp> " +
                                            file + "\nOK: " + played + " in <time>\nResult: 0\n")
            << mode;
    }
    const ScriptedAdapter seen = adapter_.snapshot();
    // back() on an empty list is undefined, so the test has to stop here if no frame arrived.
    ASSERT_FALSE(seen.frames().empty());
    // The long buffer's single frame: start code, TMS high, the reset walk, end code.
    const ScriptedAdapter::Bytes& last = seen.frames().back();
    EXPECT_EQ(last[1], 'J');
    EXPECT_EQ(last.size(), 18u);
}

TEST_F(CliDownload, XsvfFailureIsLoggedAsErrorAndFailsTheRun) {
    // The adapter has to be configured before the child starts. Its status 5 must then appear
    // unchanged in the log and in the result line, while the process itself ends with the general
    // failure status 1.
    adapter_.configure([](ScriptedAdapter& a) { a.setFinalStatus(5); });
    const std::string file = writeFile("bad.xsvf", {0x00});
    const ChildProcess::Result r =
        runCli({"--port", adapter_.slavePath(), "--method", "xsvf", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(withoutStamps(r.err),
              "<stamp> Start download. [XILINX:XSVF Player]\n<stamp> " + file +
                  "\n<stamp> ERROR:5\n"
                  "FAILED: the file asks for a TAP state that does not exist\n"
                  "Result: 5\n");
}

// The JTAG methods need a chain that answers like real devices: the built-in simulated
// adapter ("SIM", served on a pty inside fennick-cli) and the examples made for its board.
TEST_F(CliDownload, JtagMethodsConfigureTheSimulatedBoard) {
    // One JTAG method with its example file. The report line comes from the engine on standard
    // output, the verdict from the program on standard error, so the two are checked separately.
    struct Case {
        const char* method;
        const char* example;
        const char* vendorMethod;
        const char* reportLine;  // the engine's own success line in the information text
        const char* verdict;
    };
    const Case cases[] = {
        {"jrunner", "altera_jtag.cdf", "ALTERA:JRunner",
         "Info: Configuration of device #3 successful...\n", "OK: 1 device configured"},
        {"vme", "lattice_jtag.vme", "LATTICE:ispVME ( JTAG / ISC 1532 )",
         "+=======+\n| PASS! |\n+=======+\n", "OK: PASS"},
    };
    for (const Case& c : cases) {
        const std::string file = std::string(FENNICK_SOURCE_DIR) + "/examples/" + c.example;
        // Stops at a missing example, so that the failure names the file and not the many texts
        // that would differ because of it.
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        const ChildProcess::Result r = runCli({"--port", "SIM", "--method", c.method, file});
        EXPECT_EQ(r.exitCode, 0) << c.method << r.out << r.err;
        const std::string check = fileCheck(file, std::filesystem::file_size(file));
        // Only the start is compared exactly, because the engine adds its own report after the
        // file check; the success line is then searched for anywhere in the output.
        EXPECT_EQ(r.out.substr(0, check.size()), check) << c.method;
        EXPECT_NE(r.out.find(c.reportLine), std::string::npos) << c.method << r.out;
        EXPECT_EQ(withoutStamps(r.err), std::string("<stamp> Start download. [") + c.vendorMethod +
                                            "]\n<stamp> " + file + "\n" + c.verdict +
                                            " in <time>\nResult: 0\n")
            << c.method;
    }
}

TEST_F(CliDownload, SvfPlaysInBothModesAndConvertsToXsvfForTheXsvfPlayer) {
    // The example is read from the source tree and never changed; the converted file goes to the
    // test's own folder.
    const std::string svf = std::string(FENNICK_SOURCE_DIR) + "/examples/jtag_example.svf";
    for (const char* mode : {"short", "long"}) {
        const ChildProcess::Result r =
            runCli({"--port", "SIM", "--method", "svf", "--mode", mode, svf});
        EXPECT_EQ(r.exitCode, 0) << mode << r.out << r.err;
        // The information text shows the file's comment lines.
        EXPECT_NE(r.out.find("Fennick example: SVF for the simulated adapter's default board\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.err.find("JTAG:SVF Player"), std::string::npos) << r.err;
    }

    const std::string xsvf = (dir_ / "converted.xsvf").string();
    // Conversion takes an input and an output name and no port. The summary is compared exactly,
    // so the counts of scans and TDO checks are tied to the example's contents: editing that file
    // means changing the numbers here.
    const ChildProcess::Result converted = runCli({"--svf-to-xsvf", svf, xsvf});
    EXPECT_EQ(converted.exitCode, 0) << converted.out << converted.err;
    EXPECT_EQ(converted.out, svf + ": 5 scans, 2 with a TDO check, written to " + xsvf + "\n");
    // Plays the converted file on the same simulated board, so the conversion is judged by its
    // effect and not only by its summary.
    const ChildProcess::Result played =
        runCli({"--port", "SIM", "--method", "xsvf", "--mode", "long", xsvf});
    EXPECT_EQ(played.exitCode, 0) << played.out << played.err;

    // A refused file names its line, and nothing is written.
    const std::string bad = writeText("bad.svf", "STATE IDLE;\nSDR 8 TDI (00);\nSDR 16 TDO (0);\n");
    const ChildProcess::Result refused =
        runCli({"--svf-to-xsvf", bad, (dir_ / "bad.xsvf").string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "fennick-cli: line 3: SDR 16 needs TDI after the length changed\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.xsvf"));
    // The same file as a download must be refused with the same words, here behind "FAILED: file
    // refused: ", so converter and job agree on the reason.
    const ChildProcess::Result job = runCli({"--port", "SIM", "--method", "svf", bad});
    EXPECT_EQ(job.exitCode, 1);
    EXPECT_NE(job.err.find("FAILED: file refused: line 3: SDR 16 needs TDI after the length "
                           "changed"),
              std::string::npos)
        << job.err;
    // A missing output name is an error of the command line and gives 2, unlike the refused file
    // above, which gives 1.
    EXPECT_EQ(runCli({"--svf-to-xsvf", svf}).exitCode, kUsageExit);
}

TEST_F(CliDownload, VmeNameWithoutTheExtensionIsRejectedAndFailsTheRun) {
    // Refused before the port opens, with the player's own line in the information text.
    const std::string file = writeFile("design.vm", pattern(64));
    const ChildProcess::Result r =
        runCli({"--port", adapter_.slavePath(), "--method", "vme", file});
    EXPECT_EQ(r.exitCode, 1);
    const std::string rejected = "Error: VME files must end with the extension *.vme\n\n";
    // Guards the subtraction two lines down. With a shorter output it would wrap around to a huge
    // position and substr would throw.
    ASSERT_GE(r.out.size(), rejected.size());
    EXPECT_EQ(r.out.substr(0, fileCheck(file, 64).size()), fileCheck(file, 64));
    // The file check opens the text and the rejection closes it, so the two are compared from
    // opposite ends and anything between them is left open.
    EXPECT_EQ(r.out.substr(r.out.size() - rejected.size()), rejected);
    EXPECT_EQ(r.out.find("PASS!"), std::string::npos);
    // "Result: -1" with its newline is 11 characters, one more than a single-digit result. The
    // value -1 is for runs that fail before the adapter gives a status of its own.
    EXPECT_EQ(r.err.substr(r.err.size() - 11), "Result: -1\n") << r.err;
    // The leading newline in the search text makes sure the verdict starts a line of its own.
    EXPECT_NE(r.err.find("\nFAILED: file refused: VME files must end with the extension .vme\n"),
              std::string::npos)
        << r.err;
    // An empty frame list is the proof that the refusal came before anything was sent.
    EXPECT_TRUE(adapter_.snapshot().frames().empty());
}

TEST_F(CliDownload, EraseWritesTheEraseLineAndRunsTheEraseJob) {
    // An erase run has no file, so the information text is the ROM line alone, without the file
    // check that opens a download's output.
    struct Case {
        const char* method;
        const char* rom;
        const char* logLine;
        const char* info;
        const char* verdict;
    };
    // ROM names are taken in either case.
    const Case cases[] = {
        {"spi", "M25P16", "Erase SPI FLASH ROM. [XILINX:SPI Direct]", "Erase ROM:M25P16\n",
         "OK: M25P16 erased"},
        {"srunner", "epcs16", "Erase EPCS FLASH ROM. [ALTERA:SRunner]", "Erase ROM:EPCS16\n",
         "OK: EPCS16 erased"},
    };
    for (const Case& c : cases) {
        // The "epcs16" row is given in lower case and must come back as EPCS16 in both the
        // information and the verdict.
        const ChildProcess::Result r = runCli(
            {"--port", adapter_.slavePath(), "--method", c.method, "--rom", c.rom, "--erase"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.info);
        EXPECT_EQ(withoutStamps(r.err), std::string("<stamp> ") + c.logLine + "\n" + c.verdict +
                                            " in <time>\nResult: 0\n");
        // The texts alone could be right without an erase taking place; this asks the adapter
        // whether the command reached it.
        EXPECT_TRUE(adapter_.snapshot().sawEraseStart()) << c.method;
    }
}

TEST_F(CliDownload, AdapterFailureStatusIsTheResultAndFailsTheRun) {
    // Status 3 stands for a failure reported by the adapter after it took the data. It must reach
    // the result line as it is, while the exit status stays 1, so a script needs the log to learn
    // the adapter's number.
    adapter_.configure([](ScriptedAdapter& a) { a.setFinalStatus(3); });
    const std::string file = writeFile("design.rpd", pattern(200));
    const ChildProcess::Result r =
        runCli({"--port", adapter_.slavePath(), "--method", "srunner", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.substr(r.err.size() - 10), "Result: 3\n") << r.err;
    EXPECT_NE(r.err.find("\nFAILED: the adapter reported status 3\n"), std::string::npos) << r.err;
}

TEST_F(CliDownload, MissingFileEndsBeforeThePortIsTouched) {
    // The name lies in the test's fresh folder and is never written, so the file is certain to be
    // absent.
    const std::string file = (dir_ / "absent.mcs").string();
    const ChildProcess::Result r =
        runCli({"--port", adapter_.slavePath(), "--method", "spi", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, file + " is not found.\n\n");
    // The error line, the verdict and the result must follow in this order, though the run ended
    // before any transfer.
    EXPECT_EQ(withoutStamps(r.err),
              "<stamp> Start download. [XILINX:SPI Direct]\n<stamp> File not found:" + file +
                  "\n<stamp> ERROR:-1\nFAILED: file refused: file not found\nResult: -1\n");
    EXPECT_TRUE(adapter_.snapshot().frames().empty());
}

TEST_F(CliDownload, CorruptFilesAreRefusedAndNothingReachesTheAdapter) {
    std::string changed = intelHex(pattern(48));
    changed[changed.find('\n') + 12] ^= 1;  // one data digit of line 2
    std::string cut = intelHex(pattern(48));
    // Cutting at the end record leaves three complete data records with good checksums, so the
    // missing end is the one thing left to object to.
    cut.resize(cut.rfind(":00000001FF"));
    // The verdict may be just the beginning of the expected line: the checksum row stops at "0x"
    // and so leaves the two values out.
    struct Case {
        const char* method;
        const char* name;
        std::string text;
        std::string verdict;
    };
    // The length in the last row comes from the text itself: a .bit file opens with a 16-bit
    // length, high byte first, and the letters "a " are 0x61 0x20, which is 0x6120 or 24864. A
    // file made by bitFile has 9 there.
    const std::vector<Case> cases = {
        {"spi", "changed.mcs", changed, "FAILED: file refused: line 2: checksum 0x"},
        {"spi", "cut.mcs", cut,
         "FAILED: file refused: no end-of-file record (the file may be cut short)"},
        {"srunner", "digit.hex", ":0100000001XY\n:00000001FF\n",
         "FAILED: file refused: line 1: 'X' is not a hex digit"},
        {"microblaster", "empty.rbf", "", "FAILED: file refused: the file is empty"},
        {"slave-serial", "notes.bit", "a text file named .bit\n",
         "FAILED: file refused: section 0 at byte 0 has length 24864, more than 256"},
    };
    for (const Case& c : cases) {
        const std::string file = writeText(c.name, c.text);
        const ChildProcess::Result r =
            runCli({"--port", adapter_.slavePath(), "--method", c.method, file});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_NE(r.err.find("\n" + c.verdict), std::string::npos) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - 11), "Result: -1\n") << r.err;
        // The log says the file was refused; this confirms it from the adapter's side, for each
        // row.
        EXPECT_TRUE(adapter_.snapshot().frames().empty()) << c.name;
    }
}

TEST_F(CliDownload, PortThatDoesNotOpenEndsTheRunAtOnce) {
    const std::string file = writeText("design.mcs", intelHex(pattern(16)));
    // A name inside the test's own folder cannot exist by chance, whatever devices the machine
    // has.
    const std::string port = (dir_ / "ttyACM99").string();
    const ChildProcess::Result r = runCli({"--port", port, "--method", "spi", file});
    EXPECT_EQ(r.exitCode, 1);
    // The complete file check is printed although the port fails, so the file is examined before
    // the port is opened. The missing-file test shows the other side of the same order.
    EXPECT_EQ(r.out, fileCheck(file, std::filesystem::file_size(file)));
    EXPECT_EQ(withoutStamps(r.err),
              "<stamp> Start download. [XILINX:SPI Direct]\n"
              "<stamp> Port [" +
                  port +
                  "]: no such device\n"
                  "<stamp> Com-port error. Please select correct communication port.\n"
                  "FAILED: the port did not open\n"
                  "Result: -1\n");
}

TEST_F(CliDownload, InterruptStopsTheJobAndEndsWithStatus130) {
    // M25P32: 32,768 frames, far longer than the test waits.
    const std::string file = writeText("design.mcs", intelHex(pattern(64)));
    // runCli returns only when the program has ended, so a test that must act during the run
    // starts the child itself.
    ChildProcess child;
    ASSERT_TRUE(child.start(
        {cliPath(), "--port", adapter_.slavePath(), "--method", "spi", "--rom", "M25P32", file}));
    // The signal must arrive in the middle of programming, so the loop waits for 20 frames. The
    // deadline keeps a program that never sends from hanging the test, and the steady clock is not
    // moved by changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (adapter_.snapshot().frames().size() < 20 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    child.signal(SIGINT);
    // Waits up to 20 seconds for the program to end by itself after the signal. A job that ignored
    // it would be caught by the timedOut check.
    const ChildProcess::Result r = child.finish(20000);
    EXPECT_FALSE(r.timedOut);
    // An interrupted run ends with the shells' status for SIGINT.
    EXPECT_EQ(r.exitCode, 130) << r.err;
    // 4 MiB is the whole M25P32, so a smaller count shows that the job was cut short and did not
    // simply finish.
    EXPECT_LT(adapter_.snapshot().data().size(), 4u * 1024 * 1024);
    // The writer sees the request between two frames and ends its stream with 0; the
    // verdict says what is left.
    EXPECT_EQ(r.err.substr(r.err.size() - 10), "Result: 0\n") << r.err;
    EXPECT_NE(r.err.find("\nSTOPPED: flash partly written: erase or program again\nResult: 0\n"),
              std::string::npos)
        << r.err;
}

TEST_F(CliDownload, RealBitstreamGoesThroughSlaveSerial) {
    const std::string file = std::string(FENNICK_REALDATA_DIR) + "/bit/elbertV2UartDemo.bit";
    // The real files are optional, so their absence skips the test and does not fail it.
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "real data folder not present: " << file;
    }
    const ChildProcess::Result r =
        runCli({"--port", adapter_.slavePath(), "--method", "slave-serial", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The size is read from the disk at run time, so the file can be replaced without changing the
    // expected text.
    EXPECT_EQ(r.out.substr(0, fileCheck(file, std::filesystem::file_size(file)).size()),
              fileCheck(file, std::filesystem::file_size(file)));
    const ScriptedAdapter seen = adapter_.snapshot();
    // The exact length of the bitstream is not fixed here; the lower bound is enough to show that
    // the body was sent and not just a header.
    EXPECT_GT(seen.data().size(), 50000u);
    EXPECT_EQ(r.err.substr(r.err.size() - 10), "Result: 0\n");
}

// ---------------------------------------------------------------- port check

using CliPorts = CliFixture;

TEST_F(CliPorts, CheckPortReportsGoodOrBad) {
    // Three outputs must agree on a port: the exit status, the GOOD or BAD line for scripts, and
    // the stamped message with the result.
    const ChildProcess::Result good = runCli({"--check-port", adapter_.slavePath()});
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_EQ(good.out, "GOOD: " + adapter_.slavePath() + "\n");
    EXPECT_EQ(withoutStamps(good.err),
              "<stamp> Communication Port [" + adapter_.slavePath() + "] is OK.\nResult: 0\n");

    // The name "SIM" is no device path, yet it must pass the same check as a real port.
    const ChildProcess::Result sim = runCli({"--check-port", "SIM"});
    EXPECT_EQ(sim.exitCode, 0) << sim.err;
    EXPECT_EQ(withoutStamps(sim.err), "<stamp> Communication Port [SIM] is OK.\nResult: 0\n");

    // The trailing colon belongs to the name and must come back unchanged in each message.
    const std::string absent = (dir_ / "ttyACM7:").string();
    const ChildProcess::Result bad = runCli({"--check-port", absent});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, "BAD: " + absent + "\n");
    EXPECT_EQ(withoutStamps(bad.err), "<stamp> Port [" + absent + "]: no such device\n" +
                                          "<stamp> Bad Communication Port [" + absent +
                                          "].\nResult: -1\n");

    // Devices that open but are no serial line to an adapter.
    for (const char* device : {"/dev/null", "/dev/tty"}) {
        const ChildProcess::Result notSerial = runCli({"--check-port", device});
        EXPECT_EQ(notSerial.exitCode, 1) << device;
        EXPECT_EQ(notSerial.out, std::string("BAD: ") + device + "\n");
        EXPECT_NE(notSerial.err.find("]: not a serial port"), std::string::npos) << notSerial.err;
    }

    // A port another program holds.
    ChildProcess holder;
    // The second program is a real download to the largest SPI ROM, which keeps the port open long
    // enough for the check below. Its 16 data bytes do not shorten it, as the whole ROM is
    // written.
    ASSERT_TRUE(holder.start({cliPath(), "--port", adapter_.slavePath(), "--method", "spi", "--rom",
                              "M25P32", writeText("long.mcs", intelHex(pattern(16)))}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A first frame proves that the holder has opened the port. Checking earlier could find the
    // port still free and report it as good.
    while (adapter_.snapshot().frames().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const ChildProcess::Result busy = runCli({"--check-port", adapter_.slavePath()});
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_NE(busy.err.find("]: busy \u2014 another program has it open\n"), std::string::npos)
        << busy.err;
    // Interrupts the holder so that the test need not wait for the whole ROM. Its result is
    // ignored here, as the interrupt test covers it.
    holder.signal(SIGINT);
    holder.finish(20000);
}

TEST_F(CliPorts, ListPortsOpensNothingAndEndsAtOnce) {
    // Listing sends nothing and waits for no reply, so it gets 5 seconds in place of the usual 60.
    const ChildProcess::Result r = runCli({"--list-ports"}, 5000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Every line is a CDC-ACM device path; this machine may have none.
    std::size_t lines = 0;
    // Moves from one line start to the next. After the last newline the position equals the size
    // and the loop ends, so the listing must close with a newline; empty output gives zero passes.
    for (std::size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1) {
        // 11 is the length of "/dev/ttyACM"; the number after it may be anything.
        EXPECT_EQ(r.out.compare(at, 11, "/dev/ttyACM"), 0) << r.out;
        ++lines;
    }
    // The count on standard error must match the lines on standard output, which also holds for a
    // machine with none: "0 ports found."
    EXPECT_EQ(r.err, std::to_string(lines) + " ports found.\nResult: 0\n");
    EXPECT_TRUE(adapter_.snapshot().frames().empty());
}

TEST_F(CliPorts, AutoPortWithoutAnAdapterEndsTheRunAndSaysSo) {
    // The expected error exists only without a device. With one attached, the run would program
    // real hardware, so the test must skip before it starts the program.
    if (!listUsbSerialDevices().empty()) {
        GTEST_SKIP() << "this machine has a CDC-ACM device; --port auto would use it";
    }
    const std::string file = writeText("design.mcs", intelHex(pattern(16)));
    // No method is given; the .mcs extension supplies it, so the port is the only thing that can
    // stop the run.
    const ChildProcess::Result r = runCli({"-p", "auto", file});
    EXPECT_EQ(r.exitCode, 1);
    // The text is complete: no stamp, no usage and no result line. With exit status 1 this counts
    // as a failed run and not as a wrong command line.
    EXPECT_EQ(r.err,
              "fennick-cli: --port auto: no CDC-ACM adapter found (is it plugged in? "
              "see --list-ports)\n");
    EXPECT_EQ(r.out, "");
}

// ---------------------------------------------------------------- conventions

TEST_F(CliDownload, MethodFollowsFromTheExtensionAndShortOptionsWork) {
    const std::string file = writeText("design.mcs", intelHex(pattern(300)));
    // Uses two short forms at once, an option with a separate value and "-rM25P05" with its value
    // attached, and leaves the method out.
    const ChildProcess::Result r = runCli({"-p", adapter_.slavePath(), "-rM25P05", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string log = withoutStamps(r.err);
    // 62 is the length of the expected text, which ends two letters into "Start download". That is
    // enough to show that the line about the method comes first.
    EXPECT_EQ(log.substr(0, 62), "<stamp> Method spi (from the file's extension .mcs)\n<stamp> St")
        << log;
    EXPECT_NE(log.find("OK: 300 bytes written to M25P05"), std::string::npos) << log;
}

// The chain of the built-in simulated adapter ("xilinx,lattice,EP2C35F672"): the table on
// standard output, the verdict and the result on standard error.
TEST_F(CliDownload, DetectListsTheChainOfTheSimulatedAdapter) {
    const ChildProcess::Result r = runCli({"--port", "SIM", "--detect"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The list starts at TDI, so the Xilinx device is number 1 and the Altera one, checked next,
    // is number 3.
    EXPECT_EQ(r.out.rfind("Devices from TDI to TDO:\n1  0x0A001093  Xilinx", 0), 0U) << r.out;
    EXPECT_NE(r.out.find("3  0x020B40DD  Altera   Cyclone II    EP2C35  version 0  IR 10\n"),
              std::string::npos)
        << r.out;
    // The total is the sum over the chain: the Altera device has 10 bits, so the other two share
    // the remaining 20.
    EXPECT_NE(r.out.find("Total IR length: 30 bits\n"), std::string::npos) << r.out;
    const std::string log = withoutStamps(r.err);
    EXPECT_NE(log.find("<stamp> Detect JTAG chain. [SIM]\n"), std::string::npos) << log;
    // The last 30 characters are the verdict, 20 with its newline, and the result line of 10. This
    // verdict carries no duration, so there is no "<time>" in it.
    EXPECT_EQ(log.substr(log.size() - 30), "OK: 3 devices found\nResult: 0\n") << log;

    // Quiet: the verdict alone.
    const ChildProcess::Result quiet = runCli({"--port", "SIM", "--detect", "-q"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "OK: 3 devices found\nResult: 0\n");

    // An adapter whose TDO reads low throughout, then one that answers nothing.
    const ChildProcess::Result low = runCli({"--port", adapter_.slavePath(), "--detect"});
    EXPECT_EQ(low.exitCode, 1);
    EXPECT_EQ(low.out, "");
    EXPECT_NE(low.err.find("FAILED: TDO is always 0: no power, or TDO not connected\nResult: 1\n"),
              std::string::npos)
        << low.err;
    // Must come after the run above: once silent, the adapter gives no replies and the TDO case
    // could no longer be seen.
    adapter_.configure([](ScriptedAdapter& adapter) { adapter.setSilent(true); });
    const ChildProcess::Result silent = runCli({"--port", adapter_.slavePath(), "--detect"});
    EXPECT_EQ(silent.exitCode, 1);
    EXPECT_EQ(silent.out, "");
    EXPECT_NE(silent.err.find("FAILED: the adapter stopped answering\nResult: 1\n"),
              std::string::npos)
        << silent.err;
}

TEST_F(CliDownload, QuietPrintsTheVerdictAloneUnlessTheRunFails) {
    const std::string file = writeText("design.mcs", intelHex(pattern(300)));
    // The good run comes first, because the failure status set below stays in force for the runs
    // after it.
    const ChildProcess::Result good =
        runCli({"-q", "-p", adapter_.slavePath(), "-m", "spi", "-r", "M25P05", file});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(good.out, "");
    EXPECT_EQ(withoutStamps(good.err), "OK: 300 bytes written to M25P05 in <time>\nResult: 0\n");

    adapter_.configure([](ScriptedAdapter& a) { a.setFinalStatus(3); });
    const ChildProcess::Result bad =
        runCli({"--quiet", "-p", adapter_.slavePath(), "-m", "spi", "-r", "M25P05", file});
    EXPECT_EQ(bad.exitCode, 1);
    // The log shown after a failure goes to standard error; standard output stays empty, so quiet
    // keeps its promise to scripts in both cases.
    EXPECT_EQ(bad.out, "");
    // The failed run shows its log after all, then the verdict.
    EXPECT_NE(bad.err.find("Start download. [XILINX:SPI Direct]"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("FAILED"), std::string::npos) << bad.err;
}

TEST(CliInfo, EveryRealFileIsDescribedWithTheExitStatusOfItsVerdict) {
    // Walks the whole real data folder, so a file added there is tested without a change here,
    // unless it should be refused: then its name belongs in the set below.
    const std::filesystem::path real = realDataFolder();
    if (!std::filesystem::is_directory(real)) {
        GTEST_SKIP() << "real data folder not present: " << real;
    }
    // Companions of the programming files that no method reads.
    const std::set<std::string> companions = {".md", ".prm", ".cfi", ".sof", ".svf"};
    // Chain descriptions naming programming files that were not published with them, the
    // CPLD descriptions (their .pof configures nothing over JTAG), and the CPLD and MAX 10
    // .pof files (no EPCS is their target).
    const std::set<std::string> refused = {"karabas_pro_ep4ce10.cdf",
                                           "karabas_pro_ep4ce6_tda1543.cdf",
                                           "button_led.cdf",
                                           "hello_world.cdf",
                                           "uart_tx.cdf",
                                           "button_led.pof",
                                           "hello_world.pof",
                                           "uart_tx.pof",
                                           "karabas_pro_cpld.pof",
                                           "piccolo_boot.pof"};
    // Counts the files that were really checked, for the lower bound at the end.
    int described = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(real)) {
        const std::filesystem::path path = entry.path();
        // Leaves out folders, companion files by extension, and .bit files that lie directly in a
        // folder named "vme".
        if (!entry.is_regular_file() || companions.count(path.extension().string()) != 0 ||
            (path.extension() == ".bit" && path.parent_path().filename() == "vme")) {
            continue;
        }
        std::vector<std::string> args{cliPath(), "--info", path.string()};
        // Two methods read .rbf files; naming one keeps the run to a single description.
        if (path.extension() == ".rbf") {
            args.insert(args.end(), {"-m", "microblaster"});
        }
        const ChildProcess::Result r = ChildProcess::run(args);
        // Files are looked up by name without their folder, so they may be moved within the real
        // data, but a new file with a listed name would be expected to fail as well.
        const bool good = refused.count(path.filename().string()) == 0;
        EXPECT_EQ(r.exitCode, good ? 0 : 1) << path << r.err;
        // Name and size are printed for refused files too, so this holds whatever the verdict.
        EXPECT_EQ(r.out.rfind("File: " + path.string() + "\nSize: ", 0), 0u) << r.out;
        // The two sides must be equal: a good file leaves standard error empty, and a refused one
        // has to give a reason there.
        EXPECT_EQ(r.err.empty(), good) << r.err;
        ++described;
    }
    // Without this bound, a nearly empty folder or a filter that skips too much would pass with
    // little or nothing checked.
    EXPECT_GE(described, 35);
}

// A file that two methods read is described for both; a --rom belongs to the one with
// ROMs. (A download of it still needs the method: see the usage errors.)
TEST(CliInfo, AFileTwoMethodsReadIsDescribedForBoth) {
    const std::string file = std::string(FENNICK_SOURCE_DIR) + "/examples/altera_config.rbf";
    const ChildProcess::Result r = ChildProcess::run({cliPath(), "--info", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Both headings must be found in one output, which shows that neither description replaced the
    // other.
    const std::size_t srunner = r.out.find("Method: srunner (ALTERA SRunner)\n");
    const std::size_t microblaster = r.out.find("Method: microblaster (ALTERA MicroBlaster)\n");
    EXPECT_NE(srunner, std::string::npos) << r.out;
    EXPECT_NE(microblaster, std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");

    // Naming a ROM must not turn the run into an error, although only one of the two methods has
    // ROMs.
    const ChildProcess::Result rom =
        ChildProcess::run({cliPath(), "--info", "--rom", "EPCS1", file});
    EXPECT_EQ(rom.exitCode, 0) << rom.err;
    EXPECT_NE(rom.out.find("ROM: EPCS1 (131072 bytes)\n"), std::string::npos) << rom.out;
    // Searches from the microblaster heading to the end, where no ROM line may follow. This relies
    // on srunner being described first; in the other order its ROM line would be found here.
    EXPECT_EQ(rom.out.find("ROM: EPCS1", rom.out.find("Method: microblaster")), std::string::npos);
}

}  // namespace
}  // namespace fennick::test
