#pragma once

// Marks a text that the window shows (a page's caption or description, a tab's title) for
// the translation catalogues (po/). The core shows and translates nothing itself: the
// marker leaves the text as it is, and the window looks it up in the catalogue of its
// language when it shows it.
#define FENNICK_TEXT(text) text
