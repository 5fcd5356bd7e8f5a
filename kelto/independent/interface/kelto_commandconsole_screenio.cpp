/*
 * Slides and draws the console panel, and draws the debug-variable tree in columns. SetDown and
 * ShowRecentLines only choose a target height; Update moves the panel towards it and times the
 * cursor, and Render draws what the current height uncovers, reading the input and output lines
 * from the console on each call. The tree is drawn from the selected path: one column per level
 * and one for the children, with a cursor passed from column to column to place the next. The
 * first visible row of each level is kept between frames, so a column scrolls only when its
 * selection would leave the view.
 */
#include "kelto/independent/interface/kelto_commandconsole_screenio.h"

#include <vector>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_screenshot_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_cmd.h"
#include "kelto/independent/interface/kelto_debugvariablesystem.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"

namespace
{
// The program fixes the screen at this size before the engine's second stage.

typedef Kelto_DebugVariableSystem DVS;
typedef Kelto_CommandConsole_VarRepository VarRepository;

// Segment and value texts are cut to this many characters.
const u32 DVS_TEXT_LENGTH = 256;

// Folds only A to Z, so accented letters match only in the same case.
Kelto_UnicodeChar FoldCase(Kelto_UnicodeChar c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<Kelto_UnicodeChar>(c + (u'a' - u'A')) : c;
}

// Reads uLength characters of both without looking for a terminator, so callers first make sure
// that both segments have that length.
bool EqualNoCase(const Kelto_UnicodeChar* a, const Kelto_UnicodeChar* b, u32 uLength)
{
    for (u32 u = 0; u < uLength; ++u)
        if (FoldCase(a[u]) != FoldCase(b[u]))
            return false;
    return true;
}

// A text shorter than the prefix fails at its terminator, and a prefix of length 0 matches any
// text.
bool StartsWithNoCase(const Kelto_UnicodeChar* wszText, const Kelto_UnicodeChar* wszPrefix, u32 uLength)
{
    for (u32 u = 0; u < uLength; ++u)
        if (!wszText[u] || FoldCase(wszText[u]) != FoldCase(wszPrefix[u]))
            return false;
    return true;
}

// The count is also the level of the path's last segment: "a.b.c" gives 2. An empty path gives 0,
// like a path of one segment.
u32 CountDots(const Kelto_UnicodeChar* wszPath)
{
    u32 uDots = 0;
    for (; *wszPath; ++wszPath)
        uDots += *wszPath == u'.' ? 1 : 0;
    return uDots;
}

// Segment uLevel of a dotted path (0 the first): false when the path has fewer segments.
bool FindSegment(const Kelto_UnicodeChar* wszPath, u32 uLevel, u32* puStart, u32* puLength, bool* pbLast)
{
    // Stepping past uLevel dots leaves u on the segment's first character. In "ai.debug.speed"
    // level 1 starts at 3 with length 5 and is not the last. On false the outputs are untouched;
    // an empty path still has a level 0, of length 0.
    u32 u = 0;
    for (u32 uDots = 0; uDots < uLevel; ++u)
    {
        if (!wszPath[u])
            return false;
        uDots += wszPath[u] == u'.' ? 1 : 0;
    }
    u32 uEnd = u;
    while (wszPath[uEnd] && wszPath[uEnd] != u'.')
        ++uEnd;
    *puStart = u;
    *puLength = uEnd - u;
    if (pbLast)
        *pbLast = wszPath[uEnd] == 0;
    return true;
}

void DrawBox(float fX, float fY, float fW, float fH, u32 uColour)
{
    Kelto_Primitive_Render_Quad xQuad;
    xQuad.m_iTexture = -1;
    for (u32& ru : xQuad.m_auColours)
        ru = uColour;
    xQuad.SetRectangle(fX, fY, fW, fH);
    xQuad.Render(true);
}

// Item names and values are drawn as they stand: a '%' in them is no format.
void DrawLiteral(float fX, float fY, float fScale, u32 uColour, const Kelto_UnicodeChar* wszText)
{
    Kelto_Font_System::PrintfW(fX, fY, fScale, uColour, 0, wszText);
}

// The output of a command's describe line, gathered for the description line.
Kelto_UnicodeChar* s_pwcDescribeOutput = nullptr;
// The callback gets no context, so the target buffer comes through s_pwcDescribeOutput, which is
// set only around the describe call; outside it the lines are dropped.
void GatherDescribeOutput(const Kelto_UnicodeChar* wszLine)
{
    if (!s_pwcDescribeOutput || !wszLine)
        return;
    const u32 uCapacity = Kelto_CommandConsole_ScreenIO::DVS_DESCRIPTION_LENGTH;
    u32 uUsed = Kelto_StringUtil::Length_Wide(s_pwcDescribeOutput);
    // Successive lines are joined by a space. Both tests keep one place free, so the terminator
    // below fits even when the text is cut.
    if (uUsed && uUsed + 1 < uCapacity)
        s_pwcDescribeOutput[uUsed++] = u' ';
    for (; *wszLine && uUsed + 1 < uCapacity; ++wszLine)
        s_pwcDescribeOutput[uUsed++] = *wszLine == u'\n' ? u' ' : *wszLine;
    s_pwcDescribeOutput[uUsed] = 0;
}

// One row of a column, standing for neighbouring items that share a segment at that level. Start
// and length index into the path of pxItem, so a row is valid only while that item lives.
struct DVSRow
{
    const DVS::Item* pxItem; // the first item of the run
    u32 uStart;
    u32 uLength;
    bool bLastSegment;
};
} // namespace

// The top left corner proposed to the next column. Each column that has rows moves it on.
struct Kelto_CommandConsole_ScreenIO::DVSColumnCursor
{
    float fX;
    float fY;
};

Kelto_CommandConsole_ScreenIO::Kelto_CommandConsole_ScreenIO()
    : m_bDown(false), m_bShowInputLine(false), m_fPosY(0.0f), m_fTargetPosY(0.0f), m_uFirstLineToDisplay(0),
      m_fBorder(0.25f), m_iBackgroundTexture(-2), m_uBackgroundColour(0xC0FFFFFFu), m_iFont(-1), m_pszFontName(nullptr),
      m_fFontScale(0.75f), m_fTimeUntilNextBlink(CURSOR_HIDDEN_SECONDS), m_fCursorShowTime(0.0f),
      m_awcDVSDescription{}, m_auDVSFirstRow{}, m_uDVSDeepestLevel(0)
{
}

float Kelto_CommandConsole_ScreenIO::GetScreenHeight()
{
    return (float)Kelto_GUIMenu_System::GetScreenHeight();
}

// The height leaves out m_fFontScale, which the caller has to multiply in.
bool Kelto_CommandConsole_ScreenIO::GetFontHeight(float* pfHeight)
{
    const Kelto_Font* pxFont =
        Kelto_Font_System::GetFont(m_iFont != -1 ? m_iFont : Kelto_Font_System::GetDefaultFontHandle());
    if (!pxFont)
        return false;
    *pfHeight = pxFont->GetHeight() * pxFont->m_fScale * Platform_GetTextScale();
    return true;
}

void Kelto_CommandConsole_ScreenIO::Reset()
{
    // A texture of -1 is a choice of no texture and survives; any other value goes back to -2, so
    // the next draw of the panel loads it again.
    if (m_iBackgroundTexture != -1)
        m_iBackgroundTexture = -2;
    // m_pszFontName is kept, so a font set by name is looked up again at the next selection.
    m_iFont = -1;
    m_bDown = false;
    m_fPosY = 0.0f;
    m_fTargetPosY = 0.0f;
}

void Kelto_CommandConsole_ScreenIO::SetDown(bool bDown, bool bInstant)
{
    m_bDown = bDown;
    const float fScreenHeight = GetScreenHeight();
    m_fTargetPosY = bDown ? (DROPPED_HEIGHT < fScreenHeight ? DROPPED_HEIGHT : fScreenHeight) : 0.0f;
    if (bInstant)
        m_fPosY = m_fTargetPosY;
    // Raising leaves the flag alone, so the input line stays visible while the panel slides out.
    if (bDown)
        m_bShowInputLine = true;
}

void Kelto_CommandConsole_ScreenIO::ShowRecentLines(u32 uNumLines, bool bInstant)
{
    float fFontHeight = 0.0f;
    // Without a font there is no line height to size the panel by, so the call changes nothing.
    if (!GetFontHeight(&fFontHeight))
        return;
    m_bDown = false;
    // Three lines of a font 20 high at scale 0.75 need 3 * 20 * 0.75 + 2 = 47 pixels; the 2 is the
    // gap that Render leaves at the lower edge.
    m_fTargetPosY = uNumLines ? static_cast<float>(uNumLines) * fFontHeight * m_fFontScale + 2.0f : 0.0f;
    if (bInstant)
        m_fPosY = m_fTargetPosY;
    if (uNumLines)
        m_bShowInputLine = false;
}

void Kelto_CommandConsole_ScreenIO::Update()
{
    const float fScreenHeight = GetScreenHeight();
    // Checked on each update because the screen can have become smaller since the target was set,
    // and ShowRecentLines sets no upper limit.
    if (m_fTargetPosY > fScreenHeight)
        m_fTargetPosY = fScreenHeight;
    const float fFrameTime = Kelto_Timers::GetFrameTime();
    const float fStep = PIXELS_PER_SECOND * fFrameTime;
    // At 800 pixels a second a frame of 0.05 seconds moves the panel 40 pixels. The step is cut at
    // the target, so a long frame cannot overshoot and make the panel swing around it.
    if (m_fPosY < m_fTargetPosY)
        m_fPosY = (m_fPosY + fStep < m_fTargetPosY) ? m_fPosY + fStep : m_fTargetPosY;
    else if (m_fPosY > m_fTargetPosY)
        m_fPosY = (m_fPosY - fStep > m_fTargetPosY) ? m_fPosY - fStep : m_fTargetPosY;
    // A closed panel stops the blink timers where they are.
    if (m_fPosY <= 0.0f)
        return;
    // One of the two timers runs while the other is 0, and this one says which. The exact
    // comparison works because the end of the shown phase stores a plain 0 rather than a small
    // remainder.
    if (m_fCursorShowTime == 0.0f)
    {
        KELTO_ASSERT(m_fTimeUntilNextBlink > 0.0f, "m_fTimeUntilNextBlink > 0.0f");
        m_fTimeUntilNextBlink -= fFrameTime;
        if (m_fTimeUntilNextBlink <= 0.0f)
        {
            m_fCursorShowTime = CURSOR_SHOWN_SECONDS;
            m_fTimeUntilNextBlink = 0.0f;
        }
    }
    else
    {
        m_fCursorShowTime -= fFrameTime;
        if (m_fCursorShowTime <= 0.0f)
        {
            m_fCursorShowTime = 0.0f;
            m_fTimeUntilNextBlink = CURSOR_HIDDEN_SECONDS;
        }
    }
}

void Kelto_CommandConsole_ScreenIO::Render()
{
    // A pending screenshot suppresses the columns and the panel alike.
    if (Kelto_Screenshot_System::IsCapturePending())
        return;
    // Drawn before the height test, so the columns show with the panel closed, and before the
    // panel, so an open panel lies over them.
    RenderDebugVariableColumns();
    KELTO_ASSERT(m_fPosY >= 0.0f, "m_fPosY >= 0.0f");
    if (m_fPosY <= 0.0f)
        return;
    // Whatever handle comes back replaces -2, so the load is not repeated on later frames.
    if (m_iBackgroundTexture == -2)
    {
        bool bIsNew = false;
        m_iBackgroundTexture = Kelto_Texture_Management::AddTexture("\\console\\consbk.dds", bIsNew);
        if (bIsNew)
            Kelto_Texture_Management::FlushNewTextures();
    }
    Kelto_Rect xScreen;
    Platform_GetScreenRectHook(&xScreen);
    // Keeps the division below defined when the screen has no height.
    const float fScreenHeight = xScreen.GetHeight() > 0.0f ? xScreen.GetHeight() : 1.0f;
    // The texture moves with the panel instead of being squeezed: at 400 of 1000 pixels the quad
    // gets 0.6 as its vertical start and 0.4 as its extent.
    const float fShown = m_fPosY / fScreenHeight;
    Kelto_Primitive_Render_Quad xPanel;
    xPanel.m_iTexture = m_iBackgroundTexture;
    for (u32& ru : xPanel.m_auColours)
        ru = m_uBackgroundColour;
    xPanel.SetRectangle(0.0f, 0.0f, xScreen.GetWidth(), m_fPosY);
    xPanel.SetUVRectangle(0.0f, 1.0f - fShown, 1.0f, fShown);
    xPanel.Render(true);
    // The font has to be selected before the measurements below, which are taken from the current
    // font.
    SelectConsoleFont();
    const float h = Kelto_Font_System::GetFontHeight() * m_fFontScale;
    const float b = Kelto_Font_System::GetCharWidth(u' ', m_fFontScale);
    const float fX = m_fBorder * b;
    float y = m_fPosY - (2.0f + h);
    if (m_fPosY < 2.0f)
        return;
    if (m_bShowInputLine)
    {
        const Kelto_UnicodeChar* wszInput = nullptr;
        u32 uCursor = 0;
        Kelto_CommandConsole::GetInputLine(&wszInput, &uCursor);
        Kelto_Font_System::PrintfW(fX, y, m_fFontScale, 0xFFFFFFFF, 0x1002, u"> %s", wszInput ? wszInput : u"");
        if (m_fCursorShowTime != 0.0f)
        {
            // The cursor stands after the prompt and the first uCursor characters of the input,
            // measured rather than counted because characters can differ in width.
            const float fCursorX = fX + Kelto_Font_System::GetStringWidth(u"> ", m_fFontScale) +
                                   Kelto_Font_System::GetStringWidth(wszInput ? wszInput : u"", m_fFontScale, uCursor);
            Kelto_Font_System::PrintfW(fCursorX, y, m_fFontScale, 0xFFEF2222, 2, u"|");
        }
    }
    const Kelto_UnicodeChar* const* pwszLines = nullptr;
    u32 uOldest = 0;
    u32 uNumLines = 0;
    Kelto_CommandConsole::GetOutputLines(&pwszLines, &uOldest, &uNumLines, nullptr);
    if (uNumLines == 0 || !pwszLines)
        return;
    // Has to equal the size of the console's ring, since the index wraps by it here and in the
    // loop below.
    const u32 uRing = 128;
    // Index of the lowest line in view. With the oldest at 120, no scrolling and 40 lines held,
    // (120 + 0 + 14 - 1) % 128 gives 5. Adding before the modulo keeps the unsigned sum from going
    // below zero, as uNumLines is at least 1 here.
    u32 i = (uOldest + m_uFirstLineToDisplay + (uNumLines < VIEW_LINES ? uNumLines : VIEW_LINES) - 1) % uRing;
    // Two rows up leaves an empty row between the output and the input line.
    if (m_bShowInputLine)
        y -= 2.0f * h;
    while (y >= 0.0f)
    {
        // Ring lines are the console's output, drawn as they stand (flag 0x1000 is off).
        if (pwszLines[i])
            Kelto_Font_System::PrintfW(fX, y, m_fFontScale, 0xFFFFFFFF, 2, pwszLines[i]);
        // Tested after drawing, so the oldest line is still shown but the walk does not wrap round
        // to the newest lines above it.
        if (i == uOldest)
            break;
        i = i == 0 ? uRing - 1 : i - 1;
        y -= h;
    }
}

void Kelto_CommandConsole_ScreenIO::RenderDebugVariableColumns()
{
    if (!DVS::IsActive())
        return;
    // The column that draws the selected item's row fills this in again; when none does, the
    // description line is empty.
    m_awcDVSDescription[0] = 0;
    SelectConsoleFont();
    u32 uLevel = CountDots(DVS::GetSelectedPath());
    KELTO_ASSERT(uLevel < DVS_MAX_LEVELS, "too many DVS levels");
    // Together with the extra column below, this keeps the highest index into m_auDVSFirstRow at
    // DVS_MAX_LEVELS, its last element, even if execution continues past the assertion.
    if (uLevel > DVS_MAX_LEVELS - 1)
        uLevel = DVS_MAX_LEVELS - 1;
    // Entering a deeper level starts its column at the top rather than at the scroll position of
    // the branch visited before.
    if (uLevel > m_uDVSDeepestLevel)
        m_auDVSFirstRow[uLevel] = 0;
    m_uDVSDeepestLevel = uLevel;
    DVSColumnCursor xCursor = {0.0f, 0.0f};
    // For "ai.debug.speed" uLevel is 2, so columns 0 to 3 are tried: three for the path and one
    // for the children of the last segment. The final two count as last and are never collapsed to
    // the selected row.
    for (u32 v = 0; v <= uLevel + 1; ++v)
        RenderDebugVariableColumn(v, v >= uLevel, xCursor);
    Kelto_Rect xScreen;
    Platform_GetScreenRectHook(&xScreen);
    const float fBorder = Kelto_CommandConsole::GetDVSBorder();
    const float h = Kelto_Font_System::GetFontHeight() * m_fFontScale;
    DrawLiteral(xScreen.GetWidth() * fBorder, (1.0f - fBorder) * xScreen.GetHeight() - h, m_fFontScale,
                DVS_TEXT_COLOUR, m_awcDVSDescription);
}

// Works in two passes over the matching rows: the first collects and measures them, since position
// and value offset depend on the widest row, and the second draws. Columns must be drawn from
// level 0 upwards, as each starts from the cursor left by the one before.
void Kelto_CommandConsole_ScreenIO::RenderDebugVariableColumn(u32 v, bool bLast, DVSColumnCursor& rxCursor)
{
    Kelto_Rect xScreen;
    Platform_GetScreenRectHook(&xScreen);
    const float fScreenW = xScreen.GetWidth();
    const float fScreenH = xScreen.GetHeight();
    const float fBorder = Kelto_CommandConsole::GetDVSBorder();
    const float h = Kelto_Font_System::GetFontHeight() * m_fFontScale;
    // Also protects the division by h that works out how many rows fit.
    if (!(h > 0.0f))
        return;
    const float fMarginX = fScreenW * fBorder;
    const float fMarginY = fScreenH * fBorder;
    const float fIndent = fMarginX + static_cast<float>(v) * h;
    // The line below this limit is reserved for the description.
    const float fBottom = fScreenH - (fMarginY + h);
    float x = rxCursor.fX > fIndent ? rxCursor.fX : fIndent;
    float y = rxCursor.fY > fMarginY ? rxCursor.fY : fMarginY;
    const bool bCollapse = DVS::IsCollapseEnabled();

    // The prefix every row of this column starts with: the selected path up to this level.
    const Kelto_UnicodeChar* wszSelection = DVS::GetSelectedPath();
    KELTO_ASSERT(Kelto_StringUtil::Length_Wide(wszSelection) < DVS_TEXT_LENGTH, "selected path too long");
    // A collapsed column takes its own selected segment into the prefix, so only that row passes
    // the filter. For "ai.debug.speed" column 1 then filters by "ai.debug."; uncollapsed it
    // filters by "ai." and lists all siblings.
    const u32 uPrefixSegments = (!bLast && bCollapse) ? v + 1 : v;
    u32 uPrefixLength = 0;
    if (uPrefixSegments > 0)
    {
        u32 uStart = 0;
        u32 uLength = 0;
        if (FindSegment(wszSelection, uPrefixSegments - 1, &uStart, &uLength, nullptr))
            uPrefixLength = uStart + uLength + 1;
    }
    KELTO_ASSERT(uPrefixLength < DVS_TEXT_LENGTH, "variable too long");
    if (uPrefixLength >= DVS_TEXT_LENGTH)
        return;
    Kelto_UnicodeChar awcPrefix[DVS_TEXT_LENGTH];
    // When the prefix is the whole path, the last character read is its terminator, which becomes
    // a dot. The closing dot keeps "ai.debug" from also matching "ai.debugger".
    for (u32 u = 0; u < uPrefixLength; ++u)
        awcPrefix[u] = wszSelection[u] ? wszSelection[u] : u'.';
    if (uPrefixLength)
        awcPrefix[uPrefixLength - 1] = u'.';
    awcPrefix[uPrefixLength] = 0;

    u32 uSelStart = 0;
    u32 uSelLength = 0;
    // False in the children's column, where no row is then marked as selected.
    const bool bSelectionHasSegment = FindSegment(wszSelection, v, &uSelStart, &uSelLength, nullptr);

    // First pass: the rows and their widths.
    std::vector<DVSRow> axRows;
    s32 iSelectedRow = -1;
    float fWidestSegment = 0.0f;
    float fWidestValue = 0.0f;
    Kelto_UnicodeChar awcText[DVS_TEXT_LENGTH];
    for (const DVS::Item* pxItem = DVS::GetFirstItem(); pxItem; pxItem = pxItem->m_pxNext)
    {
        const Kelto_UnicodeChar* wszName = pxItem->GetPath();
        DVSRow xRow = {pxItem, 0, 0, false};
        if (!StartsWithNoCase(wszName, awcPrefix, uPrefixLength) || !pxItem->IsAllowed() ||
            !FindSegment(wszName, v, &xRow.uStart, &xRow.uLength, &xRow.bLastSegment))
            continue;
        // Only the row before is compared, so items that share a segment must be neighbours in the
        // item list to fall into one row. The first item of the run decides whether the row shows
        // a value.
        if (!axRows.empty())
        {
            const DVSRow& rxPrevious = axRows.back();
            if (rxPrevious.uLength == xRow.uLength &&
                EqualNoCase(rxPrevious.pxItem->GetPath() + rxPrevious.uStart, wszName + xRow.uStart, xRow.uLength))
                continue;
        }
        KELTO_ASSERT(xRow.uLength < DVS_TEXT_LENGTH, "Variable length is huge!");
        const u32 uShown = xRow.uLength < DVS_TEXT_LENGTH ? xRow.uLength : DVS_TEXT_LENGTH - 1;
        const float fSegment = Kelto_Font_System::GetStringWidth(wszName + xRow.uStart, m_fFontScale, uShown);
        fWidestSegment = fSegment > fWidestSegment ? fSegment : fWidestSegment;
        // Rows that lead deeper show an arrow, variables their value and commands dots; the text
        // is measured here so that the drawing pass has a common column width.
        const Kelto_UnicodeChar* wszValue = u" > ";
        if (xRow.bLastSegment && pxItem->m_pxVariable)
        {
            DVS::FormatValue(pxItem->m_pxVariable, awcText, DVS_TEXT_LENGTH);
            wszValue = awcText;
        }
        else if (xRow.bLastSegment)
            wszValue = u"...";
        const float fValue = Kelto_Font_System::GetStringWidth(wszValue, m_fFontScale);
        fWidestValue = fValue > fWidestValue ? fValue : fWidestValue;
        if (bSelectionHasSegment && uSelLength == xRow.uLength &&
            EqualNoCase(wszSelection + uSelStart, wszName + xRow.uStart, xRow.uLength))
            iSelectedRow = static_cast<s32>(axRows.size());
        axRows.push_back(xRow);
    }
    // Leaves the cursor as it was. The row arithmetic below relies on at least one row, since
    // uNumRows - 1 would wrap at 0.
    if (axRows.empty())
        return;

    // A column that would leave the screen moves left, on an opaque background.
    const float fWidth = fWidestSegment + fWidestValue;
    // Keeps the indent and the width of a double-size " + " free at the right edge.
    const float fRightLimit = fScreenW - fIndent - Kelto_Font_System::GetStringWidth(u" + ", 2.0f * m_fFontScale);
    u32 uBackground = DVS_COLUMN_COLOUR;
    if (x + fWidth > fRightLimit)
    {
        x = fRightLimit - fWidth > fIndent ? fRightLimit - fWidth : fIndent;
        uBackground = DVS_MOVED_COLUMN_COLOUR;
    }

    // The rows shown: from the level's first row, keeping the selected row in view.
    const u32 uNumRows = static_cast<u32>(axRows.size());
    // The stored row may come from a longer list, so it is first brought into range and then moved
    // up if the selection lies above it.
    u32 uFirst = m_auDVSFirstRow[v] < uNumRows ? m_auDVSFirstRow[v] : uNumRows - 1;
    if (iSelectedRow >= 0 && static_cast<u32>(iSelectedRow) < uFirst)
        uFirst = static_cast<u32>(iSelectedRow);
    u32 uShownRows = uNumRows - uFirst;
    if (y + static_cast<float>(uShownRows) * h > fBottom)
    {
        // A column starting in the lower half goes to the top margin; one in the upper half rises
        // only as far as its rows need.
        if (y > fScreenH * 0.5f)
            y = fMarginY;
        else
        {
            const float fNeeded = fBottom - static_cast<float>(uShownRows) * h;
            y = fNeeded > fMarginY ? fNeeded : fMarginY;
        }
        const float fFit = (fBottom - y) / h;
        const u32 uFit = fFit > 0.0f ? static_cast<u32>(fFit) : 0;
        // With 190 pixels free and rows 20 high, 9 fit. If row 12 is selected and uFirst is 0,
        // uFirst becomes 12 - 9 + 1 = 4, which puts the selection on the last visible row.
        if (iSelectedRow >= 0 && uFit > 0 && static_cast<u32>(iSelectedRow) >= uFirst + uFit)
            uFirst = static_cast<u32>(iSelectedRow) - uFit + 1;
        uShownRows = uNumRows - uFirst < uFit ? uNumRows - uFirst : uFit;
    }
    m_auDVSFirstRow[v] = uFirst;
    DrawBox(x, y, fWidth, static_cast<float>(uShownRows) * h, uBackground);

    // Second pass: highlight, names, values; the selected item's step or usage at the top.
    const DVS::Item* pxSelectedItem = v == CountDots(wszSelection) ? DVS::FindItem(wszSelection) : nullptr;
    u32 uValueRowsCovered = 0;
    for (u32 r = uFirst; r < uNumRows; ++r)
    {
        const float fRowY = y + static_cast<float>(r - uFirst) * h;
        if (fRowY + h > fBottom)
            break;
        const DVSRow& rxRow = axRows[r];
        const DVS::Item* pxItem = rxRow.pxItem;
        const bool bSelected = static_cast<s32>(r) == iSelectedRow;
        if (bSelected)
            DrawBox(x, fRowY, fWidth, h, DVS_HIGHLIGHT_COLOUR);
        const DVS::Var* pxVariable = rxRow.bLastSegment ? pxItem->m_pxVariable : nullptr;
        const Kelto_CommandConsole_Cmd* pxCommand = rxRow.bLastSegment ? pxItem->m_pxCommand : nullptr;
        if (bSelected && pxSelectedItem && pxSelectedItem == pxItem && rxRow.bLastSegment)
        {
            // The buffer is shared with other texts, so it is emptied first; read-only variables
            // and types other than int and float leave it empty and get no box.
            awcText[0] = 0;
            if (pxVariable && !pxVariable->IsReadOnly())
            {
                if (pxVariable->GetType() == VarRepository::TYPE_INT)
                    Kelto_PrintfToBfr_Wide(awcText, u"+/- %i", DVS_TEXT_LENGTH, true, DVS::GetIntegerStep());
                else if (pxVariable->GetType() == VarRepository::TYPE_FLOAT)
                    Kelto_PrintfToBfr_Wide(awcText, u"+/- %0.6f", DVS_TEXT_LENGTH, true,
                                           static_cast<double>(DVS::GetFloatStep()));
            }
            else if (pxCommand)
                pxCommand->GetUsageText(awcText, static_cast<int>(DVS_TEXT_LENGTH));
            if (awcText[0])
            {
                const float fStepWidth = Kelto_Font_System::GetStringWidth(awcText, m_fFontScale);
                const float fStepX = fScreenW - fIndent - fStepWidth;
                DrawBox(fStepX, fMarginY, fStepWidth, h, DVS_COLUMN_COLOUR);
                DrawLiteral(fStepX, fMarginY, m_fFontScale, DVS_TEXT_COLOUR, awcText);
            }
        }
        const u32 uShown = rxRow.uLength < DVS_TEXT_LENGTH ? rxRow.uLength : DVS_TEXT_LENGTH - 1;
        Kelto_StringUtil::Copy_Wide(awcText, pxItem->GetPath() + rxRow.uStart, uShown + 1);
        // The segment usually ends in the middle of a path, so the terminator is set here; uShown
        // is at most DVS_TEXT_LENGTH - 1, which keeps it inside the buffer.
        awcText[uShown] = 0;
        DrawLiteral(x, fRowY, m_fFontScale, DVS_TEXT_COLOUR, awcText);
        const float fValueX = x + fWidestSegment;
        if (!rxRow.bLastSegment)
        {
            DrawLiteral(fValueX, fRowY, m_fFontScale, DVS_TEXT_COLOUR, u" > ");
            continue;
        }
        // A selected value of three lines runs over the two rows beneath it. Those rows keep their
        // names but not their values, which would overprint it.
        if (uValueRowsCovered)
        {
            --uValueRowsCovered;
            continue;
        }
        if (pxVariable)
        {
            // Formatted again because awcText now holds the row's name.
            DVS::FormatValue(pxVariable, awcText, DVS_TEXT_LENGTH);
            DrawLiteral(fValueX, fRowY, m_fFontScale,
                        pxVariable->IsReadOnly() ? DVS_READONLY_VALUE_COLOUR : DVS_VALUE_COLOUR, awcText);
            if (bSelected)
            {
                const u32 uLines = 1 + [&awcText] {
                    u32 uBreaks = 0;
                    for (const Kelto_UnicodeChar* p = awcText; *p; ++p)
                        uBreaks += *p == u'\n' ? 1 : 0;
                    return uBreaks;
                }();
                if (uLines > 1)
                {
                    DrawBox(fValueX, fRowY + h, fWidestValue, static_cast<float>(uLines - 1) * h,
                            DVS_HIGHLIGHT_COLOUR);
                    uValueRowsCovered = uLines - 1;
                }
                u32 u = 0;
                // The cast through u8 keeps characters above 127 from being sign-extended. The
                // loop stops one short of the buffer's length to leave room for the terminator.
                for (const char* p = pxVariable->GetHelpText(); p && *p && u + 1 < DVS_DESCRIPTION_LENGTH; ++p)
                    m_awcDVSDescription[u++] = *p == '\n' ? u' ' : static_cast<Kelto_UnicodeChar>(static_cast<u8>(*p));
                m_awcDVSDescription[u] = 0;
            }
        }
        else if (pxCommand && bSelected)
        {
            // The description of a command comes from running its describe line, which happens on
            // each frame drawn while its row is selected and visible. The buffer is emptied first
            // because GatherDescribeOutput appends.
            Kelto_UnicodeChar awcLine[DVS_TEXT_LENGTH];
            pxCommand->GetDescribeLine(awcLine, static_cast<int>(DVS_TEXT_LENGTH));
            m_awcDVSDescription[0] = 0;
            s_pwcDescribeOutput = m_awcDVSDescription;
            Kelto_CommandConsole::ExecuteLineAllAccess(awcLine, nullptr, &GatherDescribeOutput);
            s_pwcDescribeOutput = nullptr;
        }
        else if (pxCommand)
            DrawLiteral(fValueX, fRowY, m_fFontScale, DVS_VALUE_COLOUR, u"...");
    }
    // Pointer input (the " -more- " markers, the " + ", " - ", " ++ " and " -- " buttons and
    // clicks on rows) is left out: nothing on this server turns it on.

    if (!bCollapse || bLast)
    {
        // The next column opens to the right of this one, level with the selected row, so the
        // children appear beside their parent.
        rxCursor.fX = x + fWidth;
        if (iSelectedRow >= 0)
            rxCursor.fY = y + static_cast<float>(iSelectedRow - static_cast<s32>(uFirst)) * h;
        else
            rxCursor.fY = y;
    }
    else
    {
        // After a collapsed column the next one is offered a place just one row height to the
        // right and a pixel lower; its own indent and margin still apply as minimum.
        rxCursor.fX = x + h;
        rxCursor.fY = y + 1.0f;
    }
}

void Kelto_CommandConsole_ScreenIO::SelectConsoleFont()
{
    // Ends with either a handle or no name. A name that is not found is forgotten, so the search
    // is not repeated on each frame and the default font is used from then on.
    while (m_iFont == -1 && m_pszFontName)
    {
        m_iFont = Kelto_Font_System::FindFontInternal(m_pszFontName);
        if (m_iFont == -1)
            m_pszFontName = nullptr;
    }
    if (m_iFont != -1)
        Kelto_Font_System::SelectFont(m_iFont);
    else
        Kelto_Font_System::SelectDefaultFont();
}

void Kelto_CommandConsole_ScreenIO::Scroll(bool bTowardsNewest, bool)
{
    u32 uNumLines = 0;
    Kelto_CommandConsole::GetOutputLines(nullptr, nullptr, &uNumLines, nullptr);
    // The first line counts from the oldest. With 40 lines the limit is 26, so scrolling on from
    // 20 stops at 26, while 14 lines or fewer cannot scroll.
    const u32 uLastForFirst = uNumLines <= VIEW_LINES ? 0 : uNumLines - VIEW_LINES;
    if (bTowardsNewest)
    {
        KELTO_ASSERT(m_uFirstLineToDisplay <= uLastForFirst, "m_uFirstLineToDisplay <= uLastForFirst");
        m_uFirstLineToDisplay =
            m_uFirstLineToDisplay + SCROLL_LINES < uLastForFirst ? m_uFirstLineToDisplay + SCROLL_LINES : uLastForFirst;
    }
    else
        m_uFirstLineToDisplay = m_uFirstLineToDisplay > SCROLL_LINES ? m_uFirstLineToDisplay - SCROLL_LINES : 0;
}

bool Kelto_CommandConsole_ScreenIO::SetFont(int iFont)
{
    const bool bFontExists = Kelto_Font_System::GetFont(iFont) != nullptr;
    // A refused handle leaves the current font in place.
    if (iFont != -1 && bFontExists)
    {
        m_iFont = iFont;
        return true;
    }
    KELTO_ASSERT(false, "invalid font handle");
    return false;
}

void Kelto_CommandConsole_ScreenIO::SetFontByName(const char* szName)
{
    // Only the pointer is kept, and the lookup waits until a font is selected, so the string must
    // outlive this call and any later Reset.
    m_pszFontName = szName;
    m_iFont = -1;
}

// Returns where the rest of the text begins, for the caller to continue on the next line.
const Kelto_UnicodeChar* Kelto_CommandConsole_ScreenIO::FitLine(const Kelto_UnicodeChar* wszText)
{
    SelectConsoleFont();
    // Without a font nothing measures: the console's own limit of 127 characters cuts the line.
    if (!Kelto_Font_System::GetCurrentFont())
        return wszText + Kelto_StringUtil::Length_Wide(wszText);
    Kelto_Rect xScreen;
    Platform_GetScreenRectHook(&xScreen);
    // Leaves the left border free on the right side as well.
    const float fWidth = xScreen.GetWidth() - 2.0f * m_fBorder * Kelto_Font_System::GetCharWidth(u' ', m_fFontScale);
    float fLineWidth = 0.0f;
    s32 iWords = 0;
    return Kelto_Font_System::BreakLineScaled(wszText, fWidth, m_fFontScale, &fLineWidth, &iWords);
}

void Kelto_CommandConsole_ScreenIO::DumpDebugVariableTree()
{
    static const char szPath[] = "logfiles\\DVSTree.txt";
    Kelto_LogFile_Open(szPath);
    // Lists items that IsAllowed would keep out of the columns too.
    for (const Kelto_DebugVariableSystem::Item* pxItem = Kelto_DebugVariableSystem::GetFirstItem(); pxItem;
         pxItem = pxItem->m_pxNext)
        Kelto_LogFile_Printf(szPath, "%S\n", pxItem->GetPath());
}
