#ifndef KELTO_LOCALISEDTEXT_H
#define KELTO_LOCALISEDTEXT_H

#include "kelto/independent/core/kelto_types.h"

#define KELTO_LT_L_NUM_LANGUAGES 32

// The index of the current language, the console variable "GUIMenu.CurrentLanguage".
class Kelto_LocalisedText
{
public:
    static void Initialise(u32 uLanguage);
    static u32 GetCurrentLanguage();
    static void SetCurrentLanguage(u32 uLanguage);
    static u32* GetCurrentLanguageVariable();

    // Two-letter codes and full names that localised file names are built
    // from. An index outside 0 .. 31 is reported and reads an unused entry.
    static const char* GetLanguageCode(u32 uLanguage);
    static const char* GetLanguageName(u32 uLanguage);
    static const char* const* GetLanguageNames();
    static const char* GetCurrentLanguageCode() { return GetLanguageCode(GetCurrentLanguage()); }
    static const char* GetCurrentLanguageName() { return GetLanguageName(GetCurrentLanguage()); }
    // Nothing to release; called from the engine shutdown.
    static void Shutdown();
};

#endif
