/*
 * Shows a list of items cloned from one template and hands their placing and the input to an
 * exchangeable view. Container part 0 is the template and the clones follow it; they are made on
 * the first event from 15 to 23 that finds the template alone. Input moves the selected index and
 * marks the layout as needed, and the next Update lets the view scroll towards the selection and
 * place or hide the items. The view reaches the index, the item count, the layout flag and the
 * frame time through the list view, which owns it and holds one from construction on. Other code
 * learns of the selection through notifies.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_listview.h"

#include <cmath>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"

namespace
{
const u32 LISTVIEW_NOTIFY_PARAMETER = KELTO_GUIMENU_TYPEID_WIDGET_LISTVIEW;
const u32 LISTVIEW_EXTERNAL_TARGET = 0xFFFFFFFFu;
// With this flag set on the list view, leaving the menu page sends the selected index.
const u32 LISTVIEW_SEND_ON_DEINIT = 64;
// With this flag set, an accept input sends the selected index; moving the selection sends nothing
// by itself.
const u32 LISTVIEW_SEND_ON_CHANGE = 128;
// Each direction has two input bits and either one is enough: 0x8000 alone counts as up just as
// 0x1 does.
const u32 LISTVIEW_UP = 0x1 | 0x8000;
const u32 LISTVIEW_DOWN = 0x2 | 0x10000;
const u32 LISTVIEW_LEFT = 0x4 | 0x20000;
const u32 LISTVIEW_RIGHT = 0x8 | 0x40000;
// The menu controls that nudge the default view's first row.
const u32 LISTVIEW_CONTROL_SCROLL_UP = 35;
const u32 LISTVIEW_CONTROL_SCROLL_DOWN = 36;

// A divisor from data: zero or less is reported and taken as 1.
s32 ListViewDivisor(s32 iValue, const char* szWhat)
{
    if (iValue > 0)
        return iValue;
    KELTO_ASSERTF(false, "Kelto_GUIMenu_Widget_ListView - %d %s refused; 1 is taken", iValue, szWhat);
    return 1;
}

// The item placed in the cell, divided by the GUI screen scale.
void ListViewPlace(Kelto_GUIMenu_Root* pxItem, f32 fLeft, f32 fTop, f32 fWidth, f32 fHeight)
{
    // A scale of zero is taken as 1 to keep the divisions valid. Both edges are divided, so the
    // size shrinks with the position: left 100 and width 200 at scale 2 become 50 to 150.
    const Kelto_Vector_2 xScale = Kelto_GUIMenu_System::GetScreenScale();
    const f32 fX = xScale.x != 0.0f ? xScale.x : 1.0f;
    const f32 fY = xScale.y != 0.0f ? xScale.y : 1.0f;
    // Undoes the hiding done by an earlier layout, when the item was out of view.
    pxItem->SetHidden(false, true);
    pxItem->Resize(Kelto_Rect(fLeft / fX, fTop / fY, (fLeft + fWidth) / fX, (fTop + fHeight) / fY));
}

// The binding indices of the subtree.
void ListViewBind(Kelto_GUIMenu_Root* pxObject, u32 uIndex, u32 uDepth)
{
    // Stops the recursion on very deep trees: the item itself is depth 0, and objects deeper than
    // 64 keep their old arguments.
    if (!pxObject || uDepth > 64)
        return;
    pxObject->SetUpdateArgument(uIndex);
    pxObject->SetVisibilityArgument(uIndex);
    for (u32 u = 0; u < pxObject->GetContainerPartCount(); ++u)
        ListViewBind(pxObject->GetContainerPart(u), uIndex, uDepth + 1);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Views

bool Kelto_GUIMenu_ListViewView::KeyRepeat(bool bPressed)
{
    // Has to be called on every input pass, also with nothing held, because only a released call
    // rearms the immediate first step. The views pass all their directions as one flag, so going
    // from one direction to another without a release keeps the timer running.
    if (!bPressed)
    {
        m_iRepeatState = 0;
        m_fRepeatTimer = 0.0f;
        return false;
    }
    if (m_iRepeatState == 0)
    {
        m_iRepeatState = 1;
        m_fRepeatTimer = m_fRepeatDelay;
        return true;
    }
    // The time comes from the last Update, so the pace is right with one input pass per update.
    // With a delay of 0.5, an interval of 0.25 and frames of 0.125, the timer reaches exactly 0 on
    // the fourth call after the press, which does not fire, and -0.125 on the fifth, which does.
    m_fRepeatTimer -= m_pxListView->GetDeltaTime();
    if (m_fRepeatTimer >= 0.0f)
        return false;
    // The interval is added to the overshoot instead of replacing it, so late frames do not slow
    // the average rate: -0.125 becomes 0.125 here, not 0.25.
    m_fRepeatTimer += m_fRepeatInterval;
    m_iRepeatState = 2;
    return true;
}

void Kelto_GUIMenu_ListViewView::SetItemStates()
{
    for (s32 i = 0; i < m_pxListView->GetMadeItemCount(); ++i)
        if (Kelto_GUIMenu_Widget_Base* pxItem = dynamic_cast<Kelto_GUIMenu_Widget_Base*>(m_pxListView->GetItem(i)))
            pxItem->SetState(i == m_pxListView->GetSelectedIndex() ? KELTO_GUIMENU_WIDGET_STATE_FOCUSED
                                                                   : KELTO_GUIMENU_WIDGET_STATE_NORMAL);
}

void Kelto_GUIMenu_ListViewScroll::Start(s32 iNewState, f32 fFromIn, f32 fToIn)
{
    // State 0 means idle. The views use 1 and 2 for scrolling to a lower or higher row, and the
    // grid adds 3 and 4 for columns.
    iState = iNewState;
    uStartTime = Kelto_Timers::GetMSecsSinceStart();
    fFrom = fFromIn;
    fTo = fToIn;
}

f32 Kelto_GUIMenu_ListViewScroll::Step()
{
    const u64 uNow = Kelto_Timers::GetMSecsSinceStart();
    // Progress is linear in elapsed time: from 0 to 3 over 200 ms, the value after 50 ms is 0.75.
    // A duration of zero ends the scroll on its first step.
    const f32 t = uDuration ? (f32)(uNow - uStartTime) / (f32)uDuration : 1.0f;
    if (t >= 1.0f)
    {
        // Going idle here is how the caller learns that the scroll is over. The exact target is
        // returned, so no rounding or overshoot stays in the position.
        iState = 0;
        return fTo;
    }
    return fFrom + (fTo - fFrom) * t;
}

void Kelto_GUIMenu_ListViewView_Default::SetVisibleRows(s32 iRows)
{
    // Layout divides the list height by this count, so it must stay at 1 or more; the stream read
    // comes through here too.
    m_iVisibleRows = ListViewDivisor(iRows, "visible rows");
}

bool Kelto_GUIMenu_ListViewView_Default::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root*, u32)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu ListView default view");
    s32 iRows = 0;
    if (!xReader.ReadS32(iRows))
        return false;
    SetVisibleRows(iRows);
    return true;
}

void Kelto_GUIMenu_ListViewView_Default::CopyFrom(const Kelto_GUIMenu_ListViewView& rxSource)
{
    // The type test makes the static_cast valid. Just the row count is taken over; scroll position
    // and key repeat stay this view's own.
    if (rxSource.GetViewType() == 0)
        m_iVisibleRows = static_cast<const Kelto_GUIMenu_ListViewView_Default&>(rxSource).m_iVisibleRows;
}

void Kelto_GUIMenu_ListViewView_Default::Layout()
{
    if (!m_pxListView->NeedsLayout())
        return;
    const Kelto_Rect& xBounds = m_pxListView->GetBounds();
    const f32 fRowHeight = (xBounds.y1 - xBounds.y0) / (f32)m_iVisibleRows;
    if (m_xScroll.iState == 0)
    {
        const f32 s = (f32)m_pxListView->GetSelectedIndex();
        // Scrolls by the least that brings the selection fully into view. With 5 visible rows,
        // first row 0 and item 5 selected, 6 > 5 starts a scroll to 5 - 5 + 1 = 1, which makes
        // item 5 the bottom row.
        if (m_fFirstRow > s)
            m_xScroll.Start(1, m_fFirstRow, s);
        else if (s + 1.0f > (f32)m_iVisibleRows + m_fFirstRow)
            m_xScroll.Start(2, m_fFirstRow, s - (f32)m_iVisibleRows + 1.0f);
    }
    if (m_xScroll.iState != 0)
    {
        const s32 iState = m_xScroll.iState;
        // A scroll takes its first step in the call that starts it. Layout clears the needed flag
        // only when a scroll ends, so the items are placed anew on each update until then.
        m_fFirstRow = m_xScroll.Step();
        if (m_xScroll.iState == 0)
            m_pxListView->SetNeedsLayout(false);
        else
            m_xScroll.iState = iState;
    }
    for (s32 i = 0; i < m_pxListView->GetMadeItemCount(); ++i)
    {
        Kelto_GUIMenu_Root* pxItem = m_pxListView->GetItem(i);
        if (!pxItem)
            continue;
        // An item is hidden when the first row is past lo, or when hi is at or past the end of the
        // window. At rest both are the item's own row. During a scroll lo is one larger, so a row
        // partly above the top stays shown: at first row 0.5, item 0 has lo 1 and is drawn half a
        // row up. Scrolling to higher rows also lowers hi by one, which brings rows in early at
        // the bottom.
        f32 lo = (f32)i, hi = (f32)i;
        if (m_xScroll.iState == 1)
            lo = (f32)i + 1.0f;
        else if (m_xScroll.iState == 2)
        {
            lo = (f32)i + 1.0f;
            hi = (f32)i - 1.0f;
        }
        if (m_fFirstRow > lo || hi >= (f32)m_iVisibleRows + m_fFirstRow)
            pxItem->SetHidden(true, true);
        else
            ListViewPlace(pxItem, xBounds.x0, ((f32)i - m_fFirstRow) * fRowHeight + xBounds.y0, xBounds.x1 - xBounds.x0,
                          fRowHeight);
    }
}

u32 Kelto_GUIMenu_ListViewView_Default::HandleInput(Kelto_GUIMenu_InputData* pxInput)
{
    if (m_pxListView->GetItemCount() <= 0)
    {
        // -1 stands for no selection.
        m_pxListView->SetSelectedIndex(-1);
        return 0;
    }
    // The scroll keys nudge the first row; it is laid out again when it meets an end.
    if (Kelto_GUIMenu_System::IsControlActive(LISTVIEW_CONTROL_SCROLL_UP))
    {
        // A fixed tenth of a row per call, not scaled by the frame time.
        m_fFirstRow -= 0.1f;
        if (m_fFirstRow < 0.0f)
        {
            m_fFirstRow = 0.0f;
            m_pxListView->SetNeedsLayout(true);
        }
    }
    else if (Kelto_GUIMenu_System::IsControlActive(LISTVIEW_CONTROL_SCROLL_DOWN))
    {
        m_fFirstRow += 0.1f;
        if (m_fFirstRow > (f32)m_pxListView->GetItemCount())
        {
            m_fFirstRow = (f32)m_pxListView->GetItemCount();
            m_pxListView->SetNeedsLayout(true);
        }
    }
    const u32 uBits = pxInput ? pxInput->uInputBits : 0;
    const bool bUp = (uBits & LISTVIEW_UP) != 0;
    const bool bDown = (uBits & LISTVIEW_DOWN) != 0;
    // Called before the direction is looked at, so that a pass without keys resets the repeat.
    const bool bFire = KeyRepeat(bUp || bDown);
    const s32 iSelected = m_pxListView->GetSelectedIndex();
    // The selection stops at both ends and does not wrap. With both directions held, up wins
    // unless the first item is already selected.
    if (bUp && bFire && iSelected > 0)
    {
        m_pxListView->SetSelectedIndex(iSelected - 1);
        m_pxListView->SetNeedsLayout(true);
    }
    else if (bDown && bFire && iSelected < m_pxListView->GetItemCount() - 1)
    {
        m_pxListView->SetSelectedIndex(iSelected + 1);
        m_pxListView->SetNeedsLayout(true);
    }
    return 0;
}

void Kelto_GUIMenu_ListViewView_Grid::SetShape(s32 iVisibleRows, s32 iVisibleColumns, s32 iColumns)
{
    // All three values are used as divisors, so none may be zero. The columns set how items are
    // split into rows, the visible columns how many fit the width; with more columns than visible
    // ones the grid scrolls sideways.
    m_iVisibleRows = ListViewDivisor(iVisibleRows, "visible rows");
    m_iVisibleColumns = ListViewDivisor(iVisibleColumns, "visible columns");
    m_iColumns = ListViewDivisor(iColumns, "columns");
}

bool Kelto_GUIMenu_ListViewView_Grid::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root*, u32)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu ListView grid view");
    // The values are applied together after all three are read, so a short stream leaves the old
    // shape. Their order in the stream is visible rows, visible columns, columns.
    s32 ai[3] = {0, 0, 0};
    for (s32& ri : ai)
        if (!xReader.ReadS32(ri))
            return false;
    SetShape(ai[0], ai[1], ai[2]);
    return true;
}

void Kelto_GUIMenu_ListViewView_Grid::CopyFrom(const Kelto_GUIMenu_ListViewView& rxSource)
{
    // Only a view of type 3 may be cast to the grid below; another type leaves this view as it is.
    if (rxSource.GetViewType() != 3)
        return;
    const Kelto_GUIMenu_ListViewView_Grid& rx = static_cast<const Kelto_GUIMenu_ListViewView_Grid&>(rxSource);
    m_iVisibleRows = rx.m_iVisibleRows;
    m_iVisibleColumns = rx.m_iVisibleColumns;
    m_iColumns = rx.m_iColumns;
}

void Kelto_GUIMenu_ListViewView_Grid::Layout()
{
    if (!m_pxListView->NeedsLayout())
        return;
    const Kelto_Rect& xBounds = m_pxListView->GetBounds();
    const f32 fCellWidth = (xBounds.x1 - xBounds.x0) / (f32)m_iVisibleColumns;
    const f32 fCellHeight = (xBounds.y1 - xBounds.y0) / (f32)m_iVisibleRows;
    const s32 iSelected = m_pxListView->GetSelectedIndex();
    // Items fill the grid row by row: with 4 columns, item 9 is in row 2, column 1.
    const f32 fRow = (f32)(iSelected / m_iColumns);
    const f32 fColumn = (f32)(iSelected % m_iColumns);
    if (m_xScroll.iState == 0)
    {
        // One scroll record serves both axes. The row test comes second, so when the selection is
        // out of view both ways the row scroll replaces the column scroll.
        if (fColumn < m_fFirstColumn)
            m_xScroll.Start(3, m_fFirstColumn, fColumn);
        else if (fColumn + 1.0f > (f32)m_iVisibleColumns + m_fFirstColumn)
            m_xScroll.Start(4, m_fFirstColumn, fColumn - (f32)m_iVisibleColumns + 1.0f);
        if (fRow < m_fFirstRow)
            m_xScroll.Start(1, m_fFirstRow, fRow);
        else if (fRow + 1.0f > (f32)m_iVisibleRows + m_fFirstRow)
            m_xScroll.Start(2, m_fFirstRow, fRow - (f32)m_iVisibleRows + 1.0f);
    }
    if (m_xScroll.iState != 0)
    {
        // Step sets the state to 0 when it finishes, so the state is kept beforehand; without it
        // the final value of a column scroll would be written to the first row.
        const s32 iState = m_xScroll.iState;
        const f32 fValue = m_xScroll.Step();
        (iState <= 2 ? m_fFirstRow : m_fFirstColumn) = fValue;
        if (m_xScroll.iState == 0)
            m_pxListView->SetNeedsLayout(false);
        else
            m_xScroll.iState = iState;
    }
    for (s32 i = 0; i < m_pxListView->GetMadeItemCount(); ++i)
    {
        Kelto_GUIMenu_Root* pxItem = m_pxListView->GetItem(i);
        if (!pxItem)
            continue;
        const f32 r = (f32)(i / m_iColumns), c = (f32)(i % m_iColumns);
        // The same limits as in the default view, kept per axis; only the axis that is scrolling
        // gets the wider ones, the other is tested as if at rest.
        f32 rlo = r, rhi = r, clo = c, chi = c;
        switch (m_xScroll.iState)
        {
        case 1: rlo = r + 1.0f; break;
        case 2: rlo = r + 1.0f; rhi = r - 1.0f; break;
        case 3: clo = c + 1.0f; break;
        case 4: clo = c + 1.0f; chi = c - 1.0f; break;
        default: break;
        }
        if (m_fFirstColumn > clo || m_fFirstRow > rlo || chi >= (f32)m_iVisibleColumns + m_fFirstColumn ||
            rhi >= (f32)m_iVisibleRows + m_fFirstRow)
            pxItem->SetHidden(true, true);
        else
            ListViewPlace(pxItem, (c - m_fFirstColumn) * fCellWidth + xBounds.x0,
                          (r - m_fFirstRow) * fCellHeight + xBounds.y0, fCellWidth, fCellHeight);
    }
}

u32 Kelto_GUIMenu_ListViewView_Grid::HandleInput(Kelto_GUIMenu_InputData* pxInput)
{
    const s32 iCount = m_pxListView->GetItemCount();
    if (iCount <= 0)
    {
        m_pxListView->SetSelectedIndex(0);
        return 0;
    }
    const u32 uBits = pxInput ? pxInput->uInputBits : 0;
    const bool bUp = uBits & LISTVIEW_UP, bDown = uBits & LISTVIEW_DOWN, bLeft = uBits & LISTVIEW_LEFT,
               bRight = uBits & LISTVIEW_RIGHT;
    // Comes before the early return, so releasing all directions still resets the repeat.
    const bool bFire = KeyRepeat(bUp || bDown || bLeft || bRight);
    if (!(bUp || bDown || bLeft || bRight))
        return 0;
    // No selection counts as item 0, which keeps the row and column from going negative.
    const s32 iSelected = m_pxListView->GetSelectedIndex() > 0 ? m_pxListView->GetSelectedIndex() : 0;
    s32 iRow = iSelected / m_iColumns;
    s32 iColumn = iSelected % m_iColumns;
    // Rounded up so that a partly filled last row counts: 10 items in 4 columns give 13 / 4 = 3
    // rows.
    const s32 iRows = (iCount + m_iColumns - 1) / m_iColumns;
    if (bLeft && bFire && iColumn > 0)
        --iColumn;
    if (bRight && bFire && iColumn < m_iColumns - 1)
        ++iColumn;
    if (bUp && bFire && iRow > 0)
        --iRow;
    if (bDown && bFire && iRow < iRows - 1)
        ++iRow;
    const s32 iNew = iColumn + iRow * m_iColumns;
    // The last row may have gaps. With 10 items in 4 columns, down from item 7 leads to 3 + 2 * 4
    // = 11, which does not exist, so the selection stays. A held direction asks for a layout even
    // on passes where nothing moves.
    if (iNew < iCount)
    {
        m_pxListView->SetSelectedIndex(iNew);
        m_pxListView->SetNeedsLayout(true);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The list view

Kelto_GUIMenu_Widget_ListView::Kelto_GUIMenu_Widget_ListView()
{
    SetType(KELTO_GUIMENU_TYPEID_WIDGET_LISTVIEW);
    // A view exists from the start, because Update, Render and HandleInput use m_pxView without a
    // null check.
    m_pxView = KELTO_NEW Kelto_GUIMenu_ListViewView_Default(this);
}

Kelto_GUIMenu_Widget_ListView::~Kelto_GUIMenu_Widget_ListView()
{
    delete m_pxView;
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_ListView::Create()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_ListView;
}

Kelto_GUIMenu_ListViewView* Kelto_GUIMenu_Widget_ListView::CreateViewInstance(Kelto_GUIMenu_Widget_ListView* pxListView,
                                                                            u32 uType)
{
    // The caller owns the new view until it passes it to SetView. An unknown type gives null, on
    // which both Copy and the stream read keep the view they have.
    switch (uType)
    {
    case 0: return KELTO_NEW Kelto_GUIMenu_ListViewView_Default(pxListView);
    case 1:
    case 2: return KELTO_NEW Kelto_GUIMenu_ListViewView_Empty(pxListView, uType);
    case 3: return KELTO_NEW Kelto_GUIMenu_ListViewView_Grid(pxListView);
    default:
        KELTO_ASSERT(false, "Unhandled GuiMenu ListView view type in CreateViewInstance");
        KELTO_ASSERT(false, "Unknown guimenu listview type");
        return nullptr;
    }
}

void Kelto_GUIMenu_Widget_ListView::SetView(Kelto_GUIMenu_ListViewView* pxView)
{
    // Null is ignored so that m_pxView stays valid. The list view takes ownership and deletes the
    // old view first, so the view passed in must not be the one already held.
    if (!pxView)
        return;
    delete m_pxView;
    m_pxView = pxView;
}

void Kelto_GUIMenu_Widget_ListView::SetItemCount(s32 iCount)
{
    // A count out of range is refused, not clamped, and the old one stays. Items already made are
    // not touched by a new count.
    if (iCount < 0 || iCount > MAX_ITEMS)
    {
        KELTO_ASSERTF(false, "Kelto_GUIMenu_Widget_ListView - %d items refused (0 to %d)", iCount, MAX_ITEMS);
        return;
    }
    m_iItemCount = iCount;
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_ListView::GetItem(s32 iIndex) const
{
    // Part 0 is the template, so item 0 is part 1. The sign test matters for the index -1 of an
    // empty selection, which would otherwise wrap to part 0 and return the template.
    return iIndex >= 0 ? GetContainerPart((u32)iIndex + 1) : nullptr;
}

void Kelto_GUIMenu_Widget_ListView::CreateItems()
{
    const Kelto_GUIMenu_Root* pxTemplate = GetContainerPart(0);
    for (s32 i = 0; pxTemplate && i < m_iItemCount; ++i)
    {
        Kelto_GUIMenu_Root* pxItem = Kelto_GUIMenu_System::CloneObject(this, pxTemplate, nullptr);
        if (!pxItem)
            continue;
        // Drops whatever flags the clone came with, leaving it with the default state alone.
        pxItem->SetFlag(0xFFFFFFFFu, false);
        pxItem->SetFlag(FLAG_STATE_DEFAULT, true);
        // Gives each object in the clone the item's index, which is what sets clones of one
        // template apart when their update and visibility arguments are used.
        ListViewBind(pxItem, (u32)i, 0);
    }
    m_bNeedsLayout = true;
    // The first item starts out selected, or none when nothing was made.
    m_iSelectedIndex = GetMadeItemCount() > 0 ? 0 : -1;
}

void Kelto_GUIMenu_Widget_ListView::TriggerEvent(u32 eEvent, bool bRecurse)
{
    Kelto_GUIMenu_Root::TriggerEvent(eEvent, bRecurse);
    if (eEvent < 15 || eEvent > 23)
        return;
    // One part means that only the template is there. Once clones exist later events reuse them,
    // so a changed item count makes no new ones here.
    if (GetContainerPartCount() == 1)
        CreateItems();
    // Starts at 1 to leave the template out; the items get the event with recursion whatever
    // bRecurse says.
    for (u32 u = 1; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxItem = GetContainerPart(u))
            pxItem->TriggerEvent(eEvent, true);
}

void Kelto_GUIMenu_Widget_ListView::Update(f32 fDeltaTime)
{
    // Stored first, since key repeat reads it through GetDeltaTime.
    m_fDeltaTime = fDeltaTime;
    // The template stays condition-hidden: only its clones are shown.
    Kelto_GUIMenu_Root* pxTemplate = GetContainerPart(0);
    // The template's own value of the flag is kept, because forcing it is meant to last only for
    // the base update.
    const bool bTemplateFailed = pxTemplate && pxTemplate->IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED);
    if (pxTemplate)
        pxTemplate->SetFlag(FLAG_DISPLAY_CONDITIONS_FAILED, true);
    Kelto_GUIMenu_Widget_Base::Update(fDeltaTime);
    // The base update may change the children, so the flag is put back only if the same object is
    // still part 0; the old pointer is compared, not followed.
    if (pxTemplate && GetContainerPart(0) == pxTemplate)
        pxTemplate->SetFlag(FLAG_DISPLAY_CONDITIONS_FAILED, bTemplateFailed);
    if (!IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
        m_pxView->Layout();
}

void Kelto_GUIMenu_Widget_ListView::Render(u32 uStateFlags)
{
    Kelto_GUIMenu_Widget_Base::Render(uStateFlags);
    if (!IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
        m_pxView->UpdateItemStates();
}

u32 Kelto_GUIMenu_Widget_ListView::HandleInput(Kelto_GUIMenu_InputData* pxInput)
{
    return m_pxView->HandleInput(pxInput);
}

void Kelto_GUIMenu_Widget_ListView::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Widget_Base::Copy(pxSource);
    const Kelto_GUIMenu_Widget_ListView* pxList = dynamic_cast<const Kelto_GUIMenu_Widget_ListView*>(pxSource);
    if (!pxList)
        return;
    // The copy gets a view of its own, tied to this list view; sharing the source's would have
    // both destructors delete it. The selected index is not copied here.
    if (Kelto_GUIMenu_ListViewView* pxView = CreateViewInstance(this, pxList->m_pxView->GetViewType()))
    {
        pxView->CopyFrom(*pxList->m_pxView);
        SetView(pxView);
    }
    m_iItemCount = pxList->m_iItemCount;
}

bool Kelto_GUIMenu_Widget_ListView::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                       u32 uVersion)
{
    if (!Kelto_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxParent, uVersion))
        return false;
    // Older records end with the base data: no template, count or view follows, and the default
    // view stays.
    if (uVersion < 2)
        return true;
    // The stream holds the children, then the item count and view type, then the view's own
    // fields, and must be read in that order. The first child becomes the template.
    if (!Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu ListView");
    s32 iCount = 0;
    u32 uType = 0;
    if (!xReader.ReadS32(iCount) || !xReader.ReadU32(uType))
        return false;
    // A refused count does not fail the read; the earlier count stays.
    SetItemCount(iCount);
    // Without a view the update, drawing and input have nothing to work on, and the view's
    // fields cannot be placed in the stream: the read fails and the default view stays.
    Kelto_GUIMenu_ListViewView* pxView = CreateViewInstance(this, uType);
    if (!pxView)
        return false;
    // The view is installed before its fields are read, so if that read fails the new view remains
    // in place with the values it has.
    SetView(pxView);
    return m_pxView->ReadFromChunkStream(rxStream, pxParent, uVersion);
}

// ---------------------------------------------------------------------------------------------
// Notifies

void Kelto_GUIMenu_Widget_ListView::SendSelection()
{
    // The index goes out unsigned, so no selection (-1) is sent as 0xFFFFFFFF.
    Kelto_GUIMenu_System::SendNotify(LISTVIEW_EXTERNAL_TARGET, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_CHANGED,
                                     LISTVIEW_NOTIFY_PARAMETER, (u32)m_iSelectedIndex);
}

bool Kelto_GUIMenu_Widget_ListView::OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnMenuPageInit(pxNotify);
    // Asks for the current value each time the page opens.
    Kelto_GUIMenu_System::SendNotify(LISTVIEW_EXTERNAL_TARGET, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_REQUEST,
                                     LISTVIEW_NOTIFY_PARAMETER, 0);
    return true;
}

bool Kelto_GUIMenu_Widget_ListView::OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnMenuPageDeInit(pxNotify);
    if (IsFlagSet(LISTVIEW_SEND_ON_DEINIT))
        SendSelection();
    return true;
}

bool Kelto_GUIMenu_Widget_ListView::OnValueRequest(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // The request sent on page init carries this widget's own ID; the test keeps the list view
    // from answering itself.
    if (pxNotify && pxNotify->uSourceID != GetID())
        SendSelection();
    return true;
}

bool Kelto_GUIMenu_Widget_ListView::OnInputAction(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    if (IsFlagSet(LISTVIEW_SEND_ON_CHANGE) && pxNotify && pxNotify->uValue2 == KELTO_GUIMENU_INPUT_ACCEPT)
    {
        SendSelection();
        Kelto_GUIMenu_Audio::PlaySound(KELTO_GUIMENU_AUDIO_TYPE_NAVIGATE);
    }
    return true;
}

bool Kelto_GUIMenu_Widget_ListView::OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // Only a notify with value 0 disables; a missing one counts as enabling. The state then
    // follows the focus, so a list that is focused when enabled looks focused at once.
    if (pxNotify && pxNotify->uValue2 == 0)
        SetState(KELTO_GUIMENU_WIDGET_STATE_DISABLED);
    else
        SetState(IsFocused() ? KELTO_GUIMENU_WIDGET_STATE_FOCUSED : KELTO_GUIMENU_WIDGET_STATE_NORMAL);
    return true;
}
