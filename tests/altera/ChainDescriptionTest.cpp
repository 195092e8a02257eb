/*
 * Checks how the text of a chain description becomes device records, instruction lengths, a family
 * index and a listing. Most tests write a description into a scratch folder, pass its path to the
 * reader and compare the return code 0 or -1, the stored records and the texts caught by a
 * recording sink. The helpers for words and keywords come first, on single lines, then whole
 * entries, limits, random bytes and real descriptions. The fixture's reader takes several
 * descriptions within one test, so each reading has to start clean, yet the last records stay
 * readable even after a refusal.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "RealDataFolder.h"
#include "ScratchFolder.h"
#include "altera/ChainDescription.h"
#include "log/RecordingSink.h"

namespace fennick {
namespace {

using test::ScratchFolder;

// A device line of the listing starts with the same "Debug: (1)" as this header, so counting that
// text gives one more than the number of devices.
constexpr const char* kListingHeader =
    "Debug: (1)jseq_max (2)jseq_conf_done (3)action (4)partname (5)path (6)file (7)inst_len "
    "(8)idcode\n";

// The reader keeps the address of the sink, so the sink is declared above it: it is built before
// the reader and destroyed after it.
struct DescriptionFixture : ::testing::Test {
    ScratchFolder folder;
    RecordingSink sink;
    ChainDescription reader{&sink};

    // Clears the sink first, so the texts checked afterwards belong to this description alone,
    // while the reader keeps its state from call to call. Returns the reader's own code: 0 for a
    // chain that was listed, -1 for a refusal or for a description without a device.
    int describe(const std::string& content, const std::string& name = "chain.cdf") {
        sink.reset();
        return reader.describeChain(folder.write(name, content));
    }
    // Here n counts from 1, and at() throws for n = 0, because n - 1 is then far out of range. The
    // reader's message about a lacking instruction length counts from 0 instead: its "device #1"
    // is device(2) here.
    const DeviceRecord& device(int n) const { return reader.chain().devices.at(n - 1); }
    bool infoHas(const std::string& text) const {
        return sink.allInfoText().find(text) != std::string::npos;
    }
};

TEST(ChainDescriptionWords, FirstWordSkipsBlanksAndDropsTabsInsideTheWord) {
    struct Case {
        const char* line;
        const char* word;
    };
    // A tab does not end a word but is dropped from it, so "P\tActionCode" comes back as
    // PActionCode and not as the marker P. Line ends go too, with or without a carriage return.
    // Letter case is kept, which lets the reader tell the marker P from a p that starts no entry.
    const Case cases[] = {
        {"\tP ActionCode(Cfg)\n", "P"},
        {"P\tActionCode", "PActionCode"},
        {"  N ActionCode(Ign);\r\n", "N"},
        {"P", ""},  // shorter than two characters
        {"   \n", ""},
        {"\t\r\n", ""},
        {"ChainEnd;\r\n", "ChainEnd;"},
        {"p ActionCode(Cfg)", "p"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChainDescription::firstWord(c.line), c.word) << '"' << c.line << '"';
    }
}

TEST(ChainDescriptionWords, FindTextGivesTheOneBasedPositionOfTheFirstOccurrence) {
    // The text sought is the first argument, the line the second. 0 stands for "not found", so a
    // match at the very start has to be 1. An empty text counts as not found, although
    // std::string::find would report it at the start.
    EXPECT_EQ(ChainDescription::findText("P", "P"), 1);
    EXPECT_EQ(ChainDescription::findText("PA", "P"), 0);
    EXPECT_EQ(ChainDescription::findText("", "P"), 0);
    // PATH("/ fills characters 1 to 7, so the FILE inside /FILES/ is hit at 8, before the keyword
    // itself. A folder name can hide a later File(...) in this way.
    EXPECT_EQ(ChainDescription::findText("FILE", "PATH(\"/FILES/\") FILE(\"A\")"), 8);
    EXPECT_EQ(ChainDescription::findText(";", "DEVICE PARTNAME(X);"), 19);
    // Letter case matters here, unlike in extractKeywordValue, which finds PartName when asked for
    // partname.
    EXPECT_EQ(ChainDescription::findText("p", "P"), 0);
}

TEST(ChainDescriptionWords, KeywordValuesMustFollowTheKeywordInParentheses) {
    struct Case {
        const char* keyword;
        const char* line;
        // Where the keyword starts, counted from 1, or 0 when no value was taken. The value is
        // compared only when this is not 0.
        int position;
        const char* value;
        const char* info;
    };
    // "Device " takes 7 characters, so PartName starts at 8; its part number ends at 26, the
    // parenthesis is 27 and a blank 28, so Path starts at 29. Quotes and inner parentheses are
    // dropped from a value: OpMask(1) becomes OPMASK1. Empty parentheses give 0 and a message,
    // whereas File("") is found at 1 with an empty value. A blank before the parenthesis, or a
    // FILE inside /files/, gives 0 without a message.
    const Case cases[] = {
        {"PARTNAME", "Device PartName(EP2C35F672) Path(\"C:/work/\")", 8, "EP2C35F672", ""},
        {"PATH", "Device PartName(EP2C35F672) Path(\"C:/work/\")", 29, "C:/WORK/", ""},
        {"partname", "PartName(ep1c6)", 1, "EP1C6", ""},
        {"PARTNAME", "PartName (EP1C6)", 0, "", ""},
        {"ACTIONCODE", "P ActionCode()", 0, "", "Error: Invalid Action Code!\n"},
        {"PATH", "Path() File(\"x\")", 0, "", "Error: Invalid Action Code!\n"},
        {"FILE", "Path(\"C:/files/\") File(\"top.sof\")", 0, "", ""},
        {"FILE", "File(\"\")", 1, "", ""},
        {"FILE", "File(\"a.sof\"", 0, "", ""},  // no closing parenthesis on the line
        {"PATH", "Path(\"C:/My Designs/\")", 1, "C:/MY DESIGNS/", ""},
        {"MFRSPEC", "MfrSpec(OpMask(1))", 1, "OPMASK1", ""},
        {"INSTRUCTIONREG", "Device InstructionReg(8);", 8, "8", ""},
        {"FILE", "Device PartName(X);", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RecordingSink sink;
        ChainDescription reader(&sink);
        std::string line = c.line;
        // The old text shows that a found keyword replaces the value outright: File("") has to
        // leave an empty string here, not "stale".
        std::string value = "stale";
        EXPECT_EQ(reader.extractKeywordValue(c.keyword, line, value), c.position);
        if (c.position != 0) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(sink.allInfoText(), c.info);
        // The line is passed by reference and comes back upper-cased, also when the keyword was
        // not found. Stored paths and names are therefore upper-case, which code that opens the
        // files has to allow for.
        for (char ch : line) {
            EXPECT_FALSE(ch >= 'a' && ch <= 'z') << "line not upper-cased: " << line;
        }
    }
}

TEST_F(DescriptionFixture, ATwoLineEntryAndTheSameEntryOnOneLineGiveTheSameDevice) {
    const std::string twoLines =
        "JedecChain;\n"
        "\tFileRevision(JESD32A);\n"
        "\tP ActionCode(Cfg)\n"
        "\t\tDevice PartName(EP2C35F672) Path(\"C:/work/\") File(\"top.sof\") "
        "MfrSpec(OpMask(1));\n"
        "ChainEnd;\n";
    const std::string oneLine =
        "JedecChain;\n"
        "P ActionCode(Cfg) Device PartName(EP2C35F672) Path(\"C:/work/\") File(\"top.sof\") "
        "MfrSpec(OpMask(1));\n"
        "ChainEnd;\n";
    for (const std::string& content : {twoLines, oneLine}) {
        ASSERT_EQ(describe(content), 0);
        EXPECT_EQ(reader.deviceCount(), 1);
        EXPECT_EQ(device(1).action, 'P');
        EXPECT_EQ(device(1).partname, "EP2C35F672");
        EXPECT_EQ(device(1).path, "C:/WORK/");
        EXPECT_EQ(device(1).file, "TOP.RBF");
        // The length, the IDCODE and the two sequence numbers 483 and 296 come from the device
        // table by part name; the description holds none of them.
        EXPECT_EQ(device(1).inst_len, 10);
        EXPECT_EQ(device(1).idcode, 0x020B40DDu);
        // The index counts from 0 and the printed family number from 1, so 11 here is the (12)
        // behind CYCLONE II below.
        EXPECT_EQ(reader.familyIndex(), 11);
        const std::string name = (folder.path() / "chain.cdf").string();
        // Comparing the whole text also fixes its order: opening line, family, header, then the
        // device. The IDCODE is printed in hex without its leading zero, 0x020B40DD as 20B40DD.
        EXPECT_EQ(sink.allInfoText(),
                  "Info: Chain Description File: \"" + name +
                      "\" opened..\n"
                      "family: CYCLONE II(12)\n" +
                      kListingHeader +
                      "Debug: (1)483 (2)296 (3)P (4)EP2C35F672 (5)C:/WORK/ (6)TOP.RBF (7)10 "
                      "(8)20B40DD\n");
        EXPECT_EQ(sink.logText(), "");
    }
}

TEST_F(DescriptionFixture, EntryMarkersAndActionCodes) {
    // A lower-case marker starts no entry: the device line after it is ignored.
    EXPECT_EQ(describe("p ActionCode(Cfg)\nDevice PartName(EP2C35F672);\n"), -1);
    EXPECT_EQ(sink.logText(), "");

    // The action follows the code and not the marker: P with Ign gives 'B', and N with Cfg gives
    // 'P'.
    ASSERT_EQ(describe("P ActionCode(Ign)\nDevice PartName(EP1C6Q240);\n"), 0);
    EXPECT_EQ(device(1).action, 'B');

    ASSERT_EQ(describe("N ActionCode(Cfg)\nDevice PartName(EP1C6Q240);\n"), 0);
    EXPECT_EQ(device(1).action, 'P');

    // An unknown code refuses the whole description before the listing is printed, hence no
    // "Debug:" text. The message quotes the code upper-cased.
    EXPECT_EQ(describe("P ActionCode(Prog)\nDevice PartName(EP2C35F672);\n"), -1);
    EXPECT_TRUE(infoHas("\nError: Invalid ActionCode: PROG\n"));
    EXPECT_FALSE(infoHas("Debug:"));

    // Empty parentheses: the action stays unset and the device still counts.
    ASSERT_EQ(describe("P ActionCode()\nDevice PartName(EP1C6Q240);\n"), 0);
    EXPECT_TRUE(infoHas("Error: Invalid Action Code!\n"));
    EXPECT_EQ(reader.deviceCount(), 1);
    // 0 is neither 'P' nor 'B', and the listing shows nothing after (3) for it.
    EXPECT_EQ(device(1).action, 0);
    EXPECT_TRUE(infoHas("Debug: (1)194 (2)121 (3) (4)EP1C6Q240 (5) (6) (7)10 (8)20820DD\n"));

    // The only entry ends with the file, before its device line: no device, no message.
    EXPECT_EQ(describe("JedecChain;\nP ActionCode(Cfg)"), -1);
    // A result of -1 with an empty log is how "no device" shows, so a caller that wants words for
    // it has to supply them itself.
    EXPECT_EQ(sink.logText(), "");
    EXPECT_EQ(describe(""), -1);
}

TEST_F(DescriptionFixture, FileNamesTurnFromSofToRbf) {
    struct Case {
        const char* written;
        const char* stored;
    };
    // Only a .sof ending is exchanged, in whatever letter case it is written. In ".sof" nothing
    // stands before the dot, so the name is kept apart from the upper-casing.
    const Case cases[] = {{"design.sof", "DESIGN.RBF"},
                          {"a.SoF", "A.RBF"},
                          {".sof", ".SOF"},
                          {"x.rbf", "X.RBF"},
                          {"sub\\b.sof", "SUB\\B.RBF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ASSERT_EQ(describe(std::string("P ActionCode(Cfg)\nDevice PartName(EP1C6Q240) File(\"") +
                           c.written + "\");\n"),
                  0);
        EXPECT_EQ(device(1).file, c.stored);
    }
}

TEST_F(DescriptionFixture, OnlyTheFirstOccurrenceOfAKeywordCounts) {
    // The keywords of one device may stand on different lines: the path is taken from the line
    // after the part name. The first FILE on that line is inside C:/FILES/, so top.sof is not
    // reached and the name given earlier stays.
    ASSERT_EQ(describe("P ActionCode(Cfg)\n"
                       "Device PartName(EP1C6Q240) File(\"first.rbf\")\n"
                       "Path(\"C:/files/\") File(\"top.sof\");\n"),
              0);
    EXPECT_EQ(device(1).path, "C:/FILES/");
    EXPECT_EQ(device(1).file, "FIRST.RBF");
}

TEST_F(DescriptionFixture, InstructionLengthsComeFromTheTableOrTheKeyword) {
    // An explicit length overrides the table's, also with a value that is no number.
    EXPECT_EQ(describe("P ActionCode(Cfg)\nDevice PartName(EP2C35F672) InstructionReg(abc);\n"),
              -1);
    EXPECT_EQ(sink.logText(), std::string(RecordingSink::kStamp) +
                                  "Error: JTAG instruction length of device #0 NOT specified!\n");

    // A negative number counts as no length, just like abc. Both refusals hit a part for which the
    // table has a length, 10, that would have served had the keyword been left out.
    EXPECT_EQ(describe("P ActionCode(Cfg)\nDevice PartName(EP2C35F672) InstructionReg(-4);\n"), -1);
    EXPECT_NE(sink.logText().find("device #0 NOT specified!"), std::string::npos);

    // A foreign second device needs a length of its own; the first starts at 10.
    const std::string chain =
        "P ActionCode(Ign)\nDevice PartName(XC2C64A);\n"
        "P ActionCode(Ign)\nDevice PartName(XC9572XL)%s;\n"
        "P ActionCode(Cfg)\nDevice PartName(EP3C16F484) File(\"a.rbf\");\n";
    // The %s is only a marker for std::string::replace, no printf format. The two chains differ in
    // nothing but the text put in its place.
    std::string without = chain;
    without.replace(without.find("%s"), 2, "");
    EXPECT_EQ(describe(without), -1);
    EXPECT_NE(sink.logText().find("Error: JTAG instruction length of device #1 NOT specified!"),
              std::string::npos);

    std::string with = chain;
    with.replace(with.find("%s"), 2, " InstructionReg(8)");
    ASSERT_EQ(describe(with), 0);
    EXPECT_EQ(reader.deviceCount(), 3);
    const std::vector<std::int32_t> lengths(reader.instLengths().begin(),
                                            reader.instLengths().begin() + 3);
    EXPECT_EQ(lengths, (std::vector<std::int32_t>{10, 8, 10}));
    // The record keeps 0 for the unknown first part, although the length list holds the starting
    // value 10 for it. The two must not be used for one another.
    EXPECT_EQ(device(1).inst_len, 0);
    EXPECT_EQ(device(2).inst_len, 8);
    EXPECT_TRUE(infoHas("Debug: (1)0 (2)0 (3)B (4)XC9572XL (5) (6) (7)8 (8)0\n"));
}

TEST_F(DescriptionFixture, NothingCarriesOverFromAnEarlierDescription) {
    ASSERT_EQ(describe("P ActionCode(Cfg)\nDevice PartName(EP1C6Q240);\n"
                       "P ActionCode(Cfg)\nDevice PartName(FOREIGN) InstructionReg(8) "
                       "Path(\"/old/\") File(\"old.rbf\");\n"),
              0);
    // FOREIGN leaves the index alone, so 8 comes from EP1C6Q240. In the last description of this
    // test, where FOREIGN stands by itself, the index is 0, so it is cleared between readings.
    EXPECT_EQ(reader.familyIndex(), 8);
    // The same second device without its length must be refused, not given the old 8.
    EXPECT_EQ(describe("P ActionCode(Cfg)\nDevice PartName(EP1C6Q240);\n"
                       "P ActionCode(Cfg)\nDevice PartName(FOREIGN);\n"),
              -1);
    EXPECT_NE(sink.logText().find("device #1 NOT specified!"), std::string::npos);
    // This description gives its second device no Path or File. Even though it was refused, its
    // record must not show the /OLD/ and OLD.RBF of the reading before.
    EXPECT_EQ(device(2).path, "");
    EXPECT_EQ(device(2).file, "");

    // As the only device, FOREIGN is first in the chain and needs no length of its own.
    ASSERT_EQ(describe("P ActionCode(Cfg)\nDevice PartName(FOREIGN);\n"), 0);
    EXPECT_EQ(reader.familyIndex(), 0);
    EXPECT_EQ(reader.instLengths()[0], 10);
}

TEST_F(DescriptionFixture, DescriptionsBeyondTheFixedFieldsAreRefusedNamingTheLine) {
    std::string eleven = "JedecChain;\n";
    for (int i = 0; i < 11; ++i) {
        eleven += "P ActionCode(Cfg)\nDevice PartName(EP1C6Q240);\n";
    }
    EXPECT_EQ(describe(eleven), -1);
    EXPECT_NE(sink.logText().find("Error: Chain Description File line 22: more than 10 devices"),
              std::string::npos)
        << sink.logText();

    std::string ten = "JedecChain;\n";
    for (int i = 0; i < 10; ++i) {
        ten += "P ActionCode(Cfg)\nDevice PartName(EP1C6Q240);\n";
    }
    ASSERT_EQ(describe(ten), 0);
    EXPECT_EQ(reader.deviceCount(), 10);

    struct Case {
        std::string keyword;
        std::size_t longest;
        const char* message;
    };
    const Case cases[] = {
        {"PartName", 19, "Error: Chain Description File line 2: PARTNAME value longer than 19"},
        {"Path", 99, "Error: Chain Description File line 2: PATH value longer than 99"},
        {"File", 42, "Error: Chain Description File line 2: FILE value longer than 42"},
        {"InstructionReg", 99,
         "Error: Chain Description File line 2: INSTRUCTIONREG value longer than 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        // InstructionReg(10) stands first on the line below. In the last row the keyword is
        // therefore there twice, and the first one gives the length, not the 99 digits.
        const std::string fits(c.longest, '1');
        const std::string tooLong(c.longest + 1, '1');
        EXPECT_EQ(describe("P ActionCode(Cfg)\nDevice InstructionReg(10) " + c.keyword + "(" +
                           fits + ");\n"),
                  0)
            << sink.logText();
        EXPECT_EQ(describe("P ActionCode(Cfg)\nDevice " + c.keyword + "(" + tooLong + ");\n"), -1);
        EXPECT_NE(sink.logText().find(c.message), std::string::npos) << sink.logText();
        EXPECT_FALSE(infoHas("Debug:"));
    }

    // 1024 bits is the longest instruction accepted, and 1025 is refused.
    EXPECT_EQ(describe("P ActionCode(Cfg)\nDevice PartName(X) InstructionReg(1024);\n"), 0);
    EXPECT_EQ(describe("P ActionCode(Cfg)\nDevice PartName(X) InstructionReg(1025);\n"), -1);
    EXPECT_NE(sink.logText().find("Error: Chain Description File line 2: instruction length 1025 "
                                  "exceeds 1024 bits!"),
              std::string::npos);
    // Twenty nines are more than a 64-bit integer can hold; such a length must be refused and not
    // wrap round to a small one.
    EXPECT_EQ(describe("P ActionCode(Cfg)\nDevice InstructionReg(99999999999999999999);\n"), -1);

    // The first line has 2 + 5000 + 2 = 5004 characters. The limit holds for a line that names no
    // device, too.
    EXPECT_EQ(describe("/*" + std::string(5000, '*') +
                       "*/\nP ActionCode(Cfg)\n"
                       "Device PartName(EP1C6Q240);\n"),
              -1);
    EXPECT_NE(sink.logText().find("Error: Chain Description File line 1 is longer than 4096"),
              std::string::npos);
}

TEST_F(DescriptionFixture, LongLinesAreReadWhole) {
    // A keyword beyond the 160th character of its line is still found.
    const std::string path = "C:/" + std::string(90, 'd') + "/";
    ASSERT_EQ(describe("P ActionCode(Cfg)\n\t\tDevice PartName(EP1C6Q240) Path(\"" + path +
                       "\") File(\"design_with_a_long_name.sof\") MfrSpec(OpMask(1));\n"),
              0);
    EXPECT_EQ(device(1).file, "DESIGN_WITH_A_LONG_NAME.RBF");
    EXPECT_EQ(device(1).path.size(), path.size());
}

TEST_F(DescriptionFixture, AFileThatCannotBeOpenedIsReportedInTheLog) {
    const std::string missing = (folder.path() / "missing.cdf").string();
    EXPECT_EQ(reader.describeChain(missing), -1);
    EXPECT_EQ(sink.logText(), std::string(RecordingSink::kStamp) +
                                  "Error: Could not open Chain Description File (CDF): \"" +
                                  missing + "\"!\n");
    // A directory must be refused like an absent file. On some platforms opening one for reading
    // succeeds, and only the first read fails.
    sink.reset();
    EXPECT_EQ(reader.describeChain(folder.path().string()), -1);
    EXPECT_NE(sink.logText().find("Could not open Chain Description File"), std::string::npos);
}

TEST_F(DescriptionFixture, HostileBytesNeverCrashTheReader) {
    // Fragments of real entries mixed with control bytes, NULs and unbalanced brackets.
    const std::vector<std::string> pieces = {"P ",
                                             "N ",
                                             "ActionCode(",
                                             "Cfg",
                                             "Ign",
                                             ")",
                                             "(",
                                             ";",
                                             "\n",
                                             "\r\n",
                                             "\t",
                                             "\"",
                                             "PartName(",
                                             "EP1C6Q240",
                                             "Path(",
                                             "File(",
                                             ".sof",
                                             "InstructionReg(",
                                             "-7",
                                             "999999999999",
                                             std::string(1, '\0'),
                                             "\xff\xfe",
                                             "()",
                                             "))((",
                                             "     "};
    // A fixed start value gives the same rounds on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 200; ++round) {
        std::string content;
        const int length = static_cast<int>(seed % 200);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after few steps, so the index is taken from
            // bit 8 upward.
            content += pieces[(seed >> 8) % pieces.size()];
        }
        // One more step between rounds. When seed % 200 is 0 the loop above does not run, and
        // without this step every later round would be empty as well.
        seed = seed * 1664525u + 1013904223u;
        const int result = describe(content);
        EXPECT_TRUE(result == 0 || result == -1);
        EXPECT_LE(reader.deviceCount(), kMaxChainDevices);
        // Goes over the whole record list and not just the first deviceCount() entries, so what a
        // refused description leaves behind is held to the limits too.
        for (const DeviceRecord& d : reader.chain().devices) {
            EXPECT_LE(d.partname.size(), kMaxPartNameLength);
            EXPECT_LE(d.path.size(), kMaxPathLength);
            EXPECT_LE(d.file.size(), kMaxFileLength);
        }
    }
}

// Real descriptions from public projects: each is read and listed, or refused with one of
// the reader's messages.
TEST(ChainDescriptionRealFiles, EveryRealDescriptionIsListedOrRefused) {
    const std::filesystem::path dir = test::realDataFolder() / "cdf";
    if (!std::filesystem::is_directory(dir)) {
        GTEST_SKIP() << "real data folder not present: " << dir;
    }
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".cdf") {
            continue;
        }
        ++seen;
        SCOPED_TRACE(entry.path().filename().string());
        // A new sink and reader for each file, so that a refusal is not explained by texts or
        // records of the file before.
        RecordingSink sink;
        ChainDescription reader(&sink);
        const int result = reader.describeChain(entry.path().string());
        const std::string info = sink.allInfoText();
        EXPECT_NE(info.find("\" opened..\n"), std::string::npos);
        if (result == 0) {
            ASSERT_GE(reader.deviceCount(), 1);
            EXPECT_NE(info.find(kListingHeader), std::string::npos);
            std::size_t lines = 0;
            for (std::size_t p = info.find("Debug: (1)"); p != std::string::npos;
                 p = info.find("Debug: (1)", p + 1)) {
                ++lines;
            }
            EXPECT_EQ(lines, 1u + static_cast<std::size_t>(reader.deviceCount()));
        } else {
            EXPECT_EQ(result, -1);
            const std::string log = sink.logText();
            // The last alternative is the quiet one: no device was found, so -1 comes with an
            // empty log.
            EXPECT_TRUE(log.find("NOT specified!") != std::string::npos ||
                        log.find("Error: Chain Description File line") != std::string::npos ||
                        info.find("Invalid ActionCode") != std::string::npos ||
                        (log.empty() && reader.deviceCount() == 0))
                << log << info;
        }
    }
    // Keeps a folder that exists but holds next to nothing from passing.
    EXPECT_GE(seen, 5);
}

TEST(ChainDescriptionRealFiles, TheKnownRealDescriptionsGiveTheirChains) {
    const std::filesystem::path dir = test::realDataFolder() / "cdf";
    if (!std::filesystem::is_directory(dir)) {
        GTEST_SKIP() << "real data folder not present: " << dir;
    }
    {
        // A MAX II part the table does not know: bypassed, the first length is the default
        // 10, and the first FILE of the upper-cased line stands inside OUTPUT_FILES/.
        RecordingSink sink;
        ChainDescription reader(&sink);
        ASSERT_EQ(reader.describeChain((dir / "button_led.cdf").string()), 0);
        EXPECT_NE(sink.allInfoText().find(
                      "Debug: (1)0 (2)0 (3)B (4)EPM240T100 "
                      "(5)C:/USERS/OLAOLUWA/DESKTOP/VHDL/INTEL_FPGA_PROJECTS/BUTTON_LED/"
                      "OUTPUT_FILES/ (6) (7)0 (8)0\n"),
                  std::string::npos)
            << sink.allInfoText();
    }
    {
        RecordingSink sink;
        ChainDescription reader(&sink);
        ASSERT_EQ(reader.describeChain((dir / "karabas_pro_ep4ce10.cdf").string()), 0);
        ASSERT_EQ(reader.deviceCount(), 2);
        const auto& d = reader.chain().devices;
        EXPECT_EQ(d[0].partname, "EPM3128A");
        EXPECT_EQ(d[0].action, 'B');
        EXPECT_EQ(d[1].partname, "EP4CE10E22");
        EXPECT_EQ(d[1].action, 'P');
        EXPECT_EQ(d[1].idcode, 0x020F10DDu);
        EXPECT_EQ(d[1].path, "C:/HOBBY/KARABAS-PRO/FIRMWARE/SRC/FPGA/PROFI/SYN/EP4CE10/");
        EXPECT_EQ(d[1].file, "KARABAS_PRO_EP4CE10.RBF");
        // The table lists EP4CE10E22 under ARRIA II GX, so this index and the printed family must
        // not be taken for the part's real family.
        EXPECT_EQ(reader.familyIndex(), 20);
        EXPECT_NE(sink.allInfoText().find("family: ARRIA II GX(21)\n"), std::string::npos);
    }
    {
        RecordingSink sink;
        ChainDescription reader(&sink);
        ASSERT_EQ(reader.describeChain((dir / "karabas_pro_ep4ce6_tda1543.cdf").string()), 0);
        ASSERT_EQ(reader.deviceCount(), 2);
        const auto& d = reader.chain().devices;
        EXPECT_EQ(d[0].path, "../EPM3128/");
        // A .pof is kept, upper-cased; only .sof turns into .RBF. Relative folders are stored as
        // they stand, not resolved.
        EXPECT_EQ(d[0].file, "KARABAS_PRO_CPLD.POF");
        EXPECT_EQ(d[0].action, 'B');
        EXPECT_EQ(d[1].partname, "EP4CE6E22");
        EXPECT_EQ(d[1].path, "./");
        EXPECT_EQ(d[1].file, "");
    }
    {
        // Written with CR LF line ends.
        RecordingSink sink;
        ChainDescription reader(&sink);
        ASSERT_EQ(reader.describeChain((dir / "uart_tx.cdf").string()), 0);
        EXPECT_EQ(reader.chain().devices[0].partname, "EPM240T100");
    }
}

}  // namespace
}  // namespace fennick
