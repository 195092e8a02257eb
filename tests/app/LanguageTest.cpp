// The window's language: chosen from the environment as gettext programs choose, Japanese
// from the catalogue, every text of the window in it, the log's lines still English.
#include "app/Language.h"

#include <map>

#include "GuiTestSupport.h"
#include "jobs/MethodTable.h"

namespace fennick::test {
namespace {

TEST(Language, ChosenFromTheEnvironmentAsUsersExpect) {
    struct Case {
        std::map<std::string, std::string> environment;
        const char* chosen;
    };
    const Case cases[] = {
        {{}, ""},
        {{{"LANG", "ja_JP.UTF-8"}}, "ja"},
        {{{"LANG", "ja_JP.eucJP"}}, "ja"},
        {{{"LANG", "de_DE.UTF-8"}}, ""},
        {{{"LANG", "en_US.UTF-8"}}, ""},
        {{{"LANG", "C.UTF-8"}}, ""},
        // LANGUAGE comes first, in its order; English ends the search.
        {{{"LANGUAGE", "ja:en"}, {"LANG", "en_US.UTF-8"}}, "ja"},
        {{{"LANGUAGE", "fr:ja"}, {"LANG", "de_DE.UTF-8"}}, "ja"},
        {{{"LANGUAGE", "en:ja"}, {"LANG", "ja_JP.UTF-8"}}, ""},
        {{{"LANGUAGE", "de"}, {"LANG", "ja_JP.UTF-8"}}, "ja"},
        // ... but not under the C locale, as in gettext.
        {{{"LANGUAGE", "ja"}, {"LANG", "C"}}, ""},
        // LC_ALL before LC_MESSAGES before LANG.
        {{{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, "ja"},
        {{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, ""},
        {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, "ja"},
    };
    for (const Case& c : cases) {
        const std::string chosen = chooseLanguage(
            [&](const char* name) {
                const auto found = c.environment.find(name);
                return found == c.environment.end() ? std::string() : found->second;
            },
            catalogueLanguages());
        std::string said;
        for (const auto& [name, value] : c.environment) {
            said += name + "=" + value + " ";
        }
        EXPECT_EQ(chosen, c.chosen) << said;
    }
}

// A window built in Japanese.
class JapaneseWindow : public DialogTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(useLanguage("ja")) << "the ja catalogue was not found beside the program";
        DialogTest::SetUp();
    }
    void TearDown() override {
        DialogTest::TearDown();
        useLanguage("");
    }
};

TEST_F(JapaneseWindow, EveryTextOfTheWindowIsInTheCatalogue) {
    // Every page once, so every text has been looked up.
    for (int vendor = 0; vendor < static_cast<int>(c().methodBooks.size()); ++vendor) {
        const int methods =
            vendor == 0 ? 1 : static_cast<int>(c().methodBooks[vendor]->GetPageCount());
        for (int method = 0; method < methods; ++method) {
            showPage(vendor, method);
        }
    }
    EXPECT_EQ(untranslatedTexts(), std::vector<std::string>{});
    EXPECT_EQ(c().download->GetLabelText(), wxString::FromUTF8("ダウンロード"));
    EXPECT_EQ(c().quit->GetLabelText(), wxString::FromUTF8("終了"));
}

// The log's lines are the program's own, in English, whatever the window's language.
TEST_F(JapaneseWindow, TheLogStaysEnglish) {
    showPage(1, 1);
    c().openPortName->SetValue("/dev/ttyACM9");
    c().methods[1].fileName->SetValue("/nonexistent/design.mcs");
    click(c().download);
    waitIdle();
    EXPECT_NE(logText().Find(" Start download. [XILINX:SPI Direct]\n"), wxNOT_FOUND) << logText();
    EXPECT_NE(logText().Find(" File not found:/nonexistent/design.mcs\n"), wxNOT_FOUND);
}

// Each method page says, in both languages, which files it reads, and none claims that
// the program was made from a vendor's application note or reference code.
TEST(Language, PageDescriptionsNameTheirFilesAndClaimNoVendorCode) {
    const char* const claims[] = {
        "based on",           "derived from", "application note", "xapp", "an414", "an418", "an423",
        "embedded_source",
        "\u306b\u57fa\u3065",  // "に基づ"
        "\u53c2\u8003"};       // "参考"
    for (const char* language : {"", "ja"}) {
        ASSERT_TRUE(useLanguage(language));
        for (const MethodRow& row : methodTable()) {
            SCOPED_TRACE(std::string(row.methodTitle) + " " + language);
            ASSERT_NE(row.page.description, nullptr);
            const std::string text = tr(row.page.description).utf8_string();
            for (const char* claim : claims) {
                EXPECT_EQ(wxString::FromUTF8(text).Lower().Find(wxString::FromUTF8(claim)),
                          wxNOT_FOUND)
                    << text;
            }
            bool namesAFile = false;
            for (const std::string& extension : row.extensions) {
                namesAFile = namesAFile || text.find(extension) != std::string::npos;
            }
            EXPECT_TRUE(namesAFile) << text;
        }
    }
    useLanguage("");
}

TEST(Language, EnglishNeedsNoCatalogue) {
    ASSERT_TRUE(useLanguage(""));
    EXPECT_EQ(tr("DOWNLOAD"), "DOWNLOAD");
    EXPECT_TRUE(untranslatedTexts().empty());
}

}  // namespace
}  // namespace fennick::test
