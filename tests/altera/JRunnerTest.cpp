/*
 * Runs whole configurations against a simulated JTAG chain. A test writes a description and
 * programming files into a scratch folder, attaches the chain to the test port as its responder
 * and starts the runner; the frames written drive the chain, and its answers return through the
 * port. Results are checked from both ends: bits, start-up clocks and TAP state in the parts, and
 * return code, texts and frames at the host. A run that breaks off returns -1 and sends no end
 * code, while 0 only says that the run reached its end, not that every part was configured.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AlteraParts.h"
#include "RealDataFolder.h"
#include "ScratchFolder.h"
#include "altera/JRunner.h"
#include "log/RecordingSink.h"
#include "sim/PackedBits.h"
#include "sim/ScanRecorder.h"
#include "support/SimChainResponder.h"
#include "support/TestPort.h"

namespace fennick {
namespace {

using test::PartSpec;
using test::ScratchFolder;
using test::TestPort;

// These bits follow the data in each complete session, so its expected size is lead-in + data bits
// + 129.
constexpr std::size_t kTrailingBits = 128 + 1;  // the exit step clocks one more
// The 200 start-up clocks, and the first reset step that leaves RUN/IDLE.
constexpr std::uint64_t kStartupEdges = 200 + 1;

// The folder C:/work/ is not where the tests put their files. The runner finds the programming
// file by its name beside the description.
std::string entry(const char* action, const char* part, const std::string& file,
                  const std::string& extra = "") {
    return std::string("\tP ActionCode(") + action + ")\n\t\tDevice PartName(" + part +
           ") Path(\"C:/work/\") File(\"" + file + "\")" + extra + " MfrSpec(OpMask(1));\n";
}

// Because 37 is odd, i * 37 + 5 modulo 256 runs through 256 different values before it repeats: 5,
// 42, 79 and so on. A byte lost, doubled or swapped in the stream therefore shows in the
// comparison.
std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
    }
    return bytes;
}

// The search goes on one character after each hit, so overlapping hits would be counted too.
std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) {
        ++n;
    }
    return n;
}

// The runner keeps the addresses of port and sink, which are declared above it and so outlive it.
// It is held by pointer so that a test can put a new runner in its place.
struct RunFixture : ::testing::Test {
    ScratchFolder folder;
    TestPort port;
    RecordingSink sink;
    std::unique_ptr<JRunner> runner = std::make_unique<JRunner>();
    // 0 lets the run go on; storing 1 asks it to stop while it is under way.
    StopFlag stop{0};

    void SetUp() override {
        runner->setPort(&port);
        runner->setLog(&sink);
    }

    // The name is fixed, so a later call in the same test replaces the earlier description.
    std::string description(const std::string& entries) {
        return folder.write(
            "chain.cdf", "JedecChain;\n\tFileRevision(JESD32A);\n\tDefaultMfr(6E);\n\n" + entries +
                             "\nChainEnd;\n");
    }
    // The string is built from iterators and not from a C string, so zero bytes in the data are
    // kept and the size is exact.
    std::string programmingFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return folder.write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string info() const { return sink.allInfoText(); }
    bool infoHas(const std::string& text) const { return info().find(text) != std::string::npos; }
    bool sentFrame(const TestPort::Bytes& frame) const {
        for (const auto& w : port.writes()) {
            if (w == frame) {
                return true;
            }
        }
        return false;
    }
};

// These two frames are compared as a whole. kStartCode and kEndCode below are just their last
// bytes, the form that commandCount() takes.
const TestPort::Bytes kStartFrame = {0x03, 0x4A, 0xFF};
const TestPort::Bytes kEndFrame = {0x03, 0x4A, 0x0F};
constexpr std::uint8_t kStartCode = 0xFF;
constexpr std::uint8_t kEndCode = 0x0F;

// Where the host sampled TDO in the data scans made while `device` held CHECK_STATUS:
// the number of bits shifted before each sample.
std::vector<int> statusSamplePositions(const sim::ScanRecorder& recorder, std::size_t device) {
    // Only data scans count, and only those during which this device held the status instruction,
    // so the samples of the IDCODE read stay out. The index of a sampled bit equals the number of
    // bits shifted before it.
    std::vector<int> positions;
    for (const sim::ScanRecorder::Scan* scan : recorder.scans(sim::ScanKind::Dr)) {
        // The size is tested first, because a scan may list fewer instructions than the index
        // asked for.
        if (device < scan->instructions.size() &&
            scan->instructions[device] == sim::AlteraConfigDevice::kCheckStatus) {
            for (std::size_t bit = 0; bit < scan->sampled.size(); ++bit) {
                if (scan->sampled[bit]) {
                    positions.push_back(static_cast<int>(bit));
                }
            }
        }
    }
    return positions;
}

// One entry for each configuration attempt, with lead-in and trailing bits included. The result
// refers into the chain, which must still exist when it is used.
const std::vector<sim::PackedBits>& sessions(const sim::JtagChain& chain, std::size_t device) {
    return test::part(chain, device).configurations();
}

TEST_F(RunFixture, ConfiguresOneCycloneIIWithTheDocumentedSequence) {
    const std::string cdf = description(entry("Cfg", "EP2C35F672", "top.sof"));
    const std::vector<std::uint8_t> data = pattern(450);
    const std::string rbf = programmingFile("top.rbf", data);
    // The numbers after the IDCODE repeat what the device table holds for EP2C35F672. Model and
    // table have to agree, or the host would sample CONF_DONE at the wrong bit.
    sim::JtagChain chain = test::chainOf({test::alteraDevice(0x020B40DD, 483, 296)});
    sim::ScanRecorder recorder;
    chain.setRecorder(&recorder);
    port.setResponder(test::chainResponder(chain));

    ASSERT_EQ(runner->runConfiguration(cdf, &stop), 0) << info() << sink.logText();

    EXPECT_EQ(port.writes().front(), kStartFrame);
    EXPECT_EQ(port.writes().back(), kEndFrame);
    EXPECT_EQ(test::commandCount(port, kStartCode), 1u);
    EXPECT_EQ(test::commandCount(port, kEndCode), 1u);
    // BYPASS 9, length test 9, IDCODE 9, the code 32, PROGRAM 9, CHECK_STATUS 9 + CONF_DONE,
    // STARTUP 9.
    EXPECT_EQ(chain.tdoSamples(), 87u);

    ASSERT_EQ(sessions(chain, 0).size(), 1u);
    const sim::PackedBits& bits = sessions(chain, 0)[0];
    constexpr std::size_t kLeadIn = 300;
    const std::size_t dataBits = (data.size() - 44) * 8;  // Cyclone II: no 44-byte header
    // Of 450 bytes 44 are dropped, which leaves 406 bytes or 3248 bits. The session therefore has
    // 300 + 3248 + 129 = 3677 bits.
    ASSERT_EQ(bits.size(), kLeadIn + dataBits + kTrailingBits);
    // The lead-in has to be ones throughout: the stream proper begins at the first zero bit, so a
    // zero in here would move its start.
    for (std::size_t i = 0; i < kLeadIn; ++i) {
        ASSERT_TRUE(bits[i]) << "lead-in bit " << i;
    }
    // bytesLsbFirst() packs the received bits lowest first, so equality shows both the order of
    // the bits and that the first 44 bytes stayed out.
    EXPECT_EQ(bits.slice(kLeadIn, dataBits).bytesLsbFirst(),
              std::vector<std::uint8_t>(data.begin() + 44, data.end()));
    for (std::size_t i = kLeadIn + dataBits; i < bits.size(); ++i) {
        ASSERT_TRUE(bits[i]) << "trailing bit " << i;
    }
    // 3 * (483 - 296) + 1 = 562 bits are shifted before the one sample of CONF_DONE is taken.
    EXPECT_EQ(statusSamplePositions(recorder, 0), (std::vector<int>{562}));
    EXPECT_EQ(test::part(chain, 0).startupClocks(), kStartupEdges);
    // The host keeps its own record of the TAP state. It has to agree with the chain at the end; a
    // TMS step missed or sent twice could set the two apart.
    EXPECT_EQ(chain.state(), jtag::TapState::Reset);
    EXPECT_EQ(runner->tap().state(), jtag::TapState::Reset);

    // The full text is compared, so wording, blank lines and order are all fixed. The size printed
    // is that of the file, 450, including the 44 bytes that are not sent.
    EXPECT_EQ(info(),
              "Info: Chain Description File: \"" + cdf +
                  "\" opened..\n"
                  "family: CYCLONE II(12)\n"
                  "Debug: (1)jseq_max (2)jseq_conf_done (3)action (4)partname (5)path (6)file "
                  "(7)inst_len (8)idcode\n"
                  "Debug: (1)483 (2)296 (3)P (4)EP2C35F672 (5)C:/WORK/ (6)TOP.RBF (7)10 "
                  "(8)20B40DD\n"
                  "Info: Verifying device chain...\n"
                  "Info: Detected 1 device(s) in chain...\n"
                  "Info: Dev1: Altera: 0x20B40DD\n"
                  "\nInfo: Configuration setup device #1\n"
                  "Info: Programming file #1: \"" +
                  rbf +
                  "\" opened...\n"
                  "Info: Programming file size: 450\n"
                  "Info: Start configuration process.\n  Please wait...\n"
                  " done\n\n"
                  "Info: Checking Status\n"
                  "\nInfo: Configuration of device #1 successful...\n"
                  "Startup device:1\n");
    EXPECT_EQ(sink.logText(), "");
    std::vector<std::int32_t> progress;
    for (const auto& e : sink.events()) {
        if (e.kind == RecordingSink::Kind::Progress) {
            EXPECT_EQ(e.total, 200);
            progress.push_back(e.done);
        }
    }
    // Progress is reported on a scale of 200. The values match 200 and 400 of the 450 bytes, cut
    // to whole numbers: 200 * 200 / 450 = 88 and 400 * 200 / 450 = 177. No event for the full 200
    // is expected.
    EXPECT_EQ(progress, (std::vector<std::int32_t>{0, 88, 177}));
}

TEST_F(RunFixture, EachFamilyGetsItsLeadInAndOnlyCyclonesLoseTheHeader) {
    struct Case {
        const char* part;
        std::uint32_t idcode;
        int jseqMax;
        int jseqConfDone;
        std::size_t leadIn;
        std::size_t skipped;
    };
    const Case cases[] = {
        {"EP1C6Q240", 0x020820DD, 194, 121, 175, 44},
        {"EP2C5T144", 0x020B10DD, 166, 97, 300, 44},
        {"EP2C70F896", 0x020B60DD, 630, 391, 300, 44},
        {"EP3C16F484", 0x020F20DD, 360, 224, 3181, 0},
        {"EP1K10T144", 0x110100DD, 146, 146, 30, 0},
        {"EP2S15F484", 0x020910DD, 380, 379, 300, 0},
        {"EP4SE230F29", 0x024110DD, 758, 186, 8532, 0},
    };
    // 60 bytes leave 16 once 44 are dropped, so the first row expects 175 + 128 + 129 = 432 bits.
    // EP3C16F484 drops nothing and expects 3181 + 480 + 129 = 3790.
    const std::vector<std::uint8_t> data = pattern(60);
    programmingFile("top.rbf", data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        // Texts, frames and chain are renewed for each row, which is why exactly one session is
        // expected below.
        sink.reset();
        port.clearRecord();
        const std::string cdf = description(entry("Cfg", c.part, "top.rbf"));
        sim::JtagChain chain =
            test::chainOf({test::alteraDevice(c.idcode, c.jseqMax, c.jseqConfDone)});
        sim::ScanRecorder recorder;
        chain.setRecorder(&recorder);
        port.setResponder(test::chainResponder(chain));
        ASSERT_EQ(runner->runConfiguration(cdf, &stop), 0) << info();
        ASSERT_EQ(sessions(chain, 0).size(), 1u);
        const std::size_t dataBits = (data.size() - c.skipped) * 8;
        ASSERT_EQ(sessions(chain, 0)[0].size(), c.leadIn + dataBits + kTrailingBits);
        EXPECT_EQ(
            sessions(chain, 0)[0].slice(c.leadIn, dataBits).bytesLsbFirst(),
            std::vector<std::uint8_t>(data.begin() + static_cast<long>(c.skipped), data.end()));
        // The position depends on the part alone, not on the data: 3 * (194 - 121) + 1 = 220 for
        // the first row, and 1 for EP1K10T144, whose two numbers are equal.
        EXPECT_EQ(statusSamplePositions(recorder, 0),
                  (std::vector<int>{3 * (c.jseqMax - c.jseqConfDone) + 1}));
        EXPECT_TRUE(infoHas("Info: Configuration of device #1 successful..."));
    }
}

TEST_F(RunFixture, OnlyMarkedDevicesAreProgrammedAndAllAreStarted) {
    programmingFile("top.rbf", pattern(30));
    struct Case {
        std::string entries;
        std::vector<PartSpec> devices;
        std::size_t programmed;  // model index of the device that gets data
        int statusPosition;      // the cells behind CONF_DONE plus the bypass bits after it
        const char* idLines;
    };
    PartSpec foreign = test::foreignDevice(0x0612F0DD);
    PartSpec cyclone = test::alteraDevice(0x020B40DD, 483, 296);
    // One part is left out in each row, first because of Ign, then because BYPASS_DEV10 gets no
    // data even with Cfg. Its x.rbf does not exist, and the run must not ask for it. The IDCODEs
    // are reported from the last device to the first, hence Dev2 before Dev1.
    const Case cases[] = {
        {entry("Ign", "EPM3128A", "cpld.pof") + entry("Cfg", "EP2C35F672", "top.rbf"),
         {foreign, cyclone},
         1,
         562,
         "Info: Dev2: Altera: 0x20B40DD\nInfo: Dev1: Non-Altera: 0x612F0DD\n"},
        {entry("Cfg", "EP2C35F672", "top.rbf") + entry("Cfg", "BYPASS_DEV10", "x.rbf"),
         {cyclone, foreign},
         0,
         563,
         "Info: Dev2: Non-Altera: 0x612F0DD\nInfo: Dev1: Altera: 0x20B40DD\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idLines);
        sink.reset();
        port.clearRecord();
        sim::JtagChain chain = test::chainOf(c.devices);
        sim::ScanRecorder recorder;
        chain.setRecorder(&recorder);
        port.setResponder(test::chainResponder(chain));
        ASSERT_EQ(runner->runConfiguration(description(c.entries), &stop), 0) << info();
        EXPECT_TRUE(infoHas(std::string("Info: Detected 2 device(s) in chain...\n") + c.idLines))
            << info();
        // Data reaches one part only, but both get the start-up clocks, and each gets them once:
        // 201 edges in total, not 201 for every device described.
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(sessions(chain, i).size(), i == c.programmed ? 1u : 0u);
            EXPECT_EQ(test::part(chain, i).startupClocks(), kStartupEdges) << "device " << i + 1;
        }
        // With the configured part last in the chain the sample comes after 562 bits. With a
        // bypassed part behind it, that part's one-bit register adds one: 563.
        EXPECT_EQ(statusSamplePositions(recorder, c.programmed),
                  (std::vector<int>{c.statusPosition}));
        EXPECT_EQ(countOf(info(), "Configuration setup device"), 1u);
        EXPECT_TRUE(infoHas("Startup device:1\nStartup device:2\n"));
        EXPECT_EQ(test::commandCount(port, kEndCode), 1u);
    }
}

TEST_F(RunFixture, ADeviceThatStaysUnconfiguredIsTriedThreeTimes) {
    const std::string cdf = description(entry("Cfg", "EP3C16F484", "top.rbf"));
    programmingFile("top.rbf", pattern(20));
    struct Case {
        int failingSessions;
        std::size_t sessions;
        bool started;
    };
    // Three failing sessions use up all attempts. After one failure the first retry succeeds,
    // which makes two sessions. With five the run still gives up after three.
    for (const Case c : {Case{3, 3, false}, Case{1, 2, true}, Case{5, 3, false}}) {
        SCOPED_TRACE(c.failingSessions);
        sink.reset();
        port.clearRecord();
        PartSpec d = test::alteraDevice(0x020F20DD, 360, 224);
        d.config.failingConfigurations = c.failingSessions;
        sim::JtagChain chain = test::chainOf({d});
        port.setResponder(test::chainResponder(chain));
        // The result is 0 also when the device never came up. In this test the failure shows in
        // the warnings and in the start-up that does not happen.
        ASSERT_EQ(runner->runConfiguration(cdf, &stop), 0);
        EXPECT_EQ(sessions(chain, 0).size(), c.sessions);
        // Keeps only the lines about attempts and start-up, so that their order can be compared
        // without the rest. "Startup device:1" does not contain "device #" and needs a test of its
        // own.
        std::vector<std::string> outcome;
        const std::string text = info();
        for (std::size_t p = 0, nl; p < text.size(); p = nl + 1) {
            nl = text.find('\n', p);
            // The last line may lack its line feed. Ending it at text.size() also ends the loop,
            // because p then lies past the end.
            if (nl == std::string::npos) {
                nl = text.size();
            }
            const std::string line = text.substr(p, nl - p);
            if (line.find("device #") != std::string::npos || line.find("Startup") == 0) {
                outcome.push_back(line);
            }
        }
        std::vector<std::string> expected = {
            "Info: Configuration setup device #1",
            "Warning: Configuration of device #1 NOT successful!",
            "Info: Configuration setup device #1 (Retry# 1)",
        };
        if (c.started) {
            expected.push_back("Info: Configuration of device #1 successful...");
            expected.push_back("Startup device:1");
            EXPECT_EQ(test::part(chain, 0).startupClocks(), kStartupEdges);
        } else {
            expected.push_back("Warning: Configuration of device #1 NOT successful!");
            expected.push_back("Info: Configuration setup device #1 (Retry# 2)");
            expected.push_back("Warning: Configuration of device #1 NOT successful!");
            EXPECT_EQ(test::part(chain, 0).startupClocks(), 0u);
        }
        EXPECT_EQ(outcome, expected);
        // The end code is sent in both outcomes: a part that did not configure does not break off
        // the run.
        EXPECT_EQ(test::commandCount(port, kEndCode), 1u);
        EXPECT_EQ(port.writes().back(), kEndFrame);
    }
}

TEST_F(RunFixture, AnEmptyProgrammingFileSendsNoDataAndTheStatusDecides) {
    const std::string cdf = description(entry("Cfg", "EP3C16F484", "empty.rbf"));
    programmingFile("empty.rbf", {});
    PartSpec d = test::alteraDevice(0x020F20DD, 360, 224);
    d.config.configurationBits = 1;  // CONF_DONE needs at least one data bit
    sim::JtagChain chain = test::chainOf({d});
    port.setResponder(test::chainResponder(chain));
    ASSERT_EQ(runner->runConfiguration(cdf, &stop), 0);
    EXPECT_TRUE(
        infoHas("Info: Programming file size: 0\n"
                "Info: Start configuration process.\n  Please wait...\n"
                " done\n\n"));
    ASSERT_EQ(sessions(chain, 0).size(), 3u);
    // Lead-in and trailing clocks go out even without data, 3181 + 129 = 3310 bits. None of them
    // count as data for the model, so CONF_DONE stays low in all three attempts.
    EXPECT_EQ(sessions(chain, 0)[0].size(), 3181 + kTrailingBits);
    EXPECT_EQ(countOf(info(), "NOT successful!"), 3u);
}

TEST_F(RunFixture, AnIdcodeMismatchOnOneOfThreeDevicesEndsTheRunAfterAllCodes) {
    const std::string cdf =
        description(entry("Cfg", "EP2C35F672", "top.rbf") + entry("Cfg", "EP2C35F672", "top.rbf") +
                    entry("Cfg", "EP2C35F672", "top.rbf"));
    programmingFile("top.rbf", pattern(10));
    // Only the middle part differs from the description. The codes are reported from device 3 down
    // to device 1, and the reading goes on past the mismatch, so the output covers the whole chain
    // before the run ends.
    sim::JtagChain chain = test::chainOf({test::alteraDevice(0x020B40DD, 483, 296),
                                          test::alteraDevice(0x020B30DD, 323, 193),
                                          test::alteraDevice(0x020B40DD, 483, 296)});
    port.setResponder(test::chainResponder(chain));
    EXPECT_EQ(runner->runConfiguration(cdf, &stop), -1);
    EXPECT_TRUE(
        infoHas("Info: Detected 3 device(s) in chain...\n"
                "Info: Dev3: Altera: 0x20B40DD\n"
                "Error: Expected 0x20B40DD but detected 0x20B30DD!\n"
                "Info: Dev1: Altera: 0x20B40DD\n"))
        << info();
    EXPECT_FALSE(infoHas("Configuration setup"));
    EXPECT_EQ(test::commandCount(port, kEndCode), 0u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(sessions(chain, i).empty());
    }
}

// The wrong part on the cable: after the run's own lines, one line says what is there,
// detected in the run's session (no second start code, still no end code).
TEST_F(RunFixture, AnIdcodeMismatchIsFollowedByWhatTheChainHolds) {
    const std::string cdf = description(entry("Cfg", "EP2C35F672", "top.rbf"));
    programmingFile("top.rbf", pattern(10));
    sim::JtagChain chain = test::chainOf({test::alteraDevice(0x020F30DD, 244, 149)});
    port.setResponder(test::chainResponder(chain));
    EXPECT_EQ(runner->runConfiguration(cdf, &stop), -1);
    // The IDCODE 0x020F30DD belongs to two parts, so both names are given. The text is compared at
    // the very end of the output, which shows that nothing is printed after it.
    const std::string tail =
        "Error: Expected 0x20B40DD but detected 0x20F30DD!\n"
        "found: EP4CE22 / EP3C25 (0x020F30DD)\n";
    ASSERT_GE(info().size(), tail.size());
    EXPECT_EQ(info().substr(info().size() - tail.size()), tail);
    EXPECT_EQ(test::commandCount(port, kStartCode), 1u);
    EXPECT_EQ(test::commandCount(port, kEndCode), 0u);
    EXPECT_EQ(runner->tap().state(), jtag::TapState::Reset);
    EXPECT_EQ(chain.state(), jtag::TapState::Reset);

    // An adapter that reads TDO low throughout: the chain check fails, and so does the
    // detection, which says why.
    sink.reset();
    TestPort low;
    low.setResponder(test::bitBangResponder([] { return 0; }));
    // SetUp() connected only the first runner, so the new one needs its port and sink set before
    // it runs.
    runner = std::make_unique<JRunner>();
    runner->setPort(&low);
    runner->setLog(&sink);
    EXPECT_EQ(runner->runConfiguration(cdf, &stop), -1);
    EXPECT_TRUE(
        infoHas("Error: JTAG chain broken! Bits unloaded: 0x0\n"
                "found: no device: TDO is always 0: no power, or TDO not connected\n"))
        << info();
}

TEST_F(RunFixture, AChainLongerThanDescribedIsReportedAndItsCodesDoNotMatch) {
    const std::string cdf = description(entry("Cfg", "EP2C35F672", "top.rbf"));
    programmingFile("top.rbf", pattern(10));
    sim::JtagChain chain =
        test::chainOf({test::foreignDevice(0x0612F0DD), test::alteraDevice(0x020B40DD, 483, 296)});
    port.setResponder(test::chainResponder(chain));
    // In bypass each device delays the check pattern 0x55 by one bit: 0x55 << 1 = 0xAA is expected
    // for one device, 0x55 << 2 = 0x154 is read from two. The IDCODE comes one bit late in the
    // same way: 0x0612F0DD << 1 = 0x0C25E1BA.
    EXPECT_EQ(runner->runConfiguration(cdf, &stop), -1);
    // Two bypass zeros come out before the pattern instead of one; the length test only
    // reports. The IDCODE then lands in the wrong device: the code read is device 1's,
    // behind device 2's one-bit register.
    EXPECT_TRUE(
        infoHas("Error: JTAG chain broken or #device in chain unmatch! 1, 154:AA:55\n"
                "Error: Expected 0x20B40DD but detected 0xC25E1BA!\n"))
        << info();
    EXPECT_EQ(test::commandCount(port, kEndCode), 0u);
    // The IDCODE error by itself would point to a wrong part; this text names the actual cause,
    // the number of devices.
    EXPECT_EQ(runner->chainFailure(), "the chain has 2 devices, the description names 1");
}

// A chain that is not the one described fails before anything is configured, and says how
// it differs: the devices are counted when the length is in doubt.
TEST_F(RunFixture, AChainThatDiffersFromTheDescriptionSaysHow) {
    programmingFile("top.rbf", pattern(10));
    const PartSpec cyclone = test::alteraDevice(0x020B40DD, 483, 296);
    struct Case {
        const char* name;
        std::string entries;
        std::vector<PartSpec> devices;
        // The text expected from chainFailure(); empty when chain and description agree.
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"one more device than described",
         entry("Cfg", "EP2C35F672", "top.rbf"),
         {test::foreignDevice(0x0612F0DD), cyclone, cyclone},
         "the chain has 3 devices, the description names 1"},
        {"one device fewer than described",
         entry("Cfg", "EP2C35F672", "top.rbf") + entry("Cfg", "EP2C35F672", "top.rbf"),
         {cyclone},
         "the chain has 1 device, the description names 2"},
        {"the right length, another part",
         entry("Cfg", "EP2C35F672", "top.rbf") + entry("Cfg", "EP2C35F672", "top.rbf"),
         {cyclone, test::alteraDevice(0x020B30DD, 323, 193)},
         "the chain does not match the description: device 2 (EP2C35F672) has IDCODE "
         "0x020B30DD, the description's part 0x020B40DD"},
        {"as described", entry("Cfg", "EP2C35F672", "top.rbf"), {cyclone}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cdf = description(c.entries);
        sim::JtagChain chain = test::chainOf(c.devices);
        TestPort p;
        p.setResponder(test::chainResponder(chain));
        // The same runner takes one port after another. The last row, which expects an empty text,
        // therefore also shows that the failure of an earlier run is not kept.
        runner->setPort(&p);
        runner->runConfiguration(cdf, &stop);
        EXPECT_EQ(runner->chainFailure(), c.failure);
        if (!c.failure.empty()) {
            // No part may receive a single configuration bit before the chain has passed its
            // check, not even the parts that do match.
            for (std::size_t i = 0; i < c.devices.size(); ++i) {
                EXPECT_TRUE(sessions(chain, i).empty()) << "device " << i;
            }
            EXPECT_EQ(test::commandCount(p, kEndCode), 0u);
        }
        sink.reset();
    }
}

// The count itself: every instruction register filled with BYPASS, one bit per device.
TEST_F(RunFixture, CountingTheChainFindsEveryDeviceOrNone) {
    const std::string cdf = description(entry("Cfg", "EP2C35F672", "top.rbf"));
    // The description names one device, yet up to ten are counted below, so the count comes from
    // the chain and not from the described number. Ten is also the most a description can hold.
    ASSERT_EQ(runner->describeChain(cdf), 0);
    const PartSpec cyclone = test::alteraDevice(0x020B40DD, 483, 296);
    for (std::size_t devices : {1u, 2u, 5u, 10u}) {
        SCOPED_TRACE(devices);
        sim::JtagChain chain = test::chainOf(std::vector<PartSpec>(devices, cyclone));
        TestPort p;
        p.setResponder(test::chainResponder(chain));
        runner->setPort(&p);
        EXPECT_EQ(runner->countChainDevices(), static_cast<int>(devices));
        runner->link().sendFrame();  // the walk out of the scan is still queued
        EXPECT_EQ(chain.state(), jtag::TapState::Idle);
    }
    // TDO that never rises: no count.
    TestPort stuck;
    stuck.setResponder(test::bitBangResponder([] { return 0; }));
    runner->setPort(&stuck);
    // -1 cannot be mistaken for a count, since the smallest chain found gives 1.
    EXPECT_EQ(runner->countChainDevices(), -1);
}

TEST_F(RunFixture, AStopDuringDataEndsTheRunThere) {
    // The data stream ends after the current byte, and so does the run: no trailing clocks,
    // no status check, no retries, no other device, no start-up and no end code.
    const std::string cdf =
        description(entry("Cfg", "EP3C16F484", "a.rbf") + entry("Cfg", "EP3C16F484", "b.rbf"));
    const std::vector<std::uint8_t> data = pattern(400);
    programmingFile("a.rbf", data);
    programmingFile("b.rbf", data);
    constexpr std::size_t kLeadIn = 3181;
    PartSpec d = test::alteraDevice(0x020F20DD, 360, 224);
    // The model wants all 400 bytes before it raises CONF_DONE, so a stream cut short cannot pass
    // for a finished one.
    d.config.configurationBits = data.size() * 8;
    sim::JtagChain chain = test::chainOf({d, d});
    std::size_t writesAtStop = 0;
    port.setResponder(
        [&, adapter = test::chainResponder(chain)](const TestPort::Bytes& written, TestPort& p) {
            // The chain takes the frame first, so the session size looked at next already includes
            // it. writesAtStop is 0 until the stop is set, which makes the stop fire once.
            adapter(written, p);
            const auto& first = sessions(chain, 0);
            // The size test comes before first[0], because no session exists until the data phase
            // begins. The stop falls just after 3181 + 400 = 3581 bits, about 50 of the 400 data
            // bytes.
            if (writesAtStop == 0 && first.size() == 1 && first[0].size() > kLeadIn + 50 * 8) {
                stop.store(1);
                writesAtStop = p.writes().size();
            }
        });
    EXPECT_EQ(runner->runConfiguration(cdf, &stop), -1);

    const auto& first = sessions(chain, 0);
    ASSERT_EQ(first.size(), 1u);
    // Between the stop and the end of the stream up to 20 more data bytes are allowed, for the
    // byte in progress and frames already filled.
    EXPECT_LT(first[0].size(), kLeadIn + 70 * 8);
    EXPECT_TRUE(sessions(chain, 1).empty());
    EXPECT_FALSE(infoHas("Info: Checking Status"));
    EXPECT_FALSE(infoHas("Retry#"));
    EXPECT_FALSE(infoHas("Startup device"));
    EXPECT_EQ(test::commandCount(port, kEndCode), 0u);
    // At most the frame in flight and the one the byte loop had filled.
    EXPECT_LE(port.writes().size(), writesAtStop + 1);
}

TEST_F(RunFixture, AnUnpluggedAdapterEndsTheRunAtTheStartFrame) {
    const std::string cdf =
        description(entry("Cfg", "EP2C35F672", "top.rbf") + entry("Cfg", "EP2C35F672", "top.rbf"));
    programmingFile("top.rbf", pattern(10));
    // Closed before the run begins, so the very first frame meets the dead port.
    port.close();
    EXPECT_EQ(runner->runConfiguration(cdf, &stop), -1);
    EXPECT_EQ(runner->linkFailure(), LinkFailure::Disconnected);
    EXPECT_TRUE(infoHas("ERROR: send command timeout.\n"));
    // One dead link gives one message, although the description names two devices.
    EXPECT_EQ(countOf(info(), "ERROR: send command timeout."), 1u);
    // Nothing read means nothing to report about the chain.
    EXPECT_FALSE(infoHas("Info: Verifying device chain..."));
    EXPECT_FALSE(infoHas("Bits unloaded"));
    // The start frame is counted although the port was closed. The point is that no second frame
    // is tried.
    EXPECT_EQ(runner->link().framesSent(), 1u);
}

TEST_F(RunFixture, AnAdapterThatFallsSilentMidRunEndsItWithNoFurtherFrame) {
    // The chain answers the start frame and the first frames of the check, then nothing.
    const std::string cdf = description(entry("Cfg", "EP2C35F672", "top.rbf"));
    programmingFile("top.rbf", pattern(2000));
    sim::JtagChain chain = test::chainOf({test::alteraDevice(0x020B40DD, 483, 296)});
    // Four points at which the replies stop, the earliest right after the start frame. The
    // expectations are the same for each of them.
    for (std::size_t answered : {1u, 4u, 40u, 200u}) {
        SCOPED_TRACE(answered);
        TestPort p;
        p.setResponder([&, adapter = test::chainResponder(chain)](const TestPort::Bytes& written,
                                                                  TestPort& self) {
            // The port has recorded the current write before it calls this, so writes().size() is
            // the number of this frame, counted from 1. With answered = 4 the fifth frame gets no
            // reply and has to be the last, hence answered + 1 below.
            if (self.writes().size() <= answered) {
                adapter(written, self);
            }
        });
        runner->setPort(&p);
        EXPECT_EQ(runner->runConfiguration(cdf, &stop), -1);
        EXPECT_EQ(runner->linkFailure(), LinkFailure::NoReply);
        EXPECT_EQ(p.writes().size(), answered + 1);
        // Only the one unanswered reply was waited for, up to the dead-adapter limit.
        EXPECT_GE(p.shortReads(), 1);
        // The limit divided by the timeout of one read gives the reads that fit into the wait; the
        // one added allows for the read that crosses the limit.
        EXPECT_LE(p.shortReads(),
                  SerialPort::kDefaultDeadAdapterLimitMs / SerialPort::readTimeoutMs(3) + 1);
        EXPECT_FALSE(infoHas("successful..."));
        // Data the adapter did not take is not " done".
        EXPECT_FALSE(infoHas(" done\n"));
        EXPECT_EQ(test::commandCount(p, kEndCode), 0u);
        sink.reset();
    }
}

TEST_F(RunFixture, AProgrammingFileLargerThanAnyConfigurationIsRefusedUnsent) {
    // A description naming a file of gigabytes would stream it bit by bit for hours.
    const std::string cdf = description(entry("Cfg", "EP2C35F672", "huge.rbf"));
    const std::string huge = programmingFile("huge.rbf", {});
    // 3 * 1024 * 1024 * 1024 = 3221225472, the number the refusal has to name. Only the length is
    // set, so where the file system supports sparse files the test takes hardly any disk space.
    std::filesystem::resize_file(huge, 3ULL * 1024 * 1024 * 1024);  // sparse
    sim::JtagChain chain = test::chainOf({test::alteraDevice(0x020B40DD, 483, 296)});
    port.setResponder(test::chainResponder(chain));
    EXPECT_EQ(runner->runConfiguration(cdf, &stop), -1);
    EXPECT_NE(runner->fileRefusal().find(huge + " has 3221225472 bytes"), std::string::npos)
        << runner->fileRefusal();
    EXPECT_NE(sink.logText().find("Error: " + runner->fileRefusal()), std::string::npos);
    EXPECT_TRUE(sessions(chain, 0).empty());  // not one configuration bit went out
    EXPECT_EQ(test::commandCount(port, kEndCode), 0u);
}

TEST_F(RunFixture, AMissingProgrammingFileEndsTheRunWithoutEndCode) {
    const std::string cdf =
        description(entry("Cfg", "EP2C35F672", "top.rbf") + entry("Cfg", "EP2C35F672", "nope.rbf"));
    programmingFile("top.rbf", pattern(10));
    sim::JtagChain chain = test::chainOf(
        {test::alteraDevice(0x020B40DD, 483, 296), test::alteraDevice(0x020B40DD, 483, 296)});
    port.setResponder(test::chainResponder(chain));
    // Programming files are opened device by device, not ahead of the run. Device 1 is therefore
    // already configured when the second name fails, and it is left without its start-up clocks.
    EXPECT_EQ(runner->runConfiguration(cdf, &stop), -1);
    // The message quotes the path as the reader stored it, upper-cased and with the folder from
    // the description, and counts the device from 1.
    EXPECT_EQ(sink.logText(),
              std::string(RecordingSink::kStamp) +
                  "Error: Could not open programming file #2: \"C:/WORK/NOPE.RBF\"\n");
    EXPECT_TRUE(infoHas("\nInfo: Configuration of device #1 successful...\n"));
    EXPECT_FALSE(infoHas("Startup device"));
    EXPECT_EQ(test::commandCount(port, kEndCode), 0u);
}

TEST_F(RunFixture, ABadDescriptionStopsTheRunBeforeAnyPinTraffic) {
    // The port is able to answer, so the empty list of writes below is the runner's own doing:
    // even the start frame has to wait until the description has been read.
    port.setResponder(test::bitBangResponder());
    EXPECT_EQ(runner->runConfiguration(description("\tP ActionCode(Prog)\n"), &stop), -1);
    EXPECT_EQ(runner->runConfiguration((folder.path() / "none.cdf").string(), &stop), -1);
    EXPECT_TRUE(port.writes().empty());
}

TEST_F(RunFixture, ARealChainDescriptionConfiguresItsRealImage) {
    const std::filesystem::path real = test::realDataFolder();
    const std::filesystem::path cdfSource = real / "cdf" / "karabas_pro_ep4ce10.cdf";
    const std::filesystem::path rbfSource = real / "rbf" / "karabas_pro_ep4ce10.rbf";
    if (!std::filesystem::exists(cdfSource) || !std::filesystem::exists(rbfSource)) {
        GTEST_SKIP() << "real data folder not present: " << real;
    }
    // The description names a Windows path; the image is found beside the description.
    std::filesystem::copy_file(cdfSource, folder.path() / "karabas_pro_ep4ce10.cdf");
    std::filesystem::copy_file(rbfSource, folder.path() / "karabas_pro_ep4ce10.rbf");
    std::ifstream in(rbfSource, std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    // Ties the numbers below to this one image; a different file under the same name stops the
    // test here.
    ASSERT_EQ(data.size(), 368011u);

    constexpr std::size_t kLeadIn = 3192;  // the table files EP4CE10E22 under ARRIA II GX
    PartSpec fpga = test::alteraDevice(0x020F10DD, 201, 126);
    // The whole image is needed: its stream begins at its first zero bit.
    std::size_t firstZero = 0;
    // Bits are numbered from the lowest in each byte, the order in which they are sent.
    while (firstZero < data.size() * 8 && ((data[firstZero / 8] >> (firstZero % 8)) & 1) != 0) {
        ++firstZero;
    }
    // The model needs every bit from the first zero to the end of the file, so losing a single one
    // would leave the part unconfigured.
    fpga.config.configurationBits = data.size() * 8 - firstZero;
    sim::JtagChain chain = test::chainOf({test::foreignDevice(0x070A10DD), fpga});
    port.setResponder(test::chainResponder(chain));
    ASSERT_EQ(runner->runConfiguration((folder.path() / "karabas_pro_ep4ce10.cdf").string(), &stop),
              0)
        << info() << sink.logText();
    ASSERT_EQ(sessions(chain, 1).size(), 1u);
    // The bypass register of device 1 delays the stream by one bit.
    EXPECT_EQ(sessions(chain, 1)[0].slice(1 + kLeadIn, data.size() * 8).bytesLsbFirst(), data);
    EXPECT_TRUE(infoHas("Info: Dev2: Altera: 0x20F10DD\nInfo: Dev1: Non-Altera: 0x70A10DD\n"));
    EXPECT_TRUE(
        infoHas("\nInfo: Configuration of device #2 successful...\n"
                "Startup device:1\nStartup device:2\n"));
    // Configuration data travels in full frames.
    std::size_t fullFrames = 0;
    for (const auto& w : port.writes()) {
        fullFrames += w.size() == 255 ? 1 : 0;
    }
    // 368011 * 24 / 253 gives 34910 in whole numbers, the least number of 255-byte frames
    // accepted. If the data went out in shorter frames, this count would not be reached.
    EXPECT_GE(fullFrames, data.size() * 24 / 253);
}

}  // namespace
}  // namespace fennick
