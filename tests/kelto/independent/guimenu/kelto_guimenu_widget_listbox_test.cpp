// The list box: its record, templates and children, the population pass with its selection,
// the single-entry view, and input and scrolling (key repeat, ends of the list, wrap, one long
// entry, the animation speed, cursor clicks, the scroll keys, and the arrows' and bar's own state bits).

#include <gtest/gtest.h>

#include <cmath>

#include "kelto/independent/guimenu/kelto_guimenu_path.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_listboxtestsupport.h"

namespace
{
const u32 LB_DOWN = KELTO_GUIMENU_INPUT_DOWN;
// The key repeat test sends this on every frame after the first push, in place of LB_DOWN. The
// list also sets it in its result on a frame that steps, even when the push itself came as
// LB_DOWN.
const u32 LB_DOWN_HELD = 0x10000;
const u32 LB_UP = KELTO_GUIMENU_INPUT_UP;

// Runs one input frame. HandleInput takes no time of its own, so the delta is set on the list
// first, and the repeat delay counts with it. Passing 0 for the bits stands for no key pressed: it
// resets the repeat, so the tests put it between two pushes that must each step at once. Update is
// not run here, so a new target is set but the view does not move towards it yet.
u32 ListBoxPress(Kelto_GUIMenu_Widget_ListBox* pxList, u32 uBits, f32 fDelta = 0.02f)
{
    Kelto_GUIMenu_InputData xInput;
    xInput.uInputBits = uBits;
    pxList->SetDeltaTime(fDelta);
    return pxList->HandleInput(&xInput);
}

// Runs one input frame with a click at xAt, which is in screen coordinates, as the callers take it
// from screen rectangles. No delta is set, so the list keeps the last one it was given.
u32 ListBoxClick(Kelto_GUIMenu_Widget_ListBox* pxList, const Kelto_Vector_2& xAt)
{
    Kelto_GUIMenu_InputData xInput;
    xInput.uInputBits = KELTO_GUIMENU_INPUT_CURSOR_CLICK;
    xInput.xCursor = xAt;
    xInput.bHasCursor = true;
    return pxList->HandleInput(&xInput);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Record, templates, children

TEST_F(GUIMenuListBoxTest, Version18ReadsOneTemplateAnd19ATemplateCount)
{
    // One set of fields feeds both versions, with two templates and a spacing of 4. Version 18
    // must yield T0 alone and a spacing of 0, version 19 both templates and the 4.
    for (u32 v : {18u, 19u})
    {
        SCOPED_TRACE(v);
        Kelto_GUIMenu_Menu_Page* pxPage = LoadPage("Page");
        // The loading page is set around the read alone and is cleared before the page is unloaded
        // at the end of the pass, so it does not go on naming a page that is gone.
        Kelto_GUIMenu_System::SetLoadingPage(pxPage);
        ListBox* pxList = new ListBox;
        Kelto_TestGUIListBoxFields f;
        f.uVersion = v;
        f.aszTemplates = {"T0", "T1"};
        f.uMaxEntries = 6;
        f.fSpacing = 4.0f;
        // Starts at a value other than the expected 0, so the check below also fails if the helper
        // does not write it. A result of 0 means the reader took exactly the bytes its version
        // has, neither stopping early nor leaving a tail.
        u32 uLeft = 99;
        EXPECT_TRUE(Kelto_TestGUIRead(
            Kelto_TestGUIListBoxRecord(f),
            [&](Kelto_Chunk_Stream& rxStream) { return pxList->ReadFromChunkStream(rxStream, pxPage, v); }, &uLeft));
        Kelto_GUIMenu_System::SetLoadingPage(nullptr);
        EXPECT_EQ(0u, uLeft);
        ASSERT_EQ(v >= 19 ? 2u : 1u, pxList->GetEntryTemplateCount());
        EXPECT_STREQ("T0", pxList->GetEntryTemplate(0)->GetName().GetString());
        EXPECT_TRUE(pxList->IsEntryTemplate(pxList->GetEntryTemplate(0)));
        // The list is the parent of its templates even though they are not among its container
        // parts, which the count of 0 below shows.
        EXPECT_EQ(pxList, pxList->GetEntryTemplate(0)->GetParent());
        // The spacing is read from version 19 on; the maximum always.
        EXPECT_EQ(v >= 19 ? 4.0f : 0.0f, pxList->GetEntrySpacing());
        EXPECT_EQ(6u, pxList->GetMaxEntries());
        // Templates are not children.
        EXPECT_EQ(0u, pxList->GetContainerPartCount());
        EXPECT_EQ(std::string(), TakeReports());
        Kelto_GUIMenu_System::UnloadMenuPage(pxPage->GetID(), true);
    }
}

// The two counts fail in different ways. A maximum of 65536, one past what 16 bits hold, is
// reported and skipped while the read goes on and succeeds; a template count of 256 is reported
// and makes the whole read fail.
TEST_F(GUIMenuListBoxTest, CountsTheRecordsCannotHoldAreRefused)
{
    struct Case
    {
        const char* szName;
        u32 uMaxEntries;
        u32 uTemplates;
        bool bRead;
        // The maximum the list holds after the read. It is 1, the default, both when the value is
        // refused and when the read fails later: the third record carries 4, yet the list still
        // shows 1.
        u32 uMaxAfter;
        // Part of the report to look for; null means that no report at all may have been made.
        const char* szReport;
    };
    const std::vector<Case> axCases = {
        {"65535 entries are taken", 65535, 1, true, 65535, nullptr},
        {"65536 entries keep the default", 65536, 1, true, 1, "65536 entries refused"},
        {"256 templates end the read", 4, 256, false, 1, "256 templates refused"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_GUIMenu_Menu_Page* pxPage = LoadPage("Page");
        Kelto_GUIMenu_System::SetLoadingPage(pxPage);
        ListBox* pxList = new ListBox;
        Kelto_TestGUIListBoxFields f;
        f.uMaxEntries = c.uMaxEntries;
        // The record gets as many templates as the case counts, so 256 is refused for the number
        // itself and not because the bytes run out, which is the separate case after the loop.
        f.aszTemplates.assign(c.uTemplates, "T");
        u32 uLeft = 0;
        EXPECT_EQ(c.bRead, Kelto_TestGUIRead(
                               Kelto_TestGUIListBoxRecord(f),
                               [&](Kelto_Chunk_Stream& rxStream) { return pxList->ReadFromChunkStream(rxStream, pxPage, 19); },
                               &uLeft));
        Kelto_GUIMenu_System::SetLoadingPage(nullptr);
        EXPECT_EQ(c.uMaxAfter, pxList->GetMaxEntries());
        const std::string sReports = TakeReports();
        if (c.szReport)
            EXPECT_NE(std::string::npos, sReports.find(c.szReport)) << sReports;
        else
            EXPECT_EQ(std::string(), sReports);
        Kelto_GUIMenu_System::UnloadMenuPage(pxPage->GetID(), true);
    }
    // A template count the bytes left cannot hold ends the read before anything is made.
    Kelto_GUIMenu_Menu_Page* pxPage = LoadPage("Page");
    ListBox* pxList = new ListBox;
    // Put together by hand so that the count and the data can disagree: the last word, 200, is the
    // template count, and nothing follows it. The report expected below speaks of templates that
    // do not fit, not of a refused count.
    Kelto_TestBytes x = Kelto_TestBytes()
                            .Bytes(Kelto_TestGUIChildRootBlock("List").Get())
                            .Bytes(Kelto_TestGUIWidgetBlock({}).Get())
                            .U32(0)
                            .U32(4)
                            .F32(0)
                            .U32(2)
                            .U32(0)
                            .U32(200);
    u32 uLeft = 0;
    EXPECT_FALSE(Kelto_TestGUIRead(
        x, [&](Kelto_Chunk_Stream& rxStream) { return pxList->ReadFromChunkStream(rxStream, pxPage, 19); }, &uLeft));
    EXPECT_NE(std::string::npos, TakeReports().find("200 entry templates do not fit"));
    // The failed read leaves the list with its one default template, so it still has something to
    // make entries from.
    EXPECT_EQ(1u, pxList->GetEntryTemplateCount());
    Kelto_GUIMenu_System::UnloadMenuPage(pxPage->GetID(), true);
}

TEST_F(GUIMenuListBoxTest, TheScrollBarIsTakenOnlyWhenItsIDNamesAPathElement)
{
    Kelto_GUIMenu_Menu_Page* pxPage = LoadPage("Page");
    ListBox* pxList = AddWidget<ListBox>(pxPage, "List");
    // The label serves twice: as a valid up arrow in each record, and in the second case as an
    // element of the wrong kind for the scroll bar.
    Text* pxLabel = new Text;
    pxLabel->SetName("Label");
    pxList->AddToThisContainer(pxLabel);
    // The ID is brought up to date after the element has its name and its place in the list, since
    // the records below refer to it by GetID.
    pxLabel->UpdatePathHashID();
    Kelto_GUIMenu_Element_Path* pxBar = new Kelto_GUIMenu_Element_Path;
    pxBar->SetName("Bar");
    pxList->AddToThisContainer(pxBar);
    pxBar->UpdatePathHashID();
    struct Case
    {
        const char* szName;
        u32 uID;
        Kelto_GUIMenu_Root* pxExpected;
    };
    // The order of the cases matters, because one list is read three times over. The second case
    // expects the bar that the first one set, as a text element leaves the old value alone; the
    // third then shows that an unknown ID sets it to null.
    const std::vector<Case> axCases = {
        {"a path element is taken", pxBar->GetID(), pxBar},
        {"a text element leaves it", pxLabel->GetID(), pxBar},
        {"an ID not found clears it", 0x1234, nullptr},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_GUIMenu_System::SetLoadingPage(pxPage);
        Kelto_TestGUIListBoxFields f;
        // Slot 0 is the up arrow, slot 1 the down arrow and slot 2 the scroll bar. Slot 0 is the
        // same in all three cases, so the arrow must survive whatever happens to the bar.
        f.auArrowIDs[0] = pxLabel->GetID();
        f.auArrowIDs[2] = c.uID;
        u32 uLeft = 99;
        // The parent argument is null because the list was already added to its page; the tests
        // that make a list with new pass the page instead.
        EXPECT_TRUE(Kelto_TestGUIRead(
            Kelto_TestGUIListBoxRecord(f),
            [&](Kelto_Chunk_Stream& rxStream) { return pxList->ReadFromChunkStream(rxStream, nullptr, 19); }, &uLeft));
        Kelto_GUIMenu_System::SetLoadingPage(nullptr);
        EXPECT_EQ(c.pxExpected, pxList->GetScrollBar());
        EXPECT_EQ(pxLabel, pxList->GetUpArrow());
    }
    EXPECT_EQ(std::string::npos, TakeReports().find("not a valid scrollbar"));
    // Removing the arrow forgets it.
    pxList->RemoveFromContainer(pxLabel);
    EXPECT_EQ(nullptr, pxList->GetUpArrow());
    // After RemoveFromContainer the label belongs to the caller again, so the test has to delete
    // it. The bar stays with the list.
    delete pxLabel;
}

TEST_F(GUIMenuListBoxTest, TheDefaultTemplateIsNamedAfterTheListAndChildrenCountEntriesAndTemplates)
{
    ListBox* pxList = MakeList(3, 200.0f, "Lobby");
    EXPECT_STREQ("Lobby_DefaultEntry", pxList->GetDefaultEntryTemplate()->GetName().GetString());

    Kelto_GUIMenu_Root* apxChildren[2] = {new Text, new Text};
    for (Kelto_GUIMenu_Root* px : apxChildren)
        pxList->AddToThisContainer(px);
    Entry* pxSecond = pxList->AddEntryTemplate();
    Text* pxName = AddText(pxList, pxList->GetDefaultEntryTemplate(), "Name", "ListTest.Row");
    AddText(pxList, pxSecond, "Other", "");
    // Four rows against a maximum of three: the population stops at the maximum, so the fourth row
    // gets no entry.
    Rows() = {"a", "b", "c", "d"};
    pxList->Update(0.02f);
    ASSERT_EQ(3u, pxList->GetEntryCount());
    // The child index runs over three groups in turn: container parts at 0 and 1, entries at 2 to
    // 4, templates at 5 and 6, which makes 2 + 3 + 2 = 7. The entry part grows and shrinks with
    // the population, so the index of a template is not fixed.
    EXPECT_EQ(7u, pxList->GetChildCount());
    EXPECT_EQ(apxChildren[1], pxList->GetChild(1));
    EXPECT_EQ(pxList->GetEntry(0), pxList->GetChild(2));
    EXPECT_EQ(pxList->GetDefaultEntryTemplate(), pxList->GetChild(5));
    EXPECT_EQ(pxSecond, pxList->GetChild(6));
    // Taken before the call that goes out of range, so that the report found after it can be put
    // down to that call. An index past the end gives null and a report.
    EXPECT_EQ(std::string(), TakeReports());
    EXPECT_EQ(nullptr, pxList->GetChild(7));
    EXPECT_NE(std::string::npos, TakeReports().find("resize child index out of range"));
    // Both templates' children have their commands; a second of one ID is refused.
    EXPECT_NE(nullptr, pxList->GetVisibilityFunction(pxName->GetID()));
    pxList->AddPopulationFunction(pxName->GetID());
    EXPECT_NE(std::string::npos, TakeReports().find("already exists"));
    // The function from the template's text is still in place after the refused second one, with
    // its command name intact.
    EXPECT_STREQ("ListTest.Row", pxList->GetPopulationFunction(pxName->GetID())->GetName().GetString());
}

TEST_F(GUIMenuListBoxTest, PopulationCountsTheRowsAndClampsTheSelectionWhichTheVariableReceives)
{
    ListBox* pxList = MakeList(3);
    AddText(pxList, pxList->GetDefaultEntryTemplate(), "Name", "ListTest.Row");
    pxList->GetSelectionOutputVariable().SetName(Kelto_String("ListTest.Selection"));
    Rows() = {"first", "second"};
    // Index 2 is set before any entry exists and is one past the two rows. The clamp to 1 is seen
    // after Update, when the number of rows is known, and the clamped value is what reaches the
    // variable.
    pxList->SetSelectedIndex(2);
    pxList->Update(0.02f);
    EXPECT_EQ(2u, pxList->GetEntryCount());
    EXPECT_EQ(1u, pxList->GetSelectedIndex());
    EXPECT_EQ(1, s_iSelection);
    EXPECT_EQ("first", EntryText(pxList, 0));
    EXPECT_EQ("second", EntryText(pxList, 1));
    // Entries follow one another along the direction.
    EXPECT_EQ(20.0f, pxList->GetEntry(1)->GetRect().y0);

    // Without the variable written (as a drop-down asks) it keeps its value.
    pxList->SetWriteSelectionVariable(false);
    // With two rows the list could write 0 or 1 at most, so a 9 still there after Update shows
    // that nothing was written.
    s_iSelection = 9;
    pxList->SetSelectedIndex(0);
    pxList->Update(0.02f);
    EXPECT_EQ(9, s_iSelection);

    // A page init without an initial variable leaves the selection; with free scroll it is 0.
    pxList->SetSelectedIndex(1);
    Kelto_Message_GUIMenu_Notify xInit;
    xInit.uType = KELTO_GUIMENU_NOTIFY_PAGE_INIT;
    pxList->HandleNotify(&xInit);
    EXPECT_EQ(1u, pxList->GetSelectedIndex());
    pxList->SetListBoxFlags(ListBox::FLAG_FREE_SCROLL);
    pxList->HandleNotify(&xInit);
    EXPECT_EQ(0u, pxList->GetSelectedIndex());
    // With an initial variable, its value clamped to the last entry.
    pxList->GetInitialSelectionVariable().SetName(Kelto_String("ListTest.Selection"));
    s_iSelection = 7;
    // The free scroll flag is still set, which alone would give 0. The result of 1 therefore shows
    // that the initial variable comes before the flag.
    pxList->HandleNotify(&xInit);
    EXPECT_EQ(1u, pxList->GetSelectedIndex());
    EXPECT_EQ(std::string(), TakeReports());
}

TEST_F(GUIMenuListBoxTest, AListShorterThanTwoDefaultEntriesIsASingleEntryView)
{
    // The default entry is made 60 long, so two of them need 120. A list of 100 falls short of
    // that and shows a single entry; one of 130 does not.
    for (const auto& c : {std::make_pair(100.0f, true), std::make_pair(130.0f, false)})
    {
        ListBox* pxList = MakeList(3, c.first);
        pxList->GetDefaultEntryTemplate()->SetRect(Kelto_Rect(0, 0, 100, 60));
        EXPECT_EQ(c.second, pxList->IsSingleEntryView()) << c.first;
        // The page is unloaded on each pass so that the next MakeList starts from a fresh page of
        // the same name.
        Kelto_GUIMenu_System::UnloadMenuPage(Hash("Page"), true);
    }
}

// ---------------------------------------------------------------------------------------------
// Input and scrolling

TEST_F(GUIMenuListBoxTest, HeldDownStepsAtOnceThenAfterTheDelayThenEveryInterval)
{
    // Ten entries of 20 take 200 of the 400, so the whole list stays in view while the selection
    // moves.
    ListBox* pxList = MakeList(10, 400.0f);
    AddText(pxList, pxList->GetDefaultEntryTemplate(), "Name", "ListTest.Row");
    Rows().assign(10, "x");
    pxList->Update(0.02f);
    ASSERT_EQ(10u, pxList->GetEntryCount());
    std::vector<f32> afStepTimes;
    const f32 fDelta = 0.01f;
    // A hundred frames of 0.01 cover the times 0 to 0.99. The steps fall at 0, then after a delay
    // of 0.5, then every 0.2, at 0.7 and 0.9; the next would come at 1.1, so there are four.
    for (u32 uFrame = 0; uFrame < 100; ++uFrame)
    {
        const u32 uBefore = pxList->GetSelectedIndex();
        const u32 uResult = ListBoxPress(pxList, uFrame == 0 ? LB_DOWN : LB_DOWN_HELD, fDelta);
        if (pxList->GetSelectedIndex() != uBefore)
        {
            afStepTimes.push_back((f32)uFrame * fDelta);
            EXPECT_EQ(LB_DOWN_HELD, uResult & LB_DOWN_HELD);
        }
        else
            EXPECT_NE(0u, uResult & (LB_DOWN | LB_DOWN_HELD)) << "frame " << uFrame << " is consumed";
    }
    ASSERT_EQ(4u, afStepTimes.size());
    const f32 afExpected[] = {0.0f, 0.5f, 0.7f, 0.9f};
    // The tolerance is one and a half frames, since the added-up deltas can reach a limit one
    // frame late through rounding.
    for (u32 u = 0; u < 4; ++u)
        EXPECT_NEAR(afExpected[u], afStepTimes[u], 0.015f) << u;
    // One navigation sound for each step: the frames that wait between steps are silent.
    EXPECT_EQ(std::vector<u32>(4, NAVIGATE), m_xAudio.TakePlayed());
    // Letting go resets the repeat: the next push steps at once.
    ListBoxPress(pxList, 0);
    // The selection is at 4 after the four steps, well short of the last entry, so the push below
    // has room to move.
    const u32 uBefore = pxList->GetSelectedIndex();
    ListBoxPress(pxList, LB_DOWN);
    EXPECT_EQ(uBefore + 1, pxList->GetSelectedIndex());
}

TEST_F(GUIMenuListBoxTest, UpOnTheFirstEntryIsAnErrorWithoutAnExitAndNavigatesWithOne)
{
    ListBox* pxList = MakeList(5);
    AddText(pxList, pxList->GetDefaultEntryTemplate(), "Name", "ListTest.Row");
    Rows().assign(5, "x");
    pxList->Update(0.02f);
    // The selection cannot go further up, there is no exit and no wrap, so the list plays the
    // error sound and the press remains in the result.
    EXPECT_EQ(LB_UP, ListBoxPress(pxList, LB_UP));
    EXPECT_EQ(std::vector<u32>{ERROR}, m_xAudio.TakePlayed());
    EXPECT_EQ(0u, pxList->GetSelectedIndex());

    Kelto_TestGUIWidget* pxAbove = AddWidget(Kelto_GUIMenu_System::GetMenuPageByID(Hash("Page")), "Above");
    // An exit upwards changes what the same press means: it is no longer a dead end, so the error
    // sound must not come, though the selection again stays at 0.
    pxList->SetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_UP, pxAbove->GetID());
    ListBoxPress(pxList, 0);
    // The list leaves the press to the widget base, which moves the focus up.
    EXPECT_EQ(LB_UP, ListBoxPress(pxList, LB_UP));
    EXPECT_TRUE(m_xAudio.TakePlayed() != std::vector<u32>{ERROR});
    EXPECT_EQ(0u, pxList->GetSelectedIndex());

    // With wrap, UP on the first of five selects the last and aims the view there.
    pxList->SetNavExitID(KELTO_GUIMENU_UI_NAV_EXIT_UP, 0);
    pxList->SetListBoxFlags(ListBox::FLAG_WRAP);
    ListBoxPress(pxList, 0);
    // The expected side works out to 0: the result no longer holds LB_UP, unlike the two presses
    // above that the list did not use for a step.
    EXPECT_EQ(LB_UP & 0, ListBoxPress(pxList, LB_UP) & LB_UP);
    EXPECT_EQ(4u, pxList->GetSelectedIndex());
    // The target is counted in entries here, so the last of five is 4.
    EXPECT_EQ(4.0f, pxList->GetTargetScrollPosition());
    EXPECT_EQ(std::vector<u32>{NAVIGATE}, m_xAudio.TakePlayed());
    EXPECT_EQ(std::string(), TakeReports());
}

TEST_F(GUIMenuListBoxTest, ASingleLongEntryStepsItsTargetByATwentiethOfItsLength)
{
    ListBox* pxList = MakeList(1, 100.0f);
    // The one entry is 400 long in a list of 100. For such an entry the target is a length and not
    // an entry index, and one step is 400 / 20 = 20.
    pxList->GetDefaultEntryTemplate()->SetRect(Kelto_Rect(0, 0, 100, 400));
    pxList->SetListBoxFlags(ListBox::FLAG_FREE_SCROLL);
    AddText(pxList, pxList->GetDefaultEntryTemplate(), "Body", "ListTest.Row");
    Rows() = {"long"};
    pxList->Update(0.02f);
    ASSERT_TRUE(pxList->IsSingleLongEntry());
    // Twenty pushes reach 20 * 20 = 400. The twenty-first would give 420 and is held at 400, the
    // full length of the entry.
    for (u32 u = 1; u <= 21; ++u)
    {
        // Without this frame the next push could count as a repeat and wait for the delay.
        ListBoxPress(pxList, 0);
        ListBoxPress(pxList, LB_DOWN);
        EXPECT_FLOAT_EQ(u <= 20 ? 20.0f * (f32)u : 400.0f, pxList->GetTargetScrollPosition()) << u;
    }
    ListBoxPress(pxList, 0);
    ListBoxPress(pxList, LB_UP);
    EXPECT_FLOAT_EQ(380.0f, pxList->GetTargetScrollPosition());
}

TEST_F(GUIMenuListBoxTest, TheViewMovesAtLeastSevenEntriesASecondAndFasterFromFurther)
{
    f32 fOffset = 0.0f;
    // The console holds the address of the local variable, so the test can change the offset by
    // plain assignment. For the same reason the variable has to be removed before the function
    // returns.
    Kelto_CommandConsole::AddVar_Float(u"ListTest.Offset", &fOffset, -100.0f, 100.0f);
    struct Case
    {
        u32 uSelection;
        f32 fOffset;
        f32 fPosition;
    };
    // A quarter of an entry away: the step becomes 1, so 7 entries a second; 5 away: 35.
    const std::vector<Case> axCases = {{3, 2.75f, 0.07f}, {5, 0.0f, 0.35f}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uSelection);
        ListBox* pxList = MakeList(8);
        AddText(pxList, pxList->GetDefaultEntryTemplate(), "Name", "ListTest.Row");
        Rows().assign(8, "x");
        pxList->GetScrollOffsetVariable().SetName(Kelto_String("ListTest.Offset"));
        fOffset = c.fOffset;
        pxList->SetSelectedIndex(c.uSelection);
        // This one Update both makes the entries and moves the view for the first time, so the
        // position after it is the distance of a single frame.
        pxList->Update(0.01f);
        EXPECT_NEAR(c.fPosition, pxList->GetScrollPosition(), 1e-4f);
        // It stops at the target.
        for (u32 u = 0; u < 200; ++u)
            pxList->Update(0.01f);
        EXPECT_FLOAT_EQ((f32)c.uSelection - c.fOffset, pxList->GetScrollPosition());
        // A scroll step of 0 marks a view at rest.
        EXPECT_EQ(0.0f, pxList->GetScrollStep());
        Kelto_GUIMenu_System::UnloadMenuPage(Hash("Page"), true);
    }
    Kelto_CommandConsole::RemoveVar(u"ListTest.Offset", false);
}

TEST_F(GUIMenuListBoxTest, ArrowsWithModifiersShowTheirEndAndFlashByOwnStateBitsAndTheBarItsDrag)
{
    // The list is built step by step because the arrows and the bar must exist, with their IDs,
    // before the record that names them is read.
    Kelto_GUIMenu_Menu_Page* pxPage = LoadPage("Page");
    ListBox* pxList = AddWidget<ListBox>(pxPage, "List");
    Text* apxArrows[2] = {new Text, new Text};
    const char* aszNames[2] = {"Up", "Down"};
    for (u32 u = 0; u < 2; ++u)
    {
        apxArrows[u]->SetName(aszNames[u]);
        pxList->AddToThisContainer(apxArrows[u]);
        apxArrows[u]->UpdatePathHashID();
        Silence(apxArrows[u], 0);
    }
    Kelto_GUIMenu_Element_Path* pxBar = new Kelto_GUIMenu_Element_Path;
    pxBar->SetName("Bar");
    pxList->AddToThisContainer(pxBar);
    pxBar->UpdatePathHashID();
    Kelto_TestGUIListBoxFields f;
    f.uMaxEntries = 10;
    f.auArrowIDs[0] = apxArrows[0]->GetID();
    f.auArrowIDs[1] = apxArrows[1]->GetID();
    f.auArrowIDs[2] = pxBar->GetID();
    Kelto_GUIMenu_System::SetLoadingPage(pxPage);
    ASSERT_TRUE(Kelto_TestGUIRead(Kelto_TestGUIListBoxRecord(f), [&](Kelto_Chunk_Stream& rxStream) {
        return pxList->ReadFromChunkStream(rxStream, nullptr, 19);
    }));
    Kelto_GUIMenu_System::SetLoadingPage(nullptr);
    ASSERT_EQ(apxArrows[1], pxList->GetDownArrow());
    // Three entries of 20 fit in the 60, so with ten rows the list overflows and its ends can be
    // told apart.
    pxList->SetRect(Kelto_Rect(0, 0, 100, 60));
    pxList->GetDefaultEntryTemplate()->SetRect(Kelto_Rect(0, 0, 100, 20));
    AddText(pxList, pxList->GetDefaultEntryTemplate(), "Name", "ListTest.Row");
    Rows().assign(10, "x");
    pxList->Update(0.01f);
    ASSERT_EQ(10u, pxList->GetEntryCount());
    // The flags read here are the element's own state bits: 1 for an arrow at its end, 4 for an
    // arrow that flashes or a bar that is dragged, 0 for neither.
    auto Bits = [](const Kelto_GUIMenu_Element_Base* pxElement) { return pxElement->GetRenderFlags(); };
    // At the first entry the up arrow is at its end, and stays shown.
    EXPECT_EQ(1u, Bits(apxArrows[0]));
    EXPECT_EQ(0u, Bits(apxArrows[1]));
    EXPECT_FALSE(apxArrows[0]->IsFlagSet(Kelto_GUIMenu_Root::FLAG_HIDDEN));
    // A step down flashes the down arrow while its flash runs.
    ListBoxPress(pxList, LB_DOWN);
    ASSERT_EQ(1u, pxList->GetSelectedIndex());
    // The flash bit shows after Render with no Update in between, so the drawing pass is where it
    // is put on the arrow.
    pxList->Render(0);
    EXPECT_EQ(4u, Bits(apxArrows[1]));
    // The up arrow loses its end bit in Update, once the selection has left the first entry.
    pxList->Update(0.01f);
    EXPECT_EQ(0u, Bits(apxArrows[0]));
    // With the Update above this makes 0.21 seconds, by which the flash has run out. The Render
    // that follows brings the bit up to date.
    for (u32 u = 0; u < 20; ++u)
        pxList->Update(0.01f);
    pxList->Render(0);
    EXPECT_EQ(0u, Bits(apxArrows[1]));

    // The bar is marked while it is dragged, and its end bit is cleared.
    pxBar->SetRect(Kelto_Rect(90, 0, 100, 60));
    pxBar->Resize(Kelto_Rect(90, 0, 100, 60));
    // The points are relative to the bar's rectangle: x 5 in a bar that starts at 90 is 95 on the
    // screen, so the click at (95, 30) lands halfway along the path.
    const Kelto_Vector_2 axPoints[] = {{5, 0}, {5, 60}};
    pxBar->SetPointArray(axPoints, 2);
    // The end bit is set on purpose. If Render left it alone, the flags below would read 5 instead
    // of 4.
    pxBar->SetOwnStateBit(1, true);
    ListBoxClick(pxList, Kelto_Vector_2(95, 30));
    ASSERT_TRUE(pxList->IsDraggingScrollBar());
    pxList->Render(0);
    EXPECT_EQ(4u, Bits(pxBar));
    // An input frame without the click ends the drag, and the next Render takes the mark off the
    // bar.
    ListBoxPress(pxList, 0);
    EXPECT_FALSE(pxList->IsDraggingScrollBar());
    pxList->Render(0);
    EXPECT_EQ(0u, Bits(pxBar));
}

TEST_F(GUIMenuListBoxTest, TheScrollKeysMoveTheViewByAnEntryWhileItOverflowsAndLeaveTheSelection)
{
    // Ten entries of 20 in a view of 60.
    ListBox* pxList = MakeList(10, 60.0f);
    AddText(pxList, pxList->GetDefaultEntryTemplate(), "Name", "ListTest.Row");
    Rows().assign(10, "x");
    pxList->Update(0.01f);
    ASSERT_EQ(10u, pxList->GetEntryCount());
    // Up at the top does nothing.
    Kelto_TestGUISetMenuControl(35, 1.0f);
    ListBoxPress(pxList, 0);
    EXPECT_EQ(0.0f, pxList->GetTargetScrollPosition());
    EXPECT_EQ(0.0f, pxList->GetScrollStep());
    Kelto_TestGUISetMenuControl(35, 0.0f);
    Kelto_TestGUISetMenuControl(36, 1.0f);
    ListBoxPress(pxList, 0);
    EXPECT_EQ(1.0f, pxList->GetTargetScrollPosition());
    EXPECT_EQ(1.0f, pxList->GetScrollStep());
    EXPECT_EQ(0u, pxList->GetSelectedIndex());
    // While the view moves the key waits.
    ListBoxPress(pxList, 0);
    EXPECT_EQ(1.0f, pxList->GetTargetScrollPosition());
    // The limit of 200 keeps a view that does not settle from looping for ever; the assertion
    // below then fails instead.
    for (u32 u = 0; u < 200 && pxList->GetScrollStep() != 0.0f; ++u)
        pxList->Update(0.01f);
    ASSERT_EQ(0.0f, pxList->GetScrollStep());
    Kelto_TestGUISetMenuControl(36, 0.0f);
    Kelto_TestGUISetMenuControl(35, 1.0f);
    ListBoxPress(pxList, 0);
    EXPECT_EQ(0.0f, pxList->GetTargetScrollPosition());
    // The step has a sign: 1 towards the end of the list, -1 towards its start.
    EXPECT_EQ(-1.0f, pxList->GetScrollStep());
    EXPECT_EQ(0u, pxList->GetSelectedIndex());
    Kelto_TestGUISetMenuControl(35, 0.0f);

    // A list that fits its view does not scroll down.
    Kelto_GUIMenu_System::UnloadMenuPage(Hash("Page"), true);
    // The ten rows are still set, but the maximum of 2 leaves two entries, 40 in all, which fit in
    // the view.
    ListBox* pxShort = MakeList(2);
    AddText(pxShort, pxShort->GetDefaultEntryTemplate(), "Name", "ListTest.Row");
    pxShort->Update(0.01f);
    Kelto_TestGUISetMenuControl(36, 1.0f);
    ListBoxPress(pxShort, 0);
    EXPECT_EQ(0.0f, pxShort->GetTargetScrollPosition());
    EXPECT_EQ(0.0f, pxShort->GetScrollStep());
}

TEST_F(GUIMenuListBoxTest, AFirstClickSelectsASecondActivatesAndClickActivatesDoesBoth)
{
    for (bool bClickActivates : {false, true})
    {
        SCOPED_TRACE(bClickActivates);
        ListBox* pxList = MakeList(3, 60.0f);
        AddText(pxList, pxList->GetDefaultEntryTemplate(), "Name", "ListTest.Row");
        Rows() = {"a", "b", "c"};
        // Gives the list one command to run on activation. The recorded call carries an index,
        // which shows which entry was selected when the command ran.
        Kelto_GUIMenu_ButtonSettings_Manager& rxCommands = pxList->GetCommandManager();
        rxCommands.AllocateButtonSettings(1);
        Kelto_GUIMenu_ButtonSettings* pxSettings = rxCommands.AddButtonSettings(16);
        ASSERT_TRUE(pxSettings);
        pxSettings->GetCommands().AllocateCommands(1);
        pxSettings->GetCommands().SetActionButtonCount(1);
        pxSettings->GetCommands().GetActionButtonCommandData(0)->SetName(Kelto_String("GUITest.Record"));
        pxList->SetClickActivates(bClickActivates);
        // The list is moved away from the origin, so a click tested against local instead of
        // screen coordinates would miss the entry.
        pxList->Resize(Kelto_Rect(10, 10, 110, 70));
        pxList->Update(0.02f);
        ASSERT_EQ(3u, pxList->GetEntryCount());
        // Drops calls recorded while the list was set up, so what is taken after a click comes
        // from that click.
        TakeCalls();
        const Kelto_Rect& xSecond = pxList->GetEntry(1)->GetScreenRect();
        // The centre of the second entry, worked out after Update has placed the entries and kept
        // as a copy, so both clicks hit the same spot.
        const Kelto_Vector_2 xAt((xSecond.x0 + xSecond.x1) / 2, (xSecond.y0 + xSecond.y1) / 2);
        ListBoxClick(pxList, xAt);
        EXPECT_EQ(1u, pxList->GetSelectedIndex());
        // When a click activates, the call already carries 1, so the selection is made before the
        // command runs. Otherwise the first click changes the selection from 0 to 1 and runs
        // nothing.
        EXPECT_EQ(bClickActivates ? std::vector<std::string>{"Record 1"} : std::vector<std::string>{}, TakeCalls());
        ListBoxClick(pxList, xAt);
        // The entry is selected by now, so the second click runs the command in both modes, and
        // exactly once.
        EXPECT_EQ(std::vector<std::string>{"Record 1"}, TakeCalls());
        Kelto_GUIMenu_System::UnloadMenuPage(Hash("Page"), true);
    }
}
