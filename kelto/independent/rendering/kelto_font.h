#ifndef KELTO_FONT_H
#define KELTO_FONT_H

// Bitmap fonts: up to KELTO_MAX_FONTS loaded at once, each with its glyph pages (one texture
// each), glyph rectangles and an optional kerning table, a current and a default font. The
// font system measures and lays out text with them exactly as a client would; every glyph
// ends in the platform's screen-quad hook, which draws nothing on the console server.
//
// Fonts are added on the loader's thread while nothing draws text; everything else (the
// current font, colour and style, measuring and drawing) is main-thread state.

#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/rendering/kelto_fonttext.h"

class Kelto_Rect;

static const s32 KELTO_MAX_FONTS = 6;
static const u32 KELTO_FONT_NAME_BYTES = 100;
static const u16 KELTO_FONT_NO_KERNING = 0xFFFF;

class Kelto_Font_CharData
{
public:
    // Top-left corner in the page texture (0..1).
    float m_fU = 0.0f;
    float m_fV = 0.0f;
    // Pixels; the cell is this wide and the font's height tall.
    float m_fWidth = 0.0f;
    // Stored with the glyph; nothing here reads them.
    float m_afUnused[2] = {0.0f, 0.0f};
    u16 m_uCharacter = 0;
    // Into the font's kerning array, KELTO_FONT_NO_KERNING for none.
    u16 m_uKerningIndex = KELTO_FONT_NO_KERNING;
};
static_assert(sizeof(Kelto_Font_CharData) == 24, "a glyph is stored as 24 bytes");

class Kelto_Font_GlyphPage
{
public:
    u32 GetNumGlyphs() const { return (u32)m_axGlyphs.size(); }

    char m_szTextureName[KELTO_FONT_NAME_BYTES] = {};
    s32 m_iTextureID = -1;
    // Codes rise through the page.
    std::vector<Kelto_Font_CharData> m_axGlyphs;
    char16_t m_cFirst = 0;
    char16_t m_cLast = 0;
    // Pixels.
    u32 m_uTextureWidth = 0;
    u32 m_uTextureHeight = 0;
};

class Kelto_Font
{
public:
    float GetHeight() const { return m_fHeight; }

    float m_fHeight = 0.0f;
    std::vector<Kelto_Font_GlyphPage> m_axPages;
    // "\fonts\" and the font's name up to its first '.'.
    char m_szFileName[KELTO_FONT_NAME_BYTES] = {};
    float m_fScale = 1.0f;
    // At a glyph's kerning index: the pair count n, then n pairs (second character, offset).
    std::vector<u16> m_auKerning;
    bool m_bFlag = false;
    // A kerning index or pair count from the data that runs past the array is reported once.
    bool m_bBadKerningReported = false;
    // The texture group current when the font joined the table: its pages' textures go with that
    // group, and so does the font.
    s32 m_iTextureGroup = 0;
};

// The loaders' names for the records.
using Kelto_FontGlyph = Kelto_Font_CharData;
using Kelto_FontPage = Kelto_Font_GlyphPage;

class Kelto_Font_System
{
public:
    // Glyph half: the font table, look-ups and single glyphs.
    static void Initialise();
    static void Shutdown();
    // Installs the font readers' target: fonts read from data join the table.
    static void InstallChunkTarget();
    static void DeleteAllFonts();
    // The font becomes current; false (the caller keeps it) when every slot is taken.
    static bool AddFont(Kelto_Font* pxFont);
    static void RemoveFont(s32 iHandle);
    // Removes every font that joined while the texture group was current (a level's fonts when
    // the level goes); the group's textures are left to the group's own reset.
    static void RemoveFontsOfGroup(s32 iTextureGroup);
    // The current font takes the array; one it had before is reported and freed.
    static bool SetKerningData(std::vector<u16>&& rauKerning);
    static void SelectFont(s32 iHandle);
    static void SelectDefaultFont();
    static void SetDefaultFont(s32 iHandle);
    static s32 GetCurrentFontHandle() { return s_iCurrentFont; }
    static s32 GetDefaultFontHandle() { return s_iDefaultFont; }
    static Kelto_Font* GetFont(s32 iHandle);
    static Kelto_Font* GetCurrentFont() { return GetFont(s_iCurrentFont); }
    static bool AreFontsAvailable() { return s_bFontsAvailable; }
    // Set while the GUI draws a pass into its render target.
    static void SetRenderingToTarget(bool bToTarget) { s_bRenderingToTarget = bToTarget; }
    static bool IsRenderingToTarget() { return s_bRenderingToTarget; }
    static s32 FindFontInternal(const char* szName);
    static s32 FindFontInternalByHash(u32 uHash);
    static s32 FindFont(const char* szName);
    static s32 FindFontByHash(u32 uHash);
    static bool IsFontLoaded(const char* szName) { return FindFontInternal(szName) != KELTO_INVALID_HANDLE; }
    static bool IsFontLoadedByHash(u32 uHash) { return FindFontInternalByHash(uHash) != KELTO_INVALID_HANDLE; }
    static float GetFontScale(s32 iHandle);
    static float GetFontHeight();

    static const Kelto_Font_CharData* GetCharData(const Kelto_Font* pxFont, Kelto_UnicodeChar c, u32 uFlags,
                                                  const Kelto_Font_GlyphPage** ppxPage, bool bAssertIfUndefined,
                                                  bool bUseFallback);
    static bool IsCharDefined(const Kelto_Font* pxFont, Kelto_UnicodeChar c);
    static float GetCharWidthUnscaled(Kelto_UnicodeChar c, float fScale);
    static float GetCharWidth(Kelto_UnicodeChar c, float fScale);
    static float GetCharWidth(char c, float fScale) { return GetCharWidth((Kelto_UnicodeChar)(u8)c, fScale); }
    static float GetKerning(Kelto_UnicodeChar cFirst, Kelto_UnicodeChar cSecond, float fScale);
    static float GetStringWidth(const char* szText, float fScale, u32 uMaxChars = 0xFFFFFFFFu);
    static float GetStringWidth(const Kelto_UnicodeChar* wszText, float fScale, u32 uMaxChars = 0xFFFFFFFFu);
    static bool DrawGlyph(const Kelto_Rect* pxClip, float fX, float fY, float fScale, u32 uColour,
                          const Kelto_Font_CharData* pxGlyph, const Kelto_Font_GlyphPage* pxPage);
    static s32 SetTextDrawMode(s32 iMode);
    static u32 GetCurrentColour() { return s_uCurrentColour; }
    static void SetCurrentColour(u32 uColour) { s_uCurrentColour = uColour; }
    static u32 GetCurrentStyle() { return s_uCurrentStyle; }
    static void SetCurrentStyle(u32 uFlags) { s_uCurrentStyle = uFlags; }

    // Text half (layout, measuring and drawing).
    static bool Printf(float fX, float fY, float fScale, u32 uColour, u32 uFlags, const char* szFormat, ...);
    static bool PrintfNoScale(float fX, float fY, u32 uColour, u32 uFlags, const char* szFormat, ...);
    static bool PrintfW(float fX, float fY, float fScale, u32 uColour, u32 uFlags, const Kelto_UnicodeChar* wszFormat,
                        ...);
    static bool PrintfWNoScale(float fX, float fY, u32 uColour, u32 uFlags, const Kelto_UnicodeChar* wszFormat, ...);
    static bool PrintfInRectW(const Kelto_Rect* pxRect, float fX, float fY, float fLineSpacing, float fScale,
                              u32 uColour, u32 uFlags, const Kelto_UnicodeChar* wszFormat, ...);
    static bool PrintfInRect(const Kelto_Rect* pxRect, float fX, float fY, float fLineSpacing, float fScale,
                             u32 uColour, u32 uFlags, const char* szFormat, ...);
    static bool DrawNarrowText(const char* szText, const Kelto_Rect* pxRect, float fX, float fY, float fLineSpacing,
                               float fScale, u32 uColour, u32 uFlags);
    static bool DrawText(const Kelto_UnicodeChar* wszText, const Kelto_Rect* pxClip, float fX, float fY,
                         float fLineSpacing, float fScale, u32 uColour, u32 uFlags, const s32* piCursor = nullptr,
                         const Kelto_Rect* pxLayout = nullptr);
    static bool DrawTextWithEffects(const Kelto_Font_TextWithEffects& rxText);

    static float GetTextHeight(const Kelto_UnicodeChar* wszText, const Kelto_Rect* pxRect, float fLineSpacing,
                               float fScale, u32 uFlags);
    static float GetTextWidth(const Kelto_UnicodeChar* wszText, const Kelto_Rect* pxRect, float fScale, u32 uFlags);
    static float MeasureTextHeight(const Kelto_UnicodeChar* wszText, u32 uFlags, float fLineHeight, float fMaxWidth,
                                   float fScale, float fLineAdvance);
    static float MeasureTextWidth(const Kelto_UnicodeChar* wszText, u32 uFlags, float fMaxWidth, float fScale);
    static const Kelto_UnicodeChar* BreakLine(const Kelto_UnicodeChar* wszText, float fMaxWidth, float fScale,
                                              float* pfLineWidth, s32* piWords, bool* pbHyphenated);
    static const Kelto_UnicodeChar* BreakLineScaled(const Kelto_UnicodeChar* wszText, float fMaxWidth, float fScale,
                                                    float* pfLineWidth, s32* piWords);

    // The size factor of a leading size prefix, 1 without one.
    static float ParseSizePrefix(const Kelto_UnicodeChar* wszText);
    static void ToScreenCoordinates(Kelto_Rect* pxOut, float* pfX, float* pfY, const Kelto_Rect* pxRect, u32 uFlags);
    static bool IsCursorBlinkOn();
    static float SnapToPixel(float f, bool bForce);
    static bool IsAlphanumeric(Kelto_UnicodeChar c);

    static bool (*s_pfnRenderSpecialEffectCharacterCallback)(const Kelto_Font_EffectCharData* pxCharData);
    static bool RenderTeletypeCharacter(const Kelto_Font_EffectCharData* pxCharData);

private:
    static s32 s_iCurrentFont;
    static s32 s_iDefaultFont;
    static bool s_bFontsAvailable;
    static bool s_bRenderingToTarget;
    static u32 s_uCurrentColour;
    static u32 s_uCurrentStyle;
};

#endif
