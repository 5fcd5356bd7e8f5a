#ifndef KELTO_FONTTEXT_H
#define KELTO_FONTTEXT_H

// The records and style flags of the font system's text half (Kelto_Font_System in
// kelto_font.h): wrapping, justifying, aligning, clipping and drawing wide text.

#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"

class Kelto_Font;
class Kelto_Font_CharData;
class Kelto_Font_GlyphPage;
class Kelto_Font_SpecialEffectsSettings;

enum Kelto_Font_StyleFlags : u32
{
    KELTO_FONT_NORMALISED = 0x1,
    KELTO_FONT_CENTRE_X = 0x4,
    KELTO_FONT_RIGHT_ALIGN = 0x8,
    KELTO_FONT_CAMERA_VIEWPORT = 0x10,
    KELTO_FONT_BOTTOM_ALIGN = 0x20,
    KELTO_FONT_CENTRE_Y = 0x40,
    KELTO_FONT_WRAP = 0x80,
    KELTO_FONT_IN_RECT = 0x100,
    KELTO_FONT_UPPER_CASE = 0x200,
    KELTO_FONT_LAYOUT_ONLY = 0x400,
    KELTO_FONT_JUSTIFY = 0x800,
    KELTO_FONT_FORMATTED = 0x1000,
    KELTO_FONT_SHADOW = 0x2000,
    KELTO_FONT_SHADOW_LIGHT = 0x4000,
    KELTO_FONT_SNAP = 0x10000,
};

// Opens and closes a text's size prefix.
static const Kelto_UnicodeChar KELTO_FONT_SIZE_SPECIAL_CHAR = 0xE000;
// Formatted texts are cut to this many characters.
static const u32 KELTO_FONT_PRINTF_CHARS = 255;

// A text drawn through the special-effects callback, laid out as Kelto_Font_System::DrawText.
struct Kelto_Font_TextWithEffects
{
    const Kelto_UnicodeChar* m_wszText = nullptr;
    const Kelto_Rect* m_pxClip = nullptr;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fLineSpacing = 1.0f;
    float m_fScale = 1.0f;
    u32 m_uColour = 0xFFFFFFFF;
    u32 m_uFlags = 0;
    const Kelto_Rect* m_pxLayout = nullptr;
    Kelto_Font_SpecialEffectsSettings* m_pxSpecialEffectsSettings = nullptr;
};

// One character handed to the special-effects callback.
struct Kelto_Font_EffectCharData
{
    const Kelto_Font* m_pxFont = nullptr;
    Kelto_UnicodeChar m_cCharacter = 0;
    const Kelto_Rect* m_pxClip = nullptr;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fScale = 1.0f;
    u32 m_uFlags = 0;
    const Kelto_Font_GlyphPage* m_pxPage = nullptr;
    const Kelto_Font_CharData* m_pxGlyph = nullptr;
    u32 m_uColour = 0;
    u32 m_uCharacterCount = 0;
    u32 m_uTextLength = 0;
    u32 m_uLineStart = 0;
    u32 m_uLineEnd = 0;
    bool m_bIsCursor = false;
    bool m_bGameHook = false;
    Kelto_Font_SpecialEffectsSettings* m_pxSpecialEffectsSettings = nullptr;
};

#endif
