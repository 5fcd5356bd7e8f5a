// A menu page's input: the default widget it chooses, the input it refuses while opening,
// closing or waiting for another page, the back input, and the drag scroll.

#include <gtest/gtest.h>

#include "kelto/independent/guimenu/kelto_guimenu_widget_button.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_group.h"
#include "kelto/pc-cli/guimenu/kelto_platform_guimenuinput.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_widgettestsupport.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_clock.h"

namespace
{
typedef Kelto_GUIMenu_System System;
typedef Kelto_GUIMenu_Menu_Page Page;
typedef Kelto_GUIMenu_Widget_Button Button;
typedef Kelto_GUIMenu_Widget_Group Group;

// A page whose opening and closing transitions last two seconds.
class Kelto_TestSlowPage : public Kelto_GUIMenu_Menu_Page
{
public:
    // The argument is ignored, so each transition gets the same length. Seven frames of at most
    // 0.1 seconds use up well under two, so a test can look at the page while it is still opening
    // or closing.
    f32 GetTransitionDuration(u32) override { return 2.0f; }
};

class GUIMenuPageInputTest : public GUIMenuWidgetTest
{
protected:
    // The scroll tests switch the cursor on through a static call, so it would outlast the test
    // that did it. It is switched off before the base class takes its own set-up down.
    void TearDown() override
    {
        System::SetUseCursor(false);
        GUIMenuWidgetTest::TearDown();
    }
    // A button with a face (a child object) and that many navigation exits.
    Button* AddButton(Kelto_GUIMenu_Root* pxParent, const char* szName, u32 uExits = 0)
    {
        Button* pxButton = AddWidget<Button>(pxParent, szName);
        // With uExits = 3, exits 0 to 2 get the IDs 1000, 1001 and 1002. The tests that pass a
        // count look at how many exits are set, not at where they lead.
        for (u32 u = 0; u < uExits; ++u)
            pxButton->SetNavExitID(u, 1000 + u);
        // Without a child the button would not be considered when the page looks for a default
        // among its children.
        pxButton->AddToThisContainer(new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, "Face"));
        return pxButton;
    }
    static void SetInitial(Page* pxPage, std::initializer_list<u32> xIDs)
    {
        // The array behind the list lives until the end of the caller's statement, so this pointer
        // is good for the length of the call and must not be kept by the test.
        pxPage->SetInitialWidgets(xIDs.begin(), (u32)xIDs.size());
    }
    static void AddCommand(Button* pxButton, const char* szCommand)
    {
        // Space is allocated before it is filled at both levels: one settings entry for the accept
        // input, then one command in it. The count is set to 1 before command 0 is fetched and
        // named.
        Kelto_GUIMenu_ButtonSettings_Manager& rxSettings = pxButton->GetButtonSettings();
        rxSettings.AllocateButtonSettings(1);
        Kelto_GUIMenu_ButtonSettings* pxEntry = rxSettings.AddButtonSettings(KELTO_GUIMENU_INPUT_ACCEPT);
        pxEntry->GetCommands().AllocateCommands(1);
        pxEntry->GetCommands().SetActionButtonCount(1);
        pxEntry->GetCommands().GetActionButtonCommandData(0)->SetName(Kelto_String(szCommand));
    }
    // The path hash is refreshed after the name is set, because the page is opened by its ID. The
    // checks are EXPECT and not ASSERT, since a fatal gtest assertion can't be used in a function
    // that returns a value. The closing frame of zero length lets the system act on the open
    // request without using up transition time, so a slow page is still at the start of its
    // opening when it is returned.
    template <class P = Page> P* OpenPage(const char* szName, u32 uFlags = Page::PAGE_FLAG_DEFAULT)
    {
        P* pxPage = new P;
        pxPage->SetName(szName);
        pxPage->UpdatePathHashID();
        pxPage->SetPageFlags(uFlags);
        EXPECT_TRUE(System::AddToMenuList(pxPage));
        EXPECT_TRUE(System::OpenMenuPage(pxPage->GetID(), true, false));
        Frame(0.0f);
        return pxPage;
    }
    // Hands the bits straight to the page, so a test sees the page's own result bits. A mask of 0
    // is still an input: the page uses it to choose an active widget when it has none.
    static u32 Input(Page* pxPage, u32 uMask)
    {
        Kelto_GUIMenu_InputData xInput;
        xInput.uInputBits = uMask;
        return pxPage->HandleInput(&xInput);
    }
};
} // namespace

TEST_F(GUIMenuPageInputTest, TheDefaultWidgetIsTheFirstUsableInitialOneElseTheBestButtonAmongTheChildren)
{
    Page* pxPage = LoadPage("Page");
    Kelto_TestGUIWidget* pxSlider = AddWidget(pxPage, "Slider");
    pxSlider->AddToThisContainer(new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, "Face"));
    Button* pxTwo = AddButton(pxPage, "Two", 2);
    Button* pxHidden = AddButton(pxPage, "Hidden", 4);
    // An initial widget is not asked for children.
    Button* pxBare = AddWidget<Button>(pxPage, "Bare");
    // It stands first in the initial list below and has the most exits, so it would win both ways
    // of choosing if failed display conditions did not rule it out.
    pxHidden->SetDisplayConditionsFailed(true);
    SetInitial(pxPage, {pxHidden->GetID(), pxBare->GetID()});
    EXPECT_EQ(pxBare, pxPage->GetDefaultWidget());
    // Without a usable initial widget: the slider comes first, a button replaces it, and the
    // hidden one with four exits and the bare one (no children) are never candidates.
    pxBare->SetSelectable(false);
    EXPECT_EQ(pxTwo, pxPage->GetDefaultWidget());
    pxTwo->SetSelectable(false);
    // The slider is not a button, so it is the fallback once no button qualifies.
    EXPECT_EQ(pxSlider, pxPage->GetDefaultWidget());
    pxSlider->SetSelectable(false);
    EXPECT_EQ(nullptr, pxPage->GetDefaultWidget());
}

TEST_F(GUIMenuPageInputTest, AmongButtonsTheOneWithMoreExitsWinsInEitherOrderAndEqualCountsKeepTheEarlier)
{
    // The first two rows swap the counts, so the result can't come from child order alone. The
    // equal row shows that a later button needs strictly more exits to replace an earlier one.
    const struct
    {
        u32 uFirstExits;
        u32 uSecondExits;
        const char* szExpected;
    } axCases[] = {{2, 3, "Second"}, {3, 2, "First"}, {3, 3, "First"}};
    for (const auto& c : axCases)
    {
        Page* pxPage = LoadPage("Page");
        AddButton(pxPage, "First", c.uFirstExits);
        AddButton(pxPage, "Second", c.uSecondExits);
        Kelto_GUIMenu_Root* pxChosen = pxPage->GetDefaultWidget();
        ASSERT_NE(nullptr, pxChosen);
        EXPECT_STREQ(c.szExpected, pxChosen->GetName().GetString()) << c.uFirstExits << " " << c.uSecondExits;
        // Each round loads a page under the same name, so the old one has to go before the next is
        // loaded.
        System::UnloadMenuPage(pxPage->GetID(), true);
    }
}

TEST_F(GUIMenuPageInputTest, AGroupOffersItsOwnDefaultWidgetThoughTheGroupCannotBeSelected)
{
    Page* pxPage = LoadPage("Page");
    Group* pxGroup = AddWidget<Group>(pxPage, "Group");
    // This makes the next check meaningful: the page has to ask the group for its widget, not
    // judge the group by its own selectability.
    ASSERT_FALSE(pxGroup->IsSelectable());
    Button* pxInner = AddButton(pxGroup, "Inner", 1);
    EXPECT_EQ(pxInner, pxPage->GetDefaultWidget());
    // A later button with more exits still replaces the group's offer.
    Button* pxOuter = AddButton(pxPage, "Outer", 3);
    EXPECT_EQ(pxOuter, pxPage->GetDefaultWidget());
}

TEST_F(GUIMenuPageInputTest, AWidgetIDThatDoesNotResolveLeavesNoneUntilTheNextInput)
{
    Page* pxPage = OpenPage("Page");
    // The button is added once the page is already open, so it becomes active through the calls
    // below and not through the opening.
    Button* pxButton = AddButton(pxPage, "Button", 1);
    // A failed lookup doesn't keep the previous choice: both the pointer and the stored ID are
    // cleared.
    EXPECT_FALSE(pxPage->SetActiveWidgetByID(Hash("Page/NoSuchWidget")));
    EXPECT_EQ(nullptr, pxPage->GetActiveWidget());
    EXPECT_EQ(0u, pxPage->GetActiveWidgetID());
    EXPECT_EQ(0u, Input(pxPage, 0));
    EXPECT_EQ(pxButton, pxPage->GetActiveWidget());
    EXPECT_EQ(pxButton->GetID(), pxPage->GetActiveWidgetID());
    // The widget is told it has the focus.
    EXPECT_TRUE(pxButton->IsFocused());
}

TEST_F(GUIMenuPageInputTest, AnOpeningPageTakesInputAfterSixTenthsOfASecondOfFocusAndAClosingPageNever)
{
    Kelto_TestSlowPage* pxPage = OpenPage<Kelto_TestSlowPage>("Slow");
    ASSERT_EQ(Page::PAGE_STATE_OPENING_FORWARDS, pxPage->GetPageState());
    // The delay is counted in focus time, so the page has to hold the focus from the start.
    ASSERT_EQ(pxPage, System::GetFocusedMenuPage());
    // The checks in the loop fall at 0.0, 0.1, 0.2, 0.3 and 0.4 seconds, and the one after it at
    // 0.5. The next frame reaches 0.6, where input is accepted although the two-second opening is
    // still running.
    for (u32 u = 0; u < 5; ++u)
    {
        EXPECT_FALSE(pxPage->IsAcceptingInput()) << u;
        Frame(0.1f);
    }
    EXPECT_FALSE(pxPage->IsAcceptingInput());
    Frame(0.1f);
    EXPECT_TRUE(pxPage->IsAcceptingInput());
    EXPECT_EQ(Page::PAGE_STATE_OPENING_FORWARDS, pxPage->GetPageState());
    ASSERT_TRUE(System::CloseMenuPage(pxPage->GetID(), false));
    // The frame lets the close take effect and uses 0.1 of its two seconds, so the page is still
    // closing when it is checked.
    Frame(0.1f);
    ASSERT_EQ(Page::PAGE_STATE_CLOSING_FORWARDS, pxPage->GetPageState());
    EXPECT_FALSE(pxPage->IsAcceptingInput());
}

TEST_F(GUIMenuPageInputTest, BackInputPressesTheBackButtonWithCommandsElseGoesBackWithFlag2)
{
    // Despite the ACCEPT in their names, these two bits together are what sets off the back
    // handling in the first two cases below.
    const u32 BACK_INPUT = KELTO_GUIMENU_ACCEPT_KEY_BIT | KELTO_GUIMENU_ACCEPT_PRESSED_BIT;
    Page* pxPage = OpenPage("Page", Page::PAGE_FLAG_HANDLE_BACK | Page::PAGE_FLAG_BACK_GOES_BACK);
    Page* pxBack = LoadPage("Back");
    pxPage->SetBackMenu(pxBack->GetID(), 0);
    Button* pxButton = AddButton(pxPage, "BackButton");
    pxButton->SetButtonFlag(Button::KELTO_GUIMENU_BUTTON_TRAP_BACK, true);
    AddCommand(pxButton, "GUITest.Record");
    Frame(0.0f);
    // Masked because other result bits may be set too; just the back bit matters here.
    EXPECT_EQ(Page::INPUT_RESULT_BACK, Input(pxPage, BACK_INPUT) & Page::INPUT_RESULT_BACK);
    EXPECT_EQ((std::vector<std::string>{"Record "}), TakeCalls());
    // The button's command took the input, so the page did not go back and its link is still
    // there.
    EXPECT_EQ(pxBack->GetID(), pxPage->GetBackMenu());

    // A back button without commands does not count: the page goes back (the back sound, the
    // back page opens, the link goes).
    Page* pxSecond = OpenPage("Second", Page::PAGE_FLAG_HANDLE_BACK | Page::PAGE_FLAG_BACK_GOES_BACK);
    pxSecond->SetBackMenu(pxBack->GetID(), 0);
    AddButton(pxSecond, "Silent")->SetButtonFlag(Button::KELTO_GUIMENU_BUTTON_TRAP_BACK, true);
    // Drops the sounds played so far, so that the list checked below holds just what the back
    // input caused.
    m_xAudio.TakePlayed();
    EXPECT_EQ(Page::INPUT_RESULT_BACK, Input(pxSecond, BACK_INPUT) & Page::INPUT_RESULT_BACK);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ((std::vector<u32>{BACK}), m_xAudio.TakePlayed());
    EXPECT_EQ(0u, pxSecond->GetBackMenu());
    Frame(0.0f);
    Frame(0.0f);
    EXPECT_TRUE(System::IsMenuPageOpen(pxBack));

    // Without flag 0x2 the back input does nothing, and without 0x100 it is not back input.
    Page* pxThird = OpenPage("Third", Page::PAGE_FLAG_HANDLE_BACK);
    pxThird->SetBackMenu(pxSecond->GetID(), 0);
    EXPECT_EQ(0u, Input(pxThird, BACK_INPUT) & Page::INPUT_RESULT_BACK);
    // The kept link shows that the input was not used up by going back.
    EXPECT_EQ(pxSecond->GetID(), pxThird->GetBackMenu());
}

TEST_F(GUIMenuPageInputTest, APageWaitingForAClosingPageTakesNoInputAndAPageThatIsGoneHoldsNothing)
{
    Kelto_TestSlowPage* pxClosing = OpenPage<Kelto_TestSlowPage>("Closing");
    Page* pxPage = OpenPage("Waiting", Page::PAGE_FLAG_DEFAULT | Page::PAGE_FLAG_KEEPS_WAITING_PAGE);
    Button* pxButton = AddButton(pxPage, "Button", 1);
    // With no active widget, a later choice of the button is proof that the page handled an input.
    pxPage->ClearActiveWidget();
    ASSERT_TRUE(System::CloseMenuPage(pxClosing->GetID(), false));
    Frame(0.0f);
    ASSERT_TRUE(System::IsMenuPageClosing(pxClosing));
    pxPage->SuppressInputUntilClosed(pxClosing);
    EXPECT_TRUE(pxPage->IsInputSuppressed());
    // On a page that takes input, the same empty mask would have made the button active. Here it
    // stays without one.
    EXPECT_EQ(0u, Input(pxPage, 0));
    EXPECT_EQ(nullptr, pxPage->GetActiveWidget());
    // The closing page is unloaded while it is waited for: nothing is read through it.
    ASSERT_TRUE(System::UnloadMenuPage(Hash("Closing"), true));
    // pxClosing dangles from here on, so the test goes on through pxPage alone. A wait for a page
    // that no longer exists counts as over.
    EXPECT_FALSE(pxPage->IsInputSuppressed());
    Input(pxPage, 0);
    EXPECT_EQ(pxButton, pxPage->GetActiveWidget());
}

TEST_F(GUIMenuPageInputTest, ADragFlipsThePageByAScreenAndSettlesOnTheTarget)
{
    System::SetUseCursor(true);
    // The page is 800 wide, and moving on to the right means a negative position. A drag of 480
    // flips on distance alone. A drag of 240 does not and settles back to 0, unless it is released
    // at a speed of -12. The position at release is where the drag itself has left the page,
    // before any settling.
    const struct
    {
        f32 fDragX;
        f32 fSpeedX;
        bool bContentOnTheRight;
        f32 fTarget;
        f32 fPositionAtRelease;
    } axCases[] = {
        {-480.0f, 0.0f, true, -800.0f, -480.0f},
        {-240.0f, -12.0f, true, -800.0f, -240.0f},
        // Nothing past the right edge: the drag is refused and a flick does not flip.
        {-240.0f, -12.0f, false, 0.0f, 0.0f},
        {-240.0f, 0.0f, true, 0.0f, -240.0f},
    };
    for (const auto& c : axCases)
    {
        Page* pxPage = NewPage("Scroll");
        pxPage->SetRect(Kelto_Rect(0, 0, 800, 600));
        Kelto_TestGUIObject* pxStrip = new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, "Strip");
        // 1600 of content on an 800 page leaves one more screen to the right; 800 leaves nothing
        // to scroll to.
        pxStrip->SetRect(Kelto_Rect(0, 0, c.bContentOnTheRight ? 1600.0f : 800.0f, 600));
        pxStrip->SetFollowsPageScroll(true);
        pxPage->AddToThisContainer(pxStrip);
        pxPage->Resize(Kelto_Rect(0, 0, 800, 600));
        pxPage->UpdateScrollLimits();
        ASSERT_EQ(c.bContentOnTheRight, pxPage->CanScrollRight());
        Kelto_GUIMenu_InputData xDrag;
        xDrag.bPointerPressed = true;
        // Press and cursor start at the same point, so the first call begins the drag without
        // moving the page.
        xDrag.xPressPosition = xDrag.xCursor = Kelto_Vector_2(400, 300);
        pxPage->HandleInput(&xDrag);
        EXPECT_TRUE(pxPage->IsScrollDragging());
        // The distance is measured from the press position, so 400 - 480 = -80 is fine although it
        // lies outside the page.
        xDrag.xCursor.x += c.fDragX;
        pxPage->HandleInput(&xDrag);
        EXPECT_FLOAT_EQ(c.fPositionAtRelease, pxPage->GetScrollPosition()) << c.fDragX << " " << c.fSpeedX;
        Kelto_GUIMenu_InputData xRelease;
        xRelease.bPointerReleased = true;
        xRelease.xPointerSpeed = Kelto_Vector_2(c.fSpeedX, 0);
        pxPage->HandleInput(&xRelease);
        EXPECT_FALSE(pxPage->IsScrollDragging());
        EXPECT_FLOAT_EQ(c.fTarget, pxPage->GetScrollTarget()) << c.fDragX << " " << c.fSpeedX;
        // The test made this page with NewPage and deletes it itself at the end of each round.
        delete pxPage;
    }
}

TEST_F(GUIMenuPageInputTest, ASettlingScrollMovesAtTenTimesTheFrameTimeAndARefusedDragLeavesThePosition)
{
    System::SetUseCursor(true);
    // HandleInput takes no time argument; the settling reads the frame time from the timers, which
    // this clock sets.
    Kelto_TestClock xClock;
    Page* pxPage = NewPage("Scroll");
    Kelto_TestGUIObject* pxStrip = new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, "Strip");
    pxStrip->SetRect(Kelto_Rect(0, 0, 1600, 600));
    pxStrip->SetFollowsPageScroll(true);
    pxPage->AddToThisContainer(pxStrip);
    pxPage->Resize(Kelto_Rect(0, 0, 800, 600));
    pxPage->UpdateScrollLimits();
    Kelto_GUIMenu_InputData xDrag;
    xDrag.bPointerPressed = true;
    xDrag.xPressPosition = xDrag.xCursor = Kelto_Vector_2(400, 300);
    pxPage->HandleInput(&xDrag);
    xDrag.xCursor.x -= 480.0f;
    pxPage->HandleInput(&xDrag);
    Kelto_GUIMenu_InputData xNone;
    xNone.bPointerReleased = true;
    pxPage->HandleInput(&xNone);
    ASSERT_FLOAT_EQ(-800.0f, pxPage->GetScrollTarget());
    // The same input is used again below, now without a release, so the following calls just let
    // the scroll settle.
    xNone.bPointerReleased = false;
    xClock.StepFrames(1, 0.05f);
    ASSERT_FLOAT_EQ(0.05f, Kelto_Timers::GetFrameTime());
    pxPage->HandleInput(&xNone);
    // 0.05 * 10 = 0.5 of the remaining way: from -480 towards -800 that is 320 * 0.5 = 160, giving
    // -640.
    EXPECT_FLOAT_EQ(-640.0f, pxPage->GetScrollPosition());
    xClock.StepFrames(1, 0.1f);
    pxPage->HandleInput(&xNone);
    // 0.1 * 10 = 1 covers all that remains, so the page lands on the target exactly and the
    // comparison needs no tolerance.
    EXPECT_EQ(-800.0f, pxPage->GetScrollPosition());

    // One screen to the left now and nothing further right: dragging left more than a tenth of
    // the width leaves the page where it is, and the release does not move it back either.
    ASSERT_FALSE(pxPage->CanScrollRight());
    ASSERT_TRUE(pxPage->CanScrollLeft());
    // Puts the cursor back on the press point, so that the next call starts a new drag with no
    // distance left over from the first.
    xDrag.xCursor = xDrag.xPressPosition;
    pxPage->HandleInput(&xDrag);
    // 160 is a fifth of the 800 width.
    xDrag.xCursor.x -= 160.0f;
    pxPage->HandleInput(&xDrag);
    EXPECT_EQ(-800.0f, pxPage->GetScrollPosition());
    xNone.bPointerReleased = true;
    pxPage->HandleInput(&xNone);
    EXPECT_EQ(-800.0f, pxPage->GetScrollTarget());
    delete pxPage;
}
