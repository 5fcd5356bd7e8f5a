// The button: presses through hot links to pages and widgets, going back, auto-click, the
// time before it shows, one press a frame, its record, and a page read from menu data whose
// auto-click button runs unattended.

#include <gtest/gtest.h>

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_button.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_widgettestsupport.h"

namespace
{
typedef Kelto_GUIMenu_System System;
typedef Kelto_GUIMenu_Menu_Page Page;
typedef Kelto_GUIMenu_Widget_Button Button;
typedef std::vector<std::string> Lines;

// Fixture for the button tests: AddButton() puts a configured button on a page and OpenPage()
// brings a page to its open state. The tests then press the button directly or let Frame() run it,
// and compare what the Take...() helpers give. Taking empties a record, so each check sees just
// what happened since the previous take.
class GUIMenuButtonTest : public GUIMenuWidgetTest
{
protected:
    // A button with one entry of that input mask, hot link and command (none for null).
    Button* AddButton(Page* pxPage, const char* szName, u32 uFlags, u32 uHotLink, const char* szCommand = nullptr,
                      u32 uMask = 16)
    {
        Button* pxButton = AddWidget<Button>(pxPage, szName);
        pxButton->SetButtonFlags(uFlags);
        Kelto_GUIMenu_ButtonSettings_Manager& rxSettings = pxButton->GetButtonSettings();
        // Room for the entry is made before AddButtonSettings() hands it out. The entry answers to
        // uMask, whose default 16 is the bit of ACCEPT, so a plain ACCEPT press finds it.
        rxSettings.AllocateButtonSettings(1);
        Kelto_GUIMenu_ButtonSettings* pxEntry = rxSettings.AddButtonSettings(uMask);
        pxEntry->SetHotLinkID(uHotLink);
        if (szCommand)
        {
            // The slot has to be allocated and the count raised to 1 before command 0 can be
            // fetched and named. Without szCommand the entry keeps no command, and a press runs
            // just its hot link.
            pxEntry->GetCommands().AllocateCommands(1);
            pxEntry->GetCommands().SetActionButtonCount(1);
            pxEntry->GetCommands().GetActionButtonCommandData(0)->SetName(Kelto_String(szCommand));
        }
        return pxButton;
    }
    // Opened, initialised and open.
    Page* OpenPage(const char* szName)
    {
        // A page that was loaded earlier is reused, so a test may load a page first and open it
        // later under the same name.
        Page* pxPage = System::GetMenuPageByID(Hash(szName));
        if (!pxPage)
            pxPage = LoadPage(szName);
        // The checks here are EXPECT and not ASSERT because gtest's ASSERT macros return without a
        // value, which a function returning a Page* cannot do.
        EXPECT_TRUE(System::OpenMenuPage(pxPage->GetID(), true, false));
        // Opening is spread over updates and not over time: two frames of length zero bring the
        // page to STATE_OPEN while its clocks stay where they were. Tests that count seconds rely
        // on this.
        Frame(0.0f);
        Frame(0.0f);
        EXPECT_EQ(Page::STATE_OPEN, pxPage->GetPageState()) << szName;
        return pxPage;
    }
};
} // namespace

TEST_F(GUIMenuButtonTest, AnAcceptPressOpensTheHotLinkedPageWithABackLinkAndClosesItsOwn)
{
    // The target is loaded but not opened, so it is the press that has to open it.
    Page* pxOther = LoadPage("Other");
    Page* pxPage = OpenPage("Menu");
    Button* pxButton = AddButton(pxPage, "Go", Button::KELTO_GUIMENU_BUTTON_CLOSE_ON_CLICK, pxOther->GetID(), "GUITest.Record");
    ASSERT_EQ(pxPage, System::GetFocusedMenuPage());
    // Drops what opening "Menu" logged, so that the page log below holds the lines of the press
    // alone.
    TakeLog();
    pxButton->Press(KELTO_GUIMENU_INPUT_ACCEPT);
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_PRESSED, pxButton->GetCurrentState());
    // The hot link's sound only: the commands run without theirs.
    EXPECT_EQ((std::vector<u32>{ACCEPT}), m_xAudio.TakePlayed());
    EXPECT_EQ((Lines{"Record "}), TakeCalls());
    // The opened page remembers where it was opened from, which is what a going-back button on it
    // would use later.
    EXPECT_EQ(pxPage->GetID(), pxOther->GetBackMenu());
    EXPECT_TRUE(System::IsMenuPageClosing(pxPage->GetID()));
    // Both pages overlap for a while: "Menu" is still closing, and "Other" is open but waits for
    // it. The log shows the same order, open first and close second.
    EXPECT_TRUE(System::IsWaitingToClose(pxOther));
    EXPECT_EQ((Lines{"Open Menu Page (Other)", "Close Menu Page (Menu)"}), TakePageLog());
    // Once the page has gone, the opened one has the focus.
    Frame(0.0f);
    Frame(0.0f);
    EXPECT_EQ(pxOther, System::GetFocusedMenuPage());
    EXPECT_EQ((Lines{"Other"}), ListedPages());
}

TEST_F(GUIMenuButtonTest, AnAutoClickButtonPressesOnceAfterItsTimeOnTheFocusedPageWithoutSound)
{
    Page* pxPage = OpenPage("Menu");
    Button* pxButton = AddButton(pxPage, "Auto", Button::KELTO_GUIMENU_BUTTON_AUTO_CLICK, 0, "GUITest.Record");
    pxButton->SetAutoClickTime(2.0f);
    // The button joined a page that was already initialised, so it missed the page's own notify.
    // It is sent by hand, after the time is set.
    System::SendNotifyToObject(pxButton, 0, KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
    for (int i = 0; i < 3; ++i)
        Frame(0.5f);
    // Three frames of 0.5 s leave the timer at 1.5 s, short of the 2 s set. Halves are exact in
    // binary, so comparing the floats for equality holds. The fourth frame reaches 2.0 and
    // presses.
    EXPECT_EQ(1.5f, pxButton->GetAutoClickTimer());
    EXPECT_TRUE(TakeCalls().empty());
    TakeLog();
    Frame(0.5f);
    EXPECT_EQ((Lines{"Record "}), TakeCalls());
    EXPECT_EQ((Lines{"Auto-click (Auto)"}), TakeLog());
    // Another 2 s pass, enough for a second press if the timer started over. No command runs, so
    // the auto-click happens once.
    for (int i = 0; i < 4; ++i)
        Frame(0.5f);
    EXPECT_TRUE(TakeCalls().empty());
    // Nothing was taken from the audio before, so this covers the whole test: the press that ran
    // the command played no ACCEPT sound.
    EXPECT_TRUE(m_xAudio.TakePlayed().empty());
}

TEST_F(GUIMenuButtonTest, AHotLinkToAWidgetOfTheSamePageMovesTheFocus)
{
    Page* pxPage = OpenPage("Menu");
    Kelto_TestGUIWidget* pxTarget = AddWidget(pxPage, "Target");
    Button* pxButton = AddButton(pxPage, "Go", 0, pxTarget->GetID());
    TakeLog();
    pxButton->Press(KELTO_GUIMENU_INPUT_ACCEPT);
    // Focus moves within the press itself, without a frame in between. The button therefore ends
    // in the unfocusing state and not in the pressed one.
    EXPECT_TRUE(pxTarget->IsFocused());
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING, pxButton->GetCurrentState());
    // A widget's hot link still goes through opening its page. Since that page is open already,
    // this is logged and nothing is opened twice.
    EXPECT_EQ((Lines{"Menu Page already open (Menu)"}), TakePageLog());
    EXPECT_FALSE(System::IsMenuPageClosing(pxPage->GetID()));
    EXPECT_EQ((std::vector<u32>{ACCEPT}), m_xAudio.TakePlayed());
}

TEST_F(GUIMenuButtonTest, AButtonStaysHiddenUntilItsPageHasHadTheFocusForItsTime)
{
    Page* pxPage = OpenPage("Menu");
    Button* pxButton = AddButton(pxPage, "Late", Button::KELTO_GUIMENU_BUTTON_CLOSE_ON_CLICK, 0);
    pxButton->SetTimeBeforeActive(1.5f);
    System::SendNotifyToObject(pxButton, 0, KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
    // Page initialisation hides the button at once, by the flag for failed display conditions, so
    // it is not visible for even one frame before its time has run.
    EXPECT_TRUE(pxButton->IsFlagSet(Kelto_GUIMenu_Root::FLAG_DISPLAY_CONDITIONS_FAILED));
    // A negative value means "not shown yet" and also keeps the loop going. Eight frames leave one
    // to spare: the readings 0, 0.25, 0.5 and so on reach 1.5 in the seventh.
    f32 fShownAt = -1.0f;
    for (int i = 0; i < 8 && fShownAt < 0.0f; ++i)
    {
        // Read before Frame(), because the frame itself moves the focused time on. This is the
        // value the button's update is compared against.
        const f32 fFocused = pxPage->GetFocusedTime();
        Frame(0.25f);
        if (!pxButton->IsFlagSet(Kelto_GUIMenu_Root::FLAG_DISPLAY_CONDITIONS_FAILED))
            fShownAt = fFocused;
    }
    // The update that sees 1.5 s of focus shows it.
    EXPECT_EQ(1.5f, fShownAt);
}

TEST_F(GUIMenuButtonTest, APressFindsOnlyTheEntryOfExactlyItsBits)
{
    Page* pxPage = OpenPage("Menu");
    Button* pxButton = AddButton(pxPage, "Go", 0, 0, "GUITest.Record");
    // The entry's mask is 16. ACCEPT with UP contains that bit but is not equal to it, so no entry
    // matches: the state stays normal and no command runs. No frame passes before the click below,
    // so a press without an entry does not use up the frame.
    pxButton->Press(KELTO_GUIMENU_INPUT_ACCEPT | KELTO_GUIMENU_INPUT_UP);
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_NORMAL, pxButton->GetCurrentState());
    EXPECT_TRUE(TakeCalls().empty());
    // A cursor click counts as ACCEPT.
    pxButton->Press(KELTO_GUIMENU_INPUT_CURSOR_CLICK);
    EXPECT_EQ((Lines{"Record "}), TakeCalls());
    EXPECT_EQ((std::vector<u32>{ACCEPT}), m_xAudio.TakePlayed());
}

TEST_F(GUIMenuButtonTest, GoingBackWithoutABackLinkPlaysBackAndOpensNothing)
{
    Page* pxPage = OpenPage("Menu");
    Button* pxButton = AddButton(pxPage, "Back", Button::KELTO_GUIMENU_BUTTON_GO_BACK, 0);
    // No page was set as back link. The BACK sound is played all the same, and the list still
    // holds "Menu" alone because no other page was opened.
    pxButton->Press(KELTO_GUIMENU_INPUT_ACCEPT);
    EXPECT_EQ((std::vector<u32>{BACK}), m_xAudio.TakePlayed());
    EXPECT_EQ((Lines{"Menu"}), ListedPages());
    // The page closes on going back (its flag 0x4), with its closing-backwards transition.
    EXPECT_EQ(Kelto_GUIMenu_Root::PAGE_STATE_CLOSING_BACKWARDS, pxPage->GetPageState());

    // With a back link the back page opens and waits for this one.
    Page* pxFirst = OpenPage("First");
    Page* pxSecond = OpenPage("Second");
    // The link is kept as the page's ID, so it still works after "First" has been closed below.
    pxSecond->SetBackLink(pxFirst->GetID(), 0);
    // "First" is closed and given a frame to go. When it is found open further down, the press
    // must have opened it.
    System::CloseMenuPage(pxFirst->GetID(), true);
    Frame(0.0f);
    Button* pxBack = AddButton(pxSecond, "Back", Button::KELTO_GUIMENU_BUTTON_GO_BACK, 0);
    pxBack->Press(KELTO_GUIMENU_INPUT_ACCEPT);
    EXPECT_TRUE(System::IsMenuPageOpen(pxFirst->GetID()));
    // A page reached by going back opens with its transition reversed, and like a page opened
    // forwards it waits until the other one has closed.
    EXPECT_TRUE(pxFirst->IsReverseTransition());
    EXPECT_TRUE(System::IsWaitingToClose(pxFirst));
    // Going back uses up the link: "Second" no longer points to "First" afterwards.
    EXPECT_EQ(0u, pxSecond->GetBackMenu());
}

TEST_F(GUIMenuButtonTest, OnlyOnePageTakesAPressInAFrame)
{
    Page* pxA = OpenPage("A");
    Page* pxB = OpenPage("B");
    // The two buttons run different commands, so the recorded calls tell whose press was taken.
    Button* pxButtonA = AddButton(pxA, "Go", 0, 0, "GUITest.Record");
    Button* pxButtonB = AddButton(pxB, "Go", 0, 0, "GUITest.Say");
    pxButtonA->Press(KELTO_GUIMENU_INPUT_ACCEPT);
    // This press comes in the same frame as the one on page A and is dropped: "Say" does not run
    // and the button stays in its normal state. It is not kept for later either, since "Say" runs
    // once after the next press.
    pxButtonB->Press(KELTO_GUIMENU_INPUT_ACCEPT);
    EXPECT_EQ((Lines{"Record "}), TakeCalls());
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_NORMAL, pxButtonB->GetCurrentState());
    // The next frame starts without a pressed page.
    Frame(0.0f);
    pxButtonB->Press(KELTO_GUIMENU_INPUT_ACCEPT);
    EXPECT_EQ((Lines{"Say "}), TakeCalls());
}

TEST_F(GUIMenuButtonTest, HotLinksToItsOwnPageOrToNoObjectAreReported)
{
    Page* pxPage = OpenPage("Menu");
    // The button asks to close its page on a click, yet a hot link to that very page is reported
    // and the page stays open. Otherwise the press would close the page it had just been told to
    // activate.
    Button* pxSelf = AddButton(pxPage, "Self", Button::KELTO_GUIMENU_BUTTON_CLOSE_ON_CLICK, pxPage->GetID());
    pxSelf->Press(KELTO_GUIMENU_INPUT_ACCEPT);
    EXPECT_NE(std::string::npos,
              TakeReports().find("The hotlink set in Self on Menu Page Menu is set to activate the same menu page."));
    EXPECT_FALSE(System::IsMenuPageClosing(pxPage->GetID()));
    // A new frame, so that the press on "Lost" does not share one with the press on "Self".
    Frame(0.0f);
    // No loaded object has this ID. The failed search also cancels the close, so the player is not
    // left without a page.
    Button* pxLost = AddButton(pxPage, "Lost", Button::KELTO_GUIMENU_BUTTON_CLOSE_ON_CLICK, 0xBEEF);
    pxLost->Press(KELTO_GUIMENU_INPUT_ACCEPT);
    EXPECT_NE(std::string::npos, TakeReports().find("Failed to find hotlinked menu (ID: 0xBEEF)"));
    EXPECT_FALSE(System::IsMenuPageClosing(pxPage->GetID()));
}

TEST_F(GUIMenuButtonTest, TheRecordReadsItsFieldsByVersion)
{
    // One record to read and what must come out of it. uMask is written to version 4 records
    // alone. An uEntryMask of 0 skips the lookup of an entry, and an empty szCommand means that no
    // command is expected.
    struct Case
    {
        u32 uVersion;
        u32 uMask;
        u32 uEntryMask;
        u32 uHotLink;
        bool bHotKey;
        const char* szCommand;
    };
    const Case axCases[] = {
        // Version 4 keeps its old hot link in the entry of its input mask.
        {4, 16, 16, 0x1234, false, ""},
        {4, 0x4000, 0x4000, 0x1234, true, ""},
        // Version 1 holds the command of the ACCEPT entry; its old hot link is not used.
        {1, 16, 16, 0, false, "GUITest.Record"},
        {5, 16, 0, 0, false, ""},
    };
    for (const Case& c : axCases)
    {
        Page* pxPage = LoadPage("Page");
        System::SetLoadingPage(pxPage);
        Button* pxButton = new Button;
        Kelto_TestBytes x;
        // The record is built in reading order: the common child and widget blocks, a zero, the
        // old hot link up to version 4, the flags, then the parts that depend on the version. A
        // field in the wrong place would shift everything after it.
        x.Bytes(Kelto_TestGUIChildRootBlock("Button").Get()).Bytes(Kelto_TestGUIWidgetBlock(Kelto_TestGUIWidgetFields()).Get());
        x.U32(0);
        if (c.uVersion <= 4)
            x.U32(0x1234);
        x.U32(Button::KELTO_GUIMENU_BUTTON_CLOSE_ON_CLICK);
        if (c.uVersion == 1)
            x.Bytes(Kelto_TestGUICommandBlock("GUITest.Record", "").Get());
        // From version 2 on the list of entries stands here, written with a count of zero. An
        // entry found in the version 4 cases can therefore come just from the old hot link and the
        // mask at the end.
        if (c.uVersion >= 2)
            x.U32(2).U32(0);
        if (c.uVersion >= 3)
            x.F32(1.5f).F32(2.5f);
        if (c.uVersion == 4)
            x.U32(c.uMask).U32(0);
        // Starts at a value that cannot pass for success. Zero afterwards shows that it was set
        // and that the reader took the record to its last byte.
        u32 uLeft = 99;
        EXPECT_TRUE(Kelto_TestGUIRead(
            x, [&](Kelto_Chunk_Stream& rxStream) { return pxButton->ReadFromChunkStream(rxStream, pxPage, c.uVersion); },
            &uLeft))
            << c.uVersion;
        System::SetLoadingPage(nullptr);
        EXPECT_EQ(0u, uLeft) << c.uVersion;
        Kelto_GUIMenu_ButtonSettings* pxEntry = c.uEntryMask ? pxButton->GetButtonSettings().FindButtonSettings(c.uEntryMask) : nullptr;
        EXPECT_EQ(c.uEntryMask != 0, pxEntry != nullptr) << c.uVersion;
        if (pxEntry)
        {
            EXPECT_EQ(c.uHotLink, pxEntry->GetHotLinkID()) << c.uVersion;
            Kelto_GUIMenu_ConsoleCmd* pxCommand =
                pxEntry->GetCommands().GetActionButtonCount() ? pxEntry->GetCommands().GetActionButtonCommandData(0) : nullptr;
            // A missing command and a null name both count as the empty string, so one comparison
            // serves every case.
            EXPECT_STREQ(c.szCommand, pxCommand && pxCommand->GetName().GetString() ? pxCommand->GetName().GetString() : "")
                << c.uVersion;
        }
        EXPECT_EQ(c.bHotKey, pxButton->IsButtonFlagSet(Button::KELTO_GUIMENU_BUTTON_HOT_KEY)) << c.uVersion;
        EXPECT_EQ(c.uVersion >= 3 ? 1.5f : 0.0f, pxButton->GetTimeBeforeActive()) << c.uVersion;
        // The page goes before the next case loads "Page" again under the same ID.
        System::UnloadMenuPage(pxPage->GetID(), true);
    }
    EXPECT_EQ(std::string(), TakeReports());
}

// ---------------------------------------------------------------------------------------------
// A page read from menu data and opened from the console runs its auto-click button unattended.

namespace
{
// Reads a "UIMP" chunk holding one page block; answers the reader's result.
bool ReadButtonPageChunk(const Kelto_TestGUIPageFields& f)
{
    Kelto_TestBytes xBody;
    xBody.U32(15).U32(KELTO_GUIMENU_TYPEID_MENUPAGE).Bytes(Kelto_TestGUIPageBlock(f).Get());
    // Stays false if the chunk never reaches the callback, so a chunk that was not delivered
    // counts as a failed read.
    bool bResult = false;
    Kelto_TestReadChunk(xBody.AsChunk(KELTO_CHUNK_ID('U', 'I', 'M', 'P'), 0, 0), [&](Kelto_Chunk_Stream& rxStream, const u32* puHeader) {
        Kelto_Chunk_GUIMenu xRecord;
        // The record object is filled from the raw header words first. Process() then reads the
        // body from the stream.
        std::memcpy(&xRecord, puHeader, sizeof(xRecord));
        bResult = xRecord.Process(rxStream);
    });
    return bResult;
}
} // namespace

TEST_F(GUIMenuButtonTest, AnOpenedPagesAutoClickButtonOpensItsHotLinkAndClosesThePage)
{
    // The target page is read first, so that it exists when the button's hot link looks for it.
    Kelto_TestGUIPageFields xSecond;
    xSecond.szName = "ServerPage2";
    ASSERT_TRUE(ReadButtonPageChunk(xSecond));

    Kelto_TestGUIWidgetFields xWidget;
    Kelto_TestGUIRootFields xRoot;
    xRoot.szName = "AutoButton";
    xRoot.uPathHash = Hash("ServerPage/AutoButton");
    Kelto_TestBytes xButton;
    // This is the version 5 form from the test above: no old hot link, no single command block
    // after the flags, and no mask at the end.
    xButton.U32(5).U32(KELTO_GUIMENU_TYPEID_WIDGET_BUTTON).Bytes(Kelto_TestGUIRootBlock(xRoot).Get());
    xButton.Bytes(Kelto_TestGUIWidgetBlock(xWidget).Get()).U32(0);
    xButton.U32(Button::KELTO_GUIMENU_BUTTON_AUTO_CLICK | Button::KELTO_GUIMENU_BUTTON_CLOSE_ON_CLICK);
    // One ACCEPT entry hot-linking the second page, with one command.
    xButton.U32(2).U32(1).U32(Hash("ServerPage2")).U32(16).U32(0).U32(1);
    xButton.Bytes(Kelto_TestGUICommandBlock("GUITest.Record", "3").Get());
    // The button is active at once and clicks after half a second.
    xButton.F32(0.0f).F32(0.5f);
    Kelto_TestGUIPageFields xFirst;
    xFirst.szName = "ServerPage";
    xFirst.szDeInit = "GUITest.Say";
    xFirst.pxChildRecords = &xButton;
    xFirst.uChildRecordCount = 1;
    ASSERT_TRUE(ReadButtonPageChunk(xFirst));
    // The widget is found by the hash of its path, page name and widget name joined by a slash.
    // The cast shows that the type ID in the record produced a button.
    ASSERT_NE(nullptr, dynamic_cast<Button*>(System::FindWidgetByID(Hash("ServerPage/AutoButton"))));
    EXPECT_EQ(std::string(), TakeReports());

    TakeLog();
    Run("GUIMenu.OpenPage ServerPage");
    // Eight frames make 2 s, which covers the 0.5 s until the click and leaves time for the first
    // page to close and be removed.
    for (int i = 0; i < 8; ++i)
        Frame(0.25f);
    const Lines asLog = TakeLog();
    // The order matters as much as the lines: the second page opens before the first one closes,
    // and the deinit command runs before the first page leaves the render list. The count of 1 is
    // the second page.
    const Lines asExpected = {"Open Menu Page (ServerPage)",
                              "AddMenuPageToRenderUpdateList (ServerPage)",
                              "Auto-click (AutoButton)",
                              "Open Menu Page (ServerPage2)",
                              "AddMenuPageToRenderUpdateList (ServerPage2)",
                              "Close Menu Page (ServerPage)",
                              "Call Deinit Command (GUITest.Say) for Page (ServerPage)",
                              "Update() deactivate page (ServerPage)",
                              "RemoveMenuPageFromRenderUpdateList (ServerPage) Count = (1)",
                              "CleanUpRenderUpdateList"};
    EXPECT_EQ(asExpected, asLog);
    EXPECT_EQ((Lines{"Record 3", "Say "}), TakeCalls());
    // Page IDs are unsigned hashes while the console variable is an int, hence the cast.
    EXPECT_EQ((int)Hash("ServerPage2"), Kelto_CommandConsole::GetVar_Int("GUIMenu.FocusedPage"));
    EXPECT_EQ((Lines{"ServerPage2"}), ListedPages());
}
