#ifndef TALMOR_FONT_HOOKS_H
#define TALMOR_FONT_HOOKS_H

// The game's hooks into the engine's font system. The console server draws nothing, so the
// game adds no glyphs, widths or kerning of its own and falls back to '?'.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Font_CharData;
class Kelto_Font_GlyphPage;

void Talmor_Font_Initialise();
void Talmor_Font_Shutdown();
// A replacement for drawing a glyph; asked only while its switch is on, which nothing sets.
bool Talmor_Font_DrawGlyphHook(const void* pxCharData);
// A game glyph looked up before the font's pages; null for none.
const Kelto_Font_CharData* Talmor_Font_GetSpecialCharData(Kelto_UnicodeChar c, const Kelto_Font_GlyphPage** ppxPage);
float Talmor_Font_GetExtraKerning(Kelto_UnicodeChar cFirst, Kelto_UnicodeChar cSecond);
// Used instead of the glyph's width when above 0.
float Talmor_Font_GetCharWidthOverride(Kelto_UnicodeChar c);
// 0 for none.
Kelto_UnicodeChar Talmor_Font_GetFallbackChar();

#endif
