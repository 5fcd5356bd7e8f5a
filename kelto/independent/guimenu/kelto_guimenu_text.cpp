/*
 * Draws a text inside a menu rectangle and measures, scrolls, copies and loads it. GetText picks
 * the string that the rest works on: the element's own buffer when there is one, else the
 * localised text. Setters that can alter the measured size mark the layout as changed, and
 * GetBoundingRect measures again only while that mark is set. Render gathers its values into a
 * local record, passes them through the text modifiers, moves the scroll on and then prints. The
 * font system's selected font and draw mode are shared state, so a font is selected before
 * measuring and the previous draw mode is put back after drawing.
 */
#include "kelto/independent/guimenu/kelto_guimenu_text.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/rendering/kelto_font.h"

namespace
{
// Size in bytes of the stack buffers that take the 8-bit text and font name of older file
// versions.
const u32 TEXT_BUFFER = 1024;
// Printed between the end of a scrolling text and its next copy, so its width is part of the
// scroll loop.
const Kelto_UnicodeChar SCROLL_SEPARATOR[] = u"  ---  ";

// Counts characters before the terminator; the pointer must not be null.
u32 WideLength(const Kelto_UnicodeChar* wsz)
{
    u32 u = 0;
    while (wsz[u])
        ++u;
    return u;
}

// Folds only A to Z. Accented and other letters pass unchanged, so they match only when identical.
Kelto_UnicodeChar LowerCase(Kelto_UnicodeChar c)
{
    return c >= u'A' && c <= u'Z' ? (Kelto_UnicodeChar)(c - u'A' + u'a') : c;
}

bool SameTextIgnoringCase(const Kelto_UnicodeChar* wszA, const Kelto_UnicodeChar* wszB)
{
    for (; *wszA && *wszB; ++wszA, ++wszB)
        if (LowerCase(*wszA) != LowerCase(*wszB))
            return false;
    // At least one text has ended here, so they are equal only if both have: "AB" against "abc"
    // compares 0 with 'c' and fails.
    return *wszA == *wszB;
}

// The name of the object's page, "unknown" without one.
const char* PageName(Kelto_GUIMenu_Root& rxObject)
{
    Kelto_GUIMenu_Root* pxPage = rxObject.GetMenuPage();
    return pxPage && pxPage->GetName().GetString() ? pxPage->GetName().GetString() : "unknown";
}
// Never null, as the result goes to a %s in the assert messages.
const char* ObjectName(const Kelto_GUIMenu_Root& rxObject)
{
    return rxObject.GetName().GetString() ? rxObject.GetName().GetString() : "";
}

// The hook receives only the line, so the element to change is found through the current command
// object. The type check must come before the cast, since other kinds of object can be running a
// command. An empty line clears the own text, which lets the text of the ID show again.
void TextElementOutput(const Kelto_UnicodeChar* wszLine)
{
    Kelto_GUIMenu_Root* pxObject = Kelto_GUIMenu_Root::GetCurrentCommandObject();
    if (!pxObject || pxObject->GetType() != KELTO_GUIMENU_TYPEID_ELEMENT_TEXT)
        return;
    Kelto_GUIMenu_Element_Text* pxText = static_cast<Kelto_GUIMenu_Element_Text*>(pxObject);
    if (wszLine && wszLine[0])
        pxText->SetText(wszLine);
    else
        pxText->ClearText();
}
} // namespace

Kelto_GUIMenu_Element_Text::Kelto_GUIMenu_Element_Text()
{
    SetType(KELTO_GUIMENU_TYPEID_ELEMENT_TEXT);
}

Kelto_GUIMenu_Element_Text::~Kelto_GUIMenu_Element_Text()
{
    FreeOwnText();
}

void Kelto_GUIMenu_Element_Text::FreeOwnText()
{
    // Pointer and capacity are reset together, because SetText decides from both whether it can
    // write into the buffer.
    delete[] m_pwszText;
    m_pwszText = nullptr;
    m_uTextCapacity = 0;
}

void Kelto_GUIMenu_Element_Text::SetText(const Kelto_UnicodeChar* wszTextString)
{
    m_bLayoutChanged = true;
    if (!wszTextString)
    {
        KELTO_ASSERT(wszTextString != NULL, "Kelto_GUIMenu_Element_Text::SetText - wszTextString == NULL.");
        return;
    }
    // The comparison has to run before the buffer is overwritten. Text that is set again every
    // frame, or differs only in the case of A to Z, leaves running effects alone; a real change,
    // or a first own text, restarts them.
    if (m_xFont.GetSpecialEffects() && (!m_pwszText || !SameTextIgnoringCase(m_pwszText, wszTextString)))
        m_xFont.RestartSpecialEffects();
    const u32 uLength = WideLength(wszTextString);
    u32 uNeeded = 0;
    // One more character for the terminator; a length that would overflow leaves the old text in
    // place.
    if (!Kelto_GUIMenu_CheckedAdd(uLength, 1, uNeeded))
        return;
    // The buffer grows but does not shrink: after "12345" the capacity is 6, and "ab" is then
    // written into the same memory.
    if (uNeeded > m_uTextCapacity || !m_pwszText)
    {
        // Allocated before the old buffer is freed, so that a null result keeps the previous text.
        Kelto_UnicodeChar* pwszNew = KELTO_NEW Kelto_UnicodeChar[uNeeded];
        if (!pwszNew)
            return;
        FreeOwnText();
        m_pwszText = pwszNew;
        m_uTextCapacity = uNeeded;
    }
    // The text may be the buffer's own (a copy of itself).
    std::memmove(m_pwszText, wszTextString, uNeeded * sizeof(Kelto_UnicodeChar));
}

void Kelto_GUIMenu_Element_Text::SetText(const Kelto_String& xText)
{
    const char* sz = xText.GetString() ? xText.GetString() : "";
    const u32 uLength = (u32)std::strlen(sz);
    Kelto_UnicodeChar* pwsz = KELTO_NEW Kelto_UnicodeChar[uLength + 1];
    // Runs up to and including the terminator. The cast through u8 stops sign extension where char
    // is signed: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (u32 u = 0; u <= uLength; ++u)
        pwsz[u] = (Kelto_UnicodeChar)(u8)sz[u];
    SetText(pwsz);
    delete[] pwsz;
}

// Effects restart even if the ID is the same as before. With ID 0 the element has no text at all,
// as the own text is freed too.
void Kelto_GUIMenu_Element_Text::SetTextID(u32 uTextID)
{
    m_uTextID = uTextID;
    FreeOwnText();
    m_xFont.RestartSpecialEffects();
    m_bLayoutChanged = true;
}

// Leaves the text ID alone, so an element with an ID falls back to its localised text instead of
// going blank.
void Kelto_GUIMenu_Element_Text::ClearText()
{
    FreeOwnText();
    m_xFont.RestartSpecialEffects();
    m_bLayoutChanged = true;
}

const Kelto_UnicodeChar* Kelto_GUIMenu_Element_Text::GetLocalisedText() const
{
    return Kelto_HashedLocalisedText::GetString(m_uTextPage, m_uTextID);
}

const Kelto_UnicodeChar* Kelto_GUIMenu_Element_Text::GetText() const
{
    if (m_pwszText)
        return m_pwszText;
    if (m_uTextID)
        return GetLocalisedText();
    return nullptr;
}

bool Kelto_GUIMenu_Element_Text::IsEmpty() const
{
    // Looks at the ID, not at the string it leads to: an element with an ID counts as filled even
    // if its localised text is empty.
    return (!m_pwszText || !m_pwszText[0]) && m_uTextID == 0;
}

void Kelto_GUIMenu_Element_Text::SetTextPage(u32 uPage)
{
    m_uTextPage = uPage;
    // The same ID can give a different string in another page, so the size has to be measured
    // again.
    m_bLayoutChanged = true;
}

void Kelto_GUIMenu_Element_Text::SetFont(const char* szName)
{
    m_xFont.SetFont(szName);
    m_bLayoutChanged = true;
}

s32 Kelto_GUIMenu_Element_Text::GetFontID() const
{
    const s32 iFont = m_xFont.LookUpFontID();
    // A font hash of 0 means that no font was asked for, which is not reported.
    if (iFont == -1 && m_xFont.GetFontHash())
    {
        // PageName needs a non-const object; nothing is changed through this pointer.
        Kelto_GUIMenu_Element_Text* pxThis = const_cast<Kelto_GUIMenu_Element_Text*>(this);
        KELTO_ASSERTF(iFont != KELTO_INVALID_HANDLE, "Failed to find font for GUIMenu text element '%s' on page '%s'.",
                      ObjectName(*this), PageName(*pxThis));
    }
    return iFont;
}

void Kelto_GUIMenu_Element_Text::SetFontScale(f32 fScale)
{
    m_fFontScale = fScale;
    m_bLayoutChanged = true;
}

void Kelto_GUIMenu_Element_Text::SetTextRenderFlags(u32 uFlags)
{
    m_uTextRenderFlags = uFlags;
    m_bLayoutChanged = true;
}

void Kelto_GUIMenu_Element_Text::SetTextRenderFlag(u32 uBits, bool bSet)
{
    m_uTextRenderFlags = bSet ? (m_uTextRenderFlags | uBits) : (m_uTextRenderFlags & ~uBits);
    m_bLayoutChanged = true;
}

void Kelto_GUIMenu_Element_Text::SetTextXOffset(f32 f)
{
    m_fTextXOffset = f;
    m_bLayoutChanged = true;
}

void Kelto_GUIMenu_Element_Text::SetTextYOffset(f32 f)
{
    m_fTextYOffset = f;
    m_bLayoutChanged = true;
}

void Kelto_GUIMenu_Element_Text::SetScrollRate(f32 fRate)
{
    m_fScrollRate = fRate;
    m_bLayoutChanged = true;
}

void Kelto_GUIMenu_Element_Text::SetLineSpacing(f32 f)
{
    m_fLineSpacing = f;
    m_bLayoutChanged = true;
}

Kelto_CommandConsole::OutputHook Kelto_GUIMenu_Element_Text::GetCommandOutputCallback() const
{
    return &TextElementOutput;
}

bool Kelto_GUIMenu_Element_Text::OnMenuPageInit(Kelto_Message_GUIMenu_Notify*)
{
    m_bScrollStarted = false;
    m_fScrollPosition = 0.0f;
    return false;
}

// Measuring, hit testing and drawing all take their scale from here so that they agree. With the
// layout flag, a font scale of 1.5 and a layout scale of 2 give 3.
f32 Kelto_GUIMenu_Element_Text::GetDrawScale() const
{
    f32 fScale = m_fFontScale;
    if (m_uTextRenderFlags & FLAG_SCALE_WITH_LAYOUT)
        fScale *= Kelto_GUIMenu_GetLayoutScale(*this);
    return fScale;
}

Kelto_Rect Kelto_GUIMenu_Element_Text::GetBoundingRect() const
{
    // The cached rectangle stands until something marks the layout as changed. The cache, the mark
    // and the font are mutable because this method is const.
    if (!m_bLayoutChanged)
        return m_xTextBounds;
    const f32 fScale = GetDrawScale();
    const s32 iFont = m_xFont.LookUpFontID(true);
    if (iFont != -1)
        Kelto_Font_System::SelectFont(iFont);
    const Kelto_UnicodeChar* wszText = GetText();
    const Kelto_Rect& xScreen = GetScreenRect();
    // Render adds the same flag when printing, so the measurement matches the draw.
    const u32 uFlags = m_uTextRenderFlags | FLAG_IN_RECT;
    const f32 fW = wszText ? Kelto_Font_System::GetTextWidth(wszText, &xScreen, fScale, uFlags) : 0.0f;
    const f32 fH = wszText ? Kelto_Font_System::GetTextHeight(wszText, &xScreen, m_fLineSpacing, fScale, uFlags) : 0.0f;
    // Alignment as a fraction of the free space: 0 for left or top, 0.5 for centre, 1 for right or
    // bottom. Centre wins if both flags of an axis are set.
    f32 fX = 0.0f, fY = 0.0f;
    if (m_uTextRenderFlags & FLAG_CENTRE_X)
        fX = 0.5f;
    else if (m_uTextRenderFlags & FLAG_RIGHT)
        fX = 1.0f;
    if (m_uTextRenderFlags & FLAG_CENTRE_Y)
        fY = 0.5f;
    else if (m_uTextRenderFlags & FLAG_BOTTOM)
        fY = 1.0f;
    // For a rectangle starting at 100 and 200 wide, a text 50 wide starts at 100, 175 or 250. A
    // text 300 wide has a free space of -100, so centred it starts at 50 and overhangs both sides.
    const f32 fLeft = xScreen.x0 + (xScreen.GetWidth() - fW) * fX;
    const f32 fTop = xScreen.y0 + (xScreen.GetHeight() - fH) * fY;
    m_xTextBounds = Kelto_Rect(fLeft, fTop, fLeft + fW, fTop + fH);
    m_bLayoutChanged = false;
    return m_xTextBounds;
}

bool Kelto_GUIMenu_Element_Text::IsInside(const Kelto_Vector_2& xPosition) const
{
    if (IsFlagSet(FLAG_HIDDEN))
        return false;
    Kelto_Rect r = GetScreenRect();
    const s32 iFont = m_xFont.LookUpFontID(true);
    if (iFont != -1)
        Kelto_Font_System::SelectFont(iFont);
    const f32 fW = Kelto_Font_System::GetStringWidth(GetText(), GetDrawScale());
    // Only the width is narrowed; the full height of the rectangle still counts. In a rectangle
    // from 100 to 300, a text 50 wide takes 250 to 300 when right aligned and 175 to 225 when
    // centred. A text as wide as the rectangle or wider uses all of it.
    if (r.x1 - r.x0 > fW)
    {
        if (m_uTextRenderFlags & FLAG_RIGHT)
            r.x0 = r.x1 - fW;
        else if (m_uTextRenderFlags & FLAG_CENTRE_X)
            r.x0 += (r.x1 - r.x0 - fW) * 0.5f;
        r.x1 = r.x0 + fW;
    }
    return xPosition.x >= r.x0 && xPosition.x <= r.x1 && xPosition.y >= r.y0 && xPosition.y <= r.y1;
}

// The caller must have selected the font, as the widths are measured with the current one. The
// outputs stay 0 on the paths that return before measuring.
void Kelto_GUIMenu_Element_Text::UpdateTextScroll(f32 fScale, f32 fAvailableWidth, f32 fScrollRate,
                                                  f32& rfTextWidth, f32& rfSeparatorWidth)
{
    m_bScrollingThisFrame = false;
    rfTextWidth = 0.0f;
    rfSeparatorWidth = 0.0f;
    // A rate of 0 with a position other than 0 goes on, so a scroll whose rate drops to 0 holds
    // its place instead of jumping back.
    if (fScrollRate == 0.0f && m_fScrollPosition == 0.0f)
        return;
    rfTextWidth = Kelto_Font_System::GetStringWidth(GetText(), fScale);
    // The layout ratio; an element without an authored width is not scaled.
    const f32 fAuthoredWidth = GetRect().GetWidth();
    const f32 k = fAuthoredWidth != 0.0f ? GetScreenRect().GetWidth() / fAuthoredWidth : 1.0f;
    // The authored offset counts towards the width. With an authored width of 200 shown at 300, k
    // is 1.5 and an offset of 10 counts as 15: a text of 280 fits in 300 (295), one of 290 does
    // not (305).
    if (k * m_fTextXOffset + rfTextWidth <= fAvailableWidth || fAvailableWidth < 1.0f)
    {
        m_fScrollPosition = 0.0f;
        return;
    }
    if (!m_bScrollStarted)
    {
        m_bScrollStarted = true;
        // Render prints at minus the position, so this start puts the text at its scaled offset.
        // This frame is still drawn without scrolling; movement begins with the next one.
        m_fScrollPosition = -(k * m_fTextXOffset);
        return;
    }
    m_fScrollPosition += Kelto_Timers::GetFrameTime() * fScrollRate * k;
    rfSeparatorWidth = Kelto_Font_System::GetStringWidth(SCROLL_SEPARATOR, fScale);
    const f32 fLoop = rfTextWidth + rfSeparatorWidth;
    // Written as a negated comparison so that a NaN length is caught here as well as a tiny one.
    if (!(Kelto_Maths::Abs(fLoop) > 1.0e-30f))
    {
        // A loop without length (a font without widths) has no place to scroll to.
        KELTO_ASSERT(Kelto_Maths::Abs(fLoop) > 1.0e-30f, "tiny or zero (invalid) argument to fmodf");
        m_fScrollPosition = 0.0f;
        return;
    }
    // Keeps the position within one loop: with a text of 300 and a separator of 40, position 350
    // becomes 10. The sign is kept, so a negative start runs up through 0 without a jump.
    m_fScrollPosition = std::fmod(m_fScrollPosition, fLoop);
    m_bScrollingThisFrame = true;
}

void Kelto_GUIMenu_Element_Text::Render(u32 uState, const Kelto_Rect& xRect)
{
    Kelto_GUIMenu_TextDrawValues x;
    x.iFont = m_xFont.LookUpFontID();
    if (x.iFont == -1 && m_xFont.GetFontHash())
        KELTO_ASSERTF(x.iFont != KELTO_INVALID_HANDLE,
                      "Couldn't find font to use for GUIMenu text element '%s' on page '%s'.", ObjectName(*this),
                      PageName(*this));
    x.xRect = xRect;
    // Left and top drop to whole pixels, 10.7 becoming 10; right and bottom keep their fractions.
    x.xRect.x0 = std::trunc(x.xRect.x0);
    x.xRect.y0 = std::trunc(x.xRect.y0);
    x.fScale = GetDrawScale();
    x.fX = m_fTextXOffset;
    x.fY = m_fTextYOffset;
    x.fScrollRate = m_fScrollRate;
    x.uFlags = m_uTextRenderFlags;
    x.uColour = GetColour().GetARGB(true);
    x.eTranslucencyMode = GetTranslucencyMode();
    x.wszText = GetText();
    if (GetParent() && IsClippedToParent() && GetClipRect(x.xClip))
        x.bClip = true;

    // Everything below reads the values from x rather than from the members, so that a modifier's
    // result is what gets drawn.
    Kelto_GUIMenu_ApplyTextModifiers(*this, uState, x, m_xFont.GetDFSettings(), m_uTextPage, true);

    // The top byte of the colour is its alpha. Returning here needs no clean-up, as the draw mode
    // has not been changed yet.
    if ((x.eTranslucencyMode == 1 || x.eTranslucencyMode == 5) && (x.uColour >> 24) == 0)
        return;
    // From here on, each way out must restore this mode, or later texts would be drawn with it.
    const s32 iPreviousMode = Kelto_Font_System::SetTextDrawMode((s32)x.eTranslucencyMode);
    Kelto_Font_DFSettings* pxDF = m_xFont.IsDepthFieldFont() ? m_xFont.GetDFSettings() : nullptr;
    if (pxDF)
        Kelto_Font_DFSettings::GetCurrent() = *pxDF;
    const s32 iCursor = m_iCursorPosition;
    // A cursor position of 0 or more is still drawn without a text, as in an empty input field.
    if (!x.wszText && iCursor < 0)
    {
        Kelto_Font_System::SetTextDrawMode(iPreviousMode);
        return;
    }
    Kelto_Font_System::SelectFont(x.iFont);
    f32 fTextWidth = 0.0f, fSeparatorWidth = 0.0f;
    // Comes before the screen test, so a scrolling text keeps moving while it is off the screen.
    UpdateTextScroll(x.fScale, x.xRect.x1 - x.xRect.x0, x.fScrollRate, fTextWidth, fSeparatorWidth);
    if (m_bScrollingThisFrame)
        x.fX = -m_fScrollPosition;

    const f32 fScreenWidth = (f32)Kelto_GUIMenu_System::GetScreenWidth();
    const f32 fScreenHeight = (f32)Kelto_GUIMenu_System::GetScreenHeight();
    if (x.xRect.x1 < 0.0f || x.xRect.x0 > fScreenWidth || x.xRect.y1 < 0.0f || x.xRect.y0 > fScreenHeight)
    {
        Kelto_Font_System::SetTextDrawMode(iPreviousMode);
        return;
    }

    Kelto_GUIMenu_TextPrint xPrint;
    xPrint.xRect = x.xRect;
    xPrint.fY = x.fY;
    xPrint.fLineSpacing = m_fLineSpacing;
    xPrint.fScale = x.fScale;
    xPrint.uColour = x.uColour;
    // Two copies with the separator between them hide the wrap. With a text of 300, a separator of
    // 40 and position 100, they print at -100, 200 and 240. As the position nears 340 the second
    // copy nears 0, which is where the first one stands after the wrap.
    if (m_bScrollingThisFrame)
    {
        // The computed offset alone has to place each piece; centring would shift pieces of
        // different width by different amounts.
        xPrint.uFlags = (x.uFlags | FLAG_IN_RECT) & ~FLAG_CENTRE_X;
        Kelto_GUIMenu_TextHooks& rxHooks = Kelto_GUIMenu_TextHooks::Get();
        xPrint.wszText = x.wszText;
        xPrint.fX = x.fX;
        rxHooks.Print(xPrint);
        xPrint.wszText = SCROLL_SEPARATOR;
        xPrint.fX = x.fX + fTextWidth;
        rxHooks.Print(xPrint);
        xPrint.wszText = x.wszText;
        xPrint.fX = x.fX + fTextWidth + fSeparatorWidth;
        rxHooks.Print(xPrint);
    }
    else
    {
        m_xFont.AdvanceSpecialEffects();
        xPrint.uFlags = x.uFlags | FLAG_IN_RECT;
        // A text moved sideways by an offset is printed as a single unwrapped line.
        if (x.fX != 0.0f)
            xPrint.uFlags &= ~FLAG_WRAP;
        xPrint.wszText = x.wszText;
        xPrint.fX = x.fX;
        xPrint.iCursor = iCursor;
        xPrint.pxEffects = m_xFont.GetSpecialEffects();
        if (x.bClip)
        {
            xPrint.xRect = x.xClip;
            xPrint.bClip = true;
            xPrint.xClip = x.xRect;
        }
        Kelto_GUIMenu_PrintText(m_xFont, xPrint);
    }
    Kelto_Font_System::SetTextDrawMode(iPreviousMode);
}

void Kelto_GUIMenu_Element_Text::CopyValues(const Kelto_GUIMenu_Element_Text& rx)
{
    m_xFont.SetFontHash(rx.m_xFont.GetFontHash());
    m_uTextPage = rx.m_uTextPage;
    // The own text is copied into this element's buffer, so the two never share memory. Without
    // one, the source's ID is taken and any own text here is freed.
    if (rx.m_pwszText)
        SetText(rx.m_pwszText);
    else
        SetTextID(rx.m_uTextID);
    m_fFontScale = rx.m_fFontScale;
    m_uTextRenderFlags = rx.m_uTextRenderFlags;
    m_fTextXOffset = rx.m_fTextXOffset;
    m_fTextYOffset = rx.m_fTextYOffset;
    m_fScrollRate = rx.m_fScrollRate;
    m_fLineSpacing = rx.m_fLineSpacing;
    m_bLayoutChanged = true;
}

void Kelto_GUIMenu_Element_Text::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Element_Base::Copy(pxSource);
    // The type has to match before the cast below; a source of another type gives only its base
    // values.
    if (!pxSource || pxSource == this || pxSource->GetType() != GetType())
        return;
    const Kelto_GUIMenu_Element_Text& rx = *static_cast<const Kelto_GUIMenu_Element_Text*>(pxSource);
    CopyValues(rx);
    m_xFont.CopyFrom(rx.m_xFont, true);
}

void Kelto_GUIMenu_Element_Text::CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart)
{
    Kelto_GUIMenu_Element_Base::CopyPart(pxSource, ePart);
    if (!pxSource || pxSource == this || pxSource->GetType() != KELTO_GUIMENU_TYPEID_ELEMENT_TEXT)
        return;
    const Kelto_GUIMenu_Element_Text& rx = *static_cast<const Kelto_GUIMenu_Element_Text*>(pxSource);
    // This part brings over all of the text values, not just a colour.
    if (ePart == COPY_PART_COLOUR)
    {
        CopyValues(rx);
        m_xFont.CopyFrom(rx.m_xFont, false);
    }
    else if (ePart == 8 && rx.m_xFont.GetDFSettings())
    {
        m_xFont.CreateDFSettings();
        // Checked again after creation, as the settings may still be absent.
        if (m_xFont.GetDFSettings())
            *m_xFont.GetDFSettings() = *rx.m_xFont.GetDFSettings();
    }
}

// Fields must be read in exactly this order, each one only for the versions that hold it. Version
// 5 holds a counted text, text ID, font name, scale, flags and scroll rate. Version 12 holds text
// page, text ID, font hash, scale, flags, scroll rate, line spacing and both offsets, then the
// container parts and two optional blocks. Any failed read returns false and leaves the values
// read so far in place.
bool Kelto_GUIMenu_Element_Text::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 v)
{
    if (!Kelto_GUIMenu_Element_Base::ReadFromChunkStream(rxStream, pxParent, v))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu TEXT");
    if (v < 4)
    {
        char acText[TEXT_BUFFER];
        if (!xReader.ReadString(acText, sizeof(acText)))
            return false;
        if (acText[0])
            SetText(Kelto_String(acText));
    }
    else if (v < 6)
    {
        u32 uCount = 0, uWithEnd = 0;
        // The count comes from the file, so it is checked before it sizes the allocation, and the
        // addition for the terminator must not overflow.
        if (!xReader.ReadU32(uCount) || !xReader.CheckCount(uCount, 2, "characters") ||
            !Kelto_GUIMenu_CheckedAdd(uCount, 1, uWithEnd))
            return false;
        Kelto_UnicodeChar* pwsz = KELTO_NEW Kelto_UnicodeChar[uWithEnd];
        bool bRead = true;
        for (u32 u = 0; u < uCount && bRead; ++u)
        {
            u16 uc = 0;
            bRead = xReader.ReadU16(uc);
            pwsz[u] = (Kelto_UnicodeChar)uc;
        }
        pwsz[uCount] = 0;
        if (bRead && pwsz[0])
            SetText(pwsz);
        // Freed before the result is tested, so a failed read does not leak it.
        delete[] pwsz;
        if (!bRead)
            return false;
    }
    if (v >= 6 && !xReader.ReadU32(m_uTextPage))
        return false;
    if (v >= 2)
    {
        u32 uTextID = 0;
        if (!xReader.ReadU32(uTextID))
            return false;
        // A stored ID wins over text read above, because SetTextID frees the own text. An ID of 0
        // leaves that text alone.
        if (uTextID)
            SetTextID(uTextID);
    }
    if (v < 8)
    {
        char acName[TEXT_BUFFER];
        if (!xReader.ReadString(acName, sizeof(acName)))
            return false;
        m_xFont.SetFont(acName);
    }
    else
    {
        u32 uHash = 0;
        if (!xReader.ReadU32(uHash))
            return false;
        m_xFont.SetFontHash(uHash);
    }
    if (v >= 1 && !xReader.ReadFloat(m_fFontScale))
        return false;
    if (v >= 3 && !xReader.ReadU32(m_uTextRenderFlags))
        return false;
    // Versions below 5 store no scroll rate, and their texts wrap whatever their stored flags say.
    if (v < 5)
        m_uTextRenderFlags |= FLAG_WRAP;
    else if (!xReader.ReadFloat(m_fScrollRate))
        return false;
    if (v >= 7 && !xReader.ReadFloat(m_fLineSpacing))
        return false;
    if (v >= 10 && (!xReader.ReadFloat(m_fTextXOffset) || !xReader.ReadFloat(m_fTextYOffset)))
        return false;
    // The reads above write straight into the members, past the setters, so the mark is set by
    // hand.
    m_bLayoutChanged = true;
    if (!Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    // The container parts come from the same stream in between, so the optional blocks get a
    // reader of their own, made after them.
    Kelto_GUIMenu_BlockReader xTail(rxStream, "GUI Menu TEXT", 1);
    u8 uc = 0;
    if (v >= 11)
    {
        if (!xTail.ReadByte(uc))
            return false;
        // The byte tells whether effect data follows; it must be read even when it is 0, to stay
        // in step with the stream.
        m_xFont.EnableSpecialEffects(uc != 0);
        if (uc && !m_xFont.ReadSpecialEffects(xTail))
            return false;
    }
    if (v >= 12)
    {
        if (!xTail.ReadByte(uc))
            return false;
        if (uc && !m_xFont.ReadDFSettings(xTail, *this))
            return false;
    }
    return true;
}
