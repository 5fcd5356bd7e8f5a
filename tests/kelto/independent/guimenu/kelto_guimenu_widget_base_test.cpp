// The widget base: navigation with its sounds, the exit search, notify delivery, the widget
// states and their events, input, the WIDGET_BASE block and clipping.

#include <gtest/gtest.h>

#include "tests/kelto/independent/guimenu/kelto_guimenu_widgettestsupport.h"

namespace
{
typedef Kelto_GUIMenu_System System;
typedef Kelto_TestGUIWidget Widget;
typedef Kelto_GUIMenu_Menu_Page Page;
// Notifies in the order received, each written as its type and second value: a value change
// carrying 9 reads "1:9".
typedef std::vector<std::string> Lines;
} // namespace

TEST_F(GUIMenuWidgetTest, NavigationMovesByTheFirstDirectionAndPlaysItsSound)
{
    struct Case
    {
        const char* szName;
        // Exits of the widget by index (LEFT, RIGHT, UP, DOWN): 'T' the target, 'S' itself, '-' none.
        const char* szExits;
        u32 uInput;
        // A bit mask of the sounds this widget keeps quiet: 1 silences the navigation sound and 16
        // the error sound. The navigation result stays the same either way.
        s32 iSilenced;
        // The direction that was followed, or 0 when the widget did not navigate. UP and LEFT
        // together with just an UP exit give UP alone, without an error for LEFT.
        u32 uResult;
        // The error sound needs some other exit to exist: pressing UP plays it when LEFT and RIGHT
        // lead somewhere, while a widget with no exits stays silent.
        std::vector<u32> auSounds;
        bool bTargetFocused;
    };
    const Case axCases[] = {
        {"left and right only, UP pressed", "TT--", KELTO_GUIMENU_INPUT_UP, 0, 0, {ERROR}, false},
        {"the error silenced by bit 4", "TT--", KELTO_GUIMENU_INPUT_UP, 16, 0, {}, false},
        {"no exits at all", "----", KELTO_GUIMENU_INPUT_UP, 0, 0, {}, false},
        {"UP with LEFT moves UP", "--T-", KELTO_GUIMENU_INPUT_UP | KELTO_GUIMENU_INPUT_LEFT, 0, KELTO_GUIMENU_INPUT_UP,
         {NAVIGATE}, true},
        {"navigate silenced by bit 0", "--T-", KELTO_GUIMENU_INPUT_UP, 1, KELTO_GUIMENU_INPUT_UP, {}, true},
        {"an exit to itself", "--S-", KELTO_GUIMENU_INPUT_UP, 0, KELTO_GUIMENU_INPUT_UP, {NAVIGATE}, false},
    };
    for (const Case& c : axCases)
    {
        Page* pxPage = LoadPage("Page");
        Widget* pxWidget = AddWidget(pxPage, "Widget");
        Widget* pxTarget = AddWidget(pxPage, "Target");
        if (c.iSilenced)
            Silence(pxWidget, c.iSilenced);
        // An ID of 0 means no exit. The index follows the order LEFT, RIGHT, UP, DOWN of the case
        // string.
        for (u32 u = 0; u < 4; ++u)
            pxWidget->SetNavExitID(u, c.szExits[u] == 'T' ? pxTarget->GetID() : (c.szExits[u] == 'S' ? pxWidget->GetID() : 0));
        EXPECT_EQ(c.uResult, pxWidget->Navigate(c.uInput)) << c.szName;
        EXPECT_EQ(c.auSounds, m_xAudio.TakePlayed()) << c.szName;
        EXPECT_EQ(c.bTargetFocused, pxTarget->IsFocused()) << c.szName;
        // The widget itself is told it lost the focus only when the focus went elsewhere.
        EXPECT_EQ(c.bTargetFocused ? Lines{"5:0"} : Lines{}, pxWidget->TakeNotifies()) << c.szName;
        // The page goes away with its widgets, so the next case can load the same names again and
        // starts without focus left over from this one.
        System::UnloadMenuPage(pxPage->GetID(), true);
    }
}

TEST_F(GUIMenuWidgetTest, TheExitSearchSkipsWidgetsThatCannotTakeFocus)
{
    Page* pxPage = LoadPage("Page");
    Widget* pxStart = AddWidget(pxPage, "Start");
    // Two unselectable widgets naming each other: no target.
    Widget* pxA = AddWidget(pxPage, "A");
    Widget* pxB = AddWidget(pxPage, "B");
    pxA->SetSelectable(false);
    pxB->SetSelectable(false);
    // Start leads to A, A to B and B back to A. The search has to notice that it goes round in a
    // circle and answer 0 instead of following the links for ever.
    pxA->SetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_UP, pxB->GetID());
    pxB->SetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_UP, pxA->GetID());
    pxStart->SetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_UP, pxA->GetID());
    EXPECT_EQ(0u, pxStart->GetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_UP));

    // A chain of 65 unselectable widgets ends on the 65th.
    std::vector<Widget*> apxChain;
    // Seventy widgets are more than the search follows, so its limit ends it and not the end of
    // the chain.
    for (u32 u = 0; u < 70; ++u)
    {
        apxChain.push_back(AddWidget(pxPage, ("Chain" + std::to_string(u)).c_str()));
        apxChain.back()->SetSelectable(false);
    }
    // The last widget is left without an exit, as there is nothing after it to link to.
    for (u32 u = 0; u + 1 < apxChain.size(); ++u)
        apxChain[u]->SetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_DOWN, apxChain[u + 1]->GetID());
    pxStart->SetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_DOWN, apxChain[0]->GetID());
    // Index 64 is the 65th widget. It cannot take focus either, so an answer from a very long
    // chain is not proof that the widget is selectable.
    EXPECT_EQ(apxChain[64]->GetID(), pxStart->GetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_DOWN));

    // An always-selectable widget is taken though it is not selectable.
    apxChain[3]->SetAlwaysSelectable(true);
    // The search passes the three unselectable widgets at indices 0 to 2 and ends here, long
    // before its limit.
    EXPECT_EQ(apxChain[3]->GetID(), pxStart->GetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_DOWN));
    // Neither the circle nor the overlong chain counts as a broken link, so nothing has been
    // reported up to this point.
    EXPECT_EQ(std::string(), TakeReports());

    // A broken link is reported and its ID answered.
    pxStart->SetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_LEFT, 0xDEAD);
    // The answered ID belongs to no widget, so a caller must be ready for a lookup of it to find
    // nothing.
    EXPECT_EQ(0xDEADu, pxStart->GetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_LEFT));
    EXPECT_NE(std::string::npos, TakeReports().find("broken navigation link in widget Start on menu page Page"));
    // An index past the exits is reported and gives none.
    EXPECT_EQ(0u, pxStart->GetNavExitID(4));
    EXPECT_NE(std::string::npos, TakeReports().find("uExit >= KELTO_GUIMENU_UI_NAV_EXIT_MAX"));
}

TEST_F(GUIMenuWidgetTest, ANotifyWithoutTargetReachesEveryDescendantAndAnAddressedOneStopsAtItsWidget)
{
    Page* pxPage = LoadPage("Page");
    Widget* pxTop = AddWidget(pxPage, "Top");
    Widget* pxChild = AddWidget(pxTop, "Child");
    Widget* pxGrandChild = AddWidget(pxChild, "GrandChild");
    Widget* pxSibling = AddWidget(pxTop, "Sibling");

    Kelto_Message_GUIMenu_Notify xNotify;
    // No target is set, which is what lets the notify run through the whole tree from Top down,
    // including Sibling after Child's branch is done.
    xNotify.uType = KELTO_GUIMENU_NOTIFY_VALUE_CHANGED;
    xNotify.uValue2 = 9;
    pxTop->Whisper(&xNotify);
    // Taking the notifies also empties each widget's list, so the addressed notify below is
    // checked against empty lists.
    for (Widget* px : {pxTop, pxChild, pxGrandChild, pxSibling})
        EXPECT_EQ((Lines{"1:9"}), px->TakeNotifies()) << px->GetName().GetString();

    // Addressed to the child: the child handles it (focus is handled), nothing below or after it.
    System::SendNotify(pxChild->GetID(), 0, KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
    EXPECT_TRUE(pxTop->TakeNotifies().empty());
    EXPECT_EQ((Lines{"4:0"}), pxChild->TakeNotifies());
    EXPECT_TRUE(pxGrandChild->TakeNotifies().empty());
    EXPECT_TRUE(pxSibling->TakeNotifies().empty());
    EXPECT_TRUE(pxChild->IsFocused());
}

TEST_F(GUIMenuWidgetTest, StatesLastOneUpdateAndPageInitialisationReturnsToNormal)
{
    Page* pxPage = LoadPage("Page");
    Widget* pxWidget = AddWidget(pxPage, "Widget");

    // The first page initialisation raises only NORMAL's enter event.
    System::SendNotifyToObject(pxWidget, 0, KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
    // Entering and leaving a state have separate events: 3 and 4 for NORMAL, 7 and 8 for FOCUSING,
    // 11 and 12 for FOCUSED. The lists below are made of these pairs.
    EXPECT_EQ((std::vector<u32>{3}), pxWidget->TakeEvents());

    System::SendNotifyToObject(pxWidget, 0, KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_FOCUSING, pxWidget->GetCurrentState());
    // The exit event of the old state comes before the enter event of the new one: 4 leaves
    // NORMAL, then 7 enters FOCUSING.
    EXPECT_EQ((std::vector<u32>{4, 7}), pxWidget->TakeEvents());
    // FOCUSING is a passing state: one update moves it on to FOCUSED, whatever the time step.
    // FOCUSED then stays through further updates without raising anything.
    pxWidget->Update(0.1f);
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_FOCUSED, pxWidget->GetCurrentState());
    EXPECT_EQ((std::vector<u32>{8, 11}), pxWidget->TakeEvents());
    pxWidget->Update(0.1f);
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_FOCUSED, pxWidget->GetCurrentState());
    EXPECT_TRUE(pxWidget->TakeEvents().empty());

    // A later initialisation leaves FOCUSED (12) and enters NORMAL (3).
    System::SendNotifyToObject(pxWidget, 0, KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
    EXPECT_EQ((std::vector<u32>{12, 3}), pxWidget->TakeEvents());
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_NORMAL, pxWidget->GetCurrentState());

    // While DISABLED the focus handlers do not run, but the focus flag follows.
    pxWidget->SetState(KELTO_GUIMENU_WIDGET_STATE_DISABLED);
    // Drops the events raised by the change to DISABLED, which this test does not compare.
    pxWidget->TakeEvents();
    System::SendNotifyToObject(pxWidget, 0, KELTO_GUIMENU_NOTIFY_FOCUS_LOST, 0, 0);
    System::SendNotifyToObject(pxWidget, 0, KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
    EXPECT_TRUE(pxWidget->IsFocused());
    // Had the gained-focus handler run, the state would now be FOCUSING, as it was earlier in this
    // test.
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_DISABLED, pxWidget->GetCurrentState());
}

TEST_F(GUIMenuWidgetTest, ButtonBitsBecomeAnInputNotifyOnlyWhenNothingNavigated)
{
    Page* pxPage = LoadPage("Page");
    Widget* pxWidget = AddWidget(pxPage, "Widget");
    Widget* pxUp = AddWidget(pxPage, "Up");
    pxWidget->SetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_UP, pxUp->GetID());

    Kelto_GUIMenu_InputData xInput;
    xInput.uInputBits = KELTO_GUIMENU_INPUT_UP | KELTO_GUIMENU_INPUT_ACCEPT;
    // UP navigates, so it alone is answered and ACCEPT is dropped for this call. The one notify
    // the widget gets is the lost focus, not an input.
    EXPECT_EQ(KELTO_GUIMENU_INPUT_UP, pxWidget->HandleInput(&xInput));
    EXPECT_EQ((Lines{"5:0"}), pxWidget->TakeNotifies());

    xInput.uInputBits = KELTO_GUIMENU_INPUT_ACCEPT | 0x20000;
    // 0x20000 is missing from both the answer and the notify, so bits that are not button bits are
    // filtered out. The 16 in the notify is ACCEPT.
    EXPECT_EQ(KELTO_GUIMENU_INPUT_ACCEPT, pxWidget->HandleInput(&xInput));
    EXPECT_EQ((Lines{"3:16"}), pxWidget->TakeNotifies());

    // A cursor click inside the widget counts; the cursor position is the screen's.
    pxWidget->Resize(Kelto_Rect(10, 10, 50, 50));
    xInput.uInputBits = KELTO_GUIMENU_INPUT_CURSOR_CLICK;
    xInput.bHasCursor = true;
    xInput.xCursor = Kelto_Vector_2(20, 20);
    EXPECT_EQ(KELTO_GUIMENU_INPUT_CURSOR_CLICK, pxWidget->HandleInput(&xInput));
    EXPECT_EQ((Lines{"3:1073741824"}), pxWidget->TakeNotifies());
}

TEST_F(GUIMenuWidgetTest, TheWidgetBlockReadsTheFieldsOfItsVersion)
{
    struct Case
    {
        Kelto_TestGUIWidgetFields f;
        bool bRead;
        const char* szFocus;
        bool bSelectable;
        bool bAlways;
    };
    // One case for each version from 0 to 3, all given the same fields. What differs is which of
    // them the version stores and which therefore stay at the widget's defaults.
    Case axCases[4];
    for (u32 v = 0; v < 4; ++v)
    {
        Kelto_TestGUIWidgetFields& f = axCases[v].f;
        f.uVersion = v;
        // The first and the last exit get different values, so a reader that starts too early or
        // takes too few exits would show up in one of them.
        f.auExits[0] = 11;
        f.auExits[3] = 44;
        f.szFocus = "GUITest.Record";
        f.bSelectable = false;
        f.bAlwaysSelectable = true;
        axCases[v].bRead = true;
        // The focus command is stored from version 2 on; older blocks leave it empty.
        axCases[v].szFocus = v >= 2 ? "GUITest.Record" : "";
        // Selectable is stored from version 1 on. Version 0 cannot carry the false set above, so
        // the widget stays selectable by default.
        axCases[v].bSelectable = v < 1;
        axCases[v].bAlways = v >= 3;
    }
    for (const Case& c : axCases)
    {
        Page* pxPage = LoadPage("Page");
        System::SetLoadingPage(pxPage);
        Widget* pxWidget = new Widget("Reader");
        Kelto_TestBytes x;
        x.Bytes(Kelto_TestGUIChildRootBlock("Reader").Get()).Bytes(Kelto_TestGUIWidgetBlock(c.f).Get());
        // Starts away from 0, so the later check proves that the count was written and that the
        // block was read to its end.
        u32 uLeft = 99;
        EXPECT_EQ(c.bRead, Kelto_TestGUIRead(
                               x, [&](Kelto_Chunk_Stream& rxStream) { return pxWidget->ReadFromChunkStream(rxStream, pxPage, 0); },
                               &uLeft))
            << c.f.uVersion;
        System::SetLoadingPage(nullptr);
        EXPECT_EQ(0u, uLeft) << c.f.uVersion;
        EXPECT_EQ(11u, pxWidget->GetStoredNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_LEFT)) << c.f.uVersion;
        EXPECT_EQ(44u, pxWidget->GetStoredNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_DOWN)) << c.f.uVersion;
        // A widget without a focus command may have a null name, which is turned into an empty
        // string because EXPECT_STREQ treats null and "" as different.
        EXPECT_STREQ(c.szFocus, pxWidget->GetFocusCommand().GetName().GetString() ? pxWidget->GetFocusCommand().GetName().GetString() : "")
            << c.f.uVersion;
        // The always flag is taken out of the comparison, so the version 3 case holds whether or
        // not IsSelectable counts that flag.
        EXPECT_EQ(c.bSelectable, pxWidget->IsSelectable() && !pxWidget->IsAlwaysSelectable()) << c.f.uVersion;
        EXPECT_EQ(c.bAlways, pxWidget->IsAlwaysSelectable()) << c.f.uVersion;
        EXPECT_EQ(pxWidget, System::FindWidgetByID(pxWidget->GetID())) << c.f.uVersion;
        System::UnloadMenuPage(pxPage->GetID(), true);
        // Reading makes the widget findable by ID, and unloading its page has to undo that. The ID
        // is hashed from the path "Page/Reader" here, since the widget must not be used after the
        // unload.
        EXPECT_EQ(nullptr, System::FindWidgetByID(Kelto_GetHashID("Page/Reader"))) << c.f.uVersion;
    }
    EXPECT_EQ(std::string(), TakeReports());

    // A newer block is reported; what follows it cannot be placed, so the read fails and the
    // widget keeps its defaults.
    Page* pxPage = LoadPage("Page");
    System::SetLoadingPage(pxPage);
    Widget* pxWidget = new Widget("Reader");
    Kelto_TestGUIWidgetFields f;
    f.uVersion = 4;
    f.auExits[0] = 11;
    Kelto_TestBytes x;
    x.Bytes(Kelto_TestGUIChildRootBlock("Reader").Get()).Bytes(Kelto_TestGUIWidgetBlock(f).Get());
    EXPECT_FALSE(Kelto_TestGUIRead(x, [&](Kelto_Chunk_Stream& rxStream) { return pxWidget->ReadFromChunkStream(rxStream, pxPage, 0); }));
    System::SetLoadingPage(nullptr);
    EXPECT_NE(std::string::npos, TakeReports().find("Unrecognised GUI Menu ROOT chunk version '4'"));
    // The block carried 11 for this exit, so 0 shows that nothing was taken from it before the
    // version was refused.
    EXPECT_EQ(0u, pxWidget->GetStoredNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_LEFT));
}

TEST_F(GUIMenuWidgetTest, TheClipRectangleIsTheOverlapWithTheParentsOrEmptyAtItsCorner)
{
    struct Case
    {
        const char* szName;
        Kelto_Rect xParent;
        // Given in the same coordinates as the parent's rectangle, not relative to it: a child at
        // 0 to 20 down lies above a parent that starts at 40.
        Kelto_Rect xOwn;
        Kelto_Rect xClip;
    };
    const Case axCases[] = {
        {"overlapping", Kelto_Rect(0, 0, 100, 100), Kelto_Rect(50, 20, 150, 80), Kelto_Rect(50, 20, 100, 80)},
        {"inside", Kelto_Rect(0, 0, 100, 100), Kelto_Rect(10, 10, 20, 20), Kelto_Rect(10, 10, 20, 20)},
        {"right of it", Kelto_Rect(0, 0, 100, 100), Kelto_Rect(150, 10, 200, 20), Kelto_Rect(0, 0, 0, 0)},
        {"above it", Kelto_Rect(30, 40, 100, 100), Kelto_Rect(30, 0, 60, 20), Kelto_Rect(30, 40, 30, 40)},
    };
    for (const Case& c : axCases)
    {
        Page* pxPage = LoadPage("Page");
        Widget* pxParent = AddWidget(pxPage, "Parent");
        Widget* pxChild = AddWidget(pxParent, "Child");
        pxParent->Resize(c.xParent);
        pxChild->Resize(c.xOwn);
        Kelto_Rect xClip;
        // The answer is true even when nothing overlaps. A caller recognises that case by a
        // rectangle of no size at the parent's top left corner, such as 30, 40, 30, 40.
        EXPECT_TRUE(pxChild->GetClipRect(xClip)) << c.szName;
        EXPECT_EQ(c.xClip.x0, xClip.x0) << c.szName;
        EXPECT_EQ(c.xClip.y0, xClip.y0) << c.szName;
        EXPECT_EQ(c.xClip.x1, xClip.x1) << c.szName;
        EXPECT_EQ(c.xClip.y1, xClip.y1) << c.szName;
        System::UnloadMenuPage(pxPage->GetID(), true);
    }
}

TEST_F(GUIMenuWidgetTest, AWidgetDrawsTheChildrenOfItsStateWithItsStateAdded)
{
    Page* pxPage = LoadPage("Page");
    Widget* pxWidget = AddWidget(pxPage, "Widget");
    Kelto_TestGUIObject* pxNormal = new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, "Normal");
    Kelto_TestGUIObject* pxFocused = new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, "Focused");
    pxWidget->AddToThisContainer(pxNormal);
    pxWidget->AddToThisContainer(pxFocused);
    // Clears the low eight state bits first, so that the one flag set next is the only one of them
    // that decides when this child is drawn.
    pxNormal->SetFlag(0xFF, false);
    pxNormal->SetFlag(KELTO_GUIMENU_WIDGET_STATE_NORMAL, true);
    pxFocused->SetFlag(0xFF, false);
    pxFocused->SetFlag(KELTO_GUIMENU_WIDGET_STATE_FOCUSED, true);
    // The parent's state word is 0x2000 and the widget, being NORMAL, adds 0x2. The child
    // therefore receives 0x2002, and the one flagged for FOCUSED is not drawn.
    pxWidget->Render(0x2000);
    EXPECT_EQ((std::vector<u32>{0x2002}), pxNormal->m_auRendered);
    EXPECT_TRUE(pxFocused->m_auRendered.empty());
    // A parent already drawing in this state is reported, and the child drawn anyway.
    pxWidget->Render(0x2002);
    EXPECT_NE(std::string::npos, TakeReports().find("widget state overlaps with parent"));
    // One draw from each of the two calls: the overlap costs a report but not the picture.
    EXPECT_EQ(2u, pxNormal->m_auRendered.size());
}
