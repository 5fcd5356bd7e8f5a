/*
 * Breaks, measures and draws text in the current font. The print functions format into a stack
 * buffer, widen narrow text and end in DrawText, which shares one layout routine with
 * DrawTextWithEffects. That routine converts the rectangles and position to pixels, measures the
 * whole block for vertical alignment, then takes one line at a time from BreakLine and places its
 * glyphs. Measuring goes through the same BreakLine, so measured and drawn lines agree only if
 * both get the same width and final scale. Current font, colour and style are shared state, and
 * drawing or measuring overwrites the style.
 */
#include "kelto/independent/rendering/kelto_fonttext.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "kelto/independent/core/kelto_localisedtext.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/rendering/kelto_fontteletype.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/camera/kelto_camera.h"

// DrawLaidOut calls through this pointer without testing it; the null test is in
// DrawTextWithEffects, so text with effects has to enter there.
bool (*Kelto_Font_System::s_pfnRenderSpecialEffectCharacterCallback)(const Kelto_Font_EffectCharData*) =
    &Kelto_Font_System::RenderTeletypeCharacter;

namespace
{
const u32 LANGUAGE_JAPANESE = 7;
// Wider than any real line, so BreakLine with this width ends lines only at line feeds or the end
// of the text.
const float NO_WRAP_WIDTH = 1e30f;
const u32 SIZE_PREFIX_DIGITS = 9;
// Nothing turns snapping on for every text; flag 0x10000 forces it per text.
bool s_bSnapAlways = false;

// What BreakLine knows about its latest possible break. The kind decides whether the unfinished
// word is counted and whether a hyphen is added; outside Japanese, BREAK_NONE with a break
// position means a cut inside a word.
enum BreakKind
{
    BREAK_LINE_FEED = 0,
    BREAK_SPACE = 1,
    BREAK_HYPHEN = 2,
    BREAK_NONE = 3,
    BREAK_FORCED = 4,
};

// Never the first character of a line.
const Kelto_UnicodeChar s_acNoLineStart[] = {
    0x0021, 0x0025, 0x0029, 0x003F, 0x005D, 0x007D, 0x00A2, 0x00B0, 0x2019, 0x201D, 0x2030, 0x2032, 0x2033,
    0x2103, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3041, 0x3043, 0x3045,
    0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x309B, 0x309C, 0x309D, 0x309E, 0x30A1, 0x30A3,
    0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30EE, 0x30F5, 0x30F6, 0x30FB, 0x30FC, 0x30FD, 0x30FE,
    0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF63, 0xFF64,
    0xFF65, 0xFF67, 0xFF68, 0xFF69, 0xFF6A, 0xFF6B, 0xFF6C, 0xFF6D, 0xFF6E, 0xFF6F, 0xFF70, 0xFF9E, 0xFF9F};
static_assert(sizeof(s_acNoLineStart) / sizeof(s_acNoLineStart[0]) == 78, "78 characters never start a line");
// Never the last character of a line.
const Kelto_UnicodeChar s_acNoLineEnd[] = {0x0024, 0x0028, 0x005B, 0x007B, 0x00A5, 0x2018, 0x201C,
                                           0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x816F,
                                           0xFF04, 0xFF08, 0xFF3B, 0xFF62, 0xFFE1, 0xFFE5};
static_assert(sizeof(s_acNoLineEnd) / sizeof(s_acNoLineEnd[0]) == 20, "20 characters never end a line");

// A linear search, so the tables need no particular order.
bool IsIn(const Kelto_UnicodeChar* pcBegin, const Kelto_UnicodeChar* pcEnd, Kelto_UnicodeChar c)
{
    return std::find(pcBegin, pcEnd, c) != pcEnd;
}

bool IsJapanese()
{
    return Kelto_LocalisedText::GetCurrentLanguage() == LANGUAGE_JAPANESE;
}

Kelto_Rect ScreenRect()
{
    Kelto_Rect xScreen;
    Platform_GetScreenRectHook(&xScreen);
    return xScreen;
}

struct LineMetrics
{
    float fScale;
    float fLineHeight;
    float fLineAdvance;
};

// The size prefix, the caller's scale and the font's scale multiply into fScale; the platform's
// text scale goes into the line height only. Height 20, prefix 1.5 and scale 2, with the other
// factors at 1, give a line height of 60, and a spacing of 1.2 an advance of 72. Null text is
// accepted and counts as having no prefix.
LineMetrics Metrics(const Kelto_UnicodeChar* wszText, float fScale, float fLineSpacing)
{
    const Kelto_Font* pxFont = Kelto_Font_System::GetCurrentFont();
    LineMetrics x;
    x.fScale = Kelto_Font_System::ParseSizePrefix(wszText) * fScale * (pxFont ? pxFont->m_fScale : 1.0f);
    x.fLineHeight = (pxFont ? pxFont->GetHeight() : 0.0f) * x.fScale * Platform_GetTextScale();
    x.fLineAdvance = x.fLineHeight * fLineSpacing;
    return x;
}

// Narrow text widened through "%S" into a formatted-text buffer.
void Widen(Kelto_UnicodeChar* wszOut, const char* szText)
{
    // The size is that of the callers' buffers, KELTO_FONT_PRINTF_CHARS + 1 characters, so wszOut
    // must never be smaller.
    Kelto_PrintfToBfr_Wide(wszOut, u"%S", KELTO_FONT_PRINTF_CHARS + 1, true, szText);
}

// Filled by position in DrawText and DrawTextWithEffects: a field added or moved here has to move
// in both lists. A null pxEffects means glyphs are drawn directly.
struct DrawArgs
{
    const Kelto_UnicodeChar* wszText;
    const Kelto_Rect* pxClip;
    float fX;
    float fY;
    float fLineSpacing;
    float fScale;
    u32 uColour;
    u32 uFlags;
    const s32* piCursor;
    const Kelto_Rect* pxLayout;
    Kelto_Font_SpecialEffectsSettings* pxEffects;
};

// DrawText and DrawTextWithEffects: one layout, glyphs drawn directly or through the
// special-effects callback.
bool DrawLaidOut(const DrawArgs& a)
{
    // Set ahead of every early return, so a call that draws nothing still leaves its colour and
    // style behind.
    Kelto_Font_System::SetCurrentColour(a.uColour);
    Kelto_Font_System::SetCurrentStyle(a.uFlags);
    bool bCursorPending = a.piCursor && Kelto_Font_System::IsCursorBlinkOn();
    Kelto_Font* pxFont = Kelto_Font_System::GetCurrentFont();
    if (!Kelto_Font_System::AreFontsAvailable() || !pxFont)
        return false;
    const Kelto_UnicodeChar* wszText = a.wszText;
    // Null text with a lit cursor is laid out as the cursor character alone. The pending flag is
    // cleared so that it is not drawn a second time as a cursor.
    if (!wszText)
    {
        if (!bCursorPending)
            return false;
        wszText = u"_";
        bCursorPending = false;
    }
    const u32 uFlags = a.uFlags;
    const LineMetrics xM = Metrics(wszText, a.fScale, a.fLineSpacing);
    const float S = xM.fScale;
    Kelto_Rect xClip;
    float fX = a.fX;
    float fY = a.fY;
    Kelto_Font_System::ToScreenCoordinates(&xClip, &fX, &fY, a.pxClip, uFlags);
    // Glyphs are cut in pixels: a clip given in screen fractions would otherwise hide them all.
    const Kelto_Rect* pxGlyphClip = a.pxClip ? &xClip : nullptr;
    // Without a layout rectangle the text is laid out in the clip, and without a clip in the whole
    // screen. The second conversion passes no position, since fX and fY are in pixels already and
    // would be scaled twice.
    Kelto_Rect xLayout = xClip;
    if (a.pxLayout)
        Kelto_Font_System::ToScreenCoordinates(&xLayout, nullptr, nullptr, a.pxLayout, uFlags);
    const float fLayoutW = xLayout.x1 - xLayout.x0;
    const float fLayoutH = xLayout.y1 - xLayout.y0;
    // An area of zero size returns quietly and a negative one asserts; the negated form turns NaN
    // away as well.
    if (!(fLayoutW > 0.0f && fLayoutH > 0.0f))
    {
        KELTO_ASSERT(fLayoutW >= 0.0f && fLayoutH >= 0.0f, "Invalid Rectangle");
        return false;
    }
    const bool bWrap = (uFlags & KELTO_FONT_WRAP) != 0;
    const bool bInRect = (uFlags & KELTO_FONT_IN_RECT) != 0;
    // Centring and bottom alignment move the first line by the height of the whole block, so every
    // line is broken once here and again in the loop below.
    const float fBlockHeight =
        Kelto_Font_System::MeasureTextHeight(wszText, uFlags, xM.fLineHeight, fLayoutW, S, xM.fLineAdvance);
    // In a rectangle fX and fY are offsets from its corner. Wrapped text drops the horizontal
    // offset, because its lines are broken to the full layout width and would run over the right
    // edge.
    if (bInRect)
    {
        fX = xLayout.x0 + (bWrap ? 0.0f : fX);
        fY = xLayout.y0 + fY;
    }
    // Without a rectangle fY itself is the centre or the bottom. A block 60 high in a layout 100
    // high moves down 20 when centred and 40 when bottom-aligned; without the rectangle it moves
    // up 30 or 60.
    if (uFlags & KELTO_FONT_CENTRE_Y)
        fY += bInRect ? (fLayoutH - fBlockHeight) / 2.0f : -fBlockHeight / 2.0f;
    if (uFlags & KELTO_FONT_BOTTOM_ALIGN)
        fY += bInRect ? fLayoutH - fBlockHeight : -fBlockHeight;
    const bool bSnap = (uFlags & KELTO_FONT_SNAP) != 0;
    if (bSnap)
    {
        const float fSnappedX = Kelto_Font_System::SnapToPixel(fX, true);
        const float fSnappedY = Kelto_Font_System::SnapToPixel(fY, true);
        // Rounding may carry a start that was inside the layout just past its edge; one pixel
        // brings it back. With an edge and start of 10.4, the snapped 10 becomes 11. A start that
        // was already outside stays outside.
        fX = fSnappedX < xLayout.x0 && fX >= xLayout.x0 ? fSnappedX + 1.0f : fSnappedX;
        fY = fSnappedY < xLayout.y0 && fY >= xLayout.y0 ? fSnappedY + 1.0f : fSnappedY;
    }

    Kelto_Font_SpecialEffectsSettings* pxEffects = a.pxEffects;
    const u32 uLength = Kelto_StringUtil::Length_Wide(wszText);
    u32 uCursorIndex = uLength;
    if (pxEffects && pxEffects->IsTeletypeOn())
        uCursorIndex = std::min<u64>((u64)pxEffects->GetNumCharactersShown() + 1, uLength);
    bool bEffectCursorPending = pxEffects && pxEffects->IsCursorOn();
    // Runs on across lines and includes line feeds; a character without a glyph does not advance
    // it.
    u32 uCounter = 0;
    Kelto_Font_EffectCharData xChar;
    xChar.m_pxFont = pxFont;
    xChar.m_pxClip = pxGlyphClip;
    xChar.m_fScale = S;
    xChar.m_uFlags = uFlags;
    xChar.m_uColour = a.uColour;
    xChar.m_uTextLength = uLength;
    xChar.m_pxSpecialEffectsSettings = pxEffects;
    // Sends an underscore through the effects callback as the cursor. m_bIsCursor has to be
    // cleared again because the character loop reuses xChar and refills the other changed fields
    // but not this one. Clearing the pending flag limits the cursor to one per text.
    auto EffectCursor = [&](float fCursorX, float fCursorY, u32 uLineStart, u32 uLineEnd) {
        const Kelto_Font_GlyphPage* pxPage = nullptr;
        xChar.m_cCharacter = u'_';
        xChar.m_pxGlyph = Kelto_Font_System::GetCharData(pxFont, u'_', uFlags, &pxPage, true, true);
        xChar.m_pxPage = pxPage;
        xChar.m_fX = fCursorX;
        xChar.m_fY = fCursorY;
        xChar.m_uCharacterCount = uCounter;
        xChar.m_uLineStart = uLineStart;
        xChar.m_uLineEnd = uLineEnd;
        xChar.m_bIsCursor = true;
        const bool bDrawn = Kelto_Font_System::s_pfnRenderSpecialEffectCharacterCallback(&xChar);
        xChar.m_bIsCursor = false;
        bEffectCursorPending = false;
        return bDrawn;
    };
    auto DrawCursorGlyph = [&](float fCursorX, float fCursorY) {
        const Kelto_Font_GlyphPage* pxPage = nullptr;
        const Kelto_Font_CharData* pxGlyph = Kelto_Font_System::GetCharData(pxFont, u'_', uFlags, &pxPage, true, true);
        return Kelto_Font_System::DrawGlyph(pxGlyphClip, fCursorX, fCursorY, S, a.uColour, pxGlyph, pxPage);
    };

    bool bDrew = false;
    const Kelto_UnicodeChar* wszLine = wszText;
    float fLineX = fX;
    float fLastY = fY;
    u32 uLineStart = 0;
    u32 uLineEnd = 0;
    while (*wszLine)
    {
        float fLineWidth = 0.0f;
        s32 iWords = 0;
        bool bHyphenated = false;
        const Kelto_UnicodeChar* wszNext = Kelto_Font_System::BreakLine(wszLine, bWrap ? fLayoutW : NO_WRAP_WIDTH, S,
                                                                        &fLineWidth, &iWords, &bHyphenated);
        // Every pass has to consume at least one character or the loop would not end.
        if (wszNext <= wszLine)
            wszNext = wszLine + 1;
        uLineStart = (u32)(wszLine - wszText);
        uLineEnd = (u32)(wszNext - wszText);
        fLineX = fX;
        if (uFlags & KELTO_FONT_CENTRE_X)
            fLineX += bInRect ? (fLayoutW - fLineWidth) / 2.0f : -fLineWidth / 2.0f;
        if (uFlags & KELTO_FONT_RIGHT_ALIGN)
            fLineX += bInRect ? fLayoutW - fLineWidth : -fLineWidth;
        if (bSnap)
            fLineX = Kelto_Font_System::SnapToPixel(fLineX, true);
        bool bEndsWithLineFeed = false;
        // The line feed need not be the last character: BreakLine also skips the spaces after it,
        // and these belong to the finished line's range.
        for (const Kelto_UnicodeChar* pc = wszLine; pc < wszNext; ++pc)
            bEndsWithLineFeed |= *pc == u'\n';
        float fFree = 0.0f;
        // Only a line that was wrapped is stretched. One with a single word, the last one, or one
        // ended by a line feed keeps its natural gaps.
        if ((uFlags & KELTO_FONT_JUSTIFY) && iWords > 1 && *wszNext && !bEndsWithLineFeed)
            fFree = fLayoutW - fLineWidth;
        s32 iWordsLeft = iWords;
        const bool bJustified = fFree != 0.0f;
        fLastY = fY;
        // A line wholly above or below the layout skips its glyphs, yet fY and the line positions
        // still move on for the lines after it.
        if (fY <= xLayout.y1 && fY + xM.fLineHeight >= xLayout.y0)
        {
            float fKerning = 0.0f;
            Kelto_UnicodeChar cPrevious = 0;
            Kelto_UnicodeChar cLast = 0;
            for (const Kelto_UnicodeChar* pc = wszLine; pc < wszNext && fLineX <= xLayout.x1; ++pc)
            {
                const Kelto_UnicodeChar c = *pc;
                if (c == u'\n')
                {
                    ++uCounter;
                    cPrevious = c;
                    continue;
                }
                const Kelto_Font_GlyphPage* pxPage = nullptr;
                const Kelto_Font_CharData* pxGlyph = Kelto_Font_System::GetCharData(pxFont, c, uFlags, &pxPage, true, true);
                if (!pxGlyph)
                {
                    cPrevious = c;
                    continue;
                }
                // The kerning worked out after the previous glyph is applied only now, when
                // another glyph really follows on this line.
                fLineX += fKerning;
                if (c == u' ' && cPrevious != 0 && cPrevious != u' ' && fFree != 0.0f)
                {
                    // Gaps beyond the line's word count leave the rest of the line unjustified.
                    KELTO_ASSERT(iWordsLeft > 1, "iNumWordsRemaining");
                    if (iWordsLeft <= 1)
                        fFree = 0.0f;
                    else
                    {
                        // Only the first space of a run is widened, by whole pixels, and the last
                        // gap takes what is left. With 20 pixels free and four words the gaps get
                        // round(20 / 3) = 7, round(13 / 2) = 7 and then 6.
                        --iWordsLeft;
                        const float fStep = iWordsLeft < 2 ? std::trunc(fFree) : std::round(fFree / (float)iWordsLeft);
                        KELTO_ASSERT(fStep <= fFree, "fAdditionalSpacing <= fWordSpacingRemaining");
                        fLineX += fStep;
                        fFree -= fStep;
                    }
                }
                const u32 uIndex = (u32)(pc - wszText);
                if (pxEffects)
                {
                    xChar.m_cCharacter = c;
                    xChar.m_pxGlyph = pxGlyph;
                    xChar.m_pxPage = pxPage;
                    xChar.m_fX = fLineX;
                    xChar.m_fY = fY;
                    xChar.m_uCharacterCount = uCounter;
                    xChar.m_uLineStart = uLineStart;
                    xChar.m_uLineEnd = uLineEnd;
                    // KELTO_FONT_LAYOUT_ONLY walks through the same layout but skips every drawing
                    // step, so the function then returns false.
                    if (!(uFlags & KELTO_FONT_LAYOUT_ONLY))
                        bDrew |= Kelto_Font_System::s_pfnRenderSpecialEffectCharacterCallback(&xChar);
                }
                else if (!(uFlags & KELTO_FONT_LAYOUT_ONLY))
                {
                    bDrew |= Kelto_Font_System::DrawGlyph(pxGlyphClip, fLineX, fY, S, a.uColour, pxGlyph, pxPage);
                    // The cursor goes at the left of the character it points to. An index the loop
                    // does not meet, such as the text's length or a negative one, leaves the
                    // cursor pending for the end of the text.
                    if (bCursorPending && a.piCursor && *a.piCursor >= 0 && (u32)*a.piCursor == uIndex)
                    {
                        bDrew |= DrawCursorGlyph(fLineX, fY);
                        bCursorPending = false;
                    }
                }
                ++uCounter;
                fLineX += Kelto_Font_System::GetCharWidthUnscaled(c, S);
                // Reading pc[1] is valid for the last character too, as the terminator follows it.
                fKerning = Kelto_Font_System::GetKerning(c, pc[1], S);
                // The counter has just moved past this character, so the cursor lands on its
                // right, kerned as if an underscore followed.
                if (bEffectCursorPending && uCounter == uCursorIndex && !(uFlags & KELTO_FONT_LAYOUT_ONLY))
                    bDrew |= EffectCursor(fLineX + Kelto_Font_System::GetKerning(c, u'_', S), fY, uLineStart, uLineEnd);
                cPrevious = c;
                cLast = c;
            }
            // This hyphen is not in the text, so no index or count belongs to it and it is drawn
            // directly even with effects. BreakLine has already included its width in fLineWidth.
            if (bHyphenated && !(uFlags & KELTO_FONT_LAYOUT_ONLY))
            {
                fLineX += cLast ? Kelto_Font_System::GetKerning(cLast, u'-', S) : 0.0f;
                const Kelto_Font_GlyphPage* pxPage = nullptr;
                const Kelto_Font_CharData* pxGlyph = Kelto_Font_System::GetCharData(pxFont, u'-', uFlags, &pxPage, true, true);
                bDrew |= Kelto_Font_System::DrawGlyph(pxGlyphClip, fLineX, fY, S, a.uColour, pxGlyph, pxPage);
                if (pxGlyph)
                    fLineX += pxGlyph->m_fWidth * S;
            }
            if (bJustified)
            {
                KELTO_ASSERT(fFree < 1.0f, "fWordSpacingRemaining < 1.0f");
                KELTO_ASSERT(iWordsLeft <= 1, "iNumWordsRemaining <= 1");
            }
        }
        fY += xM.fLineAdvance;
        wszLine = wszNext;
    }
    // Reached with cursors no character has claimed. fLineX and fLastY are still those of the last
    // line, or the start position when the text is empty.
    if (!(uFlags & KELTO_FONT_LAYOUT_ONLY))
    {
        if (bCursorPending)
            bDrew |= DrawCursorGlyph(fLineX, fLastY);
        if (bEffectCursorPending && uCounter == uCursorIndex)
            bDrew |= EffectCursor(fLineX, fLastY, uLineStart, uLineEnd);
    }
    return bDrew;
}
} // namespace

// Reads a number enclosed by two KELTO_FONT_SIZE_SPECIAL_CHAR characters at the start of the text.
// Without the opening one, or with null text, the factor is 1; an opening one with no digits after
// it gives 0.
float Kelto_Font_System::ParseSizePrefix(const Kelto_UnicodeChar* wszText)
{
    if (!wszText || wszText[0] != KELTO_FONT_SIZE_SPECIAL_CHAR)
        return 1.0f;
    char szNumber[SIZE_PREFIX_DIGITS + 1] = {};
    u32 u = 0;
    const Kelto_UnicodeChar* pc = wszText + 1;
    // Characters outside ASCII become '?', which ends the number in the loop below just as any
    // other non-digit does.
    for (; u < SIZE_PREFIX_DIGITS && *pc && *pc != KELTO_FONT_SIZE_SPECIAL_CHAR; ++pc, ++u)
        szNumber[u] = *pc < 0x80 ? (char)*pc : '?';
    KELTO_ASSERT(*pc == KELTO_FONT_SIZE_SPECIAL_CHAR, "Expected KELTO_FONT_SIZE_SPECIAL_CHAR");
    // At most 9 characters: digits and one decimal point.
    float fFactor = 0.0f;
    // Zero means that no decimal point has been met, and otherwise it is the weight of the next
    // digit. "1.5" gives 1, then the weight 0.1, then 1 + 0.1 * 5 = 1.5. A second point ends the
    // number.
    float fFraction = 0.0f;
    for (u32 i = 0; i < u; ++i)
    {
        const char c = szNumber[i];
        if (c == '.' && fFraction == 0.0f)
            fFraction = 0.1f;
        else if (c < '0' || c > '9')
            break;
        else if (fFraction == 0.0f)
            fFactor = fFactor * 10.0f + (float)(c - '0');
        else
        {
            fFactor += fFraction * (float)(c - '0');
            fFraction *= 0.1f;
        }
    }
    return fFactor;
}

// Converts a rectangle and a position to pixels; pfX and pfY may be null. A null pxRect yields the
// screen rectangle, which is in pixels already and therefore is not scaled.
void Kelto_Font_System::ToScreenCoordinates(Kelto_Rect* pxOut, float* pfX, float* pfY, const Kelto_Rect* pxRect,
                                            u32 uFlags)
{
    const Kelto_Rect xScreen = ScreenRect();
    const float fW = xScreen.x1 - xScreen.x0;
    const float fH = xScreen.y1 - xScreen.y0;
    *pxOut = pxRect ? *pxRect : xScreen;
    // Viewport coordinates are normalised to the current camera's rectangle: they reach the screen
    // through it, in place of the plain normalised scaling.
    Kelto_Camera_Viewport xViewport;
    // The viewport wins over KELTO_FONT_NORMALISED, which applies only if the viewport flag is
    // absent or no viewport is available. On a screen 1920 wide, scale 0.5 and offset 0.5 take x =
    // 0.25 to 240 + 960 = 1200.
    if ((uFlags & KELTO_FONT_CAMERA_VIEWPORT) && Kelto_GUIMenu_System::GetCurrentCameraViewport(xViewport))
    {
        const auto fnX = [&](float x) { return fW * xViewport.fScaleX * x + fW * xViewport.fOffsetX; };
        const auto fnY = [&](float y) { return fH * xViewport.fScaleY * y + fH * xViewport.fOffsetY; };
        if (pxRect)
        {
            pxOut->x0 = fnX(pxOut->x0);
            pxOut->x1 = fnX(pxOut->x1);
            pxOut->y0 = fnY(pxOut->y0);
            pxOut->y1 = fnY(pxOut->y1);
        }
        if (pfX)
            *pfX = fnX(*pfX);
        if (pfY)
            *pfY = fnY(*pfY);
        return;
    }
    if (uFlags & KELTO_FONT_NORMALISED)
    {
        if (pxRect)
        {
            pxOut->x0 *= fW;
            pxOut->x1 *= fW;
            pxOut->y0 *= fH;
            pxOut->y1 *= fH;
        }
        if (pfX)
            *pfX *= fW;
        if (pfY)
            *pfY *= fH;
    }
}

bool Kelto_Font_System::IsCursorBlinkOn()
{
    // Bit 9 of the millisecond clock flips every 512 ms, so all such cursors blink together,
    // starting lit.
    return (Kelto_Timers::GetMSecsSinceStart() & 0x200) == 0;
}

float Kelto_Font_System::SnapToPixel(float f, bool bForce)
{
    if (!bForce && !s_bSnapAlways)
        return f;
    // Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return std::trunc(f >= 0.0f ? f + 0.5f : f - 0.5f);
}

// Covers ASCII digits and letters and their full-width forms. BreakLine uses it to keep Latin
// words and numbers whole in Japanese text; accented letters do not count.
bool Kelto_Font_System::IsAlphanumeric(Kelto_UnicodeChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
}

// Finds the end of one line and returns where the next begins. It scans with q and remembers in p
// the latest place where the line could end, with m as its width there; h is the width so far, f
// the kerning due before the next character, g the finished words and w whether a word is open.
// With characters 10 wide and no kerning, "AB CD" in a width of 40 overflows at 'D', falls back to
// the space and returns "CD" with width 20 and one word.
const Kelto_UnicodeChar* Kelto_Font_System::BreakLine(const Kelto_UnicodeChar* wszText, float fMaxWidth, float fScale,
                                                      float* pfLineWidth, s32* piWords, bool* pbHyphenated)
{
    const bool bJapanese = IsJapanese();
    const float fHyphen = GetCharWidthUnscaled(u'-', fScale);
    const Kelto_UnicodeChar* q = wszText;
    const Kelto_UnicodeChar* p = nullptr;
    float h = 0.0f;
    float f = 0.0f;
    float m = 0.0f;
    s32 iKind = BREAK_NONE;
    s32 g = 0;
    bool w = false;
    bool bBroke = false;
    for (Kelto_UnicodeChar e; (e = *q) != 0;)
    {
        // An explicit line feed ends the line whatever the width, and is itself consumed.
        if (e == u'\n')
        {
            iKind = BREAK_LINE_FEED;
            m = h;
            p = q + 1;
            bBroke = true;
            break;
        }
        const float fWidth = GetCharWidthUnscaled(e, fScale);
        const float r = h + f + fWidth;
        if (r > fMaxWidth)
        {
            // A space that no longer fits is itself the break: it hangs over the edge and its
            // width is left out.
            if (e == u' ')
            {
                p = q + 1;
                m = h;
                iKind = BREAK_SPACE;
                g += w;
                w = false;
            }
            // Not one break was found, so the first character is taken even if it is too wide.
            // Otherwise the callers would get no further.
            if (!p)
            {
                p = wszText + 1;
                iKind = BREAK_FORCED;
                m = GetCharWidthUnscaled(wszText[0], fScale);
                w = wszText[0] != u' ';
            }
            bBroke = true;
            break;
        }
        const Kelto_UnicodeChar cNext = q[1];
        if (!bJapanese)
        {
            if (e == u' ')
            {
                // The width is taken before the space, so a space at the end does not disturb
                // centring or right alignment. A hyphen in the text stays on the line and is
                // counted in its width.
                p = q + 1;
                m = h;
                iKind = BREAK_SPACE;
                g += w;
                w = false;
            }
            else if (e == u'-')
            {
                p = q + 1;
                m = r;
                iKind = BREAK_HYPHEN;
            }
            // Where an overlong first word could still be cut with a hyphen.
            if (r != 0.0f && iKind == BREAK_NONE && r + fHyphen <= fMaxWidth)
            {
                p = q + 1;
                m = r;
            }
        }
        else
        {
            // No break goes before a character barred from starting a line, after one barred from
            // ending it, or between two alphanumerics.
            const bool bKept = IsIn(std::begin(s_acNoLineStart), std::end(s_acNoLineStart), cNext) ||
                               IsIn(std::begin(s_acNoLineEnd), std::end(s_acNoLineEnd), e) ||
                               (IsAlphanumeric(e) && IsAlphanumeric(cNext));
            // The line broken after e is as wide as the text up to and with e.
            if (!bKept && r + fWidth <= fMaxWidth)
            {
                p = q + 1;
                m = r;
                iKind = BREAK_NONE;
                g += w;
                w = false;
            }
        }
        if (e != u' ')
            w = true;
        h = r;
        // Kept apart from h until the next character is placed, so that a line's width has no
        // kerning beyond its last character.
        f = GetKerning(e, cNext, fScale);
        ++q;
    }
    bool bHyphenated = false;
    const Kelto_UnicodeChar* wszNext = q;
    if (bBroke)
    {
        // The scan may have run past the chosen break, so the width recorded at that break
        // replaces the running one.
        h = m;
        KELTO_ASSERT(p > wszText, "wszCurPos > wszString");
        wszNext = p;
        // Spaces after a break never open the next line, and this holds after a line feed too.
        while (*wszNext == u' ')
            ++wszNext;
        if (iKind == BREAK_NONE && !bJapanese)
        {
            bHyphenated = true;
            // p[-1] is the last character kept on the line; the assertion above guarantees that
            // there is one.
            h = GetKerning(p[-1], u'-', fScale) + m + fHyphen;
        }
    }
    // A break at a space has already counted the word before it, and the open word moves to the
    // next line. In the other cases the open word, or its first part, belongs to this line.
    if (!bBroke || iKind != BREAK_SPACE)
        g += w;
    if (pfLineWidth)
        *pfLineWidth = h;
    if (piWords)
        *piWords = g;
    if (pbHyphenated)
        *pbHyphenated = bHyphenated;
    return wszNext;
}

const Kelto_UnicodeChar* Kelto_Font_System::BreakLineScaled(const Kelto_UnicodeChar* wszText, float fMaxWidth,
                                                            float fScale, float* pfLineWidth, s32* piWords)
{
    // BreakLine expects the final scale, so the current font's factor goes in here; a size prefix
    // in the text is not applied. The width may include a hyphen that this function does not
    // report.
    return BreakLine(wszText, fMaxWidth, fScale * GetFontScale(GetCurrentFontHandle()), pfLineWidth, piWords, nullptr);
}

float Kelto_Font_System::MeasureTextHeight(const Kelto_UnicodeChar* wszText, u32 uFlags, float fLineHeight,
                                           float fMaxWidth, float fScale, float fLineAdvance)
{
    if (!wszText)
        return 0.0f;
    // Unwrapped text has one line more than it has line feeds: with height 20 and advance 24, two
    // line feeds give 20 + 48 = 68. The wrapped count below differs at the ends: empty text is 0
    // high, and a line feed at the very end adds nothing.
    if (!(uFlags & KELTO_FONT_WRAP))
        return fLineHeight + fLineAdvance * (float)Kelto_StringUtil::CountInstancesOfCharacter(wszText, u'\n');
    float fHeight = 0.0f;
    bool bFirst = true;
    for (const Kelto_UnicodeChar* pc = wszText; *pc;)
    {
        const Kelto_UnicodeChar* pcNext = BreakLine(pc, fMaxWidth, fScale, nullptr, nullptr, nullptr);
        pc = pcNext > pc ? pcNext : pc + 1;
        fHeight += bFirst ? fLineHeight : fLineAdvance;
        bFirst = false;
    }
    return fHeight;
}

float Kelto_Font_System::MeasureTextWidth(const Kelto_UnicodeChar* wszText, u32 uFlags, float fMaxWidth, float fScale)
{
    if (!wszText)
        return 0.0f;
    // Unwrapped text is still split at line feeds, so the result is the widest line and not the
    // sum.
    const float fWrap = (uFlags & KELTO_FONT_WRAP) ? fMaxWidth : NO_WRAP_WIDTH;
    float fWidest = 0.0f;
    for (const Kelto_UnicodeChar* pc = wszText; *pc;)
    {
        float fLine = 0.0f;
        const Kelto_UnicodeChar* pcNext = BreakLine(pc, fWrap, fScale, &fLine, nullptr, nullptr);
        pc = pcNext > pc ? pcNext : pc + 1;
        fWidest = std::max(fWidest, fLine);
    }
    return fWidest;
}

float Kelto_Font_System::GetTextHeight(const Kelto_UnicodeChar* wszText, const Kelto_Rect* pxRect, float fLineSpacing,
                                       float fScale, u32 uFlags)
{
    // Measuring replaces the current style, even if no font is available.
    SetCurrentStyle(uFlags);
    if (!AreFontsAvailable() || !GetCurrentFont())
        return 0.0f;
    Kelto_Rect xRect;
    Kelto_Font_System::ToScreenCoordinates(&xRect, nullptr, nullptr, pxRect, uFlags);
    const float fW = xRect.x1 - xRect.x0;
    const float fH = xRect.y1 - xRect.y0;
    if (!(fW > 0.0f && fH > 0.0f))
    {
        KELTO_ASSERT(fW >= 0.f && fH >= 0.f, "Invalid Rectangle");
        return 0.0f;
    }
    const LineMetrics xM = Metrics(wszText, fScale, fLineSpacing);
    float fHeight = MeasureTextHeight(wszText, uFlags, xM.fLineHeight, fW, xM.fScale, xM.fLineAdvance);
    // The measurement is in pixels, so for normalised callers it is turned back into a fraction of
    // the full screen height, not of the rectangle.
    if (uFlags & KELTO_FONT_NORMALISED)
        fHeight /= ScreenRect().y1 - ScreenRect().y0;
    return fHeight;
}

float Kelto_Font_System::GetTextWidth(const Kelto_UnicodeChar* wszText, const Kelto_Rect* pxRect, float fScale,
                                      u32 uFlags)
{
    SetCurrentStyle(uFlags);
    if (!AreFontsAvailable() || !GetCurrentFont())
        return 0.0f;
    Kelto_Rect xRect;
    Kelto_Font_System::ToScreenCoordinates(&xRect, nullptr, nullptr, pxRect, uFlags);
    const float fW = xRect.x1 - xRect.x0;
    const float fH = xRect.y1 - xRect.y0;
    if (!(fW > 0.0f && fH > 0.0f))
    {
        KELTO_ASSERT(false, "Invalid clip-rectangle");
        return 0.0f;
    }
    // Only the scale is used from these metrics, so the line spacing of 1 has no influence on the
    // width.
    const LineMetrics xM = Metrics(wszText, fScale, 1.0f);
    float fWidth = MeasureTextWidth(wszText, uFlags, fW, xM.fScale);
    if (uFlags & KELTO_FONT_NORMALISED)
        fWidth /= ScreenRect().x1 - ScreenRect().x0;
    return fWidth;
}

bool Kelto_Font_System::DrawText(const Kelto_UnicodeChar* wszText, const Kelto_Rect* pxClip, float fX, float fY,
                                 float fLineSpacing, float fScale, u32 uColour, u32 uFlags, const s32* piCursor,
                                 const Kelto_Rect* pxLayout)
{
    return DrawLaidOut({wszText, pxClip, fX, fY, fLineSpacing, fScale, uColour, uFlags, piCursor, pxLayout, nullptr});
}

bool Kelto_Font_System::DrawTextWithEffects(const Kelto_Font_TextWithEffects& rxText)
{
    if (!rxText.m_pxSpecialEffectsSettings)
    {
        KELTO_ASSERT(rxText.m_pxSpecialEffectsSettings != NULL, "pxSpecialEffectsSettings is NULL");
        return false;
    }
    if (!s_pfnRenderSpecialEffectCharacterCallback)
    {
        KELTO_ASSERT(s_pfnRenderSpecialEffectCharacterCallback != NULL, "s_pfnRenderSpecialEffectCharacterCallback is NULL");
        return false;
    }
    // Until the delay has passed neither characters nor cursor are drawn, and the current colour
    // and style stay untouched. The test goes by elapsed time whether or not the effect is
    // running.
    if (rxText.m_pxSpecialEffectsSettings->GetElapsedTime() < rxText.m_pxSpecialEffectsSettings->GetStartDelay())
        return false;
    return DrawLaidOut({rxText.m_wszText, rxText.m_pxClip, rxText.m_fX, rxText.m_fY, rxText.m_fLineSpacing,
                        rxText.m_fScale, rxText.m_uColour, rxText.m_uFlags, nullptr, rxText.m_pxLayout,
                        rxText.m_pxSpecialEffectsSettings});
}

bool Kelto_Font_System::DrawNarrowText(const char* szText, const Kelto_Rect* pxRect, float fX, float fY,
                                       float fLineSpacing, float fScale, u32 uColour, u32 uFlags)
{
    // Null is handed on as null rather than as an empty string; DrawText then still sets the
    // colour and style.
    if (!szText)
        return DrawText(nullptr, pxRect, fX, fY, fLineSpacing, fScale, uColour, uFlags);
    Kelto_UnicodeChar wszText[KELTO_FONT_PRINTF_CHARS + 1];
    Widen(wszText, szText);
    return DrawText(wszText, pxRect, fX, fY, fLineSpacing, fScale, uColour, uFlags);
}

namespace
{
// Shared body of the narrow print functions. A variadic function cannot pass on its "..."
// directly, so each one opens a va_list, hands it over and closes it after the call.
bool PrintNarrow(float fX, float fY, float fScale, u32 uColour, u32 uFlags, const char* szFormat, va_list xArgs)
{
    if (!Kelto_Font_System::AreFontsAvailable() || !szFormat)
        return false;
    char szText[KELTO_FONT_PRINTF_CHARS + 1];
    if (uFlags & KELTO_FONT_FORMATTED)
        Kelto_PrintfToBfr_VaList(szText, szFormat, xArgs, sizeof(szText), true);
    else
        Kelto_PrintfToBfr(szText, "%s", sizeof(szText), true, szFormat);
    Kelto_UnicodeChar wszText[KELTO_FONT_PRINTF_CHARS + 1];
    Widen(wszText, szText);
    return Kelto_Font_System::DrawText(wszText, nullptr, fX, fY, 1.0f, fScale, uColour, uFlags);
}

// The wide counterpart, which also takes a rectangle and line spacing. The rectangle serves as
// clip and, since no separate layout is given, as the layout area.
bool PrintWide(const Kelto_Rect* pxRect, float fX, float fY, float fLineSpacing, float fScale, u32 uColour, u32 uFlags,
               const Kelto_UnicodeChar* wszFormat, va_list xArgs)
{
    if (!Kelto_Font_System::AreFontsAvailable() || !wszFormat)
        return false;
    Kelto_UnicodeChar wszText[KELTO_FONT_PRINTF_CHARS + 1];
    if (uFlags & KELTO_FONT_FORMATTED)
        Kelto_PrintfToBfr_Wide_VaList(wszText, wszFormat, xArgs, KELTO_FONT_PRINTF_CHARS + 1, true);
    else
        Kelto_PrintfToBfr_Wide(wszText, u"%s", KELTO_FONT_PRINTF_CHARS + 1, true, wszFormat);
    return Kelto_Font_System::DrawText(wszText, pxRect, fX, fY, fLineSpacing, fScale, uColour, uFlags);
}
} // namespace

bool Kelto_Font_System::Printf(float fX, float fY, float fScale, u32 uColour, u32 uFlags, const char* szFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, szFormat);
    const bool bDrew = PrintNarrow(fX, fY, fScale, uColour, uFlags, szFormat, xArgs);
    va_end(xArgs);
    return bDrew;
}

bool Kelto_Font_System::PrintfNoScale(float fX, float fY, u32 uColour, u32 uFlags, const char* szFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, szFormat);
    const bool bDrew = PrintNarrow(fX, fY, 1.0f, uColour, uFlags, szFormat, xArgs);
    va_end(xArgs);
    return bDrew;
}

bool Kelto_Font_System::PrintfW(float fX, float fY, float fScale, u32 uColour, u32 uFlags,
                                const Kelto_UnicodeChar* wszFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, wszFormat);
    const bool bDrew = PrintWide(nullptr, fX, fY, 1.0f, fScale, uColour, uFlags, wszFormat, xArgs);
    va_end(xArgs);
    return bDrew;
}

bool Kelto_Font_System::PrintfWNoScale(float fX, float fY, u32 uColour, u32 uFlags, const Kelto_UnicodeChar* wszFormat,
                                       ...)
{
    va_list xArgs;
    va_start(xArgs, wszFormat);
    const bool bDrew = PrintWide(nullptr, fX, fY, 1.0f, 1.0f, uColour, uFlags, wszFormat, xArgs);
    va_end(xArgs);
    return bDrew;
}

bool Kelto_Font_System::PrintfInRectW(const Kelto_Rect* pxRect, float fX, float fY, float fLineSpacing, float fScale,
                                      u32 uColour, u32 uFlags, const Kelto_UnicodeChar* wszFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, wszFormat);
    const bool bDrew =
        PrintWide(pxRect, fX, fY, fLineSpacing, fScale, uColour, uFlags | KELTO_FONT_IN_RECT, wszFormat, xArgs);
    va_end(xArgs);
    return bDrew;
}

bool Kelto_Font_System::PrintfInRect(const Kelto_Rect* pxRect, float fX, float fY, float fLineSpacing, float fScale,
                                     u32 uColour, u32 uFlags, const char* szFormat, ...)
{
    // The same tests as in PrintNarrow, which cannot be used here because it takes no rectangle.
    // The text is formatted and widened here and goes on through PrintfInRectW.
    if (!AreFontsAvailable() || !szFormat)
        return false;
    char szText[KELTO_FONT_PRINTF_CHARS + 1];
    va_list xArgs;
    va_start(xArgs, szFormat);
    if (uFlags & KELTO_FONT_FORMATTED)
        Kelto_PrintfToBfr_VaList(szText, szFormat, xArgs, sizeof(szText), true);
    else
        Kelto_PrintfToBfr(szText, "%s", sizeof(szText), true, szFormat);
    va_end(xArgs);
    Kelto_UnicodeChar wszText[KELTO_FONT_PRINTF_CHARS + 1];
    // Both buffers hold the same number of characters, so the copy and its terminator fit.
    u32 u = 0;
    for (; szText[u]; ++u)
        wszText[u] = (Kelto_UnicodeChar)(s16)(s8)szText[u];
    wszText[u] = 0;
    // The text is formatted already: formatting it again would read arguments it does not have.
    return PrintfInRectW(pxRect, fX, fY, fLineSpacing, fScale, uColour, uFlags & ~(u32)KELTO_FONT_FORMATTED, wszText);
}
