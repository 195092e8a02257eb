/*
 * Picks the interface language from the environment or, on Windows, the desktop settings, loads
 * its message catalogue through wxWidgets and translates texts on request. The startup path runs
 * from useLanguageOfTheDesktop through chooseLanguage, which only computes a language code, to
 * useLanguage, which installs it. An empty code means the source texts are shown as they are.
 * After that, tr looks up each text and records those the catalogue lacks until the language is
 * set again.
 */
#include "app/Language.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <set>

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

#include "ui/WxText.h"

namespace fennick {

namespace {

constexpr const char* kDomain = "fennick";

// "ja_JP.UTF-8@mod" -> "ja".
std::string languagePart(const std::string& entry) {
    // Without a separator, find_first_of gives npos and substr keeps the whole entry; '-' covers
    // tags such as "ja-JP".
    const std::size_t end = entry.find_first_of("_.@-");
    std::string language = entry.substr(0, end);
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return language;
}

std::mutex& missesMutex() {
    static std::mutex mutex;
    return mutex;
}

// A set, so a text that is missed on every redraw is kept once. Hold missesMutex for every access.
std::set<std::string>& misses() {
    static std::set<std::string> texts;
    return texts;
}

// Empty until a catalogue has loaded; tr uses that to skip the lookup.
std::string& languageInUse() {
    static std::string language;
    return language;
}

}  // namespace

const std::vector<std::string>& catalogueLanguages() {
    static const std::vector<std::string> languages = {"ja"};
    return languages;
}

// The first entry that decides wins: "fr:ja" gives "ja" when only "ja" has a catalogue, while
// "en:ja" gives an empty result because English needs none.
std::string chooseLanguage(const std::function<std::string(const char* name)>& environment,
                           const std::vector<std::string>& catalogues) {
    std::vector<std::string> entries;
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment(name);
        if (!locale.empty()) {
            break;
        }
    }
    // As in gettext, LANGUAGE counts only where a locale is set at all.
    const std::string list = environment("LANGUAGE");
    if (!list.empty() && locale != "C" && locale != "POSIX") {
        std::size_t start = 0;
        while (start <= list.size()) {
            // With no further colon, end becomes the list's size, so start passes it and the loop
            // stops. Empty items, as in "ja::en", are skipped.
            const std::size_t end = std::min(list.find(':', start), list.size());
            if (end > start) {
                entries.push_back(list.substr(start, end - start));
            }
            start = end + 1;
        }
    }
    // The locale comes after the LANGUAGE items, so it counts only when none of them decided.
    if (!locale.empty()) {
        entries.push_back(locale);
    }
    for (const std::string& entry : entries) {
        if (entry == "C" || entry == "POSIX" || entry.rfind("C.", 0) == 0) {
            return {};
        }
        const std::string language = languagePart(entry);
        if (language == "en") {
            return {};
        }
        if (std::find(catalogues.begin(), catalogues.end(), language) != catalogues.end()) {
            return language;
        }
    }
    return {};
}

bool useLanguage(const std::string& language) {
    // Lookup prefixes are global in wxWidgets and outlive the translations object, so they are
    // added on the first call only.
    static bool prefixesAdded = false;
    if (!prefixesAdded) {
        prefixesAdded = true;
        const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
        // Installed: <prefix>/bin/fennick and <prefix>/share/locale; a build folder has the
        // same layout (src/fennick, share/locale).
        wxFileName beside(program.GetPath(), wxString());
        beside.RemoveLastDir();
        beside.AppendDir("share");
        beside.AppendDir("locale");
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(beside.GetPath());
        // Windows: share\locale in the program's own folder.
        wxFileName inside(program.GetPath(), wxString());
        inside.AppendDir("share");
        inside.AppendDir("locale");
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(inside.GetPath());
    }
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);  // owns it; replaces (and deletes) the one before
    clearUntranslatedTexts();
    // Cleared before loading, so after a failed load tr returns the source texts.
    languageInUse().clear();
    if (language.empty()) {
        return true;
    }
    translations->SetLanguage(wxString::FromUTF8(language));
    // The language argument tells wxWidgets which language the source texts are written in.
    if (!translations->AddCatalog(kDomain, wxLANGUAGE_ENGLISH_US)) {
        return false;
    }
    languageInUse() = language;
    return true;
}

bool useLanguageOfTheDesktop() {
    const auto environment = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    std::string language = chooseLanguage(environment, catalogueLanguages());
#if defined(__WXMSW__)
    // Windows desktops say their language in their settings, not in the environment.
    if (language.empty() && environment("LANGUAGE").empty() && environment("LANG").empty() &&
        environment("LC_ALL").empty()) {
        // Only the first preferred language is tried, handed over as if it were LANG; the break
        // keeps a lower-ranked one from overriding it.
        for (const wxString& preferred : wxUILocale::GetPreferredUILanguages()) {
            const std::string chosen = chooseLanguage(
                [&](const char* name) {
                    return std::string(name) == "LANG" ? fromWx(preferred) : std::string();
                },
                catalogueLanguages());
            if (!chosen.empty()) {
                language = chosen;
            }
            break;
        }
    }
#endif
    return useLanguage(language);
}

wxString tr(const char* utf8) {
    const wxString text = wxString::FromUTF8(utf8);
    wxTranslations* translations = wxTranslations::Get();
    if (translations == nullptr || languageInUse().empty() || text.empty()) {
        return text;
    }
    if (const wxString* found = translations->GetTranslatedString(text, kDomain)) {
        return *found;
    }
    {
        // The lock covers the recording only, not the lookup above.
        std::lock_guard<std::mutex> lock(missesMutex());
        misses().insert(utf8);
    }
    return text;
}

std::vector<std::string> untranslatedTexts() {
    std::lock_guard<std::mutex> lock(missesMutex());
    // The copy is built while the lock is held, so the caller gets its own sorted list.
    return {misses().begin(), misses().end()};
}

void clearUntranslatedTexts() {
    std::lock_guard<std::mutex> lock(missesMutex());
    misses().clear();
}

}  // namespace fennick
