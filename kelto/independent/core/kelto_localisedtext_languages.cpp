/*
 * Maps a language index to its short code and full name through two constant tables, with one
 * shared range check in front of both lookups.
 */
#include "kelto/independent/core/kelto_localisedtext.h"

#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Runs parallel to s_apszLanguageNames: index 2 is "ge" and "german". Change both together.
// Indices 15 to 26 are unused, and 27 to 31 count down from "l4" to "l0".
const char* const s_apszLanguageCodes[KELTO_LT_L_NUM_LANGUAGES] = {
    "en", "fr", "ge", "it", "sp", "ru", "am", "jp", "du", "po", "da", "fi", "no", "cz", "pl", "xx",
    "xx", "xx", "xx", "xx", "xx", "xx", "xx", "xx", "xx", "xx", "xx", "l4", "l3", "l2", "l1", "l0",
};

const char* const s_apszLanguageNames[KELTO_LT_L_NUM_LANGUAGES] = {
    "english",   "french",    "german",    "italian",   "spanish", "russian", "american", "japanese",
    "dutch",     "portuguese", "danish",   "finnish",   "norwegian", "czech", "polish",   "unused",
    "unused",    "unused",    "unused",    "unused",    "unused",  "unused",  "unused",   "unused",
    "unused",    "unused",    "unused",    "language4", "language3", "language2", "language1", "language0",
};
// An index outside the tables reads an unused entry instead of past the end.
const u32 s_uUnusedLanguage = 15;

u32 CheckedLanguage(u32 uLanguage)
{
    KELTO_ASSERT(uLanguage < KELTO_LT_L_NUM_LANGUAGES, "Language index out-of-range!");
    // Index 40 becomes 15, so the lookups return "xx" and "unused".
    return uLanguage < KELTO_LT_L_NUM_LANGUAGES ? uLanguage : s_uUnusedLanguage;
}
} // namespace

const char* Kelto_LocalisedText::GetLanguageCode(u32 uLanguage)
{
    return s_apszLanguageCodes[CheckedLanguage(uLanguage)];
}

const char* Kelto_LocalisedText::GetLanguageName(u32 uLanguage)
{
    return s_apszLanguageNames[CheckedLanguage(uLanguage)];
}

const char* const* Kelto_LocalisedText::GetLanguageNames()
{
    // The table has no end marker; callers must stay below KELTO_LT_L_NUM_LANGUAGES.
    return s_apszLanguageNames;
}

void Kelto_LocalisedText::Shutdown()
{
}
