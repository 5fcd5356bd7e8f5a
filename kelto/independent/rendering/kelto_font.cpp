/*
 * Keeps the loaded fonts in a fixed table, finds their glyphs, measures text and draws glyphs as
 * textured quads. Font chunks arrive through the chunk target, and each accepted font becomes the
 * current one, so kerning data must follow the font it belongs to. Measuring and drawing work on
 * the current font with the style and colour held in shared statics. Both rely on the same glyph
 * lookup, which asks the game's hooks first, then the font's pages, then a fallback character.
 * Initialise installs the target, and Shutdown frees the fonts and removes it.
 */
#include "kelto/independent/rendering/kelto_font.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>

#include "kelto/independent/chunksystem/kelto_chunk_font.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"
#include "project/talmor/game/independent/core/talmor_font_hooks.h"

s32 Kelto_Font_System::s_iCurrentFont = KELTO_INVALID_HANDLE;
// The first slot, which is where the first font lands in an empty table.
s32 Kelto_Font_System::s_iDefaultFont = 0;
bool Kelto_Font_System::s_bFontsAvailable = false;
bool Kelto_Font_System::s_bRenderingToTarget = false;
// Alpha sits in the top byte, as DrawGlyph reads it, so this start value is fully opaque.
u32 Kelto_Font_System::s_uCurrentColour = 0xFFFFFFFF;
u32 Kelto_Font_System::s_uCurrentStyle = 0;

namespace
{
// The index is the font's handle and the table owns what it points to. Removing a font leaves a
// hole and does not shift the others, so handles stay valid and loops must test every slot for
// null.
Kelto_Font* s_apxFonts[KELTO_MAX_FONTS] = {};
s32 s_iTextDrawMode = 1;
Kelto_Primitive_Render_Quad s_xQuad;
const float SHADOW_OFFSET = 1.5f;
// On a scale of 0 to 255, and scaled down further by the text's own alpha.
const float SHADOW_ALPHA = 160.0f;
const float SHADOW_ALPHA_LIGHT = 64.0f;

bool IsValidHandle(s32 iHandle)
{
    // The range tests come first so that a bad handle is not used as an index.
    return iHandle >= 0 && iHandle < KELTO_MAX_FONTS && s_apxFonts[iHandle];
}

// Pages are tried in order and the first one holding the character wins. The glyphs of a page must
// be sorted by character code, as the search relies on it. The page is reported just when a glyph
// is found, and callers who don't need it pass null.
const Kelto_Font_CharData* FindInPages(const Kelto_Font* pxFont, Kelto_UnicodeChar c,
                                       const Kelto_Font_GlyphPage** ppxPage)
{
    for (const Kelto_Font_GlyphPage& rxPage : pxFont->m_axPages)
    {
        const u32 uCount = rxPage.GetNumGlyphs();
        // An empty page is skipped here, before uCount - 1 could wrap round below.
        if (c < rxPage.m_cFirst || c > rxPage.m_cLast || uCount == 0)
            continue;
        const Kelto_Font_CharData* pxFound = nullptr;
        const u32 uRange = (u32)rxPage.m_cLast - rxPage.m_cFirst + 1;
        // A page with as many glyphs as codes has no gaps and can be indexed directly: for 65 to
        // 90 with 26 glyphs, code 67 is glyph 2. The first character is at index 0 even on a page
        // with gaps.
        if (uRange == uCount || c == rxPage.m_cFirst)
            pxFound = &rxPage.m_axGlyphs[c - rxPage.m_cFirst];
        else if (c == rxPage.m_cLast)
            pxFound = &rxPage.m_axGlyphs[uCount - 1];
        else
        {
            // Both ends were dealt with above, so the search covers what lies between and stops
            // when the bounds are neighbours. For codes 65, 70, 80 and 90 and character 80, the
            // middle is first 1 (70, too low), then 2, a match. A code in a gap leaves pxFound
            // null and the next page is tried.
            u32 uLo = 0;
            u32 uHi = uCount - 1;
            while (uHi - uLo > 1)
            {
                const u32 uMid = (uLo + uHi) / 2;
                const u16 uCode = rxPage.m_axGlyphs[uMid].m_uCharacter;
                if (uCode == c)
                {
                    pxFound = &rxPage.m_axGlyphs[uMid];
                    break;
                }
                if (uCode > c)
                    uHi = uMid;
                else
                    uLo = uMid;
            }
        }
        if (pxFound)
        {
            if (ppxPage)
                *ppxPage = &rxPage;
            return pxFound;
        }
    }
    return nullptr;
}

float PlatformTextScale()
{
    return Platform_GetTextScale();
}

// The fonts read from data join the font table; their page textures are the texture table's.
class FontChunkTarget : public Kelto_Chunk_FontTarget
{
public:
    s32 GetTextureIndex(u32 uHash) override { return Kelto_Texture_Management::GetTextureIndex(uHash); }
    s32 LoadTexture(const char* szName) override
    {
        bool bIsNew = false;
        return Kelto_Texture_Management::AddTexture(szName, bIsNew);
    }
    bool AddFont(std::unique_ptr<Kelto_Font>& rpxFont) override
    {
        // The pointer is released only once the table has accepted the font. On false the caller's
        // unique_ptr still owns it and will free it.
        if (!Kelto_Font_System::AddFont(rpxFont.get()))
            return false;
        rpxFont.release();
        return true;
    }
    Kelto_Font* GetCurrentFont() override { return Kelto_Font_System::GetCurrentFont(); }
};
FontChunkTarget s_xChunkTarget;
} // namespace

void Kelto_Font_System::Initialise()
{
    InstallChunkTarget();
    Talmor_Font_Initialise();
}

void Kelto_Font_System::Shutdown()
{
    DeleteAllFonts();
    // A target that someone else has installed since is left in place.
    if (Kelto_Chunk_FontTarget::GetInstance() == &s_xChunkTarget)
        Kelto_Chunk_FontTarget::Install(nullptr);
    Talmor_Font_Shutdown();
}

void Kelto_Font_System::InstallChunkTarget()
{
    Kelto_Chunk_FontTarget::Install(&s_xChunkTarget);
}

void Kelto_Font_System::DeleteAllFonts()
{
    for (Kelto_Font*& rpxFont : s_apxFonts)
    {
        // Page textures are not destroyed here. Deleting an empty slot's null pointer does
        // nothing.
        delete rpxFont;
        rpxFont = nullptr;
    }
    s_iCurrentFont = KELTO_INVALID_HANDLE;
    s_bFontsAvailable = false;
}

bool Kelto_Font_System::AddFont(Kelto_Font* pxNewFont)
{
    if (!pxNewFont)
        return false;
    // A name already in the table is reported, not refused: the new font still takes a slot, and a
    // search by name returns whichever of the two has the lower handle.
    KELTO_ASSERTF(FindFontInternal(pxNewFont->m_szFileName) == KELTO_INVALID_HANDLE, "Font '%s' already exists.",
                  pxNewFont->m_szFileName);
    for (s32 i = 0; i < KELTO_MAX_FONTS; ++i)
        if (!s_apxFonts[i])
        {
            // Remembered so that RemoveFontsOfGroup can find the font when its texture group goes.
            pxNewFont->m_iTextureGroup = Kelto_Texture_Management::GetCurrentGroup();
            s_apxFonts[i] = pxNewFont;
            s_bFontsAvailable = true;
            // The newest font becomes current, which is how a following SetKerningData reaches it.
            s_iCurrentFont = i;
            return true;
        }
    KELTO_ASSERT(false, "Too many fonts loaded. May need to increase KELTO_MAX_FONTS.");
    // With a full table the caller keeps ownership of the font.
    return false;
}

void Kelto_Font_System::RemoveFont(s32 iHandle)
{
    if (!IsValidHandle(iHandle))
        return;
    Kelto_Font* pxFont = s_apxFonts[iHandle];
    KELTO_ASSERT(pxFont->m_axPages.size() == 1, "pxFont->m_uNumGlyphPages == 1");
    // The texture handle is read from the font, so this must come before the delete. The texture
    // of the first page is the one destroyed, in line with the single page asserted above.
    if (!pxFont->m_axPages.empty())
        Kelto_Texture_Management::DestroyTexture(pxFont->m_axPages[0].m_iTextureID);
    delete pxFont;
    s_apxFonts[iHandle] = nullptr;
    if (s_iCurrentFont == iHandle)
        s_iCurrentFont = KELTO_INVALID_HANDLE;
}

void Kelto_Font_System::RemoveFontsOfGroup(s32 iTextureGroup)
{
    bool bAny = false;
    for (s32 i = 0; i < KELTO_MAX_FONTS; ++i)
    {
        if (s_apxFonts[i] && s_apxFonts[i]->m_iTextureGroup == iTextureGroup)
        {
            // Unlike RemoveFont, this frees the font without destroying a texture.
            delete s_apxFonts[i];
            s_apxFonts[i] = nullptr;
            if (s_iCurrentFont == i)
                s_iCurrentFont = KELTO_INVALID_HANDLE;
        }
        // Evaluated after the removal, so it counts the survivors: fonts of other groups keep the
        // flag true.
        bAny = bAny || s_apxFonts[i];
    }
    s_bFontsAvailable = bAny;
}

bool Kelto_Font_System::SetKerningData(std::vector<u16>&& rauKerning)
{
    Kelto_Font* pxFont = GetCurrentFont();
    // Without a current font the caller's vector is left untouched.
    if (!pxFont)
        return false;
    // A second table replaces the first, which the vector frees.
    KELTO_ASSERT(pxFont->m_auKerning.empty(), "!pxFont->m_pxKerningData");
    pxFont->m_auKerning = std::move(rauKerning);
    // The new table gets a report of its own if it turns out to be bad.
    pxFont->m_bBadKerningReported = false;
    return true;
}

void Kelto_Font_System::SelectFont(s32 iHandle)
{
    if (iHandle != KELTO_INVALID_HANDLE && IsValidHandle(iHandle))
    {
        s_iCurrentFont = iHandle;
        return;
    }
    // An unusable handle selects the default and is reported as well. SelectDefaultFont comes
    // through here too, so it reports when the default slot is empty.
    s_iCurrentFont = s_iDefaultFont;
    KELTO_ASSERT(false, "No font available for selection with that handle! Trying to revert to default font.");
}

void Kelto_Font_System::SelectDefaultFont()
{
    SelectFont(s_iDefaultFont);
}

void Kelto_Font_System::SetDefaultFont(s32 iHandle)
{
    // Changes what later fallbacks select; the current font stays as it is.
    if (IsValidHandle(iHandle))
        s_iDefaultFont = iHandle;
    else
        KELTO_ASSERT(false, "No font available for selection with that handle! Ignoring.");
}

Kelto_Font* Kelto_Font_System::GetFont(s32 iHandle)
{
    return IsValidHandle(iHandle) ? s_apxFonts[iHandle] : nullptr;
}

s32 Kelto_Font_System::FindFontInternal(const char* szName)
{
    if (!szName)
        return KELTO_INVALID_HANDLE;
    // File names are compared without regard to case, and the lowest matching handle is returned.
    for (s32 i = 0; i < KELTO_MAX_FONTS; ++i)
        if (s_apxFonts[i] && strcasecmp(s_apxFonts[i]->m_szFileName, szName) == 0)
            return i;
    return KELTO_INVALID_HANDLE;
}

s32 Kelto_Font_System::FindFontInternalByHash(u32 uHash)
{
    for (s32 i = 0; i < KELTO_MAX_FONTS; ++i)
        if (s_apxFonts[i] && Kelto_GetHashID(s_apxFonts[i]->m_szFileName) == uHash)
            return i;
    return KELTO_INVALID_HANDLE;
}

s32 Kelto_Font_System::FindFont(const char* szName)
{
    // The reporting form, for callers who expect the font to be there. AddFont uses the internal
    // one, because for it a missing name is the normal case.
    const s32 iIndex = FindFontInternal(szName);
    KELTO_ASSERTF(KELTO_INVALID_HANDLE != iIndex, "font '%s' not loaded", szName ? szName : "");
    return iIndex;
}

s32 Kelto_Font_System::FindFontByHash(u32 uHash)
{
    const s32 iIndex = FindFontInternalByHash(uHash);
    KELTO_ASSERTF(KELTO_INVALID_HANDLE != iIndex, "font name hash'%x' not loaded", uHash);
    return iIndex;
}

float Kelto_Font_System::GetFontScale(s32 iHandle)
{
    const Kelto_Font* pxFont = GetFont(iHandle);
    // 1 leaves a product unchanged when there is no such font.
    return pxFont ? pxFont->m_fScale : 1.0f;
}

float Kelto_Font_System::GetFontHeight()
{
    const Kelto_Font* pxFont = GetCurrentFont();
    return pxFont ? pxFont->GetHeight() * pxFont->m_fScale * PlatformTextScale() : 0.0f;
}

const Kelto_Font_CharData* Kelto_Font_System::GetCharData(const Kelto_Font* pxFont, Kelto_UnicodeChar c, u32 uFlags,
                                                          const Kelto_Font_GlyphPage** ppxPage,
                                                          bool bAssertIfUndefined, bool bUseFallback)
{
    if (c == 0 || !pxFont)
        return nullptr;
    // The game's special characters take precedence over the font's own glyphs and are looked up
    // before any change of case.
    if (const Kelto_Font_CharData* pxSpecial = Talmor_Font_GetSpecialCharData(c, ppxPage))
        return pxSpecial;
    // Covers the plain letters a to z: 97 becomes 65, while accented letters keep their code.
    if ((uFlags & KELTO_FONT_UPPER_CASE) && c >= u'a' && c <= u'z')
        c = (Kelto_UnicodeChar)(c - u'a' + u'A');
    if (const Kelto_Font_CharData* pxFound = FindInPages(pxFont, c, ppxPage))
        return pxFound;
    // A carriage return without a glyph is ordinary text data: no report and no fallback.
    if (c == 13)
        return nullptr;
    KELTO_ASSERTF(!bAssertIfUndefined, "Undefined character (%i) (0x%x) encountered", (int)c, (unsigned)c);
    if (bUseFallback)
    {
        const Kelto_UnicodeChar cFallback = Talmor_Font_GetFallbackChar();
        // Searches the pages directly, so a fallback character that is itself missing gives null
        // and does not start another round.
        if (cFallback != 0)
            return FindInPages(pxFont, cFallback, ppxPage);
    }
    return nullptr;
}

bool Kelto_Font_System::IsCharDefined(const Kelto_Font* pxFont, Kelto_UnicodeChar c)
{
    // Line breaks count as defined though they may have no glyph. The lookup below runs without
    // fallback, which would otherwise make undefined characters look defined.
    if (c == 10 || c == 13)
        return true;
    return GetCharData(pxFont, c, 0, nullptr, false, false) != nullptr;
}

float Kelto_Font_System::GetCharWidthUnscaled(Kelto_UnicodeChar c, float fScale)
{
    const float fOverride = Talmor_Font_GetCharWidthOverride(c);
    // An override above zero is the final width and is not multiplied by the scale.
    if (fOverride > 0.0f)
        return fOverride;
    const Kelto_Font_CharData* pxGlyph = GetCharData(GetCurrentFont(), c, s_uCurrentStyle, nullptr, true, true);
    return pxGlyph ? pxGlyph->m_fWidth * fScale : 0.0f;
}

float Kelto_Font_System::GetCharWidth(Kelto_UnicodeChar c, float fScale)
{
    // Adds the current font's own scale: a glyph 12 wide, a font scale of 0.5 and a requested
    // scale of 2 give 12.
    return GetCharWidthUnscaled(c, fScale * GetFontScale(s_iCurrentFont));
}

float Kelto_Font_System::GetKerning(Kelto_UnicodeChar cFirst, Kelto_UnicodeChar cSecond, float fScale)
{
    Kelto_Font* pxFont = GetCurrentFont();
    if (!pxFont || pxFont->m_auKerning.empty())
        return 0.0f;
    float fKerning = 0.0f;
    const Kelto_Font_CharData* pxGlyph = GetCharData(pxFont, cFirst, s_uCurrentStyle, nullptr, true, true);
    if (pxGlyph && pxGlyph->m_uKerningIndex != KELTO_FONT_NO_KERNING)
    {
        const std::vector<u16>& rauKerning = pxFont->m_auKerning;
        // At this index the table holds a pair count, followed by that many pairs of second
        // character and kerning value. The index is widened to 64 bits so that the sums below
        // can't wrap.
        const u64 uIndex = pxGlyph->m_uKerningIndex;
        // The index and the pair count come from the data: a table that would run past the
        // array counts as no kerning.
        const u64 uPairs = uIndex < rauKerning.size() ? rauKerning[uIndex] : 0;
        // With 10 values and index 5, two pairs end at 5 + 1 + 4 = 10 and fit; three would end at
        // 12 and are refused.
        if (uIndex >= rauKerning.size() || uIndex + 1 + uPairs * 2 > rauKerning.size())
        {
            if (!pxFont->m_bBadKerningReported)
            {
                pxFont->m_bBadKerningReported = true;
                KELTO_ASSERTF(false, "Font '%s': kerning of character 0x%x runs past the %u kerning values",
                              pxFont->m_szFileName, (unsigned)cFirst, (unsigned)rauKerning.size());
            }
        }
        else
            for (u64 u = 0; u < uPairs; ++u)
                if ((Kelto_UnicodeChar)rauKerning[uIndex + 1 + u * 2] == cSecond)
                {
                    // The values are stored unsigned but mean signed numbers: 0xFFFE is -2 and
                    // pulls the characters together.
                    fKerning = (float)(s16)rauKerning[uIndex + 2 + u * 2] * fScale;
                    break;
                }
    }
    return fKerning + Talmor_Font_GetExtraKerning(cFirst, cSecond);
}

// Returns the width of the widest line, not the sum of all. Line breaks count towards uMaxChars
// but add no width. The wide-character version below follows the same steps, so change the two
// together.
float Kelto_Font_System::GetStringWidth(const char* szText, float fScale, u32 uMaxChars)
{
    if (!szText)
        return 0.0f;
    float fWidest = 0.0f;
    float fLine = 0.0f;
    bool bLineStarted = false;
    for (u32 u = 0; u < uMaxChars && szText[u]; ++u)
    {
        // Going through u8 keeps bytes above 127 positive: 0xE9 becomes 233. Each byte is taken as
        // one character.
        const Kelto_UnicodeChar c = (Kelto_UnicodeChar)(u8)szText[u];
        if (c == '\n')
        {
            bLineStarted = false;
            fLine = 0.0f;
            continue;
        }
        // Kerning applies between neighbours on the same line, so the first character of a line
        // gets none.
        if (bLineStarted && szText[u - 1] != '\n')
            fLine += GetKerning((Kelto_UnicodeChar)(u8)szText[u - 1], c, fScale);
        fLine += GetCharWidth(c, fScale);
        bLineStarted = true;
        // Checked after each character, so the last line needs no extra step. If A and B are 10
        // wide, C is 15 and the pair A, B has -2, then "AB", a line break and "C" give 10, 18,
        // then 15: the result is 18.
        if (fLine > fWidest)
            fWidest = fLine;
    }
    return fWidest;
}

float Kelto_Font_System::GetStringWidth(const Kelto_UnicodeChar* wszText, float fScale, u32 uMaxChars)
{
    if (!wszText)
        return 0.0f;
    float fWidest = 0.0f;
    float fLine = 0.0f;
    bool bLineStarted = false;
    for (u32 u = 0; u < uMaxChars && wszText[u]; ++u)
    {
        const Kelto_UnicodeChar c = wszText[u];
        if (c == '\n')
        {
            bLineStarted = false;
            fLine = 0.0f;
            continue;
        }
        if (bLineStarted && wszText[u - 1] != '\n')
            fLine += GetKerning(wszText[u - 1], c, fScale);
        fLine += GetCharWidth(c, fScale);
        bLineStarted = true;
        if (fLine > fWidest)
            fWidest = fLine;
    }
    return fWidest;
}

// Returns true when the glyph was drawn, and false when something is missing or it lies wholly
// outside the clip rectangle. The font's scale is not applied here, so fScale has to include it.
bool Kelto_Font_System::DrawGlyph(const Kelto_Rect* pxClip, float fX, float fY, float fScale, u32,
                                  const Kelto_Font_CharData* pxGlyph, const Kelto_Font_GlyphPage* pxPage)
{
    const Kelto_Font* pxFont = GetCurrentFont();
    if (!pxGlyph || !pxPage || !pxFont)
        return false;
    const float fHeight = pxFont->GetHeight();
    float fU0 = pxGlyph->m_fU;
    float fV0 = pxGlyph->m_fV;
    // The texture span comes from the size in pixels: 16 of 256 is 0.0625. A page without a
    // recorded size gets a span of zero instead of a division by zero.
    float fU1 = fU0 + (pxPage->m_uTextureWidth ? pxGlyph->m_fWidth / (float)pxPage->m_uTextureWidth : 0.0f);
    float fV1 = fV0 + (pxPage->m_uTextureHeight ? fHeight / (float)pxPage->m_uTextureHeight : 0.0f);
    float fX0 = fX;
    float fY0 = fY;
    float fX1 = fX + pxGlyph->m_fWidth * fScale;
    // The platform's text scale stretches the height but not the width, as in GetFontHeight.
    float fY1 = fY + fHeight * fScale * PlatformTextScale();

    Kelto_Rect xScreen;
    if (!pxClip)
        pxClip = Platform_GetScreenRectHook(&xScreen);
    // Besides skipping hidden glyphs, this protects the divisions below: a glyph that crosses an
    // edge has a size above zero.
    if (!(fX0 < pxClip->x1 && fY0 < pxClip->y1 && fX1 > pxClip->x0 && fY1 > pxClip->y0))
        return false;
    // Each cut side takes its texture coordinate along in proportion.
    if (fX0 < pxClip->x0)
    {
        // For a glyph from 0 to 20 with U from 0 to 0.1, a clip edge at 5 moves U to 0.025. It
        // must be worked out before fX0 changes, because the old width is the divisor.
        fU0 += (fU1 - fU0) * (pxClip->x0 - fX0) / (fX1 - fX0);
        fX0 = pxClip->x0;
    }
    if (fX1 > pxClip->x1)
    {
        // Works on what the left cut has left over. Continuing with 5 to 20 and a right edge at
        // 15, U ends at 0.1 - 0.075 * 5 / 15 = 0.075.
        fU1 -= (fU1 - fU0) * (fX1 - pxClip->x1) / (fX1 - fX0);
        fX1 = pxClip->x1;
    }
    if (fY0 < pxClip->y0)
    {
        fV0 += (fV1 - fV0) * (pxClip->y0 - fY0) / (fY1 - fY0);
        fY0 = pxClip->y0;
    }
    if (fY1 > pxClip->y1)
    {
        fV1 -= (fV1 - fV0) * (fY1 - pxClip->y1) / (fY1 - fY0);
        fY1 = pxClip->y1;
    }

    s_xQuad.m_iTexture = pxPage->m_iTextureID;
    s_xQuad.m_iDrawMode = s_iTextDrawMode;
    s_xQuad.m_ucPerCornerColours = 0;
    s_xQuad.m_ucAxisAligned = 1;
    s_xQuad.SetUVRectangle(fU0, fV0, fU1 - fU0, fV1 - fV0);
    // The shadow is drawn first so that the glyph covers it. Both use the texture and coordinates
    // set just above.
    if (s_uCurrentStyle & (KELTO_FONT_SHADOW | KELTO_FONT_SHADOW_LIGHT))
    {
        const float fAlpha = (float)(s_uCurrentColour >> 24) / 255.0f;
        const float fFactor = (s_uCurrentStyle & KELTO_FONT_SHADOW_LIGHT) ? SHADOW_ALPHA_LIGHT : SHADOW_ALPHA;
        // Text with alpha 128 gets a shadow alpha of 80, or 32 for the light style, so the shadow
        // fades with its text.
        const u32 uShadowAlpha = (u32)std::lround(fAlpha * fFactor);
        // Only the alpha byte is filled, which leaves the colour black.
        for (u32& ruColour : s_xQuad.m_auColours)
            ruColour = uShadowAlpha << 24;
        s_xQuad.SetRectangle(fX0 + SHADOW_OFFSET, fY0 + SHADOW_OFFSET, fX1 - fX0, fY1 - fY0);
        s_xQuad.Render(false);
    }
    // The shadow has overwritten the corner colours, so they are set again for the glyph itself.
    for (u32& ruColour : s_xQuad.m_auColours)
        ruColour = s_uCurrentColour;
    s_xQuad.SetRectangle(fX0, fY0, fX1 - fX0, fY1 - fY0);
    s_xQuad.Render(true);
    return true;
}

s32 Kelto_Font_System::SetTextDrawMode(s32 iMode)
{
    // Handed back so that a caller can restore the mode after drawing.
    const s32 iPrevious = s_iTextDrawMode;
    s_iTextDrawMode = iMode;
    return iPrevious;
}
