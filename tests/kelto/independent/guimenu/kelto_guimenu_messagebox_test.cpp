// Message boxes: their flags and priorities, the message-box page that opens and closes with
// them, their answers, the console items that show and answer the front box, and the list of
// every box with its capacity.

#include <gtest/gtest.h>

#include <memory>

#include "kelto/independent/guimenu/kelto_guimenu_messagebox.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_button.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_widgettestsupport.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
typedef Kelto_GUIMenu_System System;
typedef Kelto_GUIMenu_Menu_Page Page;
typedef Kelto_GUIMenu_MessageBox Box;
typedef Kelto_GUIMenu_MsgBoxes Boxes;

// A box whose answers and wish to open a test sets, counting what it is asked.
class Kelto_TestMessageBox : public Kelto_GUIMenu_MessageBox
{
public:
    // The flag is optional and belongs to the caller: the box writes through the pointer when it
    // dies, so the bool has to outlive it.
    Kelto_TestMessageBox(u32 uFlags, s32 iPriority, const char* szName = nullptr, bool* pbDeleted = nullptr)
        : Kelto_GUIMenu_MessageBox(uFlags, iPriority, 0, szName), m_pbDeleted(pbDeleted)
    {
    }
    ~Kelto_TestMessageBox() override
    {
        if (m_pbDeleted)
            *m_pbDeleted = true;
    }
    u32 OnYes() override
    {
        ++m_uYes;
        return m_uAnswer;
    }
    u32 OnNo() override
    {
        ++m_uNo;
        return m_uAnswer;
    }
    u32 OnUpdate() override
    {
        ++m_uUpdates;
        return m_uUpdateAnswer;
    }
    bool PopulateDialog() override
    {
        ++m_uPopulated;
        return true;
    }
    void OnOpen() override { ++m_uOpened; }
    void OnClose() override { ++m_uClosed; }
    bool ShouldOpen() override { return m_bShouldOpen; }

    // By default a button closes the box, a frame leaves it as it is and the box doesn't ask to
    // open by itself, so a test sets just the answer it is about.
    u32 m_uAnswer = ANSWER_CLOSE;
    u32 m_uUpdateAnswer = ANSWER_NONE;
    bool m_bShouldOpen = false;
    u32 m_uYes = 0;
    u32 m_uNo = 0;
    u32 m_uUpdates = 0;
    u32 m_uPopulated = 0;
    u32 m_uOpened = 0;
    u32 m_uClosed = 0;
    bool* m_pbDeleted = nullptr;
};

class GUIMenuMessageBoxTest : public GUIMenuWidgetTest
{
protected:
    void SetUp() override
    {
        GUIMenuWidgetTest::SetUp();
        // The program's own boxes, made before main, are in the list already.
        m_uProgramBoxes = Boxes::GetBoxCount();
        ASSERT_LT(m_uProgramBoxes, Boxes::MAX_BOXES);
    }
    // The test's own boxes live in the test body and are destroyed by now, so this closes whatever
    // the program's boxes left open. The creation error has to be cleared too, or the test that
    // overfills the list would leave it set for the next one.
    void TearDown() override
    {
        Boxes::CloseAllMessageBoxes();
        Boxes::ClearCreationErrorForTest();
        GUIMenuWidgetTest::TearDown();
    }
    // The message-box page with a confirm button, in the table.
    Page* LoadMessageBoxPage()
    {
        // PageOpen looks the page up by this ID, so a page with another one would never count as
        // the message-box page.
        Page* pxPage = LoadPage("messagebox");
        EXPECT_EQ(Boxes::MESSAGE_BOX_PAGE_ID, pxPage->GetID());
        Kelto_GUIMenu_Widget_Button* pxButton = AddWidget<Kelto_GUIMenu_Widget_Button>(pxPage, "Confirm");
        pxButton->AddToThisContainer(new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, "Face"));
        return pxPage;
    }
    // Keeps two results apart: ExecuteCommand's return value has to be true and is checked here,
    // while bResult is the command's own answer and goes to the caller. It starts at false in case
    // no answer is written.
    static bool Run(const Kelto_UnicodeChar* wszCommand, const Kelto_UnicodeChar* wszParameter = u"")
    {
        bool bResult = false;
        EXPECT_TRUE(Kelto_CommandConsole::ExecuteCommand(wszCommand, wszParameter, false, &bResult));
        return bResult;
    }
    static bool PageOpen() { return System::IsMenuPageOpen(Boxes::MESSAGE_BOX_PAGE_ID); }

    u32 m_uProgramBoxes = 0;
};
} // namespace

TEST_F(GUIMenuMessageBoxTest, FlagsWithTwoButtonsTwoStylesOrActivityWithAButtonOtherThanCancelAreRefused)
{
    // A null report marks an accepted value. 0x41 is the activity style 0x40 with button 0x01;
    // 0x50 pairs the same style with cancel, 0x10, and is taken. 0x06 sets two button bits, 0xA0
    // two style bits, and 0x24 one of each.
    const struct
    {
        u32 uFlags;
        const char* szReport;
    } axCases[] = {
        {0x41, "Can't show buttons other than cancel with activity style"},
        {0x50, nullptr},
        {0x06, "Must only set one button flag"},
        {0xA0, "Must only set one style flag"},
        {0x24, nullptr},
    };
    for (const auto& c : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_TestMessageBox xBox(c.uFlags, 0);
        // A refused value leaves the flags at 0 instead of keeping the part that was valid: 0x41
        // gives 0, not 0x40.
        EXPECT_EQ(c.szReport ? 0u : c.uFlags, xBox.GetFlags()) << c.uFlags;
        if (c.szReport)
            EXPECT_TRUE(xAsserts.Has(c.szReport)) << c.uFlags;
        else
            EXPECT_EQ(0u, xAsserts.Count()) << c.uFlags;
        // A refused value is not stored over a good one either.
        EXPECT_EQ(!c.szReport, xBox.SetFlags(c.uFlags));
    }
}

TEST_F(GUIMenuMessageBoxTest, TheNewestOfTheHighestPriorityIsInFrontAndTheItemsShowItsButtons)
{
    LoadMessageBoxPage();
    Kelto_TestMessageBox xLow(Box::FLAG_CONFIRM, 1);
    Kelto_TestMessageBox xFirstHigh(Box::FLAG_CONFIRM, 3);
    Kelto_TestMessageBox xSecondHigh(Box::FLAG_YES_NO_ALTERNATE, 3);
    for (Kelto_TestMessageBox* px : {&xLow, &xFirstHigh, &xSecondHigh})
        EXPECT_TRUE(px->Open(false));
    // Priority decides first, so the box of priority 1 is out; of the two with 3, the one opened
    // last wins.
    EXPECT_EQ(&xSecondHigh, Boxes::GetFrontBox());
    EXPECT_TRUE(PageOpen());
    EXPECT_EQ(1u, xSecondHigh.m_uOpened);
    const struct
    {
        const char* szItem;
        int iYesNoFront;
        int iConfirmFront;
    } axItems[] = {
        {"GUIMenu.Messagebox.VisibleButtonYes", 1, 0},
        {"GUIMenu.Messagebox.VisibleButtonNo", 1, 0},
        {"GUIMenu.Messagebox.VisibleButtonConfirm", 0, 1},
        {"GUIMenu.Messagebox.StatusTextButtonYes", 1, 1},
        {"GUIMenu.Messagebox.StatusTextButtonNo", 1, 1},
        {"GUIMenu.Messagebox.StatusTextButtonConfirm", 0, 0},
        {"GUIMenu.Messagebox.VisibleTextInput", 0, 0},
    };
    // The item's name picks the getter: Visible items are read as bools, the status texts as ints,
    // so a new row needs a name that fits.
    auto Value = [](const char* szItem) {
        return strstr(szItem, "Visible") ? (int)Kelto_CommandConsole::GetVar_Bool(szItem)
                                          : Kelto_CommandConsole::GetVar_Int(szItem);
    };
    for (const auto& r : axItems)
        EXPECT_EQ(r.iYesNoFront, Value(r.szItem)) << r.szItem;
    // The yes-no box answers and closes: the confirm box of priority 3 is in front.
    Run(u"GUIMenu.Messagebox.AcceptXButtonYes");
    // The default ANSWER_CLOSE from OnYes closes the box, which runs OnClose once.
    EXPECT_EQ(1u, xSecondHigh.m_uYes);
    EXPECT_EQ(1u, xSecondHigh.m_uClosed);
    EXPECT_EQ(&xFirstHigh, Boxes::GetFrontBox());
    for (const auto& r : axItems)
        EXPECT_EQ(r.iConfirmFront, Value(r.szItem)) << r.szItem;
    // The page's confirm button was chosen and highlighted.
    Page* pxPage = System::GetMenuPageByID(Boxes::MESSAGE_BOX_PAGE_ID);
    ASSERT_NE(nullptr, pxPage->GetActiveWidget());
    EXPECT_TRUE(pxPage->GetActiveWidget()->IsFlagSet(Kelto_GUIMenu_Root::FLAG_STATE_HIGHLIGHTED));
    // The page stays while a box is open and closes with the last.
    Run(u"GUIMenu.Messagebox.AcceptXButtonNo");
    // The No command also closes a box that shows just a confirm button.
    EXPECT_EQ(&xLow, Boxes::GetFrontBox());
    xLow.Close();
    EXPECT_EQ(nullptr, Boxes::GetFrontBox());
    EXPECT_TRUE(System::IsMenuPageClosing(Boxes::MESSAGE_BOX_PAGE_ID));
}

TEST_F(GUIMenuMessageBoxTest, PopulateDialogAsksTheFrontBoxOnlyWithZero)
{
    LoadMessageBoxPage();
    Kelto_TestMessageBox xBox(Box::FLAG_CONFIRM, 0);
    // No box open: true, nobody asked.
    EXPECT_TRUE(Run(u"GUIMenu.Messagebox.PopulateDialog", u"0"));
    xBox.Open(false);
    // With a box open, 1 answers false and a missing parameter true, yet neither reaches the box,
    // so the count is still 0 before the run with 0.
    EXPECT_FALSE(Run(u"GUIMenu.Messagebox.PopulateDialog", u"1"));
    EXPECT_TRUE(Run(u"GUIMenu.Messagebox.PopulateDialog"));
    EXPECT_EQ(0u, xBox.m_uPopulated);
    EXPECT_TRUE(Run(u"GUIMenu.Messagebox.PopulateDialog", u"0"));
    EXPECT_EQ(1u, xBox.m_uPopulated);
    // The base box has no text of its own to show.
    EXPECT_FALSE(Run(u"GUIMenu.Messagebox.PopulateNumericLabel", u"0"));
}

TEST_F(GUIMenuMessageBoxTest, UpdateAnswersCloseTheBoxWithThePreviousPageOrTheMessageBoxPage)
{
    LoadMessageBoxPage();
    Page* pxBefore = LoadPage("Before");
    // A page has to hold the focus before the box opens, or there would be no previous page for
    // ANSWER_CLOSE_WITH_PREVIOUS_PAGE to close.
    ASSERT_TRUE(System::OpenMenuPage(pxBefore->GetID(), true, false));
    Frame(0.0f);
    Frame(0.0f);
    ASSERT_EQ(pxBefore, System::GetFocusedMenuPage());
    Kelto_TestMessageBox xBox(Box::FLAG_CONFIRM, 0);
    // Nothing here calls Open: the next frame asks ShouldOpen and opens the box.
    xBox.m_bShouldOpen = true;
    Frame(0.0f);
    ASSERT_TRUE(xBox.IsOpen());
    Frame(0.0f);
    EXPECT_EQ(Boxes::MESSAGE_BOX_PAGE_ID, System::GetFocusedMenuPageID());
    EXPECT_EQ(pxBefore->GetID(), Boxes::GetPreviousPageID());
    // Closing while it still wants to open is the box's own fault: reported, kept open.
    {
        Kelto_TestAssertCapture xAsserts;
        xBox.m_uUpdateAnswer = Box::ANSWER_CLOSE;
        Frame(0.0f);
        EXPECT_TRUE(xAsserts.Has("ShouldOpen returning true while OnUpdate returns CLOSE"));
        EXPECT_TRUE(xBox.IsOpen());
    }
    // ShouldOpen has to turn false first, or the close would be refused as above.
    xBox.m_bShouldOpen = false;
    xBox.m_uUpdateAnswer = Box::ANSWER_CLOSE_WITH_PREVIOUS_PAGE;
    Frame(0.0f);
    EXPECT_FALSE(xBox.IsOpen());
    // Both pages closed within the frame (neither has a closing transition).
    EXPECT_FALSE(System::IsMenuPageOpen(pxBefore));
    EXPECT_FALSE(PageOpen());
}

TEST_F(GUIMenuMessageBoxTest, AnswerFourClosesThePageAndEndsTheUpdateAndThreeIsReported)
{
    LoadMessageBoxPage();
    Kelto_TestMessageBox xFront(Box::FLAG_CONFIRM, 2);
    Kelto_TestMessageBox xBehind(Box::FLAG_CONFIRM, 1);
    xFront.Open(false);
    xBehind.Open(false);
    Frame(0.0f);
    // A snapshot instead of a fixed number, because the frame before may have updated this box as
    // well. If the next frame leaves it equal, the front box was asked first and its answer ended
    // the round.
    const u32 uUpdates = xBehind.m_uUpdates;
    xFront.m_uUpdateAnswer = Box::ANSWER_CLOSE_WITH_PAGE;
    Frame(0.0f);
    EXPECT_FALSE(xFront.IsOpen());
    EXPECT_EQ(uUpdates, xBehind.m_uUpdates);
    // Closing the page doesn't close the boxes behind: this one stays open without a page and is
    // still answered below.
    EXPECT_TRUE(xBehind.IsOpen());
    EXPECT_FALSE(PageOpen());
    Kelto_TestAssertCapture xAsserts;
    xBehind.m_uAnswer = Box::ANSWER_NOT_SUPPORTED;
    Run(u"GUIMenu.Messagebox.AcceptXButtonConfirm");
    // Confirm arrives in OnYes, so a confirm box handles its one button there.
    EXPECT_EQ(1u, xBehind.m_uYes);
    EXPECT_FALSE(xBehind.IsOpen());
    EXPECT_TRUE(xAsserts.Has("Not Supported"));
}

TEST_F(GUIMenuMessageBoxTest, YesWithNoBoxClosesAnOpenMessageBoxPageAndReportsAndWithoutThePageDoesNothing)
{
    LoadMessageBoxPage();
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(Run(u"GUIMenu.Messagebox.AcceptXButtonYes"));
        EXPECT_EQ(0u, xAsserts.Count());
    }
    // Opened directly, with no box behind it, so no box's closing could take the page down.
    ASSERT_TRUE(System::OpenMenuPage(Boxes::MESSAGE_BOX_PAGE_ID, true, false));
    Kelto_TestAssertCapture xAsserts;
    EXPECT_TRUE(Run(u"GUIMenu.Messagebox.AcceptXButtonYes"));
    EXPECT_TRUE(xAsserts.Has("Not Supported"));
    EXPECT_TRUE(System::IsMenuPageClosing(Boxes::MESSAGE_BOX_PAGE_ID));
}

TEST_F(GUIMenuMessageBoxTest, TheBoxesOpenTheirPageOnlyOnceAMenuFileHasLoadedIt)
{
    Kelto_TestMessageBox xBox(Box::FLAG_CONFIRM, 0, "Asking");
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(Run(u"GUIMenu.Messagebox.Open", u"Asking"));
        EXPECT_TRUE(xBox.IsOpen());
        EXPECT_TRUE(xAsserts.Has("Failed to open page: 0x9b39ac64."));
        Frame(0.0f);
        EXPECT_FALSE(PageOpen());
        EXPECT_TRUE(Boxes::IsAnyMessageBoxActive());
    }
    LoadMessageBoxPage();
    // The waiting box needs no second Open: the first frame after the page is loaded shows it.
    Frame(0.0f);
    EXPECT_TRUE(PageOpen());
    Kelto_TestAssertCapture xAsserts;
    // Opening an open box and naming an unknown one are both reported, but the command still
    // answers true, so its result doesn't tell them from success.
    EXPECT_TRUE(Run(u"GUIMenu.Messagebox.Open", u"Asking"));
    EXPECT_TRUE(xAsserts.Has("messagebox named Asking is already open"));
    EXPECT_TRUE(Run(u"GUIMenu.Messagebox.Open", u"nosuchbox"));
    EXPECT_TRUE(xAsserts.Has("Couldn't find messagebox named nosuchbox to open"));
    // A level reset closes every box and the page, without asking the boxes.
    System::Reset();
    EXPECT_FALSE(xBox.IsOpen());
    // OnClose is skipped on a reset, so cleanup put there doesn't run.
    EXPECT_EQ(0u, xBox.m_uClosed);
    EXPECT_FALSE(Boxes::IsAnyMessageBoxActive());
}

TEST_F(GUIMenuMessageBoxTest, ADeleteOnCloseBoxDeletesItselfAndAnOpenBoxDestroyedLeavesTheList)
{
    LoadMessageBoxPage();
    bool bDeleted = false;
    // Made with new because Open(true) makes the box delete itself when it closes. Boxes on the
    // stack pass false, as they would otherwise be destroyed twice.
    Kelto_TestMessageBox* pxGeneric = new Kelto_TestMessageBox(Box::FLAG_CONFIRM, 5, nullptr, &bDeleted);
    pxGeneric->Open(true);
    EXPECT_EQ(m_uProgramBoxes + 1, Boxes::GetBoxCount());
    EXPECT_TRUE(Run(u"GUIMenu.Messagebox.AcceptXButtonYes"));
    EXPECT_TRUE(bDeleted);
    EXPECT_EQ(m_uProgramBoxes, Boxes::GetBoxCount());
    EXPECT_EQ(nullptr, Boxes::GetFrontBox());
    {
        // Never opened, yet it takes a slot: a box is listed from its construction to its
        // destruction.
        Kelto_TestMessageBox xGone(Box::FLAG_YES_NO, 1);
        Kelto_TestMessageBox xStays(Box::FLAG_CONFIRM, 0);
        xStays.Open(false);
        {
            // Priority 9 puts this box in front, and its cancel button shows through the No item.
            // Leaving the scope destroys it while open, after which the front and the button items
            // have to follow the box that remains.
            Kelto_TestMessageBox xTemporary(Box::FLAG_CANCEL, 9);
            xTemporary.Open(false);
            EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("GUIMenu.Messagebox.VisibleButtonNo"));
        }
        EXPECT_EQ(&xStays, Boxes::GetFrontBox());
        EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("GUIMenu.Messagebox.VisibleButtonConfirm"));
        EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("GUIMenu.Messagebox.VisibleButtonNo"));
    }
    EXPECT_EQ(m_uProgramBoxes, Boxes::GetBoxCount());
}

TEST_F(GUIMenuMessageBoxTest, TheTwentyFirstBoxIsReportedAndTheMenuStartUpReportsItAgain)
{
    std::vector<std::unique_ptr<Kelto_TestMessageBox>> apxBoxes;
    Kelto_TestAssertCapture xAsserts;
    // Fills just the free slots: with 3 boxes of the program's own it would make MAX_BOXES - 3.
    for (u32 u = m_uProgramBoxes; u < Boxes::MAX_BOXES; ++u)
        apxBoxes.push_back(std::make_unique<Kelto_TestMessageBox>(0, 0));
    EXPECT_EQ(0u, xAsserts.Count());
    // One box too many: the object exists, but outside the list, so the count stays at MAX_BOXES.
    apxBoxes.push_back(std::make_unique<Kelto_TestMessageBox>(0, 0));
    EXPECT_TRUE(xAsserts.Has("Error adding messagebox to list"));
    EXPECT_EQ(Boxes::MAX_BOXES, Boxes::GetBoxCount());
    // The overflow is remembered as well as reported, so start-up reports it although no box is
    // made here.
    System::Initialise();
    EXPECT_TRUE(xAsserts.Has("Failed to create some message boxes.  Its likely that the list has reached capacity"));
    // The box left out is not in the list, which its destruction reports.
    apxBoxes.pop_back();
    EXPECT_TRUE(xAsserts.Has("Error removing messagebox from list"));
}
