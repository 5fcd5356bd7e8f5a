// The grid: cells made from the template and bound to their index, shapes refused, the record by
// version, shown cells closing up, the cursor's moves and wraps, focus with its keep flags, hover
// and press, the scroll bars and the events that stay out of the cells.

#include <gtest/gtest.h>

#include <algorithm>

#include "kelto/independent/guimenu/kelto_guimenu_path.h"
#include "kelto/independent/guimenu/kelto_guimenu_trigger.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_grid.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_group.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_elementtestsupport.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_listboxtestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Widget_Grid Grid;
typedef Kelto_GUIMenu_Widget_Group Group;

// Sends one input record straight to the grid's HandleInput and hands back the bits the grid
// reports as taken, 0 meaning none. Calls that leave out the cursor arguments are plain key moves;
// a hover or press needs bCursor true, with xAt in screen coordinates.
u32 GridTestInput(Grid* pxGrid, u32 uBits, bool bCursor = false, Kelto_Vector_2 xAt = Kelto_Vector_2(0, 0))
{
    Kelto_GUIMenu_InputData xInput;
    xInput.uInputBits = uBits;
    xInput.bHasCursor = bCursor;
    xInput.xCursor = xAt;
    return pxGrid->HandleInput(&xInput);
}

// The direction travels in uValue2 of the notify as the input bit that moved the focus, and 0
// stands for an arrival without a direction. The grid uses it on a gain to choose the row to land
// in.
bool GridTestFocus(Grid* pxGrid, bool bGained, u32 uDirection)
{
    Kelto_Message_GUIMenu_Notify xNotify;
    xNotify.uType = bGained ? KELTO_GUIMENU_NOTIFY_FOCUS_GAINED : KELTO_GUIMENU_NOTIFY_FOCUS_LOST;
    xNotify.uValue2 = uDirection;
    return bGained ? pxGrid->OnFocusGained(&xNotify) : pxGrid->OnFocusLost(&xNotify);
}
} // namespace

// The grid tests borrow the row data of the list box fixture. Rows() feeds "ListTest.Row", and
// each cell asks for the row of its own index, so six rows fill the six cells of a 3 x 2 grid. A
// cell whose label gets no row is hidden by the grid's next Update.
class GUIMenuGridTest : public GUIMenuListBoxTest
{
protected:
    // "Grid" on "Page", 30 x 20 cells from the template "Cell", whose text "Label" shows the
    // row's text of "ListTest.Row"; the cells are built.
    Grid* MakeGrid(u32 uColumns, u32 uRows, s32 iMaxCells = 0)
    {
        // The order matters here. The label is named and added, and the template, shape and cap
        // are set, before BuildCells copies the template, because a second BuildCells changes
        // nothing. An iMaxCells of 0 sets no cap: 3 x 2 then gives 6 cells, where a cap of 4 gives
        // 4.
        Grid* pxGrid = AddWidget<Grid>(LoadPage("Page"), "Grid");
        // The grid is exactly as large as its cells, 90 x 40 for 3 x 2, so nothing needs scrolling
        // unless a test shrinks the rectangle afterwards.
        const Kelto_Rect xRect(0, 0, 30.0f * (f32)uColumns, 20.0f * (f32)uRows);
        pxGrid->SetRect(xRect);
        pxGrid->Resize(xRect);
        Group* pxTemplate = AddWidget<Group>(pxGrid, "Cell");
        pxTemplate->SetRect(Kelto_Rect(0, 0, 30, 20));
        Text* pxText = new Text;
        pxText->SetName("Label");
        pxText->SetRect(Kelto_Rect(0, 0, 30, 20));
        pxTemplate->AddToThisContainer(pxText);
        pxText->SetUpdateCommand("ListTest.Row", "");
        pxGrid->SetTemplate(pxTemplate);
        pxGrid->SetShape(uColumns, uRows);
        pxGrid->SetMaxCells(iMaxCells);
        pxGrid->BuildCells();
        return pxGrid;
    }
    // Cell i's label answers false: the cell has no data.
    static void Empty(Grid* pxGrid, s32 iCell)
    {
        // The command is changed on the cell's own copy of the label, part 0, since the cells are
        // already built by now. The Visible() rows must stay empty for the answer to be false, and
        // the cell is hidden only once Update has run.
        pxGrid->GetCell(iCell)->GetContainerPart(0)->SetUpdateCommand("ListTest.Visible", "");
    }
    static Kelto_Vector_2 Position(Grid* pxGrid, s32 iCell) { return pxGrid->GetCell(iCell)->GetPosition(); }
};

// The cap of 4 cuts the 6 places of a 3 x 2 shape to 4 cells. With the template as the last child
// that makes 5 container parts.
TEST_F(GUIMenuGridTest, CellsAreCopiesOfTheTemplateNamedAndBoundInOrderWhereItStood)
{
    Grid* pxGrid = MakeGrid(3, 2, 4);
    ASSERT_EQ(4u, pxGrid->GetCellCount());
    ASSERT_EQ(5u, pxGrid->GetContainerPartCount());
    for (s32 i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const Group* pxCell = pxGrid->GetCell(i);
        ASSERT_NE(nullptr, pxCell);
        EXPECT_EQ(pxCell, pxGrid->GetContainerPart((u32)i));
        // Names count from 1 but indices from 0, so cell 0 is "Group 1" and cell 3 is "Group 4".
        EXPECT_EQ("Group " + std::to_string(i + 1), pxCell->GetName().GetString());
        EXPECT_TRUE(Grid::IsGeneratedCell(pxCell));
        // The ID is the hash of the cell's full path, so a cell must be named and placed under the
        // grid for its ID to match.
        EXPECT_EQ(Kelto_GetHashID(("Page/Grid/Group " + std::to_string(i + 1)).c_str()), pxCell->GetID());
        ASSERT_EQ(1u, pxCell->GetContainerPartCount());
        EXPECT_STREQ("Label", pxCell->GetContainerPart(0)->GetName().GetString());
        // The cell index reaches the label's commands through these two arguments. Without them
        // every copy would ask for the same row.
        EXPECT_EQ((u32)i, pxCell->GetContainerPart(0)->GetUpdateArgument());
        EXPECT_EQ((u32)i, pxCell->GetContainerPart(0)->GetVisibilityArgument());
    }
    // The template follows the cells, hidden, and is managed but not a cell.
    EXPECT_EQ(pxGrid->GetTemplate(), pxGrid->GetContainerPart(4));
    EXPECT_TRUE(pxGrid->GetTemplate()->IsFlagSet(Kelto_GUIMenu_Root::FLAG_HIDDEN));
    EXPECT_TRUE(Grid::IsGridManaged(pxGrid->GetTemplate()));
    EXPECT_FALSE(Grid::IsGeneratedCell(pxGrid->GetTemplate()));
    // Building again makes nothing; destroying takes the cells and shows the template.
    pxGrid->BuildCells();
    EXPECT_EQ(5u, pxGrid->GetContainerPartCount());
    // With the 4 cells gone the template is the single part left, and it stands visible again as
    // it did before the build.
    pxGrid->DestroyCells();
    EXPECT_EQ(1u, pxGrid->GetContainerPartCount());
    EXPECT_FALSE(pxGrid->GetTemplate()->IsFlagSet(Kelto_GUIMenu_Root::FLAG_HIDDEN));
    EXPECT_EQ(std::string(), TakeReports());
}

// The limit is 65535 cells. A refused shape leaves the default of 2 x 2 in place, whereas a shape
// with a zero side is taken over as given and only reported.
TEST_F(GUIMenuGridTest, ShapesWhoseCellsCannotBeChildrenAreRefusedAndZeroLeavesNoCells)
{
    struct Case
    {
        // A null szReport in a case means that the shape must pass without any report.
        const char* szName;
        u32 uColumns, uRows;
        u32 uExpectColumns, uExpectRows, uCells;
        const char* szReport;
    };
    // 255 x 257 is 65535 and still fits, while 256 x 256 is 65536 and does not. In 32 bits 65536 x
    // 65536 wraps to 0 and 0x80000001 x 2 wraps to 2, so a check of the wrapped product would let
    // both through.
    const std::vector<Case> axCases = {
        {"the most children", 255, 257, 255, 257, 65535, nullptr},
        {"one past them", 256, 256, 2, 2, 4, "256 x 256 cells refused"},
        {"a product that wraps to 0", 65536, 65536, 2, 2, 4, "65536 x 65536 cells refused"},
        {"a product that wraps to a small count", 0x80000001u, 2, 2, 2, 4, "cells refused"},
        {"no columns", 0, 3, 0, 3, 0, "0 x 3 cells: the grid has no cells"},
        {"no rows", 4, 0, 4, 0, 0, "4 x 0 cells: the grid has no cells"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // A fresh grid per case keeps the 2 x 2 default as the known state that a refusal has to
        // fall back to.
        Grid xGrid;
        xGrid.SetShape(c.uColumns, c.uRows);
        EXPECT_EQ(c.uExpectColumns, xGrid.GetColumns());
        EXPECT_EQ(c.uExpectRows, xGrid.GetRows());
        EXPECT_EQ(c.uCells, xGrid.GetCellCount());
        const std::string sReports = TakeReports();
        if (c.szReport)
            EXPECT_NE(std::string::npos, sReports.find(c.szReport)) << sReports;
        else
            EXPECT_EQ(std::string(), sReports);
    }
    // A grid without cells lays out, moves and takes the focus without dividing by zero.
    Rows().assign(4, "x");
    Grid* pxGrid = MakeGrid(0, 2);
    // Drops the report that the 0 x 2 shape has just made; it was checked in the cases above.
    TakeReports();
    EXPECT_EQ(nullptr, pxGrid->GetCell(0));
    pxGrid->Update(0.02f);
    // The focus is accepted even though there is no cell to select, and the selection stays at -1
    // through the move that follows.
    EXPECT_TRUE(GridTestFocus(pxGrid, true, KELTO_GUIMENU_INPUT_DOWN));
    GridTestInput(pxGrid, KELTO_GUIMENU_INPUT_RIGHT);
    EXPECT_EQ(-1, pxGrid->GetSelectedCell());
}

// The same record is read as version 0 and as version 1. The bar and the note are put under the
// grid before the read, because the record names its scroll bars by ID and those have to be found
// among existing objects.
TEST_F(GUIMenuGridTest, TheRecordChoosesTheMarkedTemplateLinksPathBarsAndReadsVersionOneFields)
{
    for (u32 v : {0u, 1u})
    {
        SCOPED_TRACE(v);
        Kelto_GUIMenu_Menu_Page* pxPage = LoadPage("Page");
        Grid* pxGrid = AddWidget<Grid>(pxPage, "Grid");
        Kelto_GUIMenu_Element_Path* pxBar = new Kelto_GUIMenu_Element_Path;
        pxBar->SetName("Bar");
        pxGrid->AddToThisContainer(pxBar);
        // The ID written into the record below is the path hash, so it is brought up to date after
        // the bar has its parent.
        pxBar->UpdatePathHashID();
        Text* pxLabel = new Text;
        pxLabel->SetName("Note");
        pxGrid->AddToThisContainer(pxLabel);
        pxLabel->UpdatePathHashID();
        Kelto_TestBytes x;
        x.Bytes(Kelto_TestGUIChildRootBlock("Grid").Get()).Bytes(Kelto_TestGUIWidgetBlock({}).Get());
        // Two groups: the first marked as the template (version 2), the second not.
        x.U32(2);
        // The unmarked group comes second, so a grid that simply took the last group as its
        // template would be caught by the name check further down.
        for (u8 ucMarked : {1, 0})
        {
            Kelto_TestGUIRootFields xRoot;
            xRoot.szName = ucMarked ? "Marked" : "Plain";
            xRoot.afRect[0] = 0.0f;
            xRoot.afRect[1] = 0.0f;
            xRoot.afRect[2] = 40.0f;
            xRoot.afRect[3] = 25.0f;
            // The groups are written as version 2, the version that carries the mark. After the
            // widget block follow the group value, the mark byte and a child count of 0.
            x.Bytes(Kelto_TestGUIObjectHeader(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, 2).Get())
                .Bytes(Kelto_TestGUIRootBlock(xRoot).Get())
                .Bytes(Kelto_TestGUIWidgetBlock({}).Get())
                .U32(0)
                .U8(ucMarked)
                .U32(0);
        }
        // 3 x 2, keep and remember, shift (4, 5), horizontal bar a text, vertical bar the path.
        x.U32(3).U32(2).U8(1).U8(1).F32(4).F32(5).U32(pxLabel->GetID()).U32(pxBar->GetID());
        // Version 1 appends its fields at the end of the record. The first of them caps the cells,
        // so the 6 places of 3 x 2 yield 5 cells, while version 0 has no cap and yields all 6.
        if (v >= 1)
            x.S32(5).U8(0).U32(2).U32(0);
        Kelto_GUIMenu_System::SetLoadingPage(pxPage);
        // Starts at a value other than 0, so the later check for 0 proves that the read really
        // measured the rest and used up the whole record.
        u32 uLeft = 99;
        EXPECT_TRUE(Kelto_TestGUIRead(
            x, [&](Kelto_Chunk_Stream& rxStream) { return pxGrid->ReadFromChunkStream(rxStream, nullptr, v); }, &uLeft));
        Kelto_GUIMenu_System::SetLoadingPage(nullptr);
        EXPECT_EQ(0u, uLeft);
        ASSERT_NE(nullptr, pxGrid->GetTemplate());
        EXPECT_STREQ("Marked", pxGrid->GetTemplate()->GetName().GetString());
        EXPECT_EQ(pxBar, pxGrid->GetVerticalScrollBar());
        // The record names the note as the horizontal bar. Its ID exists but belongs to a text and
        // not to a path, so the grid ends up with no horizontal bar.
        EXPECT_EQ(nullptr, pxGrid->GetHorizontalScrollBar());
        // The grid spans its columns and rows of template extents; version 1 caps the cells at 5.
        EXPECT_EQ(120.0f, pxGrid->GetRect().x1 - pxGrid->GetRect().x0);
        EXPECT_EQ(50.0f, pxGrid->GetRect().y1 - pxGrid->GetRect().y0);
        EXPECT_TRUE(pxGrid->AreCellsBuilt());
        EXPECT_EQ(v >= 1 ? 5u : 6u, pxGrid->GetCellCount());
        ASSERT_NE(nullptr, pxGrid->GetCell(0));
        EXPECT_EQ(40.0f, pxGrid->GetCell(0)->GetRect().x1 - pxGrid->GetCell(0)->GetRect().x0);
        // The page goes away each round, with the grid on it, so the next version starts from a
        // newly loaded "Page".
        Kelto_GUIMenu_System::UnloadMenuPage(pxPage->GetID(), true);
    }
    // (The children made before the read were given their array by the test.)
    EXPECT_EQ(std::string::npos, TakeReports().find("Kelto_GUIMenu_Widget_Grid - "));
}

// With cell 1 hidden the shown cells are 0, 2, 3, 4 and 5. They fill the places in order: 0, 2 and
// 3 in the top row, 4 and 5 in the second. A cell's place therefore comes from its rank among the
// shown cells and not from its index.
TEST_F(GUIMenuGridTest, ShownCellsCloseUpOverTheColumnsAndEachRowTakesTheCellShift)
{
    Rows().assign(6, "x");
    Grid* pxGrid = MakeGrid(3, 2);
    Empty(pxGrid, 1);
    pxGrid->Update(0.02f);
    EXPECT_TRUE(pxGrid->GetCell(1)->IsFlagSet(Kelto_GUIMenu_Root::FLAG_HIDDEN));
    EXPECT_EQ(Kelto_Vector_2(30, 0), Position(pxGrid, 2));
    EXPECT_EQ(Kelto_Vector_2(60, 0), Position(pxGrid, 3));
    EXPECT_EQ(Kelto_Vector_2(0, 20), Position(pxGrid, 4));
    EXPECT_EQ(2, pxGrid->GetCellAt(1, 0));
    // Five shown cells leave the sixth place, column 2 of row 1, empty, and an empty place answers
    // -1.
    EXPECT_EQ(-1, pxGrid->GetCellAt(2, 1));
    s32 iColumn = 0, iRow = 0;
    EXPECT_TRUE(pxGrid->GetCellPosition(5, iColumn, iRow));
    EXPECT_EQ(1, iColumn);
    EXPECT_EQ(1, iRow);
    // A hidden cell has no place in the grid, so the lookup fails instead of giving the column and
    // row it would have had.
    EXPECT_FALSE(pxGrid->GetCellPosition(1, iColumn, iRow));
    // The cells are laid out on screen where their authored places are.
    EXPECT_EQ(30.0f, pxGrid->GetCell(2)->GetScreenRect().x0);

    // The shift applies by row. Row 0 stays where it was, so cell 2 keeps (30, 0), while cell 4 in
    // row 1 moves from x 0 to 10 and cell 5 from 30 to 40.
    pxGrid->SetCellShift(Kelto_Vector_2(10, 0));
    pxGrid->Update(0.02f);
    EXPECT_EQ(Kelto_Vector_2(10, 20), Position(pxGrid, 4));
    EXPECT_EQ(Kelto_Vector_2(40, 20), Position(pxGrid, 5));
    EXPECT_EQ(Kelto_Vector_2(30, 0), Position(pxGrid, 2));
}

// The indices run 0 1 2 in the top row and 3 4 5 below. Wrapping stays in the same row or column:
// right from 2 gives 0, and down from 4 gives 1. An exit matters only at the edge, so right from 0
// still goes to 1 when one is set.
TEST_F(GUIMenuGridTest, TheCursorWrapsWhereNoExitLeadsAwayAndLeavesWhereOneDoes)
{
    Rows().assign(6, "x");
    Grid* pxGrid = MakeGrid(3, 2);
    Kelto_TestGUIWidget* pxOther = AddWidget(pxGrid->GetMenuPage(), "Other");
    pxGrid->Update(0.02f);
    struct Case
    {
        const char* szName;
        s32 iFrom;
        u32 uBits;
        bool bExit;
        s32 iTo;
        u32 uResult;
    };
    const std::vector<Case> axCases = {
        {"right", 0, KELTO_GUIMENU_INPUT_RIGHT, false, 1, KELTO_GUIMENU_INPUT_RIGHT},
        {"right from the last column wraps", 2, KELTO_GUIMENU_INPUT_RIGHT, false, 0, KELTO_GUIMENU_INPUT_RIGHT},
        {"left from the first column wraps", 3, KELTO_GUIMENU_INPUT_LEFT, false, 5, KELTO_GUIMENU_INPUT_LEFT},
        {"down from the last row wraps", 4, KELTO_GUIMENU_INPUT_DOWN, false, 1, KELTO_GUIMENU_INPUT_DOWN},
        {"up from the first row wraps", 1, KELTO_GUIMENU_INPUT_UP, false, 4, KELTO_GUIMENU_INPUT_UP},
        {"right inside with an exit", 0, KELTO_GUIMENU_INPUT_RIGHT, true, 1, KELTO_GUIMENU_INPUT_RIGHT},
        // The focus goes to the exit's widget, and the grid losing it deselects.
        {"right from the last column with an exit leaves", 2, KELTO_GUIMENU_INPUT_RIGHT, true, -1,
         KELTO_GUIMENU_INPUT_RIGHT},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // The grid is shared by all cases, so the exit is set or cleared every time. An ID of 0
        // means there is no exit.
        pxGrid->SetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_RIGHT, c.bExit ? pxOther->GetID() : 0);
        pxGrid->SelectCell(c.iFrom);
        // Empties the other widget's record before the input, so what is taken afterwards comes
        // from this move alone.
        pxOther->TakeNotifies();
        // The direction bit is reported as taken for a wrap, for a step inside and for leaving
        // through the exit alike.
        EXPECT_EQ(c.uResult, GridTestInput(pxGrid, c.uBits));
        EXPECT_EQ(c.iTo, pxGrid->GetSelectedCell());
        const bool bLeft = c.bExit && c.iFrom == 2;
        EXPECT_EQ(bLeft ? std::vector<std::string>{"4:8"} : std::vector<std::string>{}, pxOther->TakeNotifies());
    }
    // A hidden cell is stepped over.
    pxGrid->SetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_RIGHT, 0);
    // Cells 0, 2, 3 and 5 remain and close up, which puts 5 alone in the second row under 0. Down
    // from 0 therefore lands on 5 and not on 3.
    Empty(pxGrid, 1);
    Empty(pxGrid, 4);
    pxGrid->Update(0.02f);
    pxGrid->SelectCell(0);
    EXPECT_TRUE(pxGrid->MoveSelection(KELTO_GUIMENU_INPUT_DOWN));
    EXPECT_EQ(5, pxGrid->GetSelectedCell());
    // With no shown cell the move deselects and is still taken.
    Rows().clear();
    pxGrid->Update(0.02f);
    // Gives the move a starting place. All rows are gone by now and the update has hidden every
    // cell, so the move finds nothing to land on.
    pxGrid->SetCursor(0, 0);
    EXPECT_TRUE(pxGrid->MoveSelection(KELTO_GUIMENU_INPUT_DOWN));
    EXPECT_EQ(-1, pxGrid->GetSelectedCell());
    // Accept is not a direction, so MoveSelection leaves it to its caller by answering false.
    EXPECT_FALSE(pxGrid->MoveSelection(KELTO_GUIMENU_INPUT_ACCEPT));
}

// Each case selects cell 5, takes the focus away and gives it back. Remembering stores the column,
// and the arrival direction picks the row: coming by UP enters at the bottom and gives 5, coming
// by DOWN enters at the top and gives 2. Keeping leaves the cell selected during the loss.
TEST_F(GUIMenuGridTest, FocusRemembersTheCursorByTheKeepFlagsAndArrivesInTheRememberedColumn)
{
    Rows().assign(6, "x");
    Grid* pxGrid = MakeGrid(3, 2);
    pxGrid->Update(0.02f);
    struct Case
    {
        const char* szName;
        bool bKeep, bRemember;
        s32 iAfterLoss;
        s32 iSavedColumn;
        u32 uArrival;
        s32 iAfterGain;
    };
    // Cell 5 is column 2, row 1; cell 2 column 2, row 0.
    const std::vector<Case> axCases = {
        {"neither", false, false, -1, -1, KELTO_GUIMENU_INPUT_UP, 0},
        {"remember: deselected, arriving by UP lands in the bottom row", false, true, -1, 2, KELTO_GUIMENU_INPUT_UP, 5},
        {"remember: arriving by DOWN lands in the top row", false, true, -1, 2, KELTO_GUIMENU_INPUT_DOWN, 2},
        {"keep and remember: still selected when the focus comes back without a direction", true, true, 5, 2, 0, 5},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // The flags are set before the page initialisation because it consults them: without
        // remembering it forgets the saved place, which stops one case from leaking into the next.
        pxGrid->SetKeepFlags(c.bKeep, c.bRemember);
        Kelto_Message_GUIMenu_Notify xInit;
        pxGrid->OnMenuPageInit(&xInit);
        pxGrid->SelectCell(5);
        EXPECT_TRUE(GridTestFocus(pxGrid, false, 0));
        EXPECT_EQ(c.iAfterLoss, pxGrid->GetSelectedCell());
        EXPECT_EQ(c.iSavedColumn, pxGrid->GetSavedColumn());
        EXPECT_EQ(KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING, pxGrid->GetCurrentState());
        EXPECT_TRUE(GridTestFocus(pxGrid, true, c.uArrival));
        EXPECT_EQ(c.iAfterGain, pxGrid->GetSelectedCell());
        EXPECT_EQ(KELTO_GUIMENU_WIDGET_STATE_FOCUSING, pxGrid->GetCurrentState());
        // The selected cell takes on the same state as the grid when the focus arrives. All the
        // cases end on a valid cell, so the lookup does not return null.
        EXPECT_EQ(KELTO_GUIMENU_WIDGET_STATE_FOCUSING, pxGrid->GetCell(c.iAfterGain)->GetCurrentState());
    }
    // A page initialisation without remembering forgets the saved place.
    pxGrid->SetKeepFlags(false, false);
    Kelto_Message_GUIMenu_Notify xInit;
    pxGrid->OnMenuPageInit(&xInit);
    // The loss in the last case saved column 2, so -1 here comes from the initialisation.
    EXPECT_EQ(-1, pxGrid->GetSavedColumn());
    EXPECT_EQ(-1, pxGrid->GetSavedRow());
}

// The accept command writes the index of the cell it runs for into s_iSelection, which shows both
// whether it ran and for which cell.
TEST_F(GUIMenuGridTest, HoveringSelectsAndAPressRunsTheAcceptCommandsWithTheCell)
{
    Rows().assign(6, "x");
    Grid* pxGrid = MakeGrid(3, 2);
    Kelto_GUIMenu_ButtonSettings_Manager& rxSettings = pxGrid->GetCommandManager();
    // Room is allocated before each entry is added, first for the button settings, then for the
    // commands, and the count is set before command 0 is fetched.
    rxSettings.AllocateButtonSettings(1);
    Kelto_GUIMenu_ButtonSettings* pxEntry = rxSettings.AddButtonSettings(KELTO_GUIMENU_INPUT_ACCEPT);
    pxEntry->GetCommands().AllocateCommands(1);
    pxEntry->GetCommands().SetActionButtonCount(1);
    pxEntry->GetCommands().GetActionButtonCommandData(0)->SetName(Kelto_String("ListTest.Selection"));
    pxGrid->Update(0.02f);
    // Over cell 4 (column 1, row 1) without a press: selected, nothing taken, nothing run.
    EXPECT_EQ(0u, GridTestInput(pxGrid, 0, true, Kelto_Vector_2(45, 30)));
    EXPECT_EQ(4, pxGrid->GetSelectedCell());
    EXPECT_EQ(0, s_iSelection);
    // A move inside reports its bit and runs only the commands of that input.
    EXPECT_EQ(KELTO_GUIMENU_INPUT_RIGHT, GridTestInput(pxGrid, KELTO_GUIMENU_INPUT_RIGHT));
    EXPECT_EQ(5, pxGrid->GetSelectedCell());
    EXPECT_EQ(0, s_iSelection);
    // A press over cell 2 selects it and runs the accept commands with its index.
    EXPECT_EQ(KELTO_GUIMENU_INPUT_CURSOR_CLICK,
              GridTestInput(pxGrid, KELTO_GUIMENU_INPUT_CURSOR_CLICK, true, Kelto_Vector_2(75, 10)));
    EXPECT_EQ(2, pxGrid->GetSelectedCell());
    EXPECT_EQ(2, s_iSelection);
    const std::vector<u32> auPlayed = m_xAudio.TakePlayed();
    // The press may play other sounds as well, so the accept sound is searched for among all those
    // played.
    EXPECT_NE(auPlayed.end(), std::find(auPlayed.begin(), auPlayed.end(), ACCEPT));
    // An unselectable grid takes the press but runs nothing.
    s_iSelection = 0;
    pxGrid->SetSelectable(false);
    GridTestInput(pxGrid, KELTO_GUIMENU_INPUT_CURSOR_CLICK, true, Kelto_Vector_2(15, 10));
    EXPECT_EQ(0, pxGrid->GetSelectedCell());
    EXPECT_EQ(0, s_iSelection);
}

// The bar's path position runs from 0 at the top to 1 at the bottom. Input moves the bar, and
// Update then turns its position into a target offset and brings the cells closer to it.
TEST_F(GUIMenuGridTest, ADraggedBarStopsAtItsEndsAndTheCellsFollowFivePercentAnUpdate)
{
    Rows().assign(4, "x");
    // One column of four rows in a view two rows high: 40 to scroll.
    Grid* pxGrid = MakeGrid(1, 4);
    // The view is shrunk after the cells were built. The content stays 4 * 20 = 80 high in a view
    // of 40.
    pxGrid->SetRect(Kelto_Rect(0, 0, 30, 40));
    pxGrid->Resize(Kelto_Rect(0, 0, 30, 40));
    Kelto_GUIMenu_Element_Path* pxBar = new Kelto_GUIMenu_Element_Path;
    pxBar->SetName("Bar");
    pxGrid->AddToThisContainer(pxBar);
    pxBar->SetRect(Kelto_Rect(30, 0, 40, 40));
    pxBar->Resize(Kelto_Rect(30, 0, 40, 40));
    // The points are relative to the bar, which starts at x 30. On screen the path is a vertical
    // line at x 35 from y 0 to 40, so the press at y 20 lands at 0.5.
    const Kelto_Vector_2 axPoints[] = {{5, 0}, {5, 40}};
    pxBar->SetPointArray(axPoints, 2);
    pxGrid->SetVerticalScrollBar(pxBar);
    pxGrid->Update(0.02f);
    EXPECT_EQ(0.0f, pxGrid->GetTargetScrollOffset().y);

    // The drag begins with a press on the bar and goes on while this bit is in the input.
    const u32 HELD = 0x80000000u;
    GridTestInput(pxGrid, KELTO_GUIMENU_INPUT_CURSOR_CLICK, true, Kelto_Vector_2(35, 20));
    EXPECT_NEAR(0.5f, pxBar->GetPathPosition(), 0.01f);
    GridTestInput(pxGrid, HELD, true, Kelto_Vector_2(35, 400));
    EXPECT_EQ(1.0f, pxBar->GetPathPosition());
    GridTestInput(pxGrid, HELD, true, Kelto_Vector_2(35, -400));
    EXPECT_EQ(0.0f, pxBar->GetPathPosition());
    // Going from -400 straight to the far end shows that overshoot is not stored up: the position
    // follows the cursor and is held between 0 and 1.
    GridTestInput(pxGrid, HELD, true, Kelto_Vector_2(35, 900));
    EXPECT_EQ(1.0f, pxBar->GetPathPosition());
    // Let go: the drag ends, and a held cursor alone moves the bar no more.
    GridTestInput(pxGrid, 0, true, Kelto_Vector_2(35, 900));
    // y 0 would put the bar back to 0 if the drag were still on.
    GridTestInput(pxGrid, HELD, true, Kelto_Vector_2(35, 0));
    EXPECT_EQ(1.0f, pxBar->GetPathPosition());

    pxGrid->Update(0.02f);
    // The bar at 1 asks for the full 40, as a negative offset because the content moves up. The
    // cells cover 5 percent of what remains: 0.05 * 40 = 2 first, then 0.05 * 38 = 1.9, which
    // makes 3.9. Cell 1 then stands at 20 - 3.9 = 16.1.
    EXPECT_EQ(-40.0f, pxGrid->GetTargetScrollOffset().y);
    EXPECT_NEAR(-2.0f, pxGrid->GetCellScrollOffset().y, 1e-4f);
    EXPECT_NEAR(-2.0f, Position(pxGrid, 0).y, 1e-4f);
    pxGrid->Update(0.02f);
    EXPECT_NEAR(-3.9f, pxGrid->GetCellScrollOffset().y, 1e-4f);
    EXPECT_NEAR(16.1f, Position(pxGrid, 1).y, 1e-4f);

    // Selecting the first cell brings the bar back to the top; without scrolling the target is 0.
    pxGrid->SelectCell(0);
    pxGrid->Update(0.02f);
    EXPECT_EQ(0.0f, pxBar->GetPathPosition());
    // The bar is put at its end on purpose, so a target of 0 can only come from scrolling being
    // switched off.
    pxBar->SetPathPosition(1.0f);
    pxGrid->SetScrollEnabled(false);
    pxGrid->Update(0.02f);
    EXPECT_EQ(0.0f, pxGrid->GetTargetScrollOffset().y);
}

// One recorder sits beside the cells, one inside the template and one inside a built cell. All
// three are under the grid, and the events decide which of them hear it.
TEST_F(GUIMenuGridTest, StateEventsStayOutOfTheTemplateAndTheCellsButTransitionsReachThem)
{
    Grid* pxGrid = MakeGrid(2, 1);
    Kelto_TestGUIWidget* pxPlain = AddWidget(pxGrid, "Plain");
    Kelto_TestGUIWidget* pxInTemplate = AddWidget(pxGrid->GetTemplate(), "InTemplate");
    // Added to the cell itself, since a widget put into the template now would not appear in cells
    // that are already built.
    Kelto_TestGUIWidget* pxInCell = AddWidget(pxGrid->GetCell(1), "InCell");
    const u32 auEvents[] = {KELTO_GUIMENU_TRIGGER_EVENT_ENTER_DEFAULT, KELTO_GUIMENU_TRIGGER_EVENT_PAGE_OPEN,
                            KELTO_GUIMENU_TRIGGER_EVENT_PAGE_CLOSED};
    for (u32 uEvent : auEvents)
        pxGrid->TriggerEvent(uEvent, true);
    // The plain child gets the three state events in the order they were sent, so it is the
    // template and the cells that are skipped and not the recursion as a whole.
    EXPECT_EQ((std::vector<u32>{3, 15, 16}), pxPlain->TakeEvents());
    EXPECT_EQ(std::vector<u32>{}, pxInTemplate->TakeEvents());
    EXPECT_EQ(std::vector<u32>{}, pxInCell->TakeEvents());
    pxGrid->TriggerEvent(KELTO_GUIMENU_TRIGGER_EVENT_PAGE_OPENING_FORWARDS, true);
    EXPECT_EQ(std::vector<u32>{17}, pxPlain->TakeEvents());
    EXPECT_EQ(std::vector<u32>{17}, pxInTemplate->TakeEvents());
    EXPECT_EQ(std::vector<u32>{17}, pxInCell->TakeEvents());
    // Without recursion nothing below the grid hears it.
    pxGrid->TriggerEvent(KELTO_GUIMENU_TRIGGER_EVENT_PAGE_OPENING_FORWARDS, false);
    EXPECT_EQ(std::vector<u32>{}, pxPlain->TakeEvents());
}

// Cloning copies the settings and the template but none of the generated cells, which would
// otherwise arrive beside the ones the copy builds for itself.
TEST_F(GUIMenuGridTest, ACloneKeepsTheShapeAndTemplateAndBuildsItsOwnCells)
{
    Rows().assign(6, "x");
    Grid* pxGrid = MakeGrid(3, 2, 5);
    pxGrid->SetCellShift(Kelto_Vector_2(4, 0));
    pxGrid->SetKeepFlags(true, true);
    pxGrid->Update(0.02f);
    Grid* pxCopy = static_cast<Grid*>(Kelto_GUIMenu_System::CloneObject(pxGrid->GetMenuPage(), pxGrid, "Copy"));
    ASSERT_NE(nullptr, pxCopy);
    EXPECT_EQ(3u, pxCopy->GetColumns());
    EXPECT_EQ(2u, pxCopy->GetRows());
    // The count follows from the shape and the cap, 6 cut to 5, so it is right before any cell
    // exists.
    EXPECT_EQ(5u, pxCopy->GetCellCount());
    ASSERT_NE(nullptr, pxCopy->GetTemplate());
    EXPECT_NE(pxGrid->GetTemplate(), pxCopy->GetTemplate());
    // The copy must own a template of its own. If it shared the original's, its cells would depend
    // on an object that belongs to another grid.
    EXPECT_EQ(pxCopy, pxCopy->GetTemplate()->GetParent());
    // Only the template came along; the copy's own cells are built on its first update.
    EXPECT_FALSE(pxCopy->AreCellsBuilt());
    EXPECT_EQ(1u, pxCopy->GetContainerPartCount());
    pxCopy->Update(0.02f);
    // Five cells and the template.
    EXPECT_EQ(6u, pxCopy->GetContainerPartCount());
    // Cell 3 is the first of row 1, so x 4 is the cell shift, which shows that the clone carried
    // it over as well.
    EXPECT_EQ(Kelto_Vector_2(4, 20), Position(pxCopy, 3));
}
