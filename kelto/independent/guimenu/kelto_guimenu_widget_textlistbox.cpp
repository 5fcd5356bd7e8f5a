/*
 * Shows a scrolling column of text rows supplied by a console command and lets the user pick one
 * by keys, cursor or scroll bar. Update empties the rows and runs the populate command once per
 * allowed index; its lines come back through a static callback that finds the list in s_pxThis, so
 * one list fills at a time. Update then restores the selection, places the rows and moves the
 * scroll position towards the target that input and selection changes set. Scroll positions are
 * counted in rows, not screen units. The selection leaves as notifies and as the index given to
 * commands.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_textlistbox.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_path.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"

// Set only while the populate loop in Update runs, and null otherwise; Update also reads it to
// detect a population started inside another one.
Kelto_GUIMenu_Widget_TextListBox* Kelto_GUIMenu_Widget_TextListBox::s_pxThis = nullptr;
// Change of the highlight's alpha per unit of frame time: at 0.5 the fall from 1.0 to 0.5 takes
// one unit and a full pulse two.
f32 Kelto_GUIMenu_Widget_TextListBox::s_fHighlightPulseRate = 0.5f;

namespace
{
typedef Kelto_GUIMenu_Element_Text Text;

// Marks notifies as belonging to text lists: each one sent from here carries it, and
// OnValueChanged ignores those with another value.
const u32 TEXTLIST_NOTIFY_PARAMETER = KELTO_GUIMENU_TYPEID_WIDGET_TEXTLISTBOX;
const u32 TEXTLIST_EXTERNAL_TARGET = 0xFFFFFFFFu;
// The held bits belong to the input word. This one has the same value as
// TEXTLIST_RESIZE_TEXT_FLAG, which belongs to the text flags, so the two must not be mixed.
const u32 TEXTLIST_UP_HELD = 0x8000;
const u32 TEXTLIST_DOWN_HELD = 0x10000;
const u32 TEXTLIST_CURSOR_HELD = 0x80000000u;
// These two are widget flags, tested with IsFlagSet: the selection is sent when the page closes,
// or each time input moves it.
const u32 TEXTLIST_SEND_ON_DEINIT = 0x40;
const u32 TEXTLIST_SEND_ON_CHANGE = 0x80;
// Text flag the entries take from the list on a resize.
const u32 TEXTLIST_RESIZE_TEXT_FLAG = 0x8000;

// Halves round upwards: 2.5 gives 3 and -0.5 gives 0.
f32 TextListRound(f32 f)
{
    return std::floor(f + 0.5f);
}
} // namespace

Kelto_GUIMenu_Widget_TextListBox::Kelto_GUIMenu_Widget_TextListBox()
{
    SetType(KELTO_GUIMENU_TYPEID_WIDGET_TEXTLISTBOX);
}

Kelto_GUIMenu_Widget_TextListBox::~Kelto_GUIMenu_Widget_TextListBox()
{
    FreeEntryList();
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_TextListBox::Create()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_TextListBox;
}

// ---------------------------------------------------------------------------------------------
// Entries

Kelto_GUIMenu_Element_Text* Kelto_GUIMenu_Widget_TextListBox::GetEntry(u32 uIndex) const
{
    // The bound is the allocated count, not the used one, so a row past m_uEntryCount can be
    // returned here with the text of an earlier population. GetChild applies the tighter bound.
    return m_ppxEntries && uIndex < m_uAllocatedEntries ? m_ppxEntries[uIndex] : nullptr;
}

// The container's parts come first and the used rows follow: with 3 parts, index 4 is row 1. An
// index past both gives null.
Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_TextListBox::GetChild(u32 uIndex) const
{
    if (uIndex < GetContainerPartCount())
        return GetContainerPart(uIndex);
    uIndex -= GetContainerPartCount();
    return uIndex < m_uEntryCount ? GetEntry(uIndex) : nullptr;
}

// Resets the counters only. The text elements stay allocated and are filled again by
// AddTextElement, which lets Update repopulate each time without building new ones.
void Kelto_GUIMenu_Widget_TextListBox::ClearEntries()
{
    m_uSelectedIndex = NO_SELECTION;
    m_uEntryCount = 0;
}

// The list owns its text elements as well as both arrays. Clearing first makes sure that no count
// or selection still refers to a deleted row.
void Kelto_GUIMenu_Widget_TextListBox::FreeEntryList()
{
    if (!m_ppxEntries || !m_pxEntryRects)
        return;
    ClearEntries();
    for (u32 u = 0; u < m_uAllocatedEntries; ++u)
        delete m_ppxEntries[u];
    delete[] m_ppxEntries;
    delete[] m_pxEntryRects;
    m_ppxEntries = nullptr;
    m_pxEntryRects = nullptr;
    m_uAllocatedEntries = 0;
}

// Replaces all rows with uCount new ones and gives each the list's current font, flags, colour,
// marquee speed, scale and size. Those settings are applied only at this point, so they have to be
// in place before the call.
void Kelto_GUIMenu_Widget_TextListBox::AllocateEntryList(u32 uCount)
{
    Text** ppxList = Kelto_GUIMenu_System::CreateTextElementArray(uCount);
    KELTO_ASSERT(ppxList != nullptr || uCount == 0,
                 "Kelto_GUIMenu_Widget_TextListBox::AllocateEntryList - Failed to allocate text elements");
    Kelto_Rect* pxRects = uCount ? KELTO_NEW Kelto_Rect[uCount] : nullptr;
    for (u32 u = 0; pxRects && u < uCount; ++u)
        pxRects[u] = Kelto_Rect(0, 0, 0, 0);
    // The old rows go even when creating the new ones failed; the list then ends with no rows and
    // an allocated count of 0. The selection is cleared too.
    FreeEntryList();
    KELTO_ASSERT(m_fEntryGapY > 0.0f || uCount == 0,
                 "invalid height - was SetMaxAllowedEntries() called before SetMaxDisplayedEntries()?");
    for (u32 u = 0; ppxList && u < uCount; ++u)
    {
        Text* pxText = ppxList[u];
        if (!pxText)
            continue;
        if (!m_xFontName.IsEmpty())
            pxText->SetFontName(m_xFontName.GetString());
        pxText->SetTextFlags(m_uTextListBoxFlags);
        pxText->SetColour(&GetColour());
        pxText->SetMarqueeSpeed(m_fMarqueeSpeed);
        pxText->SetScale(m_fTextScale);
        const Kelto_Vector_2 xCorner = pxText->GetPosition();
        // A row keeps its own corner and takes the list's width and the height of one row, which
        // is why the row height must already be known.
        pxText->SetRect(Kelto_Rect(xCorner.x, xCorner.y, xCorner.x + AuthoredWidth(), xCorner.y + m_fEntryGapY));
        // The rows scale the way the list does, axis by axis: a size flag following the same axis
        // is paired with POSITION_SCALE, one following the other axis with
        // POSITION_SCALE_OTHER_AXIS. If the list has both flags for an axis, the same-axis one
        // wins.
        if (IsSizeFlagSet(SIZE_WIDTH_FOLLOWS_WIDTH))
        {
            pxText->SetSizeFlag(SIZE_WIDTH_FOLLOWS_WIDTH, true);
            pxText->SetPositionMode(0, POSITION_SCALE);
        }
        else if (IsSizeFlagSet(SIZE_WIDTH_FOLLOWS_HEIGHT))
        {
            pxText->SetSizeFlag(SIZE_WIDTH_FOLLOWS_HEIGHT, true);
            pxText->SetPositionMode(0, POSITION_SCALE_OTHER_AXIS);
        }
        if (IsSizeFlagSet(SIZE_HEIGHT_FOLLOWS_HEIGHT))
        {
            pxText->SetSizeFlag(SIZE_HEIGHT_FOLLOWS_HEIGHT, true);
            pxText->SetPositionMode(1, POSITION_SCALE);
        }
        else if (IsSizeFlagSet(SIZE_HEIGHT_FOLLOWS_WIDTH))
        {
            pxText->SetSizeFlag(SIZE_HEIGHT_FOLLOWS_WIDTH, true);
            pxText->SetPositionMode(1, POSITION_SCALE_OTHER_AXIS);
        }
    }
    m_ppxEntries = ppxList;
    m_pxEntryRects = pxRects;
    m_uAllocatedEntries = ppxList ? uCount : 0;
}

// A count above MAX_ENTRIES is refused and leaves the present rows as they are. The accepted count
// also sets how many times Update runs the populate command, so a large value costs time on each
// update.
void Kelto_GUIMenu_Widget_TextListBox::SetMaxAllowedEntries(u32 uCount)
{
    if (uCount > MAX_ENTRIES)
    {
        KELTO_ASSERTF(false, "Kelto_GUIMenu_Widget_TextListBox::SetMaxAllowedEntries - %u entries refused (at most %u)",
                      uCount, MAX_ENTRIES);
        return;
    }
    AllocateEntryList(uCount);
    m_uMaxAllowedEntries = uCount;
    m_bLayoutDirty = true;
}

// Sets the row height from the list's height: 200 high with 8 rows gives 25. Call it before
// SetMaxAllowedEntries, whose allocation asserts that this height is positive.
void Kelto_GUIMenu_Widget_TextListBox::SetMaxDisplayedEntries(u32 uCount)
{
    if (uCount == 0)
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_Widget_TextListBox::SetMaxDisplayedEntries - 0 displayed entries refused; "
                            "1 is taken");
        // Keeps the count at 1 or more, since both this method and SetRect divide by it.
        uCount = 1;
    }
    m_uMaxDisplayedEntries = uCount;
    m_fEntryGapY = AuthoredHeight() / (f32)uCount;
}

void Kelto_GUIMenu_Widget_TextListBox::SetRect(const Kelto_Rect& xRect)
{
    Kelto_GUIMenu_Widget_Base::SetRect(xRect);
    m_fEntryGapY = AuthoredHeight() / (f32)m_uMaxDisplayedEntries;
}

// Lays the rows out at once instead of leaving it to Update, which skips the layout while the list
// is disabled.
void Kelto_GUIMenu_Widget_TextListBox::Resize(const Kelto_Rect& xRect)
{
    Kelto_GUIMenu_Widget_Base::Resize(xRect);
    for (u32 u = 0; u < m_uAllocatedEntries; ++u)
        if (m_ppxEntries[u])
            m_ppxEntries[u]->SetTextFlag(TEXTLIST_RESIZE_TEXT_FLAG, (m_uTextListBoxFlags & TEXTLIST_RESIZE_TEXT_FLAG) != 0);
    // The entries are not children: they are laid out from the list's corner.
    m_bLayoutDirty = true;
    LayoutEntries();
}

// The index is not checked here; the next Update brings one that is too large down to the last
// row.
void Kelto_GUIMenu_Widget_TextListBox::SetSelectedIndex(u32 uIndex, bool bScroll)
{
    m_uSelectedIndex = m_uPreviousSelectedIndex = uIndex;
    if (bScroll)
        ScrollToSelection();
}

// Jumps to the selection without animation by setting the position and its target together. With
// 10 rows and 4 displayed, selection 8 scrolls to 6, the last full window; selection 5 scrolls to
// 5; selection 3 scrolls to 0, as the first window already holds it.
void Kelto_GUIMenu_Widget_TextListBox::ScrollToSelection()
{
    m_bLayoutDirty = true;
    f32 fTarget = (f32)m_uSelectedIndex;
    const u32 uLast = m_uEntryCount - m_uMaxDisplayedEntries;
    if (uLast < m_uSelectedIndex)
        fTarget = (f32)uLast;
    // This test comes last on purpose. With fewer rows than the window holds, the unsigned
    // subtraction above wraps to a huge value, and a selection among those rows still ends at 0
    // here.
    if (m_uSelectedIndex < m_uMaxDisplayedEntries)
        fTarget = 0.0f;
    m_fTargetScrollPosition = fTarget;
    m_fScrollPosition = fTarget;
}

// Null unlinks the bar. An object of another type is refused and the present link stays, because
// the updates and the dragging cast this pointer to a path element without checking again.
void Kelto_GUIMenu_Widget_TextListBox::SetScrollBar(Kelto_GUIMenu_Root* pxScrollBar)
{
    // The bar is driven as a path element: anything else is not linked.
    if (pxScrollBar && pxScrollBar->GetType() != KELTO_GUIMENU_TYPEID_ELEMENT_PATH)
    {
        KELTO_ASSERTF(false, "Kelto_GUIMenu_Widget_TextListBox - scroll bar '%s' is not a path element; not linked",
                      pxScrollBar->GetName().GetString() ? pxScrollBar->GetName().GetString() : "");
        return;
    }
    m_pxScrollBar = pxScrollBar;
}

void Kelto_GUIMenu_Widget_TextListBox::AddTextElement(const Kelto_UnicodeChar* wszText)
{
    KELTO_ASSERT(!m_xFontName.IsEmpty(), "Kelto_GUIMenu_Widget_TextListBox::AddTextElement - No Font name specified.");
    KELTO_ASSERT(GetMaxAllowedEntries() > 0, "Kelto_GUIMenu_Widget_TextListBox::AddTextElement - Max entries is zero.");
    // Lines beyond the limit are dropped silently. The allocated count is tested as well because
    // it is 0 when there is no array to index.
    if (m_uEntryCount >= m_uMaxAllowedEntries || m_uEntryCount >= m_uAllocatedEntries)
        return;
    if (Text* pxText = m_ppxEntries[m_uEntryCount])
        pxText->SetText(wszText);
    // A row counts even if its element is null, so later lines keep their index.
    ++m_uEntryCount;
    // The first line added to an empty list becomes the selection; Update then replaces it if
    // there was an earlier one.
    if (m_uSelectedIndex == NO_SELECTION)
        m_uSelectedIndex = 0;
    m_bLayoutDirty = true;
}

// Static because the console command takes a plain function pointer, which has no room for the
// object it should act on.
void Kelto_GUIMenu_Widget_TextListBox::AddTextElementCallback(const Kelto_UnicodeChar* wszText)
{
    KELTO_ASSERT(s_pxThis, "didn't set this pointer for callback");
    if (s_pxThis)
        s_pxThis->AddTextElement(wszText);
}

// ---------------------------------------------------------------------------------------------
// Update, layout, drawing

void Kelto_GUIMenu_Widget_TextListBox::Update(f32 fDeltaTime)
{
    // Kept for the arrow timers below and for KeyRepeat, which HandleInput calls without a time of
    // its own.
    m_fDeltaSeconds = fDeltaTime;
    Kelto_GUIMenu_Widget_Base::Update(fDeltaTime);
    // The callback finds its list through the static: a command that populated another text
    // list box meanwhile would have this one's lines land in the other.
    if (s_pxThis)
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_Widget_TextListBox - a population was started while another one runs; "
                            "refused");
        return;
    }
    // Saved before ClearEntries wipes it. If the command then supplies no lines, the selection
    // stays empty and the next Update saves that, so the old choice does not return.
    m_uPreviousSelectedIndex = m_uSelectedIndex;
    ClearEntries();
    s_pxThis = this;
    for (u32 i = 0; i < m_uMaxAllowedEntries; ++i)
    {
        // Twelve characters hold the largest 32-bit index, 4294967295, with its terminator.
        char acIndex[12];
        std::snprintf(acIndex, sizeof(acIndex), "%u", i);
        m_xPopulateCommand.Execute(acIndex, &AddTextElementCallback);
    }
    s_pxThis = nullptr;
    // Keeps the user's choice across the refill and clamps it to the last row: with index 7 saved
    // and only 5 rows now, row 4 is selected.
    if (m_uEntryCount > 0 && m_uPreviousSelectedIndex != NO_SELECTION)
        m_uSelectedIndex = m_uPreviousSelectedIndex < m_uEntryCount - 1 ? m_uPreviousSelectedIndex : m_uEntryCount - 1;
    if (GetCurrentState() != KELTO_GUIMENU_WIDGET_STATE_DISABLED)
    {
        LayoutEntries();
        if (m_fScrollVelocity != 0.0f)
        {
            m_bLayoutDirty = true;
            // The velocity stays constant until the target is reached, so a velocity of 1 moves 7
            // rows per second. A drag sets it to the remaining distance, which makes any jump last
            // about a seventh of a second.
            m_fScrollPosition += 7.0f * fDeltaTime * m_fScrollVelocity;
            // Tests for passing the target in the direction of travel, then snaps to it, so a long
            // frame cannot leave the list past its target.
            if ((m_fScrollVelocity > 0.0f && m_fScrollPosition >= m_fTargetScrollPosition) ||
                (m_fScrollVelocity < 0.0f && m_fScrollPosition <= m_fTargetScrollPosition))
            {
                m_fScrollPosition = m_fTargetScrollPosition;
                m_fScrollVelocity = 0.0f;
            }
        }
    }
    UpdateArrowsAndScrollBar();
    if (m_fUpArrowFlashTimer > 0.0f)
        m_fUpArrowFlashTimer -= m_fDeltaSeconds;
    if (m_fDownArrowFlashTimer > 0.0f)
        m_fDownArrowFlashTimer -= m_fDeltaSeconds;
}

// With a scroll bar the arrows follow the scroll position; without one they follow the selection.
void Kelto_GUIMenu_Widget_TextListBox::UpdateArrowsAndScrollBar()
{
    if (m_pxScrollBar)
    {
        const f32 fRange = (f32)m_uEntryCount - (f32)m_uMaxDisplayedEntries;
        // The bar takes a fraction of the scroll range: 10 rows with 4 displayed give a range of
        // 6, so position 3 becomes 0.5. When nothing can scroll the fraction is 0, which also
        // avoids dividing by zero.
        static_cast<Kelto_GUIMenu_Element_Path*>(m_pxScrollBar)->SetPathPosition(fRange >= 1.0f ? m_fScrollPosition / fRange : 0.0f);
        if (m_pxUpArrow)
            m_pxUpArrow->SetHidden(m_fScrollPosition <= 0.0f, false);
        // With 10 rows and 4 displayed the limit is 5, so the arrow disappears as soon as the list
        // moves past 5 towards its end at 6.
        if (m_pxDownArrow)
            m_pxDownArrow->SetHidden(m_fScrollPosition > (f32)m_uEntryCount - (f32)(m_uMaxDisplayedEntries + 1), false);
        return;
    }
    if (m_pxUpArrow)
        m_pxUpArrow->SetHidden(m_uSelectedIndex == 0, false);
    if (m_pxDownArrow)
        m_pxDownArrow->SetHidden(m_uSelectedIndex != NO_SELECTION && m_uSelectedIndex + 1 >= m_uMaxAllowedEntries, false);
}

// Computes each row's rectangle in the list's own space, clips it to the list and then moves it to
// the screen. Does nothing unless the layout is marked dirty, so code that changes the scroll
// position must set that mark.
void Kelto_GUIMenu_Widget_TextListBox::LayoutEntries()
{
    if (!m_pxEntryRects || !m_bLayoutDirty)
        return;
    f32 y = -m_fScrollPosition * m_fEntryGapY;
    const f32 fWidth = AuthoredWidth();
    const f32 fHeight = AuthoredHeight();
    f32 fFilled = 0.0f;
    for (u32 r = 0; r < m_uEntryCount && r < m_uAllocatedEntries; ++r)
    {
        Kelto_Rect xRect(0, y, fWidth, y + m_fEntryGapY);
        Text* pxText = m_ppxEntries[r];
        if (pxText)
        {
            pxText->SetTextFlag(FLAG_ALIGN_BOTTOM | FLAG_ALIGN_CENTRE, false);
            // A row cut by the top edge gets a negative offset so its text can slide up under the
            // edge. With rows 20 high and position 0.5, row 0 spans -10 to 10: its box is clipped
            // to 0 to 10 and its text is offset by -10.
            pxText->SetVerticalOffset(xRect.y0 < 0.0f ? xRect.y0 : 0.0f);
        }
        m_pxEntryRects[r] = xRect;
        Kelto_Rect xClipped = xRect;
        // A row wholly outside the list gets an empty rectangle, since clamping its edges would
        // turn them inside out.
        if (xClipped.y1 <= 0.0f || xClipped.y0 >= fHeight || xClipped.x1 <= 0.0f || xClipped.x0 >= fWidth)
            xClipped = Kelto_Rect(0, 0, 0, 0);
        else
        {
            xClipped.x0 = xClipped.x0 < 0.0f ? 0.0f : xClipped.x0;
            xClipped.y0 = xClipped.y0 < 0.0f ? 0.0f : xClipped.y0;
            xClipped.x1 = xClipped.x1 > fWidth ? fWidth : xClipped.x1;
            xClipped.y1 = xClipped.y1 > fHeight ? fHeight : xClipped.y1;
        }
        if (pxText)
        {
            pxText->SetBaseBounds(xClipped);
            if (!pxText->IsEmpty())
                fFilled += m_fEntryGapY;
        }
        y += m_fEntryGapY;
    }
    if ((m_uTextListBoxFlags & (FLAG_ALIGN_BOTTOM | FLAG_ALIGN_CENTRE)) && fHeight > fFilled)
    {
        const f32 fShift = (m_uTextListBoxFlags & FLAG_ALIGN_CENTRE) ? (fHeight - fFilled) * 0.5f : fHeight - fFilled;
        for (u32 r = 0; r < m_uEntryCount && r < m_uAllocatedEntries; ++r)
        {
            m_pxEntryRects[r].y0 += fShift;
            m_pxEntryRects[r].y1 += fShift;
        }
    }
    // The entries are not children: each is laid out from the list's screen corner.
    const Kelto_Rect& xList = GetBounds();
    for (u32 r = 0; r < m_uEntryCount && r < m_uAllocatedEntries; ++r)
        if (Text* pxText = m_ppxEntries[r])
        {
            const Kelto_Rect& a = pxText->GetRect();
            pxText->Resize(Kelto_Rect(xList.x0 + a.x0, xList.y0 + a.y0, xList.x0 + a.x1, xList.y0 + a.y1));
        }
    m_bLayoutDirty = false;
}

// Draws the arrows in the highlight colour while their flash timers run and the selected row in a
// pulsing one. The colours are changed only for the draw and put back afterwards, so the stored
// ones stay as set.
void Kelto_GUIMenu_Widget_TextListBox::Render(u32 uStateFlags)
{
    Kelto_GUIMenu_Root* apxArrows[2] = {m_pxUpArrow, m_pxDownArrow};
    const f32 afTimers[2] = {m_fUpArrowFlashTimer, m_fDownArrowFlashTimer};
    Kelto_RGBA axColours[2];
    for (u32 u = 0; u < 2; ++u)
        if (apxArrows[u])
        {
            axColours[u] = apxArrows[u]->GetColour();
            if (afTimers[u] > 0.0f)
                apxArrows[u]->SetColour(&m_xHighlightColour);
        }
    Kelto_GUIMenu_Widget_Base::Render(uStateFlags);
    for (u32 u = 0; u < 2; ++u)
        if (apxArrows[u])
            apxArrows[u]->SetColour(&axColours[u]);
    for (u32 i = 0; i < m_uEntryCount && i < m_uAllocatedEntries; ++i)
    {
        Text* pxText = m_ppxEntries[i];
        if (!pxText)
            continue;
        // The highlight needs the FOCUSED state itself; during FOCUSING and UNFOCUSING the row is
        // drawn like the others.
        const bool bHighlight = i == m_uSelectedIndex && GetCurrentState() == KELTO_GUIMENU_WIDGET_STATE_FOCUSED;
        if (!bHighlight)
        {
            pxText->Render(uStateFlags);
            continue;
        }
        const Kelto_RGBA xSaved = pxText->GetColour();
        Kelto_RGBA xHighlight = m_xHighlightColour;
        xHighlight.a = m_fHighlightAlpha;
        pxText->SetColour(&xHighlight);
        pxText->Render(uStateFlags);
        pxText->SetColour(&xSaved);
        // The pulse advances as part of drawing, between alpha 1.0 and 0.5, so it moves only when
        // the highlighted row is rendered.
        const f32 fStep = Kelto_Timers::GetFrameTime() * s_fHighlightPulseRate;
        if (m_bHighlightRising)
        {
            m_fHighlightAlpha += fStep;
            if (m_fHighlightAlpha >= 1.0f)
            {
                m_fHighlightAlpha = 1.0f;
                m_bHighlightRising = false;
            }
        }
        else
        {
            m_fHighlightAlpha -= fStep;
            if (m_fHighlightAlpha <= 0.5f)
            {
                m_fHighlightAlpha = 0.5f;
                m_bHighlightRising = true;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Input

bool Kelto_GUIMenu_Widget_TextListBox::KeyRepeat(bool bRequested)
{
    if (!bRequested)
    {
        m_uRepeatPhase = 0;
        m_fRepeatTimer = 0.0f;
        return false;
    }
    if (m_uRepeatPhase == 0)
    {
        m_uRepeatPhase = 1;
        m_fRepeatTimer = m_fRepeatDelay;
        return true;
    }
    m_fRepeatTimer -= m_fDeltaSeconds;
    if (m_fRepeatTimer >= 0.0f)
        return false;
    // Adding the interval instead of assigning it carries the overshoot over: with an interval of
    // 0.1, a timer at -0.02 restarts at 0.08, so the rate does not drift with the frame time.
    m_fRepeatTimer += m_fRepeatInterval;
    m_uRepeatPhase = 2;
    return true;
}

// A row counts as visible when more than half of it shows. With 4 displayed, position 2 gives rows
// 2 to 5, while position 2.5 gives only 3 to 5, because rows 2 and 6 are then cut exactly in half.
bool Kelto_GUIMenu_Widget_TextListBox::IsVisibleEntry(u32 i) const
{
    return (f32)i > m_fScrollPosition - 0.5f && (f32)i < m_fScrollPosition - 0.5f + (f32)m_uMaxDisplayedEntries;
}

// A hit on a visible row reports the list itself, not the row's text element, so the list stays
// the object that input is directed at.
Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_TextListBox::FindPartAt(const Kelto_Vector_2& xPosition)
{
    if (IsSelectable())
        for (u32 i = 0; i < m_uEntryCount && i < m_uAllocatedEntries; ++i)
            if (IsVisibleEntry(i) && m_ppxEntries[i] && m_ppxEntries[i]->IsInside(xPosition))
                return this;
    return Kelto_GUIMenu_Widget_Base::FindPartAt(xPosition);
}

u32 Kelto_GUIMenu_Widget_TextListBox::HandleInput(Kelto_GUIMenu_InputData* pxInput)
{
    if (!pxInput)
        return 0;
    const u32 uBits = pxInput->uInputBits;
    u32 uResult = 0;
    // A direction bit without its held bit scrolls the window by one row and leaves the selection
    // alone; the held bit moves the selection. The two cases exclude each other.
    const bool bUpPress = (uBits & KELTO_GUIMENU_INPUT_UP) && !(uBits & TEXTLIST_UP_HELD);
    const bool bDownPress = (uBits & KELTO_GUIMENU_INPUT_DOWN) && !(uBits & TEXTLIST_DOWN_HELD);
    bool bUpHeld = (uBits & TEXTLIST_UP_HELD) != 0;
    bool bDownHeld = (uBits & TEXTLIST_DOWN_HELD) != 0;
    // Held directions go into the result even on frames where KeyRepeat suppresses the step below.
    uResult |= uBits & (TEXTLIST_UP_HELD | TEXTLIST_DOWN_HELD);
    if (!KeyRepeat(bUpHeld || bDownHeld))
        bUpHeld = bDownHeld = false;

    bool bPressTaken = false;
    if (pxInput->bHasCursor && IsInside(pxInput->xCursor))
        for (u32 i = 0; i < m_uEntryCount && i < m_uAllocatedEntries; ++i)
        {
            if (!IsVisibleEntry(i) || !m_ppxEntries[i] || !m_ppxEntries[i]->IsInside(pxInput->xCursor))
                continue;
            // Moving the cursor over a row is enough to select it; a click also runs the accept
            // commands with the row's index.
            m_uSelectedIndex = i;
            if (uBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK)
            {
                uResult |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
                bPressTaken = true;
                m_xCommandManager.RunCommands(KELTO_GUIMENU_INPUT_ACCEPT, (s32)m_uSelectedIndex, true);
            }
            break;
        }
    // Only a click that no row took gets this far, so one click cannot both accept a row and work
    // the bar or an arrow lying over it.
    if (pxInput->bHasCursor && (uBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK) && !bPressTaken)
    {
        if (m_pxScrollBar && m_pxScrollBar->IsInside(pxInput->xCursor))
        {
            uResult |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
            m_bDraggingScrollBar = true;
        }
        if (m_pxUpArrow && m_pxUpArrow->IsInside(pxInput->xCursor))
        {
            uResult |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
            // The arrows move the target by whole rows and leave the selection where it is. The
            // target has to be at least 1 here, and below the scroll range in the down case, so it
            // stays between 0 and that range.
            if (m_fTargetScrollPosition >= 1.0f)
            {
                m_fTargetScrollPosition -= 1.0f;
                m_fScrollVelocity = -1.0f;
            }
        }
        if (m_pxDownArrow && m_pxDownArrow->IsInside(pxInput->xCursor))
        {
            uResult |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
            if ((f32)m_uEntryCount - (f32)m_uMaxDisplayedEntries > m_fTargetScrollPosition)
            {
                m_fTargetScrollPosition += 1.0f;
                m_fScrollVelocity = 1.0f;
            }
        }
    }
    if (m_bDraggingScrollBar)
    {
        // The drag ends when the cursor is gone, its button is no longer held or the bar has been
        // unlinked.
        if (!pxInput->bHasCursor || !(uBits & TEXTLIST_CURSOR_HELD) || !m_pxScrollBar)
            m_bDraggingScrollBar = false;
        else
        {
            const f32 t = static_cast<Kelto_GUIMenu_Element_Path*>(m_pxScrollBar)->ProjectPoint(pxInput->xCursor, true);
            const f32 fRange = (f32)m_uEntryCount - (f32)m_uMaxDisplayedEntries;
            // The target snaps to a whole row: with a range of 6, a point 0.4 along the bar gives
            // 2.4 and so row 2.
            m_fTargetScrollPosition = TextListRound(t * (fRange > 0.0f ? fRange : 0.0f));
            m_fScrollVelocity = m_fTargetScrollPosition - m_fScrollPosition;
        }
    }

    if (bUpHeld || bUpPress)
    {
        if (m_uSelectedIndex != 0 && m_uSelectedIndex != NO_SELECTION)
        {
            if (bUpHeld)
                --m_uSelectedIndex;
            Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_NAVIGATE);
            m_fUpArrowFlashTimer = m_fArrowFlashTime;
            if (IsFlagSet(TEXTLIST_SEND_ON_CHANGE))
                SendSelection();
            // True when the selection has moved above the top row of the window. The target is
            // compared, not the moving position, so quick steps count from where the list will
            // come to rest.
            if ((f32)m_uSelectedIndex < TextListRound(m_fTargetScrollPosition) || bUpPress)
            {
                m_bLayoutDirty = true;
                m_fTargetScrollPosition -= 1.0f;
                m_fScrollVelocity = -1.0f;
                if (m_fTargetScrollPosition < 0.0f)
                    m_fTargetScrollPosition = 0.0f;
                if (m_fScrollPosition < 0.0f)
                {
                    m_fScrollPosition = 0.0f;
                    m_fScrollVelocity = 0.0f;
                }
            }
        }
        else
            Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_ERROR);
    }
    else if (bDownHeld || bDownPress)
    {
        if (m_uEntryCount > 0 && m_uSelectedIndex != NO_SELECTION && m_uSelectedIndex + 1 < m_uEntryCount)
        {
            if (bDownHeld)
                ++m_uSelectedIndex;
            Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_NAVIGATE);
            m_fDownArrowFlashTimer = m_fArrowFlashTime;
            if (IsFlagSet(TEXTLIST_SEND_ON_CHANGE))
                SendSelection();
            // With the window at 0 and 4 rows displayed, selecting row 4 is the first step that
            // falls below the window and scrolls it.
            if ((f32)m_uSelectedIndex >= TextListRound(m_fTargetScrollPosition) + (f32)m_uMaxDisplayedEntries || bDownPress)
            {
                m_bLayoutDirty = true;
                m_fTargetScrollPosition += 1.0f;
                m_fScrollVelocity = 1.0f;
            }
            if (m_uEntryCount < m_uMaxDisplayedEntries)
            {
                m_fScrollPosition = m_fTargetScrollPosition = m_fScrollVelocity = 0.0f;
            }
            else
            {
                // The unsigned subtraction cannot wrap, because this branch has at least as many
                // rows as are displayed. With 10 rows and 4 displayed, scrolling stops at 6.
                const f32 fLast = (f32)(m_uEntryCount - m_uMaxDisplayedEntries);
                if (m_fTargetScrollPosition > fLast)
                    m_fTargetScrollPosition = fLast;
                if (m_fScrollPosition > fLast)
                {
                    m_fScrollPosition = fLast;
                    m_fScrollVelocity = 0.0f;
                }
            }
        }
        else
            Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_ERROR);
    }
    else
        uResult |= Kelto_GUIMenu_Widget_Base::HandleInput(pxInput);
    return uResult;
}

// ---------------------------------------------------------------------------------------------
// Notifies

void Kelto_GUIMenu_Widget_TextListBox::SendSelection()
{
    Kelto_GUIMenu_System::SendNotify(TEXTLIST_EXTERNAL_TARGET, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_CHANGED,
                                     TEXTLIST_NOTIFY_PARAMETER, m_uSelectedIndex);
}

bool Kelto_GUIMenu_Widget_TextListBox::OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnMenuPageInit(pxNotify);
    if (!m_xInitialSelectionVariable.IsBlank())
    {
        s32 iValue = 0;
        m_xInitialSelectionVariable.GetInt(iValue);
        const u32 uLast = m_uEntryCount - 1u;
        // Compared as unsigned, so a negative variable becomes a very large number and, when the
        // list has rows, selects the last one, as does a value past the end.
        m_uSelectedIndex = (u32)iValue < uLast ? (u32)iValue : uLast;
        ScrollToSelection();
    }
    // Sent after the variable is applied, so a value that comes back in reply takes precedence
    // over it.
    Kelto_GUIMenu_System::SendNotify(TEXTLIST_EXTERNAL_TARGET, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_REQUEST,
                                     TEXTLIST_NOTIFY_PARAMETER, 0);
    return true;
}

bool Kelto_GUIMenu_Widget_TextListBox::OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*)
{
    if (IsFlagSet(TEXTLIST_SEND_ON_DEINIT))
        SendSelection();
    return true;
}

bool Kelto_GUIMenu_Widget_TextListBox::OnValueChanged(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    if (!pxNotify || pxNotify->uSourceID == GetID() || pxNotify->uValue != TEXTLIST_NOTIFY_PARAMETER)
        return true;
    // The upper 16 bits of the type choose the operation: 1 empties the list until the next Update
    // refills it, 2 asks for the selection, 3 selects the row in uValue2. An index outside the
    // present rows is ignored.
    switch (pxNotify->uType >> 16)
    {
    case 1: ClearEntries(); break;
    case 2: SendSelection(); break;
    case 3:
        if (pxNotify->uValue2 < m_uEntryCount)
        {
            m_uSelectedIndex = pxNotify->uValue2;
            ScrollToSelection();
        }
        break;
    default: break;
    }
    return true;
}

bool Kelto_GUIMenu_Widget_TextListBox::OnValueRequest(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    if (pxNotify && pxNotify->uSourceID != GetID())
        SendSelection();
    return true;
}

bool Kelto_GUIMenu_Widget_TextListBox::OnInputAction(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    if (IsFlagSet(TEXTLIST_SEND_ON_CHANGE))
    {
        SendSelection();
        Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_NAVIGATE);
    }
    const u32 uValue = pxNotify ? pxNotify->uValue2 : 0;
    // The click bit is removed and accept added, so the accept commands run whatever bits the
    // notify carries. A null notify counts as 0 and runs accept alone.
    m_xCommandManager.RunCommands((uValue & ~KELTO_GUIMENU_INPUT_CURSOR_CLICK) | KELTO_GUIMENU_INPUT_ACCEPT,
                                  (s32)m_uSelectedIndex, true);
    return true;
}

bool Kelto_GUIMenu_Widget_TextListBox::OnFocusGained(Kelto_Message_GUIMenu_Notify*)
{
    // Starts the pulse at full alpha and falling, so the highlight is at its brightest when the
    // list reaches FOCUSED.
    m_fHighlightAlpha = 1.0f;
    m_bHighlightRising = false;
    SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSING);
    return true;
}

bool Kelto_GUIMenu_Widget_TextListBox::OnFocusLost(Kelto_Message_GUIMenu_Notify*)
{
    m_fHighlightAlpha = 1.0f;
    m_bHighlightRising = false;
    SetState(KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING);
    return true;
}

bool Kelto_GUIMenu_Widget_TextListBox::OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // A null notify disables the list. Enabling goes straight to FOCUSED or NORMAL, without
    // passing through the FOCUSING state.
    if (pxNotify && pxNotify->uValue2 != 0)
        SetState(IsFocused() ? KELTO_GUIMENU_WIDGET_STATE_FOCUSED : KELTO_GUIMENU_WIDGET_STATE_NORMAL);
    else
        SetState(KELTO_GUIMENU_WIDGET_STATE_DISABLED);
    return true;
}

// Drops the links to the arrows and the bar when one of them leaves the container; Update, Render
// and HandleInput would otherwise go on using a removed object.
bool Kelto_GUIMenu_Widget_TextListBox::RemoveFromContainer(Kelto_GUIMenu_Root* pxObject)
{
    if (pxObject && pxObject == m_pxUpArrow)
        m_pxUpArrow = nullptr;
    if (pxObject && pxObject == m_pxDownArrow)
        m_pxDownArrow = nullptr;
    if (pxObject && pxObject == m_pxScrollBar)
        m_pxScrollBar = nullptr;
    return Kelto_GUIMenu_Widget_Base::RemoveFromContainer(pxObject);
}

// ---------------------------------------------------------------------------------------------
// Copy and reading

void Kelto_GUIMenu_Widget_TextListBox::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Widget_Base::Copy(pxSource);
    const Kelto_GUIMenu_Widget_TextListBox* pxList = dynamic_cast<const Kelto_GUIMenu_Widget_TextListBox*>(pxSource);
    // A source of another type has given its base settings by now and has nothing more to offer.
    if (!pxList)
        return;
    m_fRepeatDelay = pxList->m_fRepeatDelay;
    m_fRepeatInterval = pxList->m_fRepeatInterval;
    m_fMarqueeSpeed = pxList->m_fMarqueeSpeed;
    // Needs the size taken over by the base copy, and has to come before SetMaxAllowedEntries,
    // which uses the row height.
    SetMaxDisplayedEntries(pxList->m_uMaxDisplayedEntries);
    m_xFontName = pxList->m_xFontName;
    m_fTextScale = pxList->m_fTextScale;
    m_uTextListBoxFlags = pxList->m_uTextListBoxFlags;
    m_xCommandManager.Copy(pxList->m_xCommandManager);
    m_xPopulateCommand.Copy(&pxList->m_xPopulateCommand);
    m_xHighlightColour = pxList->m_xHighlightColour;
    m_fArrowFlashTime = pxList->m_fArrowFlashTime;
    m_xInitialSelectionVariable.Copy(&pxList->m_xInitialSelectionVariable);
    // Last, because it builds new rows from the font, scale, flags and marquee speed copied above.
    // The rows' texts are not copied; Update fills them in.
    SetMaxAllowedEntries(pxList->m_uMaxAllowedEntries);
}

// Reads the fields in stream order, each present only from a certain version on. A version 6
// chunk, for example, has a size, flags, commands, arrows, repeat times and marquee speed, but no
// text scale, initial selection or scroll bar. The order of the reads is the data format and must
// not change; a failed read returns false and leaves what was read so far in place.
bool Kelto_GUIMenu_Widget_TextListBox::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                          u32 uVersion)
{
    if (uVersion > HIGHEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unrecognised GUI Menu ROOT chunk version '%u'", uVersion);
        return false;
    }
    // The container's parts are read first because the arrows and the scroll bar are stored as IDs
    // and looked up among existing objects further down.
    if (!Kelto_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxParent, uVersion) ||
        !Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu TextListBox");
    f32 afSize[2] = {0.0f, 0.0f};
    // Up to version 9 the chunk carries its own width and height; they are read here and applied
    // once all other fields are in.
    if (uVersion <= 9 && !xReader.ReadFloats(afSize, 2))
        return false;
    u32 uMaxAllowed = 0;
    u32 uMaxDisplayed = 1;
    char acFont[256];
    if (!xReader.ReadU32(uMaxAllowed) || !xReader.ReadU32(uMaxDisplayed) || !xReader.ReadString(acFont, sizeof(acFont)))
        return false;
    m_xFontName = Kelto_String(acFont);
    f32 fScale = 1.0f;
    if (uVersion >= 7 && !xReader.ReadFloat(fScale))
        return false;
    if (uVersion >= 1 && !xReader.ReadU32(m_uTextListBoxFlags))
        return false;
    if (uVersion >= 2 && !m_xCommandManager.ReadFromChunkStream(rxStream))
        return false;
    if (uVersion >= 3 && !m_xPopulateCommand.ReadFromChunkStream(rxStream))
        return false;
    if (uVersion >= 4)
    {
        u32 auIDs[2] = {0, 0};
        f32 afColour[4];
        if (!xReader.ReadU32(auIDs[0]) || !xReader.ReadU32(auIDs[1]) || !xReader.ReadFloats(afColour, 4) ||
            !xReader.ReadFloat(m_fArrowFlashTime))
            return false;
        // An ID of 0 means that there is no such arrow.
        m_pxUpArrow = auIDs[0] ? FindObjectByID(auIDs[0]) : nullptr;
        m_pxDownArrow = auIDs[1] ? FindObjectByID(auIDs[1]) : nullptr;
        m_xHighlightColour = Kelto_RGBA(afColour[0], afColour[1], afColour[2], afColour[3]);
    }
    if (uVersion >= 5 && (!xReader.ReadFloat(m_fRepeatDelay) || !xReader.ReadFloat(m_fRepeatInterval)))
        return false;
    if (uVersion >= 6 && !xReader.ReadFloat(m_fMarqueeSpeed))
        return false;
    if (uVersion >= 8 && !m_xInitialSelectionVariable.ReadFromChunkStream(rxStream))
        return false;
    if (uVersion >= 9)
    {
        u32 uBar = 0;
        if (!xReader.ReadU32(uBar))
            return false;
        SetScrollBar(uBar ? FindObjectByID(uBar) : nullptr);
    }
    if (uVersion < 10)
    {
        // Keeps the corner read by the base and sets only the extent. This has to precede
        // SetMaxDisplayedEntries, which derives the row height from it.
        Kelto_Rect xRect = GetRect();
        xRect.x1 = xRect.x0 + afSize[0];
        xRect.y1 = xRect.y0 + afSize[1];
        SetRect(xRect);
    }
    SetMaxDisplayedEntries(uMaxDisplayed);
    m_fTextScale = fScale;
    // Comes last so that the new rows get the font, scale, flags, marquee speed and row height set
    // above. A refused count leaves the list without new rows, yet the read still succeeds.
    SetMaxAllowedEntries(uMaxAllowed);
    return true;
}
