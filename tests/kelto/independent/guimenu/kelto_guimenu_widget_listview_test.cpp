// The list view and its views: the record by version and view type, items cloned from the
// template and bound to their index, the default view's timed scroll, the grid view's moves,
// and what they refuse.

#include <gtest/gtest.h>

#include "kelto/independent/guimenu/kelto_guimenu_widget_group.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listview.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_listboxtestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Widget_ListView ListView;

// Runs one input frame of fixed length. Bits of 0 let go of the keys between two pushes, and also
// serve to run a frame in which the scroll controls alone act.
void ListViewInput(ListView* pxView, u32 uBits)
{
    Kelto_GUIMenu_InputData xInput;
    xInput.uInputBits = uBits;
    pxView->SetDeltaTime(0.02f);
    pxView->HandleInput(&xInput);
}
} // namespace

// Builds on the list box fixture for its page, rows and report helpers. The list view gets a
// template, a view and an item count first, and the event sent last makes the items out of these
// three.
class GUIMenuListViewTest : public GUIMenuListBoxTest
{
protected:
    // "Items" on "Page" (100 x 100) whose template is a group holding a text with an update
    // command, and the items made.
    ListView* MakeListView(s32 iItems, Kelto_GUIMenu_ListViewView* pxView = nullptr)
    {
        ListView* pxList = AddWidget<ListView>(LoadPage("Page"), "Items");
        pxList->SetRect(Kelto_Rect(0, 0, 100, 100));
        pxList->Resize(Kelto_Rect(0, 0, 100, 100));
        // The group is added to the list as a child and becomes the template. It must be there,
        // with its text inside, before the event is sent, because the items are copies of it.
        Kelto_GUIMenu_Widget_Group* pxTemplate = AddWidget<Kelto_GUIMenu_Widget_Group>(pxList, "Cell");
        Text* pxText = new Text;
        pxText->SetName("Label");
        pxTemplate->AddToThisContainer(pxText);
        pxText->SetUpdateCommand("ListTest.Row", "");
        // Without a view from the caller the list gets type 0, the default view.
        pxList->SetView(pxView ? pxView : ListView::CreateViewInstance(pxList, 0));
        pxList->SetItemCount(iItems);
        pxList->TriggerEvent(15, true);
        return pxList;
    }
};

TEST_F(GUIMenuListViewTest, ItemsAreClonedFromTheTemplateAndBoundToTheirIndex)
{
    ListView* pxList = MakeListView(3);
    ASSERT_EQ(3, pxList->GetMadeItemCount());
    EXPECT_EQ(0, pxList->GetSelectedIndex());
    for (s32 i = 0; i < 3; ++i)
    {
        // Part 0 of each item is its own copy of the label. The copy's update argument holds the
        // item's index, which is how one shared command can tell the rows apart.
        const Kelto_GUIMenu_Root* pxText = pxList->GetItem(i)->GetContainerPart(0);
        ASSERT_TRUE(pxText);
        EXPECT_EQ((u32)i, pxText->GetUpdateArgument()) << i;
    }
    // A second trigger makes no more.
    pxList->TriggerEvent(16, true);
    EXPECT_EQ(3, pxList->GetMadeItemCount());
}

TEST_F(GUIMenuListViewTest, RecordsBelowVersionTwoReadOnlyTheWidgetBlocks)
{
    for (u32 v : {0u, 1u, 2u})
    {
        SCOPED_TRACE(v);
        Kelto_GUIMenu_Menu_Page* pxPage = LoadPage("Page");
        Kelto_GUIMenu_System::SetLoadingPage(pxPage);
        ListView* pxList = new ListView;
        Kelto_TestBytes x;
        x.Bytes(Kelto_TestGUIChildRootBlock("Items").Get()).Bytes(Kelto_TestGUIWidgetBlock({}).Get());
        // Version 2 adds these words after the widget blocks: the second is the item count, 6, and
        // the third the view type, 3, with the grid view's values behind it. Older records end
        // before them and keep the defaults, 1 item and view type 0.
        if (v >= 2)
            x.U32(0).U32(6).U32(3).U32(2).U32(2).U32(3);
        u32 uLeft = 99;
        EXPECT_TRUE(Kelto_TestGUIRead(
            x, [&](Kelto_Chunk_Stream& rxStream) { return pxList->ReadFromChunkStream(rxStream, pxPage, v); }, &uLeft));
        Kelto_GUIMenu_System::SetLoadingPage(nullptr);
        EXPECT_EQ(0u, uLeft);
        EXPECT_EQ(v >= 2 ? 6 : 1, pxList->GetItemCount());
        EXPECT_EQ(v >= 2 ? 3u : 0u, pxList->GetView()->GetViewType());
        EXPECT_EQ(0u, pxList->GetContainerPartCount());
        Kelto_GUIMenu_System::UnloadMenuPage(pxPage->GetID(), true);
    }
    EXPECT_EQ(std::string(), TakeReports());
}

TEST_F(GUIMenuListViewTest, AnUnknownViewTypeFailsTheReadAndZeroRowsAreTakenAsOne)
{
    Kelto_GUIMenu_Menu_Page* pxPage = LoadPage("Page");
    ListView* pxList = new ListView;
    pxPage->AddToThisContainer(pxList);
    Kelto_TestBytes x;
    x.Bytes(Kelto_TestGUIChildRootBlock("Items").Get()).Bytes(Kelto_TestGUIWidgetBlock({}).Get());
    // The third word, 9, is a view type that does not exist. The read fails there, but the list
    // keeps the default view it was made with, so GetView does not turn null.
    x.U32(0).U32(4).U32(9).U32(2);
    u32 uLeft = 0;
    EXPECT_FALSE(Kelto_TestGUIRead(
        x, [&](Kelto_Chunk_Stream& rxStream) { return pxList->ReadFromChunkStream(rxStream, nullptr, 2); }, &uLeft));
    EXPECT_NE(std::string::npos, TakeReports().find("Unknown guimenu listview type"));
    ASSERT_NE(nullptr, pxList->GetView());
    EXPECT_EQ(0u, pxList->GetView()->GetViewType());
    // Update, drawing and input still have their view.
    pxList->Update(0.02f);
    pxList->Render(0xFFFFFFFFu);
    ListViewInput(pxList, KELTO_GUIMENU_INPUT_DOWN);

    // A local grid, called directly and not handed to SetView, as the list would then hold a
    // pointer to an object that ends with this function.
    Kelto_GUIMenu_ListViewView_Grid xGrid(pxList);
    xGrid.SetShape(0, 2, -1);
    EXPECT_EQ(1, xGrid.GetColumns());
    // (One report from the site.)
    EXPECT_NE(std::string::npos, TakeReports().find("0 visible rows refused"));
}

TEST_F(GUIMenuListViewTest, TheDefaultViewScrollsHalfASecondWhenTheSelectionLeavesIt)
{
    // The scroll is timed by the clock and not by the delta given to Update, so the test moves the
    // clock itself.
    Kelto_TestClock xClock;
    Rows().assign(4, "x");
    ListView* pxList = MakeListView(4);
    auto* pxView = static_cast<Kelto_GUIMenu_ListViewView_Default*>(pxList->GetView());
    pxList->Update(0.02f);
    ListViewInput(pxList, KELTO_GUIMENU_INPUT_DOWN);
    EXPECT_EQ(1, pxList->GetSelectedIndex());
    pxList->Update(0.02f);
    // Two rows are in view, so row 1 is already visible and the scroll stays in state 0, at rest.
    EXPECT_EQ(0, pxView->GetScroll().iState);
    // Lets the key go, so that the next DOWN counts as a new push.
    ListViewInput(pxList, 0);
    ListViewInput(pxList, KELTO_GUIMENU_INPUT_DOWN);
    ASSERT_EQ(2, pxList->GetSelectedIndex());
    pxList->Update(0.02f);
    // Row 2 lies below rows 0 and 1, so a scroll is under way, state 2: the first row goes from 0
    // to 1, which brings rows 1 and 2 into view.
    EXPECT_EQ(2, pxView->GetScroll().iState);
    EXPECT_EQ(0.0f, pxView->GetScroll().fFrom);
    EXPECT_EQ(1.0f, pxView->GetScroll().fTo);
    EXPECT_EQ(500u, pxView->GetScroll().uDuration);
    // A quarter of the 500 milliseconds' second, that is half the duration, puts the first row
    // halfway, at 0.5.
    xClock.StepFrames(1, 0.25f);
    pxList->Update(0.02f);
    EXPECT_NEAR(0.5f, pxView->GetFirstRow(), 0.05f);
    // Now 0.55 seconds have passed, more than the duration. The first row must stop at exactly 1
    // and not go on past it.
    xClock.StepFrames(1, 0.3f);
    pxList->Update(0.02f);
    EXPECT_EQ(1.0f, pxView->GetFirstRow());
    EXPECT_EQ(0, pxView->GetScroll().iState);
    EXPECT_FALSE(pxList->NeedsLayout());
    // Row 0 is out of view, rows 1 and 2 are in it.
    EXPECT_TRUE(pxList->GetItem(0)->IsFlagSet(Kelto_GUIMenu_Root::FLAG_HIDDEN));
    EXPECT_FALSE(pxList->GetItem(2)->IsFlagSet(Kelto_GUIMenu_Root::FLAG_HIDDEN));
}

TEST_F(GUIMenuListViewTest, TheScrollKeysNudgeTheFirstRowWithinTheItems)
{
    Rows().assign(2, "x");
    ListView* pxList = MakeListView(2);
    auto* pxView = static_cast<Kelto_GUIMenu_ListViewView_Default*>(pxList->GetView());
    // Cleared by hand so that the checks below show whether a nudge asks for a new layout; the
    // first one, by 0.1 of a row, does not.
    pxList->SetNeedsLayout(false);
    Kelto_TestGUISetMenuControl(36, 1.0f);
    ListViewInput(pxList, 0);
    EXPECT_NEAR(0.1f, pxView->GetFirstRow(), 1e-5f);
    EXPECT_FALSE(pxList->NeedsLayout());
    // With the first nudge this makes 26 of 0.1, or 2.6 rows, so the limit of 2 is reached and
    // holds.
    for (u32 u = 0; u < 25; ++u)
        ListViewInput(pxList, 0);
    // It stops at the item count and the view is laid out again.
    EXPECT_EQ(2.0f, pxView->GetFirstRow());
    EXPECT_TRUE(pxList->NeedsLayout());
    EXPECT_EQ(0, pxList->GetSelectedIndex());
    Kelto_TestGUISetMenuControl(36, 0.0f);
    Kelto_TestGUISetMenuControl(35, 1.0f);
    pxList->SetNeedsLayout(false);
    ListViewInput(pxList, 0);
    EXPECT_NEAR(1.9f, pxView->GetFirstRow(), 1e-5f);
    // From 1.9 another 25 nudges would lead to -0.6, so the lower limit of 0 is tested as well.
    for (u32 u = 0; u < 25; ++u)
        ListViewInput(pxList, 0);
    EXPECT_EQ(0.0f, pxView->GetFirstRow());
    EXPECT_TRUE(pxList->NeedsLayout());
    Kelto_TestGUISetMenuControl(35, 0.0f);
}

TEST_F(GUIMenuListViewTest, TheGridViewMovesWithinItsColumnsAndItems)
{
    // The list has no template and makes no items: the moves below go by the item count alone.
    ListView* pxList = AddWidget<ListView>(LoadPage("Page"), "Items");
    auto* pxGrid = static_cast<Kelto_GUIMenu_ListViewView_Grid*>(ListView::CreateViewInstance(pxList, 3));
    pxGrid->SetShape(2, 3, 3);
    pxList->SetView(pxGrid);
    pxList->SetItemCount(7);
    struct Case
    {
        s32 iFrom;
        u32 uBits;
        s32 iTo;
    };
    // Seven items in three columns lie as 0 1 2, 3 4 5 and 6. The bits are 0x1 up, 0x2 down, 0x4
    // left and 0x8 right. Right from 2 stays, as a row does not run on into the next; down from 3
    // gives 6, but down from 4 would give 7, which does not exist, so it stays at 4.
    const std::vector<Case> axCases = {
        {2, 0x8, 2}, {1, 0x8, 2}, {4, 0x2, 4}, {3, 0x2, 6}, {6, 0x1, 3}, {0, 0x4, 0}, {0, 0x1, 0}, {5, 0x4, 4},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(std::to_string(c.iFrom) + " by " + std::to_string(c.uBits));
        pxList->SetSelectedIndex(c.iFrom);
        // Lets go of the keys after the case before, so that each move is a new push.
        ListViewInput(pxList, 0);
        ListViewInput(pxList, c.uBits);
        EXPECT_EQ(c.iTo, pxList->GetSelectedIndex());
    }
    // Without items: the default view has no selection, the grid view selects 0.
    pxList->SetItemCount(0);
    // Index 5 lies outside an empty list. The next input puts it right, and the two views differ
    // in how: the grid falls back to 0, the default view to -1.
    pxList->SetSelectedIndex(5);
    ListViewInput(pxList, 0x2);
    EXPECT_EQ(0, pxList->GetSelectedIndex());
    pxList->SetView(ListView::CreateViewInstance(pxList, 0));
    ListViewInput(pxList, 0x2);
    EXPECT_EQ(-1, pxList->GetSelectedIndex());
}
