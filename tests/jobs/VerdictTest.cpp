#include "jobs/Verdict.h"

#include <gtest/gtest.h>

#include <string>

#include "jobs/ResultText.h"

namespace fennick {
namespace {

TEST(ResultText, EveryCodeAnEngineCanReturnHasASentence) {
    const std::string fallback = "the job ended with result";
    for (const MethodRow& row : methodTable()) {
        for (const int code : resultCodes(row.id)) {
            const std::string sentence = resultSentence(row.id, code);
            EXPECT_FALSE(sentence.empty()) << row.cliName << " " << code;
            EXPECT_EQ(sentence.find(fallback), std::string::npos)
                << row.cliName << " " << code << ": " << sentence;
        }
    }
    // Codes that mean different things for different methods say so.
    EXPECT_EQ(resultSentence(MethodId::Vme, -1), "verification failed: TDO did not match");
    EXPECT_EQ(resultSentence(MethodId::SpiFlash, -5), "the adapter stopped answering");
    EXPECT_EQ(resultSentence(MethodId::Xsvf, 2), "TDO did not match the expected value");
    EXPECT_EQ(resultSentence(MethodId::Epcs, 17), "the flash fitted is not the type named");
    // Adapter statuses the simulator does not name are still said as a status.
    EXPECT_EQ(resultSentence(MethodId::PassiveSerial, 42), "the adapter reported status 42");
    EXPECT_EQ(resultSentence(MethodId::Epcs, 0), "success");
    EXPECT_EQ(resultSentence(MethodId::JtagConfiguration, 42), "the job ended with result 42");
}

TEST(Verdict, OneLinePerOutcome) {
    struct Case {
        const char* what;
        MethodId method;
        JobResult result;
        bool erase;
        Verdict::Kind kind;
        std::string text;
    };
    JobResult written = JobResult::fromCode(0);
    written.done = "8,192 bytes written to M25P80";
    written.seconds = 13.64;
    JobResult configured = JobResult::fromCode(0);
    configured.done = "3 devices configured";
    JobResult erased = JobResult::fromCode(0);
    erased.done = "EPCS4 erased";
    erased.seconds = 0.04;
    JobResult notConfigured = JobResult::with(
        JobResult::Outcome::Failed, 0, "device #3 was not configured (CONF_DONE stayed low)");
    const Case cases[] = {
        {"flash written", MethodId::SpiFlash, written, false, Verdict::Kind::Ok,
         "OK: 8,192 bytes written to M25P80 in 13.6 s"},
        {"chain configured", MethodId::JtagConfiguration, configured, false, Verdict::Kind::Ok,
         "OK: 3 devices configured"},
        {"erased", MethodId::Epcs, erased, true, Verdict::Kind::Ok, "OK: EPCS4 erased in 0.0 s"},
        {"failed with a code", MethodId::Epcs, JobResult::fromCode(-5), false,
         Verdict::Kind::Failed, "FAILED: the adapter stopped answering"},
        {"failed with a reason", MethodId::JtagConfiguration, notConfigured, false,
         Verdict::Kind::Failed, "FAILED: device #3 was not configured (CONF_DONE stayed low)"},
        {"file refused", MethodId::Vme, JobResult::with(JobResult::Outcome::FileRefused, -6), false,
         Verdict::Kind::Failed,
         "FAILED: file refused: the VME file's CRC does not match: the file is damaged"},
        {"port error", MethodId::SpiFlash,
         JobResult::with(JobResult::Outcome::PortError, -1, "the port did not open"), false,
         Verdict::Kind::Failed, "FAILED: the port did not open"},
        {"stopped download", MethodId::SpiFlash, JobResult::with(JobResult::Outcome::Stopped, 0),
         false, Verdict::Kind::Stopped, "STOPPED: flash partly written: erase or program again"},
        {"stopped erase", MethodId::SpiFlash, JobResult::with(JobResult::Outcome::Stopped, -7),
         true, Verdict::Kind::Stopped, "STOPPED: flash partly erased: erase again"},
        {"stopped configuration", MethodId::PassiveSerial,
         JobResult::with(JobResult::Outcome::Stopped, 0), false, Verdict::Kind::Stopped,
         "STOPPED: FPGA not configured: download again"},
    };
    for (const Case& c : cases) {
        const Verdict verdict = verdictOf(c.method, c.result, c.erase);
        EXPECT_EQ(verdict.kind, c.kind) << c.what;
        EXPECT_EQ(verdict.text, c.text) << c.what;
    }
}

TEST(Verdict, EveryMethodSaysWhatAStopLeaves) {
    for (const MethodRow& row : methodTable()) {
        ASSERT_NE(row.leftWhenStopped, nullptr) << row.cliName;
        const Verdict verdict = verdictOf(row.id, JobResult::with(JobResult::Outcome::Stopped, 0));
        EXPECT_EQ(verdict.text, std::string("STOPPED: ") + row.leftWhenStopped);
    }
}

}  // namespace
}  // namespace fennick
