/*
 * Keeps the current language index in one variable shared by the getter, the setter and the
 * command console.
 */
#include "kelto/independent/core/kelto_localisedtext.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

namespace
{
u32 s_uCurrentLanguage = 0;
}

void Kelto_LocalisedText::Initialise(u32 uLanguage)
{
    KELTO_ASSERT(uLanguage < KELTO_LT_L_NUM_LANGUAGES, "Language index out-of-range!");
    // Stored as given; only SetCurrentLanguage limits the value, turning 40 into 31.
    s_uCurrentLanguage = uLanguage;
    Kelto_CommandConsole::AddVar_UInt(u"GUIMenu.CurrentLanguage", GetCurrentLanguageVariable(), 0,
                                      KELTO_LT_L_NUM_LANGUAGES - 1);
}

u32 Kelto_LocalisedText::GetCurrentLanguage()
{
    return s_uCurrentLanguage;
}

void Kelto_LocalisedText::SetCurrentLanguage(u32 uLanguage)
{
    // The console variable's range: 0 to 31.
    s_uCurrentLanguage = uLanguage < KELTO_LT_L_NUM_LANGUAGES ? uLanguage : KELTO_LT_L_NUM_LANGUAGES - 1;
}

u32* Kelto_LocalisedText::GetCurrentLanguageVariable()
{
    // Writes through this pointer bypass the limit in SetCurrentLanguage.
    return &s_uCurrentLanguage;
}
