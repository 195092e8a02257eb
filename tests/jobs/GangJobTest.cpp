/*
 * Tests for running one programming job on several adapters, from the prefixing of log lines up to
 * the closing summary table. The sink tests feed PortLogSink by hand and read what arrives in a
 * shared RecordingSink. The GangJobTest fixture registers simulated boards under port names, lets
 * GangJob reach them by name, and reads the flash contents back through its own pointers to the
 * same boards. Boards therefore have to be registered before a download starts. The GangSummary
 * tests need no boards: they build reports by hand and check how these are folded into one result,
 * one verdict and a table.
 */
#include "jobs/GangJob.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "log/RecordingSink.h"
#include "platform/AdapterPort.h"
#include "sim/SimBoard.h"
#include "sim/SimulatedPort.h"
#include "support/HexText.h"
#include "support/ScratchFile.h"

namespace fennick {
namespace {

// RecordingSink puts this stamp in front of a finished log line, so the expected log texts below
// repeat it for each line. Information and console text carry no stamp.
constexpr const char* S = RecordingSink::kStamp;

// ------------------------------------------------------------------ the prefixed sink

TEST(PortLogSink, EveryLineReachesTheSharedSinkWholeAndLedByThePortName) {
    // With asLine true the text ends its line; with false it stays open and the next call of the
    // same kind continues it. A Flush step uses neither text nor asLine.
    struct Step {
        enum Kind { Log, Info, Flush } kind;
        std::string text;
        bool asLine;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string log;   // the shared sink's log text
        std::string info;  // the shared sink's information text
    };
    // The two streams treat an empty line differently. A bare line end in the log yields nothing,
    // while "d\n" sent as an information line gives "[P] d" and then an empty "[P] " line. Earlier
    // in that case "a\nb" sends out "[P] a" and holds "b", which "c" completes to "[P] bc".
    const Case cases[] = {
        {"a log line",
         {{Step::Log, "Start programming.", true}},
         std::string(S) + "[P] Start programming.\n",
         ""},
        {"log text continued by a line: one line, stamped when it ends",
         {{Step::Log, "12", false}, {Step::Log, "34", false}, {Step::Log, "56", true}},
         std::string(S) + "[P] 123456\n",
         ""},
        {"a bare line end is nothing of the port's to show", {{Step::Log, "", true}}, "", ""},
        {"held log text comes out at flush",
         {{Step::Log, "half", false}, {Step::Flush, "", false}},
         std::string(S) + "[P] half\n",
         ""},
        {"information text is cut into lines",
         {{Step::Info, "a\nb", false}, {Step::Info, "c", true}, {Step::Info, "d\n", true}},
         "",
         "[P] a\n[P] bc\n[P] d\n[P] \n"},
        {"held information text comes out at flush",
         {{Step::Info, "PASS", false}, {Step::Flush, "", false}},
         "",
         "[P] PASS\n"},
    };
    for (const Case& c : cases) {
        // Both sinks are new for each case, because text held back from one case would otherwise
        // run into the next.
        RecordingSink shared;
        PortLogSink sink("P", 0, shared);
        for (const Step& step : c.steps) {
            if (step.kind == Step::Log) {
                sink.writeLog(step.text, step.asLine);
            } else if (step.kind == Step::Info) {
                sink.writeInfo(step.text, step.asLine);
            } else {
                sink.flush();
            }
        }
        EXPECT_EQ(shared.logText(), c.log) << c.what;
        EXPECT_EQ(shared.allInfoText(), c.info) << c.what;
    }
}

TEST(PortLogSink, ProgressGoesToTheObserverConsoleLinesAreLedByTheNameClearingIsIgnored) {
    RecordingSink shared;
    std::vector<std::pair<std::size_t, std::int32_t>> seen;
    // The 3 is the port's index. It comes back with each position, so one observer can tell
    // several ports apart.
    PortLogSink sink("P", 3, shared, [&](std::size_t port, std::int32_t position) {
        seen.emplace_back(port, position);
    });
    sink.writeInfo("kept", true);
    // The information text is shared by the whole gang, so a clear from one port would wipe the
    // others' lines as well. "kept" must still be there at the end of the test.
    sink.clearInfo();
    // The gauge ends at 500, so step 1 of 4 arrives as 1 * 500 / 4 = 125.
    sink.showProgress(1, 4);
    sink.showProgress(9, 4);  // past the end: clamped to the gauge
    sink.writeConsole("ERROR: readTDOBit timeout.", ConsoleSource::Link);
    EXPECT_EQ(shared.consoleText(), "[P] ERROR: readTDOBit timeout.\n");
    EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, std::int32_t>>{{3, 125}, {3, 500}}));
    // The shared sink has a single gauge that could not show several ports, so positions must not
    // reach it.
    EXPECT_TRUE(shared.progressPositions().empty());
    EXPECT_EQ(shared.infoText(), "[P] kept\n");
}

// ------------------------------------------------------------------ the gang on simulated boards

// Simulated adapters of the test's own, so their flashes can be inspected afterwards.
class GangJobTest : public ::testing::Test {
  protected:
    static constexpr int kBoards = 3;

    void SetUp() override { dir_ = test::makeScratchFolder("fennick-gang-"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Registers adapters "GANG0" ... with fresh boards.
    void makeBoards(std::int64_t latencyMicros) {
        sim::BoardOptions options;
        options.eraseScale = 0;
        // This is the delay of a reply in microseconds. Zero lets a download run through quickly,
        // and a larger value stretches it so that a test can act while it is under way.
        options.latencyMicros = latencyMicros;
        boards_.clear();
        for (int i = 0; i < kBoards; ++i) {
            std::string error;
            std::shared_ptr<sim::SimBoard> board = sim::SimBoard::create(options, error);
            ASSERT_TRUE(board) << error;
            // The factory captures the same shared pointer that goes into boards_, so what a job
            // writes through the port is what flashOf reads later. The capture also keeps the
            // board alive for as long as the factory exists.
            AdapterPort::registerVirtualPort(name(i),
                                             [board] { return sim::makeSimulatedPort(board); });
            boards_.push_back(board);
        }
    }
    static std::string name(int i) { return "GANG" + std::to_string(i); }

    std::string writeHex(std::size_t bytes) {
        const std::string path = (dir_ / "design.mcs").string();
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete on disk before its path is returned.
        std::ofstream(path) << test::countingHexFile(bytes);
        return path;
    }

    static JobRequest spiRequest(const std::string& file) {
        JobRequest request;
        // Both texts come back in the start line as "[XILINX:SPI Direct]", which the log checks
        // below spell out. Change them together.
        request.vendorText = "XILINX";
        request.methodText = "SPI Direct";
        request.method = MethodId::SpiFlash;
        request.fileName = file;
        request.rom = RomType::fromCode(0);  // M25P05
        return request;
    }

    // Copies the contents while holding the board's mutex, so the caller can inspect them without
    // a lock. A board without a flash gives an empty vector, which the refusal test takes as the
    // sign that its port was not used.
    std::vector<std::uint8_t> flashOf(int i) {
        std::lock_guard<std::mutex> lock(boards_[static_cast<std::size_t>(i)]->mutex());
        sim::FlashModel* flash = boards_[static_cast<std::size_t>(i)]->lastFlash();
        return flash != nullptr ? flash->contents() : std::vector<std::uint8_t>();
    }

    std::filesystem::path dir_;
    std::vector<std::shared_ptr<sim::SimBoard>> boards_;
};

TEST_F(GangJobTest, EveryAdapterProgramsItsOwnFlashAndAPortThatDoesNotOpenFailsAlone) {
    makeBoards(0);
    const std::size_t size = 4096;
    const std::string file = writeHex(size);
    // Nothing creates this path in the scratch folder, so opening it fails. It stands second in
    // the list to show that the ports after it still run and that results keep the order of the
    // request.
    const std::string absent = (dir_ / "ttyACM99").string();
    const std::vector<std::string> ports = {name(0), absent, name(1), name(2)};
    RecordingSink shared;
    StopFlag stop{0};
    GangJob gang(ports, shared, stop);
    const GangReport report = gang.download(spiRequest(file));

    ASSERT_EQ(report.ports.size(), ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const GangPortResult& port = report.ports[i];
        EXPECT_EQ(port.port, ports[i]);
        if (ports[i] == absent) {
            EXPECT_EQ(port.result.outcome, JobResult::Outcome::PortError);
            EXPECT_EQ(port.verdict.text, "FAILED: the port did not open");
        } else {
            EXPECT_TRUE(port.result.succeeded()) << port.port << ": " << port.verdict.text;
            EXPECT_EQ(port.result.bytes, size);
            // rfind with position 0 tests for a prefix. The rest of the verdict is left open and
            // only printed on failure.
            EXPECT_EQ(port.verdict.text.rfind("OK: 4,096 bytes written to M25P05", 0), 0u)
                << port.verdict.text;
        }
    }
    EXPECT_FALSE(report.allSucceeded());
    EXPECT_EQ(report.succeededCount(), 3u);

    for (int i = 0; i < kBoards; ++i) {
        const std::vector<std::uint8_t> flash = flashOf(i);
        // 0x10000 is 65,536 bytes, the whole M25P05, so the loop also covers what lies beyond the
        // 4,096 bytes of the file. Those must read as erased, 0xFF; byte 0x0123, inside the file,
        // must read 0x23.
        ASSERT_EQ(flash.size(), 0x10000u) << name(i);
        for (std::size_t at = 0; at < flash.size(); ++at) {
            ASSERT_EQ(flash[at], at < size ? (at & 0xFF) : 0xFF) << name(i) << " at " << at;
        }
    }

    // The file is checked once, for all; every other line carries its port's name.
    const std::string info = shared.allInfoText();
    EXPECT_EQ(info.rfind(file + " is exist.  \nFile Size:[", 0), 0u) << info;
    // The first and the last match are the same place only if the text occurs exactly once, so
    // four ports must not bring four file checks.
    EXPECT_EQ(info.find(" is exist."), info.rfind(" is exist.")) << info;
    const std::vector<RecordingSink::Event> events = shared.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().text, "Start download. [XILINX:SPI Direct] on 4 adapters");
    // The loop variable has to stay a reference, because the gang's own unprefixed start line is
    // recognised by its address. Events other than log lines are passed over.
    for (const RecordingSink::Event& event : events) {
        if (event.kind != RecordingSink::Kind::Log || &event == &events.front()) {
            continue;
        }
        const bool prefixed = std::any_of(ports.begin(), ports.end(), [&](const std::string& p) {
            return event.text.rfind("[" + p + "] ", 0) == 0;
        });
        EXPECT_TRUE(prefixed) << event.text;
    }
    for (const std::string& port : ports) {
        EXPECT_NE(shared.logText().find("[" + port + "] Start download. [XILINX:SPI Direct]"),
                  std::string::npos)
            << port;
    }
}

TEST_F(GangJobTest, ARefusedFileIsRefusedOnceForEveryAdapterAndNoPortOpens) {
    makeBoards(0);
    std::string cut = test::countingHexFile(64);
    // Cuts the text at the end-of-file record, dropping that record and whatever follows it. The
    // data records before it stay whole, so the missing end is the only reason to refuse the file.
    cut.resize(cut.rfind(":00000001FF"));
    const std::string cutFile = (dir_ / "cut.mcs").string();
    std::ofstream(cutFile) << cut;
    const std::string absent = (dir_ / "absent.mcs").string();
    struct Case {
        std::string file;
        std::string refusalLine;  // the log line between the start line and "ERROR:-1"
        std::string verdict;
    };
    const Case cases[] = {
        {absent, "File not found:" + absent, "FAILED: file refused: file not found"},
        {cutFile, "File refused: no end-of-file record (the file may be cut short)",
         "FAILED: file refused: no end-of-file record (the file may be cut short)"},
    };
    for (const Case& c : cases) {
        RecordingSink shared;
        StopFlag stop{0};
        GangJob gang({name(0), name(1)}, shared, stop);
        const GangReport report = gang.download(spiRequest(c.file));
        EXPECT_TRUE(report.fileRefused) << c.file;
        EXPECT_FALSE(report.allSucceeded());
        ASSERT_EQ(report.ports.size(), 2u);
        for (const GangPortResult& port : report.ports) {
            EXPECT_EQ(port.result.outcome, JobResult::Outcome::FileRefused);
            EXPECT_EQ(port.verdict.text, c.verdict);
        }
        // Comparing the whole log, not a part of it, proves that the reason appears once and that
        // no port added a line of its own.
        EXPECT_EQ(shared.logText(), std::string(S) +
                                        "Start download. [XILINX:SPI Direct] on 2 adapters\n" + S +
                                        c.refusalLine + "\n" + S + "ERROR:-1\n");
        // The single result for the gang must keep the refusal and its reason, so that its verdict
        // reads the same as that of each port.
        EXPECT_EQ(gangResult(report).outcome, JobResult::Outcome::FileRefused);
        EXPECT_EQ(verdictOf(MethodId::SpiFlash, gangResult(report)).text, c.verdict);
    }
    // The same boards served both cases, so one look at the end covers both.
    EXPECT_TRUE(flashOf(0).empty());
    EXPECT_TRUE(flashOf(1).empty());
}

TEST_F(GangJobTest, AStopStopsEveryAdapterAndNoneIsReportedAsDone) {
    makeBoards(1000);  // 1 ms a reply: 512 frames take over half a second
    // 64 KiB in 512 frames is 128 bytes a frame. The adapters are therefore still busy when the
    // first progress report raises the stop.
    const std::string file = writeHex(64 * 1024);
    RecordingSink shared;
    StopFlag stop{0};
    std::vector<std::string> ports;
    for (int i = 0; i < kBoards; ++i) {
        ports.push_back(name(i));
    }
    GangJob gang(ports, shared, stop);
    // The first adapter to make progress asks for the stop, as Ctrl-C would.
    gang.setProgressObserver([&](std::size_t, std::int32_t position) {
        if (position > 0) {
            stop.store(1);
        }
    });
    // The counter is atomic so that finish calls from different threads are all counted. The exact
    // total shows that a stopped adapter is reported as finished too, and just once.
    std::atomic<int> finished{0};
    gang.setFinishObserver([&](std::size_t, const GangPortResult&) { ++finished; });
    const GangReport report = gang.download(spiRequest(file));
    EXPECT_EQ(finished.load(), kBoards);
    EXPECT_TRUE(report.anyStopped());
    EXPECT_FALSE(report.allSucceeded());
    for (const GangPortResult& port : report.ports) {
        EXPECT_EQ(port.result.outcome, JobResult::Outcome::Stopped) << port.port;
        EXPECT_EQ(port.verdict.text, "STOPPED: flash partly written: erase or program again");
    }
}

TEST(GangSummary, OneResultForTheWholeGang) {
    // Builds one port's entry and leaves its verdict empty, since the gang's result is drawn from
    // outcomes, codes, bytes and times.
    auto port = [](const char* name, JobResult::Outcome outcome, int code, std::uint64_t bytes,
                   double seconds) {
        GangPortResult result;
        result.port = name;
        result.result = JobResult::with(outcome, code);
        result.result.bytes = bytes;
        result.seconds = seconds;
        return result;
    };
    using O = JobResult::Outcome;
    struct Case {
        std::vector<GangPortResult> ports;
        O outcome;
        int code;
        std::string verdict;  // for the SPI method
    };
    // When all succeed, the time is that of the slowest adapter, 3.0 s and not the sum 5.0 s.
    // Among failures, B's -5 is kept over C's -1, and the verdict names the failed ports. A stop
    // outranks a failure as the outcome, yet the code is still A's -5.
    const Case cases[] = {
        {{port("A", O::Succeeded, 0, 100, 2.0), port("B", O::Succeeded, 0, 100, 3.0)},
         O::Succeeded,
         0,
         "OK: 2 adapters succeeded in 3.0 s"},
        {{port("A", O::Succeeded, 0, 100, 2.0), port("B", O::Failed, -5, 0, 1.0),
          port("C", O::PortError, -1, 0, 0.0)},
         O::Failed,
         -5,
         "FAILED: 2 of 3 adapters failed (B, C)"},
        {{port("A", O::Failed, -5, 0, 1.0), port("B", O::Stopped, 0, 0, 1.0)},
         O::Stopped,
         -5,
         "STOPPED: flash partly written: erase or program again"},
    };
    for (const Case& c : cases) {
        GangReport report;
        report.ports = c.ports;
        const JobResult result = gangResult(report);
        EXPECT_EQ(result.outcome, c.outcome) << c.verdict;
        EXPECT_EQ(result.code, c.code) << c.verdict;
        EXPECT_EQ(verdictOf(MethodId::SpiFlash, result).text, c.verdict);
    }
    GangReport allGood;
    allGood.ports = cases[0].ports;
    // Bytes are added up over the adapters, 100 + 100, unlike the times.
    EXPECT_EQ(gangResult(allGood).bytes, 200u);
}

TEST(GangSummary, OneRowPerAdapterInOrderWithVerdictTimeAndBytes) {
    GangReport report;
    GangPortResult ok;
    ok.port = "SIM";
    ok.result = JobResult::fromCode(0);
    ok.result.bytes = 262144;
    ok.verdict = {Verdict::Kind::Ok, "OK: 262,144 bytes written to M25P20 in 2.4 s"};
    // The Time column comes from this field, rounded to one decimal: 2.53 becomes "2.5 s". The
    // "2.4 s" inside the verdict is text and stays as it is.
    ok.seconds = 2.53;
    GangPortResult gone;
    gone.port = "/dev/ttyACM12";
    gone.result = JobResult::fromCode(-5);
    gone.verdict = {Verdict::Kind::Failed, "FAILED: the adapter stopped answering"};
    gone.seconds = 61.04;
    report.ports = {ok, gone};
    // The first column is as wide as the longest port name plus two spaces, here 13 + 2 = 15. The
    // second adapter's byte count was left unset and shows as 0.
    const std::vector<std::string> expected = {
        "Port           Verdict                                            Time       Bytes",
        "SIM            OK: 262,144 bytes written to M25P20 in 2.4 s      2.5 s      262144",
        "/dev/ttyACM12  FAILED: the adapter stopped answering            61.0 s           0",
        "1 of 2 adapters succeeded.",
    };
    EXPECT_EQ(gangSummaryLines(report), expected);
}

}  // namespace
}  // namespace fennick
