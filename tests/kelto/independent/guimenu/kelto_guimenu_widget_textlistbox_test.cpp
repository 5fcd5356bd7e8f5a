// The text list box: its lines rebuilt every frame from one command, the selection clamped to
// them, held and bare direction keys, the scroll bar, value notifies, and what it refuses.

#include <gtest/gtest.h>

#include "kelto/independent/guimenu/kelto_guimenu_path.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_textlistbox.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_listboxtestsupport.h"

namespace
{
// Runs a text list box inside a menu page and checks what it lists, selects and scrolls to. A list
// comes from MakeTextList, and its entries come into being in Update, so input and notifies are
// sent after that call. Scrolling is read as two values, the target the view aims for and the
// position it has reached. Refused calls are checked by the text of their report and by the state
// they leave behind.
typedef Kelto_GUIMenu_Widget_TextListBox TextList;

u32 TextListInput(TextList* pxList, u32 uBits)
{
    Kelto_GUIMenu_InputData xInput;
    xInput.uInputBits = uBits;
    pxList->SetDeltaTime(0.02f);
    return pxList->HandleInput(&xInput);
}
} // namespace

class GUIMenuTextListBoxTest : public GUIMenuListBoxTest
{
protected:
    // "Lines" on "Page", 100 x 80, four lines shown, filled by "ListTest.Row".
    TextList* MakeTextList(u32 uCapacity, u32 uShown = 4)
    {
        TextList* pxList = AddWidget<TextList>(LoadPage("Page"), "Lines");
        pxList->SetRect(Kelto_Rect(0, 0, 100, 80));
        pxList->SetFontName(Kelto_String("GUITestFont"));
        // With four lines shown, a list of n rows scrolls to n - 4 at most, so the ten-row tests
        // below end at 6.
        pxList->SetMaxDisplayedEntries(uShown);
        pxList->SetMaxAllowedEntries(uCapacity);
        pxList->GetPopulateCommand().SetName(Kelto_String("ListTest.Row"));
        return pxList;
    }
};

TEST_F(GUIMenuTextListBoxTest, EachPrintedLineIsAnEntryAndTheSelectionIsClampedToThem)
{
    TextList* pxList = MakeTextList(8);
    Rows() = {"zero", "one", "two"};
    // No entry exists yet, so the 5 is kept until the rebuild in Update pulls it back to the last
    // of three rows, index 2.
    pxList->SetSelectedIndex(5, false);
    pxList->Update(0.02f);
    EXPECT_EQ(3u, pxList->GetEntryCount());
    EXPECT_EQ(2u, pxList->GetSelectedIndex());
    EXPECT_EQ("one", Narrow(pxList->GetEntry(1)->GetText()));
    EXPECT_EQ(pxList->GetEntry(0), pxList->GetChild(0));
    EXPECT_EQ(nullptr, pxList->GetChild(3));
    // The next frame rebuilds from what the command prints then.
    Rows() = {"only"};
    pxList->Update(0.02f);
    EXPECT_EQ(1u, pxList->GetEntryCount());
    EXPECT_EQ(0u, pxList->GetSelectedIndex());
    // UP at the first entry is an error and changes nothing.
    m_xAudio.TakePlayed();
    TextListInput(pxList, KELTO_GUIMENU_INPUT_UP);
    EXPECT_EQ(std::vector<u32>{ERROR}, m_xAudio.TakePlayed());
    EXPECT_EQ(0u, pxList->GetSelectedIndex());
}

TEST_F(GUIMenuTextListBoxTest, HeldDownMovesTheSelectionAndABareDownScrollsOnly)
{
    TextList* pxList = MakeTextList(10);
    Rows().assign(10, "x");
    pxList->Update(0.02f);
    pxList->SetSelectedIndex(3, false);
    TextListInput(pxList, KELTO_GUIMENU_INPUT_DOWN | 0x10000);
    EXPECT_EQ(4u, pxList->GetSelectedIndex());
    EXPECT_EQ(1.0f, pxList->GetTargetScrollPosition());
    pxList->Update(0.02f);
    // The view does not jump to a new target: after one 0.02 s frame it has covered 0.14 of the
    // one line to go.
    EXPECT_NEAR(0.14f, pxList->GetScrollPosition(), 1e-4f);
    // A DOWN edge without its held bit moves the view and leaves the selection.
    TextListInput(pxList, 0);
    TextListInput(pxList, KELTO_GUIMENU_INPUT_DOWN);
    EXPECT_EQ(4u, pxList->GetSelectedIndex());
    EXPECT_EQ(2.0f, pxList->GetTargetScrollPosition());
}

TEST_F(GUIMenuTextListBoxTest, TheScrollBarDraggedToItsMiddleAimsTheViewHalfWay)
{
    TextList* pxList = MakeTextList(10);
    Kelto_GUIMenu_Element_Path* pxBar = new Kelto_GUIMenu_Element_Path;
    pxBar->SetName("Bar");
    pxList->AddToThisContainer(pxBar);
    pxBar->SetRect(Kelto_Rect(90, 0, 100, 80));
    pxBar->Resize(Kelto_Rect(90, 0, 100, 80));
    const Kelto_Vector_2 axPoints[] = {{5, 0}, {5, 80}};
    pxBar->SetPointArray(axPoints, 2);
    pxList->SetScrollBar(pxBar);
    Rows().assign(10, "x");
    pxList->Update(0.02f);
    Kelto_GUIMenu_InputData xInput;
    xInput.uInputBits = KELTO_GUIMENU_INPUT_CURSOR_CLICK | 0x80000000u;
    xInput.bHasCursor = true;
    // The bar starts at x 90 and its path runs down x 5 within it, so 95, 40 is the middle of the
    // 80 units. Half of the scroll range 10 - 4 = 6 gives the target 3.
    xInput.xCursor = Kelto_Vector_2(95, 40);
    pxList->HandleInput(&xInput);
    EXPECT_EQ(3.0f, pxList->GetTargetScrollPosition());

    // A text element is not taken as the bar.
    Text* pxLabel = new Text;
    pxList->AddToThisContainer(pxLabel);
    pxList->SetScrollBar(pxLabel);
    EXPECT_EQ(pxBar, pxList->GetScrollBar());
    EXPECT_NE(std::string::npos, TakeReports().find("is not a path element"));
}

TEST_F(GUIMenuTextListBoxTest, AValueNotifySelectsAnEntryThatExistsAndShowsIt)
{
    TextList* pxList = MakeTextList(10);
    Rows().assign(10, "x");
    pxList->Update(0.02f);
    Kelto_Message_GUIMenu_Notify xNotify;
    xNotify.uType = KELTO_GUIMENU_NOTIFY_VALUE_CHANGED | (3u << 16);
    xNotify.uValue = KELTO_GUIMENU_TYPEID_WIDGET_TEXTLISTBOX;
    // uValue2 carries the entry index. Entry 12 of ten does not exist, so selection and target
    // stay at 0 instead of being clamped to 9.
    xNotify.uValue2 = 12;
    pxList->HandleNotify(&xNotify);
    EXPECT_EQ(0u, pxList->GetSelectedIndex());
    EXPECT_EQ(0.0f, pxList->GetTargetScrollPosition());
    xNotify.uValue2 = 7;
    pxList->HandleNotify(&xNotify);
    EXPECT_EQ(7u, pxList->GetSelectedIndex());
    EXPECT_EQ(6.0f, pxList->GetTargetScrollPosition());
    EXPECT_EQ(6.0f, pxList->GetScrollPosition());
}

TEST_F(GUIMenuTextListBoxTest, ZeroShownLinesAndTooManyLinesAreRefused)
{
    TextList* pxList = MakeTextList(4, 0);
    EXPECT_NE(std::string::npos, TakeReports().find("0 displayed entries refused"));
    EXPECT_EQ(1u, pxList->GetMaxDisplayedEntries());
    pxList->SetMaxAllowedEntries(70000);
    EXPECT_NE(std::string::npos, TakeReports().find("70000 entries refused"));
    EXPECT_EQ(4u, pxList->GetMaxAllowedEntries());
}

namespace
{
TextList* s_pxTextListInner = nullptr;
// Prints two rows and returns false for row 2, which ends the list. The inner list is updated
// before each line is printed, so its population starts while the outer one is still collecting.
bool TextListNestedRow(unsigned uRow, bool, bool bHelp)
{
    if (bHelp || uRow >= 2)
        return false;
    if (s_pxTextListInner)
        s_pxTextListInner->Update(0.02f);
    Kelto_CommandConsole::Printf("%s", uRow == 0 ? "a" : "b");
    return true;
}
} // namespace

TEST_F(GUIMenuTextListBoxTest, APopulationStartedWhileAnotherRunsIsRefusedAndTheOuterOneCarriesOn)
{
    Kelto_CommandConsole::AddCmd_UInt(u"ListTest.NestedLines", &TextListNestedRow);
    TextList* pxOuter = MakeTextList(4);
    pxOuter->GetPopulateCommand().SetName(Kelto_String("ListTest.NestedLines"));
    // Built by hand, since MakeTextList would load the page again and name this list "Lines" as
    // well.
    TextList* pxInner = AddWidget<TextList>(Kelto_GUIMenu_System::GetMenuPageByID(Hash("Page")), "Inner");
    pxInner->SetRect(Kelto_Rect(0, 0, 100, 80));
    pxInner->SetFontName(Kelto_String("GUITestFont"));
    pxInner->SetMaxDisplayedEntries(4);
    pxInner->SetMaxAllowedEntries(4);
    pxInner->GetPopulateCommand().SetName(Kelto_String("ListTest.Row"));
    Rows() = {"inner"};
    s_pxTextListInner = pxInner;
    pxOuter->Update(0.02f);
    // The pointer is static and would otherwise carry over into later tests.
    s_pxTextListInner = nullptr;
    ASSERT_EQ(2u, pxOuter->GetEntryCount());
    EXPECT_EQ("b", Narrow(pxOuter->GetEntry(1)->GetText()));
    EXPECT_EQ(0u, pxInner->GetEntryCount());
    EXPECT_NE(std::string::npos, TakeReports().find("a population was started while another one runs"));
    // Once the outer population has ended the same list fills normally, so the refusal leaves no
    // lasting block.
    pxInner->Update(0.02f);
    EXPECT_EQ(1u, pxInner->GetEntryCount());
}
