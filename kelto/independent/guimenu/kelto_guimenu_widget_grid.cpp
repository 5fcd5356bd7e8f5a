/*
 * Shows clones of one template group as a grid of cells and moves a selection through them.
 * BuildCells makes the clones and gives each its index; Update then has LayoutCells hide the cells
 * without bound content, pack the rest row by row and add the eased scroll offset. The selection
 * is an array index, while the cursor column and row count visible cells only; SelectCell keeps
 * the two in step and requests a scroll. Template, shape and cell limit must be in place before
 * BuildCells, which runs once until DestroyCells.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_grid.h"

#include <cstdio>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_path.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_group.h"

namespace
{
// The top bit lies outside GRID_CONSUMABLE_BITS: it keeps a scroll bar drag going but is not among
// the bits the grid claims as used.
const u32 GRID_CURSOR_HELD = 0x80000000u;
// Bits 0 to 14 of the input: the buttons and the first direction repeat bit.
const u32 GRID_CONSUMABLE_BITS = 0x7FFF;
const u32 GRID_DEBUG_COLOUR = 0xff0000ffu;
// The first event that reaches the template and the cells: the page transitions and later.
const u32 GRID_FIRST_CELL_EVENT = 17;
// Deep enough for any authored cell; a deeper tree is not searched further.
const u32 GRID_MAX_DEPTH = 64;

f32 GridClamp01(f32 f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

Kelto_GUIMenu_Element_Path* GridAsPath(Kelto_GUIMenu_Root* pxObject)
{
    return pxObject && pxObject->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_PATH
               ? static_cast<Kelto_GUIMenu_Element_Path*>(pxObject)
               : nullptr;
}

Kelto_GUIMenu_Widget_Group* GridAsGroup(Kelto_GUIMenu_Root* pxObject)
{
    return pxObject && pxObject->GetType() == KELTO_GUIMENU_TYPEID_WIDGET_GROUP
               ? static_cast<Kelto_GUIMenu_Widget_Group*>(pxObject)
               : nullptr;
}

const Kelto_GUIMenu_Widget_Group* GridAsGroup(const Kelto_GUIMenu_Root* pxObject)
{
    return GridAsGroup(const_cast<Kelto_GUIMenu_Root*>(pxObject));
}

// The binding indices of the cell's subtree.
void GridSetCellIndex(Kelto_GUIMenu_Root* pxObject, u32 uIndex, u32 uDepth)
{
    if (!pxObject || uDepth > GRID_MAX_DEPTH)
        return;
    pxObject->SetUpdateArgument(uIndex);
    pxObject->SetVisibilityArgument(uIndex);
    for (u32 u = 0; u < pxObject->GetContainerPartCount(); ++u)
        GridSetCellIndex(pxObject->GetContainerPart(u), uIndex, uDepth + 1);
}

bool GridHasBoundContent(const Kelto_GUIMenu_Root* pxObject, u32 uDepth)
{
    if (!pxObject || uDepth > GRID_MAX_DEPTH)
        return false;
    if (pxObject->GetLastUpdateResult())
        return true;
    for (u32 u = 0; u < pxObject->GetContainerPartCount(); ++u)
        if (GridHasBoundContent(pxObject->GetContainerPart(u), uDepth + 1))
            return true;
    return false;
}

void GridGrow(Kelto_Rect& rx, f32 fX, f32 fY)
{
    rx.x0 = fX < rx.x0 ? fX : rx.x0;
    rx.y0 = fY < rx.y0 ? fY : rx.y0;
    rx.x1 = fX > rx.x1 ? fX : rx.x1;
    rx.y1 = fY > rx.y1 ? fY : rx.y1;
}
} // namespace

Kelto_GUIMenu_Widget_Grid::Kelto_GUIMenu_Widget_Grid()
{
    SetType(KELTO_GUIMENU_TYPEID_WIDGET_GRID);
}

Kelto_GUIMenu_Widget_Grid::~Kelto_GUIMenu_Widget_Grid()
{
    // The cells go with the children.
    delete[] m_ppxCells;
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_Grid::Create()
{
    return KELTO_NEW Kelto_GUIMenu_Widget_Grid;
}

// ---------------------------------------------------------------------------------------------
// Shape and cells

void Kelto_GUIMenu_Widget_Grid::SetShape(u32 uColumns, u32 uRows)
{
    // A zero shape is reported but still stored: GetCellCount then gives 0. A shape over the limit
    // is refused and the old one stays.
    if (uColumns == 0 || uRows == 0)
    {
        KELTO_ASSERTF(false, "Kelto_GUIMenu_Widget_Grid - %u x %u cells: the grid has no cells", uColumns, uRows);
        m_uColumns = uColumns;
        m_uRows = uRows;
        return;
    }
    // Checked before multiplying: the 32-bit product of two large counts wraps to a small one.
    if (uColumns > MAX_CELLS || uRows > MAX_CELLS / uColumns)
    {
        KELTO_ASSERTF(false, "Kelto_GUIMenu_Widget_Grid - %u x %u cells refused (at most %u)", uColumns, uRows,
                      MAX_CELLS);
        return;
    }
    m_uColumns = uColumns;
    m_uRows = uRows;
}

u32 Kelto_GUIMenu_Widget_Grid::GetCellCount() const
{
    // A limit of 0 or below means no limit. Four columns by three rows give 10 cells with a limit
    // of 10, and 12 with a limit of 0 or 20.
    const u32 uCount = m_uColumns * m_uRows;
    return m_iMaxCells > 0 && (u32)m_iMaxCells < uCount ? (u32)m_iMaxCells : uCount;
}

Kelto_GUIMenu_Widget_Group* Kelto_GUIMenu_Widget_Grid::GetCell(s32 iIndex) const
{
    // The selection's -1, an index past the array and a slot whose cell could not be made all give
    // null, so callers need only test the result.
    return m_ppxCells && iIndex >= 0 && (u32)iIndex < m_uCellArraySize ? m_ppxCells[iIndex] : nullptr;
}

void Kelto_GUIMenu_Widget_Grid::SetTemplate(Kelto_GUIMenu_Widget_Group* pxGroup)
{
    m_pxTemplate = pxGroup;
    if (!pxGroup)
        return;
    // Copied because the layout keeps taking cell size and origin from these bounds. A null group
    // leaves the previous ones in place.
    m_xTemplateBounds = pxGroup->GetRect();
    pxGroup->SetGridTemplate(true);
}

// Takes the last marked group, or the last group of all when none is marked; without groups the
// current template stays. It has to run before BuildCells, as the cells are groups too and would
// become candidates.
void Kelto_GUIMenu_Widget_Grid::ChooseTemplate()
{
    Kelto_GUIMenu_Widget_Group* pxMarked = nullptr;
    Kelto_GUIMenu_Widget_Group* pxLast = nullptr;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Widget_Group* pxGroup = GridAsGroup(GetContainerPart(u)))
        {
            pxLast = pxGroup;
            if (pxGroup->IsGridTemplate())
                pxMarked = pxGroup;
        }
    if (pxMarked || pxLast)
        SetTemplate(pxMarked ? pxMarked : pxLast);
}

void Kelto_GUIMenu_Widget_Grid::BuildCells()
{
    if (m_bCellsBuilt || !m_pxTemplate)
        return;
    // The cells go where the template stands among the children, and so keep its place in the
    // drawing order. With the template at 2 and three cells, these take 2, 3 and 4 and the
    // template ends up at 5.
    u32 uTemplateIndex = 0;
    while (uTemplateIndex < GetContainerPartCount() && GetContainerPart(uTemplateIndex) != m_pxTemplate)
        ++uTemplateIndex;
    m_iSelectedCell = -1;
    m_iSavedColumn = -1;
    m_iSavedRow = -1;
    const u32 uCount = GetCellCount();
    delete[] m_ppxCells;
    m_ppxCells = uCount ? KELTO_NEW Kelto_GUIMenu_Widget_Group*[uCount] : nullptr;
    m_uCellArraySize = uCount;
    for (u32 u = 0; u < uCount; ++u)
    {
        // Stays null when the cell cannot be made or added, so loops over the array must allow for
        // empty slots.
        m_ppxCells[u] = nullptr;
        Kelto_GUIMenu_Widget_Group* pxCell = GridAsGroup(
            Kelto_GUIMenu_System::CreateObject(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, m_xTemplateBounds, false));
        if (!pxCell)
            continue;
        char acName[201];
        std::snprintf(acName, sizeof(acName), "Group %u", u + 1);
        pxCell->SetName(acName);
        pxCell->SetGridCell(true);
        // Added before its ID is computed, so that the ID is the cell's full path.
        if (!AddToThisContainer(pxCell))
        {
            delete pxCell;
            continue;
        }
        pxCell->UpdatePathHashID();
        pxCell->Copy(m_pxTemplate);
        for (u32 c = 0; c < m_pxTemplate->GetContainerPartCount(); ++c)
            if (const Kelto_GUIMenu_Root* pxChild = m_pxTemplate->GetContainerPart(c))
                Kelto_GUIMenu_System::CloneObject(pxCell, pxChild, nullptr);
        // Has to follow the cloning, because it walks the subtree as it is now; clones added later
        // would have no index.
        GridSetCellIndex(pxCell, u, 0);
        MoveChildToIndex(pxCell, uTemplateIndex + u);
        m_ppxCells[u] = pxCell;
    }
    m_bCellsBuilt = true;
    m_pxTemplate->SetHidden(true, true);
}

void Kelto_GUIMenu_Widget_Grid::DestroyCells()
{
    if (!m_ppxCells)
        return;
    // The array goes first: RemoveFromContainer below searches m_uCellArraySize slots, and a size
    // of 0 keeps it away from the freed memory.
    delete[] m_ppxCells;
    m_ppxCells = nullptr;
    m_uCellArraySize = 0;
    // Walked from the end, as each removal shifts the children behind it. A cell is deleted only
    // after it has left the container.
    for (u32 u = GetContainerPartCount(); u-- > 0;)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (IsGeneratedCell(pxChild) && RemoveFromContainer(pxChild))
            delete pxChild;
    }
    m_iSelectedCell = -1;
    m_bCellsBuilt = false;
    if (m_pxTemplate)
        m_pxTemplate->SetHidden(false, true);
}

bool Kelto_GUIMenu_Widget_Grid::IsGeneratedCell(const Kelto_GUIMenu_Root* pxChild)
{
    const Kelto_GUIMenu_Widget_Group* pxGroup = GridAsGroup(pxChild);
    return pxGroup && pxGroup->IsGridCell();
}

bool Kelto_GUIMenu_Widget_Grid::IsGridManaged(const Kelto_GUIMenu_Root* pxChild)
{
    const Kelto_GUIMenu_Widget_Group* pxGroup = GridAsGroup(pxChild);
    return pxGroup && (pxGroup->IsGridCell() || pxGroup->IsGridTemplate());
}

bool Kelto_GUIMenu_Widget_Grid::HasBoundContent(const Kelto_GUIMenu_Root* pxObject)
{
    return GridHasBoundContent(pxObject, 0);
}

s32 Kelto_GUIMenu_Widget_Grid::GetCellAt(s32 iColumn, s32 iRow) const
{
    if (!m_ppxCells || m_uColumns == 0 || iColumn < 0 || iRow < 0 || (u32)iColumn >= m_uColumns)
        return -1;
    // Hidden cells take up no position. With 3 columns and cell 1 hidden, cells 0, 2 and 3 fill
    // row 0 and cell 4 is at column 0 of row 1.
    u32 uColumn = 0, uRow = 0;
    for (u32 u = 0; u < m_uCellArraySize; ++u)
    {
        const Kelto_GUIMenu_Widget_Group* pxCell = m_ppxCells[u];
        if (!pxCell || pxCell->IsFlagSet(FLAG_HIDDEN))
            continue;
        if (uColumn == (u32)iColumn && uRow == (u32)iRow)
            return (s32)u;
        if (++uColumn >= m_uColumns)
        {
            uColumn = 0;
            ++uRow;
        }
    }
    return -1;
}

bool Kelto_GUIMenu_Widget_Grid::GetCellPosition(s32 iIndex, s32& riColumn, s32& riRow) const
{
    // The inverse of GetCellAt: the number of visible cells before this one gives its place, so 3
    // of them in 3 columns mean row 1, column 0. On false the two outputs are left untouched.
    if (!IsCellSelectable(iIndex))
        return false;
    u32 uShown = 0;
    for (s32 i = 0; i < iIndex; ++i)
        if (m_ppxCells[i] && !m_ppxCells[i]->IsFlagSet(FLAG_HIDDEN))
            ++uShown;
    riRow = (s32)(uShown / m_uColumns);
    riColumn = (s32)(uShown % m_uColumns);
    return true;
}

bool Kelto_GUIMenu_Widget_Grid::IsCellSelectable(s32 iIndex) const
{
    const Kelto_GUIMenu_Widget_Group* pxCell = GetCell(iIndex);
    // The array keeps its size from building, so the current count is checked too: a limit lowered
    // afterwards makes the cells beyond it unselectable.
    return pxCell && (u32)iIndex < GetCellCount() && !pxCell->IsFlagSet(FLAG_HIDDEN);
}

// ---------------------------------------------------------------------------------------------
// Selection

void Kelto_GUIMenu_Widget_Grid::SelectCell(s32 iIndex)
{
    // The old cell is told first, so choosing the selected cell again still ends with it in
    // FOCUSING.
    if (Kelto_GUIMenu_Widget_Group* pxOld = GetCell(m_iSelectedCell))
        pxOld->SetState(KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING);
    m_iSelectedCell = iIndex;
    if (iIndex == -1)
    {
        m_iCursorColumn = -1;
        m_iCursorRow = -1;
        return;
    }
    if (Kelto_GUIMenu_Widget_Group* pxNew = GetCell(iIndex))
        pxNew->SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSING);
    GetCellPosition(iIndex, m_iCursorColumn, m_iCursorRow);
    // Only requested here, because the scroll needs the extent of the content, which LayoutCells
    // measures.
    m_bScrollToSelection = true;
}

bool Kelto_GUIMenu_Widget_Grid::MoveSelection(u32 uInputBits)
{
    const bool bUp = uInputBits & KELTO_GUIMENU_INPUT_UP, bDown = uInputBits & KELTO_GUIMENU_INPUT_DOWN;
    const bool bLeft = uInputBits & KELTO_GUIMENU_INPUT_LEFT, bRight = uInputBits & KELTO_GUIMENU_INPUT_RIGHT;
    if (!bUp && !bDown && !bLeft && !bRight)
        return false;
    s32 iColumn = m_iCursorColumn, iRow = m_iCursorRow;
    s32 iFound = -1;
    // Steps on until a position holds a visible cell, wrapping at edges without an exit. In a 3 x
    // 3 grid with 7 visible cells, RIGHT from column 0 of row 2 passes the empty columns 1 and 2
    // and comes back to column 0. The step count ends the search when no cell turns up.
    for (u32 uStep = 0; uStep <= GetCellCount() && iFound < 0; ++uStep)
    {
        iRow += (bDown ? 1 : 0) - (bUp ? 1 : 0);
        iColumn += (bRight ? 1 : 0) - (bLeft ? 1 : 0);
        if (iRow < 0)
        {
            // With an exit on this side the move is given up, and the false result makes
            // HandleInput pass the same bits to Navigate. The other three edges work alike.
            if (GetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_UP))
                return false;
            iRow = (s32)m_uRows - 1;
        }
        else if ((u32)iRow >= m_uRows)
        {
            if (GetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_DOWN))
                return false;
            iRow = 0;
        }
        if (iColumn < 0)
        {
            if (GetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_LEFT))
                return false;
            iColumn = (s32)m_uColumns - 1;
        }
        else if ((u32)iColumn >= m_uColumns)
        {
            if (GetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_RIGHT))
                return false;
            iColumn = 0;
        }
        m_iCursorColumn = iColumn;
        m_iCursorRow = iRow;
        iFound = GetCellAt(iColumn, iRow);
    }
    // When nothing was found this clears the selection and the cursor. The result is still true,
    // so the direction does not go on to Navigate.
    SelectCell(IsCellSelectable(iFound) ? iFound : -1);
    return true;
}

void Kelto_GUIMenu_Widget_Grid::EnterSelection(u32 uDirectionBits)
{
    if (!m_ppxCells)
        return;
    // With a remembered position the cursor is put just outside the side the focus enters by, and
    // MoveSelection steps it in. In a grid of 4 rows, UP starts at row 4 and tries row 3 first,
    // DOWN starts at -1 and tries 0, both in the remembered column. Without direction bits
    // MoveSelection changes nothing.
    if (m_iSavedColumn != -1 || m_iSavedRow != -1)
    {
        m_iCursorColumn = m_iSavedColumn;
        m_iCursorRow = m_iSavedRow;
        if (uDirectionBits & KELTO_GUIMENU_INPUT_UP)
            m_iCursorRow = (s32)m_uRows;
        if (uDirectionBits & KELTO_GUIMENU_INPUT_DOWN)
            m_iCursorRow = -1;
        if (uDirectionBits & KELTO_GUIMENU_INPUT_LEFT)
            m_iCursorColumn = (s32)m_uColumns;
        if (uDirectionBits & KELTO_GUIMENU_INPUT_RIGHT)
            m_iCursorColumn = -1;
        MoveSelection(uDirectionBits);
    }
    // The cell may come from the step above or have been kept since the last focus; only the
    // cursor has to be brought in line. With no selection, the first selectable cell is taken.
    if (m_iSelectedCell != -1)
    {
        GetCellPosition(m_iSelectedCell, m_iCursorColumn, m_iCursorRow);
        return;
    }
    for (u32 u = 0; u < m_uCellArraySize; ++u)
        if (IsCellSelectable((s32)u))
        {
            SelectCell((s32)u);
            return;
        }
}

void Kelto_GUIMenu_Widget_Grid::RunSelectionCommands(u32 uInputBits)
{
    // A click runs the ACCEPT commands alone; other bits of the same input are dropped.
    const u32 uBits = (uInputBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK) ? KELTO_GUIMENU_INPUT_ACCEPT : uInputBits;
    m_xCommandManager.RunCommands(uBits, m_iSelectedCell, true);
}

// ---------------------------------------------------------------------------------------------
// Update, layout and scrolling

void Kelto_GUIMenu_Widget_Grid::Update(f32 fDeltaTime)
{
    Kelto_GUIMenu_Root* pxMenuPage = GetMenuPage();
    if (!pxMenuPage || pxMenuPage->GetType() != KELTO_GUIMENU_TYPEID_MENUPAGE)
    {
        KELTO_ASSERT(false, "pxMenuPage && pxMenuPage->GetType() == Kelto_GUIMenu_Root::KELTO_GUIMENU_TYPEID_MENUPAGE");
        return;
    }
    // Does nothing once the cells exist. It serves a grid whose template came without a build, as
    // after Copy.
    BuildCells();
    UpdateRootOnly(fDeltaTime);
    if (IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
        return;
    LayoutCells();
    const u32 uState = GetCurrentState();
    if (uState == KELTO_GUIMENU_WIDGET_STATE_PRESSED || uState == KELTO_GUIMENU_WIDGET_STATE_FOCUSING)
        SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSED);
    else if (uState == KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING)
        SetState(KELTO_GUIMENU_WIDGET_STATE_NORMAL);
    else if (uState == KELTO_GUIMENU_WIDGET_STATE_FOCUSED && !IsSelectable())
    {
        static const u32 s_auExits[] = {KELTO_GUIMENU_UI_NAV_EXIT_LEFT, KELTO_GUIMENU_UI_NAV_EXIT_RIGHT,
                                        KELTO_GUIMENU_UI_NAV_EXIT_UP, KELTO_GUIMENU_UI_NAV_EXIT_DOWN};
        for (u32 uExit : s_auExits)
            if (const u32 uTarget = GetNavExitID(uExit))
            {
                // The focus is given up only if an exit is set to take it, the first in the order
                // above; without one the grid stays FOCUSED.
                Kelto_GUIMenu_System::SendNotify(uTarget, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
                Kelto_GUIMenu_System::SendNotifyToObject(this, GetID(), KELTO_GUIMENU_NOTIFY_FOCUS_LOST, 0, 0);
                break;
            }
    }
}

void Kelto_GUIMenu_Widget_Grid::LayoutCells()
{
    if (!m_pxTemplate || !m_ppxCells)
        return;
    const f32 w = m_xTemplateBounds.x1 - m_xTemplateBounds.x0;
    const f32 h = m_xTemplateBounds.y1 - m_xTemplateBounds.y0;
    const f32 fOriginX = m_xTemplateBounds.x0, fOriginY = m_xTemplateBounds.y0;
    // Starts inside out, so the first visible cell sets all four edges. With none it stays so, and
    // its negative size counts as no overflow.
    Kelto_Rect xContent(1e30f, 1e30f, -1e30f, -1e30f);
    u32 k = 0;
    for (u32 u = 0; u < m_uCellArraySize; ++u)
    {
        Kelto_GUIMenu_Widget_Group* pxCell = m_ppxCells[u];
        if (!pxCell)
            continue;
        pxCell->SetHidden(!HasBoundContent(pxCell), false);
        if (pxCell->IsFlagSet(FLAG_HIDDEN))
            continue;
        // k counts visible cells only, the same numbering as in GetCellAt and GetCellPosition; if
        // they differed, the cursor would not match what is shown.
        const u32 uRow = k / m_uColumns;
        const u32 uColumn = k - uRow * m_uColumns;
        // Each row adds m_vCellShift.x to x and each column m_vCellShift.y to y. With a template
        // from (10, 20) to (110, 70), 3 columns and a shift of (5, 0), the fifth visible cell is
        // in row 1, column 1: x is 10 + 100 + 5 = 115 and y is 20 + 50 = 70.
        const Kelto_Vector_2 xTopLeft(fOriginX + (f32)uColumn * w + (f32)uRow * m_vCellShift.x,
                                      fOriginY + (f32)uRow * h + (f32)uColumn * m_vCellShift.y);
        pxCell->SetPosition(xTopLeft);
        GridGrow(xContent, xTopLeft.x, xTopLeft.y);
        GridGrow(xContent, pxCell->GetRect().x1, pxCell->GetRect().y1);
        ++k;
    }
    if (m_bScrollToSelection)
    {
        // Comes before UpdateScrollTargets, which turns the fraction changed here into the target
        // offset.
        ScrollToSelection(xContent);
        m_bScrollToSelection = false;
    }
    if (m_bScrollEnabled)
        UpdateScrollTargets(xContent);
    else
        m_vTargetScrollOffset = Kelto_Vector_2(0.0f, 0.0f);
    // Each call covers a twentieth of the remaining way: from 0 toward -100 the offset goes to -5,
    // then to -9.75.
    m_vScrollOffset.x += (m_vTargetScrollOffset.x - m_vScrollOffset.x) * 0.05f;
    m_vScrollOffset.y += (m_vTargetScrollOffset.y - m_vScrollOffset.y) * 0.05f;
    // Added only after measuring and scrolling to the selection, which both work on unscrolled
    // positions. Visible cells are placed afresh on the next call, so the offset does not pile up
    // on them.
    for (u32 u = 0; u < m_uCellArraySize; ++u)
        if (Kelto_GUIMenu_Widget_Group* pxCell = m_ppxCells[u])
        {
            const Kelto_Vector_2 xPosition = pxCell->GetPosition();
            pxCell->SetPosition(Kelto_Vector_2(xPosition.x + m_vScrollOffset.x, xPosition.y + m_vScrollOffset.y));
        }
    const Kelto_Rect xScreen = GetBounds();
    Resize(xScreen);
}

void Kelto_GUIMenu_Widget_Grid::UpdateScrollTargets(const Kelto_Rect& xContent)
{
    const Kelto_Rect& xOwn = GetRect();
    // How far the content, its own offset included, exceeds the view. Content from x 10 to 610 in
    // a grid 400 wide gives 600 - 400 + 10 = 210, and a fraction of 0.5 makes the target -105.
    // Content that fits gives 0.
    f32 fOverflowX = (xContent.x1 - xContent.x0) - (xOwn.x1 - xOwn.x0) + xContent.x0;
    f32 fOverflowY = (xContent.y1 - xContent.y0) - (xOwn.y1 - xOwn.y0) + xContent.y0;
    fOverflowX = fOverflowX < 0.0f ? 0.0f : fOverflowX;
    fOverflowY = fOverflowY < 0.0f ? 0.0f : fOverflowY;
    // A linked bar replaces the stored fraction on each call, so code that changes the fraction
    // must set the bar as well.
    if (m_pxVerticalScrollBar)
        m_vScrollFraction.y = m_pxVerticalScrollBar->GetPathPosition();
    if (m_pxHorizontalScrollBar)
        m_vScrollFraction.x = m_pxHorizontalScrollBar->GetPathPosition();
    m_vTargetScrollOffset = Kelto_Vector_2(-fOverflowX * m_vScrollFraction.x, -fOverflowY * m_vScrollFraction.y);
}

void Kelto_GUIMenu_Widget_Grid::ScrollToSelection(const Kelto_Rect& xContent)
{
    const Kelto_GUIMenu_Widget_Group* pxCell = GetCell(m_iSelectedCell);
    if (!pxCell)
        return;
    const Kelto_Rect& xOwn = GetRect();
    const f32 fRangeX = (xContent.x1 - xContent.x0) - (xOwn.x1 - xOwn.x0);
    const f32 fRangeY = (xContent.y1 - xContent.y0) - (xOwn.y1 - xOwn.y0);
    const Kelto_Rect xView(0.0f, 0.0f, xOwn.x1 - xOwn.x0, xOwn.y1 - xOwn.y0);
    Kelto_Rect xCell = pxCell->GetRect();
    // The target offset is added, not the current one, so the cell is tested where it will be once
    // the easing is done.
    xCell.x0 += m_vTargetScrollOffset.x;
    xCell.x1 += m_vTargetScrollOffset.x;
    xCell.y0 += m_vTargetScrollOffset.y;
    xCell.y1 += m_vTargetScrollOffset.y;
    const bool bInside = xCell.x0 >= xView.x0 && xCell.x0 <= xView.x1 && xCell.y0 >= xView.y0 && xCell.y0 <= xView.y1 &&
                         xCell.x1 >= xView.x0 && xCell.x1 <= xView.x1 && xCell.y1 >= xView.y0 && xCell.y1 <= xView.y1;
    if (bInside)
        return;
    // A content no larger than the view gives no range: there is nothing to scroll.
    if (fRangeX > 0.0f)
    {
        // The part of the cell that sticks out is divided by the scroll range: a cell ending at
        // 450 in a view 400 wide, with content 600 wide, adds 50 / 200 = 0.25. A cell that sticks
        // out on both sides goes by its left edge.
        if (xCell.x0 < xView.x0)
            m_vScrollFraction.x += (xCell.x0 - xView.x0) / fRangeX;
        else if (xCell.x1 > xView.x1)
            m_vScrollFraction.x += (xCell.x1 - xView.x1) / fRangeX;
    }
    if (fRangeY > 0.0f)
    {
        if (xCell.y0 < xView.y0)
            m_vScrollFraction.y += (xCell.y0 - xView.y0) / fRangeY;
        else if (xCell.y1 > xView.y1)
            m_vScrollFraction.y += (xCell.y1 - xView.y1) / fRangeY;
    }
    m_vScrollFraction.x = GridClamp01(m_vScrollFraction.x);
    m_vScrollFraction.y = GridClamp01(m_vScrollFraction.y);
    // Without this UpdateScrollTargets would read the old fraction back from the bars and undo the
    // scroll.
    if (m_pxHorizontalScrollBar)
        m_pxHorizontalScrollBar->SetPathPosition(m_vScrollFraction.x);
    if (m_pxVerticalScrollBar)
        m_pxVerticalScrollBar->SetPathPosition(m_vScrollFraction.y);
}

// ---------------------------------------------------------------------------------------------
// Input

bool Kelto_GUIMenu_Widget_Grid::TryGrabScrollBar(Kelto_GUIMenu_Element_Path* pxBar, const Kelto_Vector_2& xPoint)
{
    if (!pxBar || !pxBar->IsInside(xPoint))
        return false;
    // A grab on a child of the bar keeps its distance to the pointer: with the bar at 0.5 and the
    // pointer projecting to 0.45 the offset is 0.05, so the drag starts at 0.5 without a jump. A
    // grab beside the children leaves 0, and the bar goes to the pointer.
    m_fScrollBarGrabOffset = 0.0f;
    for (u32 u = 0; u < pxBar->GetContainerPartCount(); ++u)
    {
        const Kelto_GUIMenu_Root* pxThumb = pxBar->GetContainerPart(u);
        if (pxThumb && pxThumb->IsInside(xPoint))
            m_fScrollBarGrabOffset = pxBar->GetPathPosition() - pxBar->ProjectPoint(xPoint, false);
    }
    m_pxDraggedScrollBar = pxBar;
    return true;
}

u32 Kelto_GUIMenu_Widget_Grid::HandleInput(Kelto_GUIMenu_InputData* pxInput)
{
    if (!pxInput || IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
        return 0;
    const u32 uBits = pxInput->uInputBits;
    const bool bCursor = pxInput->bHasCursor;
    // The horizontal bar is tried only when the click missed the vertical one, so a click grabs at
    // most one bar.
    if (bCursor && (uBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK) &&
        !TryGrabScrollBar(m_pxVerticalScrollBar, pxInput->xCursor))
        TryGrabScrollBar(m_pxHorizontalScrollBar, pxInput->xCursor);
    if (m_pxDraggedScrollBar)
    {
        // The drag goes on while a cursor comes with the click or held bit, even after the pointer
        // has left the bar; other input ends it.
        if (bCursor && (uBits & (KELTO_GUIMENU_INPUT_CURSOR_CLICK | GRID_CURSOR_HELD)))
            m_pxDraggedScrollBar->SetPathPosition(
                GridClamp01(m_pxDraggedScrollBar->ProjectPoint(pxInput->xCursor, false) + m_fScrollBarGrabOffset));
        else
            m_pxDraggedScrollBar = nullptr;
    }
    u32 uResult = 0;
    // The selection gets the directions first. Navigate is asked only when there was no direction
    // or the way leads out through an exit.
    if (!MoveSelection(uBits))
        uResult = Navigate(uBits);
    bool bConsumed = false;
    if (uResult == 0 && (uBits & GRID_CONSUMABLE_BITS))
    {
        uResult = uBits & GRID_CONSUMABLE_BITS;
        bConsumed = true;
    }
    if (bCursor && IsInside(pxInput->xCursor))
    {
        // Hovering selects before the commands run below, so a click acts on the cell under the
        // pointer and not on the one selected before.
        for (u32 u = 0; u < m_uCellArraySize; ++u)
            if (IsCellSelectable((s32)u) && m_ppxCells[u]->IsInside(pxInput->xCursor))
            {
                // Hovering the selected cell again leaves its state alone.
                if ((s32)u != m_iSelectedCell)
                    SelectCell((s32)u);
                break;
            }
        if (uBits & KELTO_GUIMENU_INPUT_CURSOR_CLICK)
        {
            uResult |= KELTO_GUIMENU_INPUT_CURSOR_CLICK;
            bConsumed = true;
        }
    }
    if (bConsumed && IsSelectable())
        RunSelectionCommands(uResult);
    return uResult;
}

// ---------------------------------------------------------------------------------------------
// Drawing, events, copying and reading

void Kelto_GUIMenu_Widget_Grid::Render(u32 uStateFlags)
{
    if (IsFlagSet(FLAG_HIDDEN))
        return;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (!pxChild)
            continue;
        // A child widget is drawn with its own state, so the selected cell can look different from
        // its neighbours; plain elements follow the state of the grid.
        const Kelto_GUIMenu_Widget_Base* pxWidget =
            Kelto_GUIMenu_IsWidgetType(pxChild->GetType()) ? dynamic_cast<const Kelto_GUIMenu_Widget_Base*>(pxChild) : nullptr;
        pxChild->Render(uStateFlags | (pxWidget ? pxWidget->GetCurrentState() : GetCurrentState()));
    }
}

void Kelto_GUIMenu_Widget_Grid::TriggerEvent(u32 eEvent, bool bRecurse)
{
    // The base call covers this object alone, because the recursion here has to leave out template
    // and cells for lower events: event 16 reaches an ordinary child but no cell, event 17 reaches
    // both.
    Kelto_GUIMenu_Root::TriggerEvent(eEvent, false);
    if (!bRecurse)
        return;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
            if (!IsGridManaged(pxChild) || eEvent >= GRID_FIRST_CELL_EVENT)
                pxChild->TriggerEvent(eEvent, true);
}

void Kelto_GUIMenu_Widget_Grid::RenderFunctionalInfo(u32* puLineCount, s32 iColumn)
{
    if (!puLineCount)
        return;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        const Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (!IsGridManaged(pxChild))
            continue;
        const char* szName = pxChild->GetName().GetString();
        const Kelto_Vector_2 xPosition = pxChild->GetPosition();
        Kelto_DebugText_Printf(iColumn, (int)(*puLineCount)++, GRID_DEBUG_COLOUR, 0, "%s %f %f", szName ? szName : "",
                               (double)xPosition.x, (double)xPosition.y);
    }
}

bool Kelto_GUIMenu_Widget_Grid::RemoveFromContainer(Kelto_GUIMenu_Root* pxObject)
{
    // Stored pointers to the leaving object are cleared first, as callers may delete it right
    // afterwards. The cell array keeps its size, so the other cells keep their indices.
    if (pxObject && pxObject == m_pxTemplate)
        m_pxTemplate = nullptr;
    if (pxObject && pxObject == m_pxVerticalScrollBar)
        m_pxVerticalScrollBar = nullptr;
    if (pxObject && pxObject == m_pxHorizontalScrollBar)
        m_pxHorizontalScrollBar = nullptr;
    if (pxObject && pxObject == m_pxDraggedScrollBar)
        m_pxDraggedScrollBar = nullptr;
    for (u32 u = 0; pxObject && u < m_uCellArraySize; ++u)
        if (m_ppxCells[u] == pxObject)
            m_ppxCells[u] = nullptr;
    return Kelto_GUIMenu_Root::RemoveFromContainer(pxObject);
}

void Kelto_GUIMenu_Widget_Grid::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Widget_Base::Copy(pxSource);
    const Kelto_GUIMenu_Widget_Grid* pxGrid = dynamic_cast<const Kelto_GUIMenu_Widget_Grid*>(pxSource);
    if (!pxGrid || pxGrid == this)
        return;
    m_uColumns = pxGrid->m_uColumns;
    m_uRows = pxGrid->m_uRows;
    m_iMaxCells = pxGrid->m_iMaxCells;
    m_bKeepSelectionOnFocusLost = pxGrid->m_bKeepSelectionOnFocusLost;
    m_bRememberPosition = pxGrid->m_bRememberPosition;
    m_bScrollEnabled = pxGrid->m_bScrollEnabled;
    m_vCellShift = pxGrid->m_vCellShift;
    // A clone copies the source's children, its generated cells among them, before this copy
    // runs; those copies are no cells of this grid (it builds its own), so they go.
    if (GetContainerPartCount() == pxGrid->GetContainerPartCount())
        for (u32 u = GetContainerPartCount(); u-- > 0;)
        {
            Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
            const Kelto_GUIMenu_Root* pxSourceChild = pxGrid->GetContainerPart(u);
            // Children are paired by position, hence the equal counts, and the name hash confirms
            // the pair. Going from the end keeps the lower positions of both grids aligned after a
            // removal.
            if (pxChild && !IsGeneratedCell(pxChild) && IsGeneratedCell(pxSourceChild) &&
                pxChild->GetNameHashID() == pxSourceChild->GetNameHashID() && RemoveFromContainer(pxChild))
                delete pxChild;
        }
    // The source points at its own children, so the counterparts are looked up here by name hash;
    // one that is not found leaves null. A link the source lacks is left as it is.
    if (pxGrid->m_pxTemplate)
        SetTemplate(GridAsGroup(FindObjectByNameHash(pxGrid->m_pxTemplate->GetNameHashID(), true)));
    if (pxGrid->m_pxHorizontalScrollBar)
        m_pxHorizontalScrollBar = GridAsPath(FindObjectByNameHash(pxGrid->m_pxHorizontalScrollBar->GetNameHashID(), true));
    if (pxGrid->m_pxVerticalScrollBar)
        m_pxVerticalScrollBar = GridAsPath(FindObjectByNameHash(pxGrid->m_pxVerticalScrollBar->GetNameHashID(), true));
    m_xCommandManager.Copy(pxGrid->m_xCommandManager);
}

void Kelto_GUIMenu_Widget_Grid::LinkScrollBars(u32 uHorizontalID, u32 uVerticalID)
{
    Kelto_GUIMenu_Root* apxFound[2] = {FindObjectByID(uHorizontalID), FindObjectByID(uVerticalID)};
    Kelto_GUIMenu_Element_Path** appxLinks[2] = {&m_pxHorizontalScrollBar, &m_pxVerticalScrollBar};
    for (u32 u = 0; u < 2; ++u)
    {
        // An ID that matches nothing clears the link, a path sets it, and an object of another
        // type leaves it as it was.
        if (!apxFound[u])
            *appxLinks[u] = nullptr;
        else if (Kelto_GUIMenu_Element_Path* pxPath = GridAsPath(apxFound[u]))
            *appxLinks[u] = pxPath;
    }
}

bool Kelto_GUIMenu_Widget_Grid::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                   u32 uVersion)
{
    if (!Kelto_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxParent, uVersion) ||
        !Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    ChooseTemplate();
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu Grid");
    u32 uColumns = 0, uRows = 0, uHorizontalID = 0, uVerticalID = 0;
    u8 ucKeep = 0, ucRemember = 0, ucScroll = 1;
    f32 afShift[2] = {0.0f, 0.0f};
    s32 iMaxCells = 0;
    if (!xReader.ReadU32(uColumns) || !xReader.ReadU32(uRows) || !xReader.ReadByte(ucKeep) ||
        !xReader.ReadByte(ucRemember) || !xReader.ReadFloats(afShift, 2) || !xReader.ReadU32(uHorizontalID) ||
        !xReader.ReadU32(uVerticalID))
        return false;
    // Version 0 data ends before these fields and keeps the defaults above: no cell limit,
    // scrolling on.
    if (uVersion >= 1 && (!xReader.ReadS32(iMaxCells) || !xReader.ReadByte(ucScroll) ||
                          !m_xCommandManager.ReadFromChunkStream(rxStream)))
        return false;
    SetShape(uColumns, uRows);
    m_bKeepSelectionOnFocusLost = ucKeep != 0;
    m_bRememberPosition = ucRemember != 0;
    m_vCellShift = Kelto_Vector_2(afShift[0], afShift[1]);
    m_iMaxCells = iMaxCells;
    m_bScrollEnabled = ucScroll != 0;
    LinkScrollBars(uHorizontalID, uVerticalID);
    Kelto_Rect xRect = GetRect();
    // Uses m_uColumns and m_uRows, not the values read, as SetShape may have refused those. The
    // template's right and bottom edges are multiplied, offset included: 3 columns of a template
    // from x 10 to 110 give a width of 330.
    xRect.x1 = xRect.x0 + (f32)m_uColumns * m_xTemplateBounds.x1;
    xRect.y1 = xRect.y0 + (f32)m_uRows * m_xTemplateBounds.y1;
    SetRect(xRect);
    // Stands last because template, shape and m_iMaxCells decide how many cells are made.
    BuildCells();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Notifies

bool Kelto_GUIMenu_Widget_Grid::OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnMenuPageInit(pxNotify);
    // With the saved position at -1, EnterSelection has nothing to return to and takes the first
    // selectable cell if none is selected.
    if (!m_bRememberPosition)
    {
        m_iSavedColumn = -1;
        m_iSavedRow = -1;
    }
    BuildCells();
    return true;
}

bool Kelto_GUIMenu_Widget_Grid::OnInputAction(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    if (!IsSelectable())
        return false;
    RunSelectionCommands(pxNotify ? pxNotify->uValue2 : 0);
    return true;
}

bool Kelto_GUIMenu_Widget_Grid::OnFocusGained(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnFocusGained(pxNotify);
    SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSING);
    // uValue2 is taken as the direction bits the focus arrived with; 0, as in the notifies Update
    // sends, means no direction.
    EnterSelection(pxNotify ? pxNotify->uValue2 : 0);
    return true;
}

bool Kelto_GUIMenu_Widget_Grid::OnFocusLost(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnFocusLost(pxNotify);
    SetState(KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING);
    if (m_bRememberPosition)
    {
        // Saved before SelectCell(-1), which resets the cursor. Keeping the selection works only
        // together with remembering the position; without that it is cleared in any case.
        m_iSavedColumn = m_iCursorColumn;
        m_iSavedRow = m_iCursorRow;
        if (m_bKeepSelectionOnFocusLost)
            return true;
    }
    SelectCell(-1);
    return true;
}

bool Kelto_GUIMenu_Widget_Grid::OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // A missing notify counts as a disable.
    if (pxNotify && pxNotify->uValue2 != 0)
        SetState(IsFocused() ? KELTO_GUIMENU_WIDGET_STATE_FOCUSED : KELTO_GUIMENU_WIDGET_STATE_NORMAL);
    else
        SetState(KELTO_GUIMENU_WIDGET_STATE_DISABLED);
    return true;
}
