/*
 * Runs the port scan and the single-port check against a fake port that opens only chosen names,
 * then compares the whole log text, the names tried, the pauses and the closes. The fake gathers
 * its records over its lifetime, so each case builds its own port and takes the close count as a
 * difference from a starting value. The existence test is the exception: it asks the running
 * system and needs a real /dev/null.
 */
#include "jobs/PortCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "log/RecordingSink.h"
#include "support/TestPort.h"

namespace fennick {
namespace {

constexpr const char* S = RecordingSink::kStamp;

// A port that opens only the names in `present`.
class SomePortsPresent : public test::TestPort {
  public:
    // Starts the port closed. That close may already be counted, which is why the tests read
    // closeCount before they begin.
    explicit SomePortsPresent(std::set<std::string> present) : present_(std::move(present)) {
        close();
    }
    // Decides the outcome anew for each name, then lets the base class do the opening, which also
    // records the names that fail.
    bool open(const std::string& name) override {
        setOpenSucceeds(present_.count(name) != 0);
        return TestPort::open(name);
    }
    std::string openFailure() const override { return failure_; }
    bool exists(const std::string& name) const { return present_.count(name) != 0; }
    // Empty unless a test sets it; with no reason given, a failed check logs the "Bad" line alone.
    std::string failure_;

  private:
    std::set<std::string> present_;
};

TEST(PortCommands, ScanPrintsOneDotPerNameAndBracketsThePortsThatOpen) {
    struct Case {
        std::set<std::string> present;
        std::string row;
        std::vector<std::string> found;
    };
    // A name that opens is printed in brackets before its own dot, so each row holds 100 dots. In
    // the second case, 3 dots stand for ports 0 to 2, 4 for ports 3 to 6 and 93 for ports 7 to 99.
    // In the last, port 99 is printed before the final dot.
    const Case cases[] = {
        {{}, std::string(100, '.'), {}},
        {{"/dev/ttyACM3", "/dev/ttyACM7"},
         "...[/dev/ttyACM3]....[/dev/ttyACM7]" + std::string(93, '.'),
         {"/dev/ttyACM3", "/dev/ttyACM7"}},
        {{"/dev/ttyACM0", "/dev/ttyACM99"},
         "[/dev/ttyACM0]" + std::string(99, '.') + "[/dev/ttyACM99].",
         {"/dev/ttyACM0", "/dev/ttyACM99"}},
    };
    for (const Case& c : cases) {
        SomePortsPresent port(c.present);
        const int closedBefore = port.closeCount();
        RecordingSink sink;
        // Every candidate exists but only `present` opens: each is probed and waited for.
        const std::vector<std::string> found =
            listPorts(port, sink, portScanCandidates(), [](const std::string&) { return true; });
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(sink.logText(),
                  std::string(S) + "Make Communication Port List.\nWait a moment, please.\n" +
                      c.row + "\n" + S + std::to_string(c.found.size()) + " ports found.\n");
        EXPECT_EQ(port.openedNames().size(), 100u);
        // Only a port that opened is closed again; the failed opens add nothing.
        EXPECT_EQ(port.closeCount() - closedBefore, static_cast<int>(c.found.size()));
        EXPECT_EQ(std::count(port.pauses().begin(), port.pauses().end(), kPortScanPauseMs), 100);
        EXPECT_FALSE(port.isOpen());
    }
}

// A name that does not exist costs neither an open nor a pause, yet still gets its dot, so the log
// is the same as that of a full scan. Of 100 candidates, 2 are opened and 2 pauses are made.
TEST(PortCommands, ScanOpensAndWaitsForExistingNamesOnlyButKeepsEveryDot) {
    SomePortsPresent port({"/dev/ttyACM3", "/dev/ttyACM7"});
    RecordingSink sink;
    const std::vector<std::string> found =
        listPorts(port, sink, portScanCandidates(),
                  [&](const std::string& name) { return port.exists(name); });
    EXPECT_EQ(found, (std::vector<std::string>{"/dev/ttyACM3", "/dev/ttyACM7"}));
    EXPECT_EQ(sink.logText(), std::string(S) +
                                  "Make Communication Port List.\nWait a moment, please.\n" +
                                  "...[/dev/ttyACM3]....[/dev/ttyACM7]" + std::string(93, '.') +
                                  "\n" + S + "2 ports found.\n");
    EXPECT_EQ(port.openedNames(), found);
    EXPECT_EQ(std::count(port.pauses().begin(), port.pauses().end(), kPortScanPauseMs), 2);
}

TEST(PortCommands, ExistenceIsThatOfTheDevicePathOrAVirtualPort) {
    EXPECT_TRUE(portNameExists("/dev/null"));
    EXPECT_TRUE(portNameExists("null"));
    EXPECT_TRUE(portNameExists("null:"));
    // The absent name is tried with and without its directory, so that a bare name is not accepted
    // merely because it lacks a path.
    EXPECT_FALSE(portNameExists("/dev/ttyACM_fennick_absent"));
    EXPECT_FALSE(portNameExists("ttyACM_fennick_absent"));
}

TEST(PortCommands, FailedCheckGivesTheReasonBeforeTheBadLine) {
    SomePortsPresent port({});
    port.failure_ = "no such device";
    RecordingSink sink;
    EXPECT_FALSE(checkPort(port, sink, "ttyACM9"));
    // The reason is a stamped line of its own, ahead of the verdict.
    EXPECT_EQ(sink.logText(), std::string(S) + "Port [ttyACM9]: no such device\n" + S +
                                  "Bad Communication Port [ttyACM9].\n");
}

TEST(PortCommands, CheckOpensAndClosesOnceAndNamesThePortAsGiven) {
    struct Case {
        std::string name;
        bool good;
        std::string line;
    };
    // The colon in the first name must reach open unchanged, since the fake knows the port only
    // with it. The empty name is not filtered out beforehand: it is tried once and reported as
    // bad.
    const Case cases[] = {
        {"ttyACM3:", true, "Communication Port [ttyACM3:] is OK."},
        {"ttyACM4", false, "Bad Communication Port [ttyACM4]."},
        {"", false, "Bad Communication Port []."},
    };
    for (const Case& c : cases) {
        SomePortsPresent port({"ttyACM3:"});
        const int closedBefore = port.closeCount();
        RecordingSink sink;
        EXPECT_EQ(checkPort(port, sink, c.name), c.good) << c.name;
        EXPECT_EQ(sink.logText(), std::string(S) + c.line + "\n");
        EXPECT_EQ(port.openedNames(), std::vector<std::string>{c.name});
        // One close after a successful open, none after a failed one.
        EXPECT_EQ(port.closeCount() - closedBefore, c.good ? 1 : 0);
        EXPECT_FALSE(port.isOpen());
    }
}

}  // namespace
}  // namespace fennick
