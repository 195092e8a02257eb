// What is checked of a chain description before the port opens: that it reads, that it
// configures something, and that what it configures is there.
#include "altera/ChainFileCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RealDataFolder.h"
#include "ScratchFolder.h"
#include "log/RecordingSink.h"

namespace fennick {
namespace {

// Builds one entry with the marker P. An empty path is written as Path(""), and the file is then
// found beside the description.
std::string entry(const std::string& action, const std::string& part, const std::string& path,
                  const std::string& file) {
    return "\tP ActionCode(" + action + ")\n\t\tDevice PartName(" + part + ") Path(\"" + path +
           "\") File(\"" + file + "\") MfrSpec(OpMask(1));\n";
}

// Puts the entries between the opening and closing lines of a description. With no entries the
// text is still complete, which the "no device at all" case relies on.
std::string chain(const std::string& entries) {
    return "JedecChain;\n\tFileRevision(JESD32A);\n\tDefaultMfr(6E);\n\n" + entries +
           "\nChainEnd;\n";
}

TEST(ChainFileCheck, ADescriptionThatConfiguresNothingOrLacksAFileIsRefusedWithTheReason) {
    test::ScratchFolder folder;
    // Written in lower case although the reader turns the name into TOP.RBF, so the lookup has to
    // find it on a case-sensitive file system too. It is the only programming file in the folder;
    // the other names in the table do not exist.
    folder.write("top.rbf", std::string(16, '\x5A'));
    struct Case {
        const char* name;
        std::string entries;
        // The exact text returned; empty means that nothing stands in the way of a run.
        std::string problem;
    };
    // A device counts as one to configure when its code is Cfg, the table knows its part and an
    // .rbf is read for it. If none qualifies, the reasons are joined with semicolons in chain
    // order. If one does, the check goes on to whether the files are there, so an .rbf hidden by
    // its path on a second device is reported as not found. These texts count devices from 1,
    // whereas the reader's message about the instruction length counts from 0.
    const std::vector<Case> cases = {
        {"one Cyclone II with its .rbf", entry("Cfg", "EP2C35F672", "", "top.rbf"), ""},
        {"a .sof stands for its .rbf", entry("Cfg", "EP2C35F672", "", "top.sof"), ""},
        {"one bypassed part and one to configure",
         entry("Ign", "EPM3128A", "", "cpld.pof") + entry("Cfg", "EP2C35F672", "", "top.rbf"), ""},
        {"a CPLD with its .pof", entry("Cfg", "EPM240T100", "", "button_led.pof"),
         "the description names no .rbf to configure: EPM240T100 is given a .pof"},
        {"a known FPGA with a .pof", entry("Cfg", "EP2C35F672", "", "top.pof"),
         "the description names no .rbf to configure: EP2C35F672 is given a .pof"},
        {"a part the table does not know, with an .rbf", entry("Cfg", "EPX999", "", "top.rbf"),
         "the description names no .rbf to configure: EPX999 is not a part the device table "
         "knows"},
        {"two devices, neither configurable",
         entry("Cfg", "EPM240T100", "", "a.pof") + entry("Cfg", "EP2C35F672", "", "b.jic"),
         "the description names no .rbf to configure: EPM240T100 is given a .pof; EP2C35F672 is "
         "given a .jic"},
        {"every device set to Ign", entry("Ign", "EP2C35F672", "", "top.rbf"),
         "the description names no device to configure (every device is set to Ign)"},
        // Quartus's default output folder has "FILE" in its name: the reader stops at that
        // first "FILE" and does not see the real File(...) after it.
        {"a File(...) hidden behind output_files/",
         entry("Cfg", "EPM240T100", "C:/project/output_files/", "button_led.pof"),
         "the description names no .rbf to configure: EPM240T100 is given a .pof"},
        {"an .rbf hidden behind output_files/",
         entry("Cfg", "EP2C35F672", "C:/project/output_files/", "top.rbf"),
         "the description names no .rbf to configure: EP2C35F672 is given TOP.RBF, which is not "
         "read: a \"FILE\" earlier on its line (in the path) hides it"},
        {"an .rbf hidden behind output_files/ beside one that is found",
         entry("Cfg", "EP2C35F672", "", "top.rbf") +
             entry("Cfg", "EP2C35F672", "C:/project/output_files/", "top.rbf"),
         "programming file of device 2 not found: C:/PROJECT/OUTPUT_FILES/ (its "
         "File(\"TOP.RBF\") is not read: a \"FILE\" earlier on its line hides it)"},
        {"the .rbf is not there", entry("Cfg", "EP2C35F672", "", "absent.rbf"),
         "programming file of device 1 not found: ABSENT.RBF"},
        {"a device without an instruction length",
         entry("Cfg", "EP2C35F672", "", "top.rbf") + entry("Ign", "SOMETHING", "", "x.rbf"),
         "Error: JTAG instruction length of device #1 NOT specified!"},
        {"no device at all", "", "the chain description names no device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites chain.cdf and gets its own sink, while top.rbf stays from above.
        const std::string cdf = folder.write("chain.cdf", chain(c.entries));
        RecordingSink messages;
        EXPECT_EQ(chainDescriptionProblem(cdf, &messages), c.problem);
    }
}

// A description that does not read is refused with the words the run would have used, in
// the places it would have used them.
TEST(ChainFileCheck, ADescriptionThatDoesNotReadGivesTheReadersOwnMessages) {
    test::ScratchFolder folder;
    const std::string cdf = folder.write("chain.cdf", chain("\tP ActionCode(Prog)\n"));
    RecordingSink messages;
    // The reader writes this message with line breaks around it. The returned reason is the bare
    // sentence; the sink still receives the full text, as the next check shows.
    EXPECT_EQ(chainDescriptionProblem(cdf, &messages), "Error: Invalid ActionCode: PROG");
    EXPECT_EQ(messages.infoText(), "Info: Chain Description File: \"" + cdf +
                                       "\" opened..\n\nError: Invalid ActionCode: PROG\n");

    // A second sink, so that the log text found below can only come from the absent description.
    RecordingSink missing;
    const std::string absent = (folder.path() / "absent.cdf").string();
    EXPECT_EQ(chainDescriptionProblem(absent, &missing),
              "Error: Could not open Chain Description File (CDF): \"" + absent + "\"!");
    EXPECT_NE(missing.logText().find("Error: Could not open Chain Description File"),
              std::string::npos);
}

TEST(ChainFileCheck, RealQuartusDescriptionsForCpldsConfigureNothing) {
    const std::filesystem::path real = test::realDataFolder() / "cdf";
    if (!std::filesystem::is_directory(real)) {
        GTEST_SKIP() << "real data folder not present: " << real;
    }
    for (const char* name : {"button_led.cdf", "hello_world.cdf", "uart_tx.cdf"}) {
        SCOPED_TRACE(name);
        // Called without a sink: the messages are optional, and the reason is returned all the
        // same. The three descriptions name the same part with a .pof, so one text fits them all.
        EXPECT_EQ(chainDescriptionProblem((real / name).string()),
                  "the description names no .rbf to configure: EPM240T100 is given a .pof");
    }
}

}  // namespace
}  // namespace fennick
