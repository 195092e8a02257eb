#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fennick {

// The window's language, chosen the way gettext programs choose it: LANGUAGE (a list
// separated by colons) first, then the first of LC_ALL, LC_MESSAGES and LANG that is set.
// The first entry that names a language with a catalogue wins; an entry naming English (or
// the C / POSIX locale) means English. The answer is a catalogue's language ("ja") or
// empty for English, the language the window is written in.
std::string chooseLanguage(const std::function<std::string(const char* name)>& environment,
                           const std::vector<std::string>& catalogues);

// The languages this program has catalogues for.
const std::vector<std::string>& catalogueLanguages();

// Loads the window's catalogue for `language` (empty: English, no catalogue) with the
// toolkit's translations, looking in share/locale beside the program (../share/locale from
// its bin folder, or share/locale in its own folder as on Windows). False when the
// catalogue was not found; the window then shows English.
bool useLanguage(const std::string& language);

// Chooses the language from the environment (on Windows, from the system's preferred
// languages when the variables are not set) and loads it.
bool useLanguageOfTheDesktop();

// Texts that tr() looked up while a catalogue was in use and did not find in it.
std::vector<std::string> untranslatedTexts();
void clearUntranslatedTexts();

}  // namespace fennick
