/*
 * Checks a sink that hands everything on to another sink while reading the information text, so
 * that a job's success can be judged by what the job reported and not by its return value alone.
 * Text is fed in first, and succeeded is then asked with the job code and the result. What the
 * sink has read builds up over its life, so each case uses a new one.
 */
#include "jobs/JobVerdictSink.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "jobs/JobCodes.h"
#include "log/RecordingSink.h"

namespace fennick {
namespace {

TEST(JobVerdictSink, PassesEverythingOnUnchanged) {
    RecordingSink inner;
    JobVerdictSink sink(inner);
    sink.writeLog("a", true);
    sink.writeLog(".", false);
    sink.writeInfo("b", false);
    sink.showProgress(1, 2);
    sink.clearInfo();
    sink.writeInfo("c", true);
    // The "." has no stamp because its line is still open.
    EXPECT_EQ(inner.logText(), std::string(RecordingSink::kStamp) + "a\n.");
    // allInfoText keeps what was written before the clear, while infoText holds only what came
    // after it. The pair shows that the clear was passed on.
    EXPECT_EQ(inner.allInfoText(), "bc\n");
    EXPECT_EQ(inner.infoText(), "c\n");
    EXPECT_EQ(inner.progressPositions(), std::vector<std::int32_t>{250});
}

TEST(JobVerdictSink, VerdictFollowsTheJobsOwnReport) {
    struct Case {
        const char* what;
        int code;
        std::vector<std::string> info;  // writeInfo calls (not as lines), in order
        int result;
        bool succeeded;
    };
    const std::string pass = "+=======+\n| PASS! |\n+=======+\n\n";
    const std::string fail = "+=======+\n| FAIL! |\n+=======+\n\n";
    // For VME the PASS box decides, even beside a result of 1 and even when split over two calls.
    // For JTAG a result of 0 is not enough: a device reported as not successful counts against the
    // job until a later line reports it successful. Device 12 arrives as "#1" and "2 NOT", and the
    // success of device 1 must not clear it. The other jobs succeed on 0 alone.
    const Case cases[] = {
        {"VME pass", job::kVme, {"Processing...", pass}, 0, true},
        {"VME USERCODE match after PASS", job::kVme, {pass}, 1, true},
        {"VME rejected name, no box",
         job::kVme,
         {"Error: VME files must end with the extension *.vme\n\n"},
         1,
         false},
        {"VME fail box", job::kVme, {"Failed due to verification fail\n\n", fail}, -1, false},
        {"VME box split over calls",
         job::kVme,
         {"+=======+\n| PA", "SS! |\n+=======+\n\n"},
         0,
         true},
        {"JTAG all configured",
         job::kJtagConfiguration,
         {"\nInfo: Configuration setup device #1",
          "\nInfo: Configuration of device #1 successful..."},
         0,
         true},
        {"JTAG retry succeeded",
         job::kJtagConfiguration,
         {"\nWarning: Configuration of device #1 NOT successful!",
          "\nInfo: Configuration setup device #1 (Retry# 1)",
          "\nInfo: Configuration of device #1 successful..."},
         0,
         true},
        {"JTAG device given up",
         job::kJtagConfiguration,
         {"\nWarning: Configuration of device #2 NOT successful!",
          "\nWarning: Configuration of device #2 NOT successful!",
          "\nWarning: Configuration of device #2 NOT successful!",
          "\nInfo: Configuration of device #1 successful..."},
         0,
         false},
        {"JTAG device 12 given up, 1 fine",
         job::kJtagConfiguration,
         {"\nWarning: Configuration of device #1", "2 NOT successful!",
          "\nInfo: Configuration of device #1 successful..."},
         0,
         false},
        {"JTAG ended early", job::kJtagConfiguration, {}, -1, false},
        {"writer success", job::kSpiFlash, {}, 0, true},
        {"writer adapter status", job::kEpcs, {}, 3, false},
        {"writer no reply", job::kPassiveSerial, {}, -5, false},
        {"XSVF error", job::kXsvf, {}, 2, false},
    };
    for (const Case& c : cases) {
        RecordingSink inner;
        JobVerdictSink sink(inner);
        for (const std::string& text : c.info) {
            sink.writeInfo(text, false);
        }
        EXPECT_EQ(sink.succeeded(c.code, c.result), c.succeeded) << c.what;
    }

    // A line end between two calls separates them: "#1" + line end + "2 NOT" is no device.
    RecordingSink inner;
    JobVerdictSink sink(inner);
    sink.writeInfo("Warning: Configuration of device #1", true);
    // If the line end were lost, the two pieces would join to "#12 NOT successful!" and a device
    // 12 would be noted.
    sink.writeInfo("2 NOT successful!", true);
    EXPECT_TRUE(sink.unconfiguredDevices().empty());
    sink.writeInfo("Warning: Configuration of device #3 NOT successful!", true);
    EXPECT_EQ(sink.unconfiguredDevices(), std::set<int>{3});
}

}  // namespace
}  // namespace fennick
