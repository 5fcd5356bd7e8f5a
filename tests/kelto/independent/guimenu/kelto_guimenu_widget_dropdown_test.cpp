// The drop-down: its face follows the list's variable while closed, the list takes the input
// while open, ACCEPT or a click commits and BACK throws the move away; its population functions.

#include <gtest/gtest.h>

#include "kelto/independent/guimenu/kelto_guimenu_path.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_dropdown.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_listboxtestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Widget_DropDown DropDown;

u32 DropDownInput(Kelto_GUIMenu_Widget_Base* pxWidget, u32 uBits)
{
    Kelto_GUIMenu_InputData xInput;
    xInput.uInputBits = uBits;
    return pxWidget->HandleInput(&xInput);
}
} // namespace

// Fixture with a complete drop-down. s_iSelection stands behind "ListTest.Selection", so a test
// moves the closed drop-down by setting it and reads it to see what was committed. Step() gives
// one push and one update.
class GUIMenuDropDownTest : public GUIMenuListBoxTest
{
protected:
    // "Drop" on "Page": a face text populated by "ListTest.Row" and a list of eight rows whose
    // variable is "ListTest.Selection".
    void SetUp() override
    {
        GUIMenuListBoxTest::SetUp();
        Rows() = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"};
        m_pxDrop = AddWidget<DropDown>(LoadPage("Page"), "Drop");
        m_pxFace = new Text;
        m_pxFace->SetName("Face");
        m_pxDrop->AddToThisContainer(m_pxFace);
        // Adding the text to the drop-down created a function for its ID, so this lookup finds one
        // to name. It has to come after the adding.
        m_pxDrop->GetPopulationFunction(m_pxFace->GetID())->SetName(Kelto_String("ListTest.Row"));
        m_pxList = new ListBox;
        m_pxList->SetName("Choices");
        m_pxDrop->AddToThisContainer(m_pxList);
        m_pxList->UpdatePathHashID();
        m_pxList->SetRect(Kelto_Rect(0, 0, 100, 400));
        m_pxList->SetMaxEntries(8);
        // Eight rows of 20 make 160, well within the list's height of 400, so the whole list fits
        // without scrolling.
        m_pxList->GetDefaultEntryTemplate()->SetRect(Kelto_Rect(0, 0, 100, 20));
        AddText(m_pxList, m_pxList->GetDefaultEntryTemplate(), "Name", "ListTest.Row");
        m_pxList->GetSelectionOutputVariable().SetName(Kelto_String("ListTest.Selection"));
    }
    // A direction pushed in a frame of its own after a frame without it.
    void Step(u32 uBits)
    {
        // Input without bits comes first, so the next push counts as a new one even when it
        // repeats the last direction. Three steps DOWN thus move three rows.
        DropDownInput(m_pxDrop, 0);
        DropDownInput(m_pxDrop, uBits);
        m_pxDrop->Update(0.02f);
    }

    DropDown* m_pxDrop = nullptr;
    Text* m_pxFace = nullptr;
    ListBox* m_pxList = nullptr;
};

TEST_F(GUIMenuDropDownTest, WhileClosedTheFaceFollowsTheVariable)
{
    s_iSelection = 3;
    // One update carries the variable through: the list and the drop-down both take index 3, and
    // the face's function is run for that row, giving "r3".
    m_pxDrop->Update(0.02f);
    EXPECT_EQ(3u, m_pxDrop->GetSelectedIndex());
    EXPECT_EQ(3u, m_pxList->GetSelectedIndex());
    EXPECT_EQ("r3", Narrow(m_pxFace->GetText()));
    EXPECT_EQ(std::string(), TakeReports());
}

TEST_F(GUIMenuDropDownTest, BackThrowsTheMoveAwayAndAcceptCommitsIt)
{
    for (bool bLive : {false, true})
    {
        SCOPED_TRACE(bLive);
        // Both passes start from row 2 while closed, and the update brings the list and the face
        // there before the list is opened.
        s_iSelection = 2;
        m_pxDrop->SetUpdateVarWhileOpen(bLive);
        m_pxDrop->Update(0.02f);
        m_xAudio.TakePlayed();
        Step(KELTO_GUIMENU_INPUT_ACCEPT);
        ASSERT_TRUE(m_pxDrop->IsOpen());
        EXPECT_EQ(std::vector<u32>{ACCEPT}, m_xAudio.TakePlayed());
        for (u32 u = 0; u < 3; ++u)
            Step(KELTO_GUIMENU_INPUT_DOWN);
        // From row 2, three steps down give row 5. The list's own selection moves in both passes,
        // and what differs is whether the variable follows.
        EXPECT_EQ(5u, m_pxList->GetSelectedIndex());
        // Only a live drop-down writes the moves.
        EXPECT_EQ(bLive ? 5 : 2, s_iSelection);
        m_xAudio.TakePlayed();
        Step(0x4000);
        EXPECT_FALSE(m_pxDrop->IsOpen());
        // For the live drop-down this means a write: the variable stood at 5 and has to be put
        // back to 2. For the other one it was 2 all along.
        EXPECT_EQ(2, s_iSelection);
        EXPECT_EQ(2u, m_pxList->GetSelectedIndex());
        EXPECT_EQ(2u, m_pxDrop->GetSelectedIndex());
        EXPECT_EQ(std::vector<u32>{BACK}, m_xAudio.TakePlayed());
    }
    // Open, one down, ACCEPT: committed.
    Step(KELTO_GUIMENU_INPUT_ACCEPT);
    Step(KELTO_GUIMENU_INPUT_DOWN);
    Step(KELTO_GUIMENU_INPUT_ACCEPT);
    EXPECT_FALSE(m_pxDrop->IsOpen());
    EXPECT_EQ(3u, m_pxDrop->GetSelectedIndex());
    EXPECT_EQ(3, s_iSelection);
    EXPECT_EQ("r3", Narrow(m_pxFace->GetText()));
}

TEST_F(GUIMenuDropDownTest, AcceptAndBackTogetherOpenAndCloseInOneCall)
{
    m_pxDrop->Update(0.02f);
    m_xAudio.TakePlayed();
    // ACCEPT is dealt with before the back button inside one call, as the order of the two sounds
    // shows. The list opens and closes again, so nothing stays open.
    DropDownInput(m_pxDrop, KELTO_GUIMENU_INPUT_ACCEPT | 0x4000);
    EXPECT_FALSE(m_pxDrop->IsOpen());
    EXPECT_EQ((std::vector<u32>{ACCEPT, BACK}), m_xAudio.TakePlayed());
}

TEST_F(GUIMenuDropDownTest, APressWhileTheListDragsItsScrollBarCommitsNothing)
{
    Kelto_GUIMenu_Element_Path* pxBar = new Kelto_GUIMenu_Element_Path;
    pxBar->SetName("Bar");
    m_pxList->AddToThisContainer(pxBar);
    pxBar->UpdatePathHashID();
    m_pxList->SetScrollBar(pxBar);
    m_pxList->Resize(Kelto_Rect(0, 0, 100, 400));
    // The bar takes the right edge of the list, from x 90 to 100, so the press at (95, 200) lands
    // on it and inside the list at once.
    pxBar->Resize(Kelto_Rect(90, 0, 100, 400));
    s_iSelection = 1;
    m_pxDrop->Update(0.02f);
    Step(KELTO_GUIMENU_INPUT_ACCEPT);
    // Moves the list to row 2 without committing, so a commit by the press would show as 2 in the
    // drop-down and the variable.
    Step(KELTO_GUIMENU_INPUT_DOWN);
    ASSERT_EQ(2u, m_pxList->GetSelectedIndex());
    Kelto_GUIMenu_InputData xPress;
    xPress.uInputBits = KELTO_GUIMENU_INPUT_CURSOR_CLICK;
    xPress.bHasCursor = true;
    xPress.xCursor = Kelto_Vector_2(95, 200);
    // The click is consumed by the list as the start of a drag. It does not count as choosing a
    // row, so the drop-down stays open.
    EXPECT_NE(0u, m_pxDrop->HandleInput(&xPress) & KELTO_GUIMENU_INPUT_CURSOR_CLICK);
    EXPECT_TRUE(m_pxList->IsDraggingScrollBar());
    EXPECT_TRUE(m_pxDrop->IsOpen());
    EXPECT_EQ(1u, m_pxDrop->GetSelectedIndex());
    EXPECT_EQ(1, s_iSelection);
    // The uncommitted move is gone as well: the list is back on row 1, in step with the variable.
    EXPECT_EQ(1u, m_pxList->GetSelectedIndex());
}

TEST_F(GUIMenuDropDownTest, OneFunctionPerChildIDAndARenameOntoAUsedIDChangesNothing)
{
    Text* pxTwin = new Text;
    // The same name in the same container gives the same ID. Adding the twin is reported, and the
    // function already there keeps its name.
    pxTwin->SetName("Face");
    m_pxDrop->AddToThisContainer(pxTwin);
    EXPECT_NE(std::string::npos, TakeReports().find("already exists"));
    EXPECT_STREQ("ListTest.Row", m_pxDrop->GetPopulationFunction(m_pxFace->GetID())->GetName().GetString());
    // Taken out of the container first, so the drop-down holds no pointer to the text when it is
    // deleted.
    m_pxDrop->RemoveFromContainer(pxTwin);
    delete pxTwin;
    // The remaining face lost its function with its twin (one ID, one function).
    Text* pxOther = new Text;
    pxOther->SetName("Other");
    m_pxDrop->AddToThisContainer(pxOther);
    const u32 uOther = pxOther->GetID();
    m_pxDrop->GetPopulationFunction(uOther)->SetName(Kelto_String("GUITest.Record"));
    // A rename moves the function; a rename onto a used ID changes nothing.
    pxOther->SetName("Renamed");
    // The new name reaches the ID here, and the function moves along: it is found under the new ID
    // and no longer under the old one.
    pxOther->UpdatePathHashID();
    ASSERT_NE(nullptr, m_pxDrop->GetPopulationFunction(pxOther->GetID()));
    EXPECT_EQ(nullptr, m_pxDrop->GetPopulationFunction(uOther));
    // Occupies the old ID again, so that renaming back runs into a used one. The rename answers
    // false and the function stays where it was, name included.
    m_pxDrop->AddPopulationFunction(uOther);
    EXPECT_FALSE(m_pxDrop->RenamePopulationFunction(pxOther->GetID(), uOther));
    EXPECT_STREQ("GUITest.Record", m_pxDrop->GetPopulationFunction(pxOther->GetID())->GetName().GetString());
    // The list has no function.
    EXPECT_EQ(nullptr, m_pxDrop->GetPopulationFunction(m_pxList->GetID()));
}
