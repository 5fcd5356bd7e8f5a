/*
 * Answers the font hooks with constants and keeps no state, so the calls may come in any order.
 */
#include "project/talmor/game/independent/core/talmor_font_hooks.h"

void Talmor_Font_Initialise() {}

void Talmor_Font_Shutdown() {}

bool Talmor_Font_DrawGlyphHook(const void*)
{
    return false;
}

const Kelto_Font_CharData* Talmor_Font_GetSpecialCharData(Kelto_UnicodeChar, const Kelto_Font_GlyphPage**)
{
    // The page output is left unwritten.
    return nullptr;
}

float Talmor_Font_GetExtraKerning(Kelto_UnicodeChar, Kelto_UnicodeChar)
{
    return 0.0f;
}

float Talmor_Font_GetCharWidthOverride(Kelto_UnicodeChar)
{
    return 0.0f;
}

Kelto_UnicodeChar Talmor_Font_GetFallbackChar()
{
    return u'?';
}
