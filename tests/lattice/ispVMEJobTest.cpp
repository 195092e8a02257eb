// The ispVME job: start and end frames, banner, extension check, PASS/FAIL boxes, the
// pin layer and a silent adapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "VmeProgram.h"
#include "lattice/VmeCodes.h"
#include "support/SimChainResponder.h"

namespace fennick {
namespace {

using namespace vme;
using test::VmeProgram;
using test::VmeRun;
using Bytes = std::vector<std::uint8_t>;

const char* const kBannerEnd =
    "\nFor daisy chain programming of all in-system programmable devices\n\n";
const char* const kPassBox = "+=======+\n| PASS! |\n+=======+\n\n";
const char* const kFailBox = "+=======+\n| FAIL! |\n+=======+\n\n";

TEST(VmeJob, PassingJobReport) {
    VmeRun run;
    VmeProgram program;
    program.end();
    const std::string path = program.write("Board_A.VmE");
    EXPECT_EQ(run.playFile(path), 0);

    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string info = run.sink.infoText();
    const std::string expectedTail = std::string(kBannerEnd) + "Processing virtual machine file (" +
                                     lower + ")......\n" + "Filesize : 10\n" + kPassBox;
    ASSERT_GE(info.size(), expectedTail.size());
    EXPECT_EQ(info.substr(info.size() - expectedTail.size()), expectedTail);
    const std::string banner = info.substr(0, info.size() - expectedTail.size());
    EXPECT_NE(banner.find("Lattice Semiconductor"), std::string::npos);
    EXPECT_NE(banner.find("ispVME"), std::string::npos);
    EXPECT_NE(banner.find("12.2"), std::string::npos);

    // The box was emptied first, then 100 ms passed.
    const auto events = run.sink.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().kind, RecordingSink::Kind::Clear);
    EXPECT_EQ(run.port.pauses().front(), 100);
    EXPECT_EQ(run.port.writes().front(), (Bytes{0x03, 0x4A, 0xFF}));
    EXPECT_EQ(run.port.writes().back(), (Bytes{0x03, 0x4A, 0x0F}));
}

TEST(VmeJob, ResultTexts) {
    EXPECT_STREQ(ispVME::resultText(0), "pass");
    EXPECT_STREQ(ispVME::resultText(-1), "verification fail");
    EXPECT_STREQ(ispVME::resultText(-2), "can't find the file");
    EXPECT_STREQ(ispVME::resultText(-3), "wrong file type");
    EXPECT_STREQ(ispVME::resultText(-4), "file error");
    EXPECT_STREQ(ispVME::resultText(-5), "option error");
    EXPECT_STREQ(ispVME::resultText(-6), "crc verification error");
}

TEST(VmeJob, FailingJobs) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool missing;
        int result;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", {}, true, -2, "can't find the file"},
        {"wrong_version",
         {'_', '_', 'V', 'M', 'E', '9', '.', '9', 0xF2, 0x7F},
         false,
         -3,
         "wrong file type"},
        {"no_end", {'_', '_', 'V', 'M', 'E', '3', '.', '0', 0xF2}, false, -4, "file error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VmeRun run;
        const std::string path = c.missing ? test::tempPath("missing.vme")
                                           : test::writeFile(std::string(c.name) + ".vme", c.bytes);
        EXPECT_EQ(run.playFile(path), c.result);
        const std::string info = run.sink.infoText();
        const std::string tail = std::string("Failed due to ") + c.reason + "\n\n" + kFailBox;
        ASSERT_GE(info.size(), tail.size());
        EXPECT_EQ(info.substr(info.size() - tail.size()), tail);
        // The end code still goes out.
        EXPECT_EQ(run.port.writes().back().back(), 0x0F);
    }
}

// A file for another part: its IDCODE compare fails, and after the FAIL box one line says
// what is on the cable. The run's own frames stay as they were; the detection's follow them,
// before the end code.
TEST(VmeJob, AnIdcodeMismatchSaysWhatIsOnTheCable) {
    const auto program = [](std::uint32_t expected) {
        VmeProgram p;
        p.shift(op::kSir, 8, {{field::kTdi, test::shiftBytes(0xE0, 8)}});
        p.shift(op::kSdr, 32,
                {{field::kTdi, Bytes(4, 0)},
                 {field::kTdo, test::shiftBytes(expected, 32)},
                 {field::kMask, Bytes(4, 0xFF)}});
        p.end();
        return p;
    };
    // The test device answers 0x21111043 (an LFE5U-12F); the file wants an LFE5U-25F.
    VmeRun idcode;
    EXPECT_EQ(idcode.play(program(0x41111043)), kVerificationFail);
    const std::string tail = std::string("Failed due to verification fail\n\n") + kFailBox +
                             "found: LFE5U-12F (0x21111043)\n\n";
    const std::string info = idcode.sink.infoText();
    ASSERT_GE(info.size(), tail.size());
    EXPECT_EQ(info.substr(info.size() - tail.size()), tail);

    // A data compare that fails (no IDCODE's marker bit): no detection.
    VmeRun data;
    EXPECT_EQ(data.play(program(0x41111042)), kVerificationFail);
    const std::string dataInfo = data.sink.infoText();
    EXPECT_EQ(dataInfo.substr(dataInfo.size() - std::string(kFailBox).size()), kFailBox);
    EXPECT_EQ(dataInfo.find("found:"), std::string::npos);

    const Bytes withDetection = test::frameCommands(idcode.port);
    Bytes run = test::frameCommands(data.port);
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(run.back(), 0x0F);
    run.pop_back();
    ASSERT_GT(withDetection.size(), run.size());
    EXPECT_TRUE(std::equal(run.begin(), run.end(), withDetection.begin()));
    EXPECT_EQ(idcode.port.writes().back(), (Bytes{0x03, 0x4A, 0x0F}));
}

TEST(VmeJob, ExtensionCheck) {
    struct Case {
        const char* name;
        bool accepted;
    };
    for (const Case& c :
         {Case{"a.vme", true}, Case{"A.VME", true}, Case{"b.Vme", true}, Case{"c.vm", false},
          Case{"d.vme.bak", false}, Case{"vme", false}, Case{"e.bit", false}}) {
        SCOPED_TRACE(c.name);
        VmeRun run;
        VmeProgram program;
        program.end();
        const std::string path = program.write(c.name);
        const int result = run.playFile(path);
        const std::string info = run.sink.infoText();
        if (c.accepted) {
            EXPECT_EQ(result, 0);
            EXPECT_NE(info.find(kPassBox), std::string::npos);
        } else {
            EXPECT_EQ(result, 1);
            const std::string tail =
                std::string(kBannerEnd) + "Error: VME files must end with the extension *.vme\n\n";
            ASSERT_GE(info.size(), tail.size());
            EXPECT_EQ(info.substr(info.size() - tail.size()), tail);
            EXPECT_EQ(info.find("Filesize"), std::string::npos);
            EXPECT_EQ(info.find("PASS"), std::string::npos);
            EXPECT_EQ(info.find("FAIL"), std::string::npos);
            // Only the start frame: no end code for a refused name.
            EXPECT_EQ(run.port.writes(), (std::vector<Bytes>{{0x03, 0x4A, 0xFF}}));
        }
    }
}

// The end frame belongs to the job: an adapter that does not take it leaves a run whose
// box, result and verdict all say it failed, never a PASS box with a failed job.
TEST(VmeJob, AnUnansweredEndFrameFailsTheJob) {
    VmeRun run;
    VmeProgram program;
    program.shift(op::kSir, 8, {{field::kTdi, {0x07}}});
    program.end();
    const std::string path = program.write();
    run.port.setResponder(
        [adapter = test::chainResponder(run.chain)](const Bytes& written, test::TestPort& port) {
            // Every frame but the end code's is answered.
            if (!(written.size() >= 3 && written.back() == 0x0F)) {
                adapter(written, port);
            }
        });
    EXPECT_EQ(run.playFile(path), kFileError);
    EXPECT_EQ(run.engine->linkFailure(), LinkFailure::NoReply);
    EXPECT_FALSE(run.engine->passed());
    const std::string info = run.sink.infoText();
    EXPECT_EQ(info.find("PASS"), std::string::npos) << info;
    const std::string tail = std::string("Failed due to file error\n\n") + kFailBox;
    ASSERT_GE(info.size(), tail.size());
    EXPECT_EQ(info.substr(info.size() - tail.size()), tail);
}

TEST(VmeJob, PinLayer) {
    test::TestPort port;
    port.setResponder(test::bitBangResponder([] { return 1; }));
    ispVME engine;
    engine.attach(&port, nullptr);
    engine.setVmePin(ispVME::kPinEnable, 1);
    engine.setVmePin(ispVME::kPinTrst, 1);
    engine.setVmePin(ispVME::kPinTdi, 1);
    engine.setVmePin(ispVME::kPinTms, 1);
    engine.pulseVmeTCK();
    engine.setVmePin(ispVME::kPinTdi, 0);
    EXPECT_EQ(engine.pinMirror(), ispVME::kPinEnable | ispVME::kPinTrst | ispVME::kPinTms);
    EXPECT_TRUE(port.writes().empty()) << "pin changes are batched";
    EXPECT_EQ(engine.readTDOBit(), 1);
    ASSERT_EQ(port.writes().size(), 1u);
    // ENABLE and TRST add nothing; the sample closes the frame.
    EXPECT_EQ(port.writes()[0], (Bytes{0x08, 0x4A, 0x11, 0x22, 0x88, 0x80, 0x10, 0x40}));
    engine.delayVme(0x8003);
    EXPECT_EQ(port.pauses(), (std::vector<int>{3}));
    EXPECT_EQ(port.writes().size(), 1u) << "nothing pending, nothing sent";
}

// An adapter that never answers: each frame reports its time-out, each sample reads 0,
// and the job still ends (in virtual time) with a verification failure.
TEST(VmeJob, ASilentAdapterEndsThePlayAtItsStartFrame) {
    test::TestPort port;  // no responder: every read comes up empty
    RecordingSink sink;
    StopFlag stop{0};
    VmeProgram program;
    program.op(op::kDelay, {0xFF, 0xFF, 0x03});  // 32 s, were it waited
    program.shift(op::kSir, 8, {{field::kTdi, {0x07}}});
    program.shift(op::kSdr, 8, {{field::kTdi, {0x00}}, {field::kTdo, {0x80}}});
    program.end();
    ispVME engine;
    EXPECT_EQ(engine.runVmeJob(&port, program.write(), &sink, &stop), vme::kFileError);
    EXPECT_EQ(engine.linkFailure(), LinkFailure::NoReply);
    EXPECT_FALSE(engine.passed());
    const std::string info = sink.infoText();
    // The frame layer's message once; no sample was taken, so nothing failed verification.
    EXPECT_EQ(info.find("ERROR: read command timeout.\n"),
              info.rfind("ERROR: read command timeout.\n"));
    EXPECT_NE(info.find("ERROR: read command timeout.\n"), std::string::npos);
    EXPECT_EQ(info.find("ERROR: readTDOBit timeout."), std::string::npos);
    EXPECT_EQ(info.find("verification fail"), std::string::npos);
    EXPECT_NE(info.find("| FAIL! |"), std::string::npos);
    EXPECT_EQ(port.writes().size(), 1u);
    // The start frame's reply was waited for up to the dead-adapter limit, nothing more
    // (no delay of the file was waited).
    EXPECT_GE(port.virtualTimeMs(), SerialPort::kDefaultDeadAdapterLimitMs);
    EXPECT_LE(port.virtualTimeMs(),
              SerialPort::kDefaultDeadAdapterLimitMs + SerialPort::readTimeoutMs(3));
}

}  // namespace
}  // namespace fennick
