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
};

#endif
