// The render/update list: order, holders and clean-up, activation, focus, waiting pages,
// layers, the pool, destroyed pages and the GUI sound slots.

#include <gtest/gtest.h>

#include <map>

#include "kelto/independent/sound/kelto_soundevent.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_pagetestsupport.h"

namespace
{
typedef Kelto_GUIMenu_System System;
typedef Kelto_GUIMenu_Menu_Page Page;
typedef std::vector<std::string> Lines;

// A page that records its draws, updates and initialisations into shared lines.
class RecordingPage : public Page
{
public:
    RecordingPage(const char* szName, s32 iPriority, Lines* pasLines) : m_pasLines(pasLines)
    {
        SetName(szName);
        // The ID comes from the name, so this must follow SetName; the tests look pages up by the
        // hash of their name.
        UpdatePathHashID();
        SetRenderPriority(iPriority);
    }
    // The line is recorded before the base class draws, so the recorded order is the order in
    // which the list calls its pages.
    void Render(u32 uState) override
    {
        m_pasLines->push_back(std::string("draw ") + GetName().GetString());
        Page::Render(uState);
    }
    void Update(f32 fDeltaTime) override
    {
        m_pasLines->push_back(std::string("update ") + GetName().GetString());
        Page::Update(fDeltaTime);
    }
    bool HandleNotify(Kelto_Message_GUIMenu_Notify* pxNotify) override
    {
        // The notification's kind sits in the low 16 bits of uType. The target check keeps out
        // initialisations meant for other pages that pass through this one.
        if ((pxNotify->uType & 0xFFFF) == KELTO_GUIMENU_NOTIFY_PAGE_INIT && pxNotify->uTargetID == GetID())
            m_pasLines->push_back(std::string("init ") + GetName().GetString());
        return Page::HandleNotify(pxNotify);
    }
    // Not owned: it points at the fixture's lines, which must outlive the page.
    Lines* m_pasLines;
};

// Sound events by ID; handles count up from 1; a test says which handles still play and loop.
class RecordingSoundSlots : public Kelto_GUIMenu_SoundSlotHooks
{
public:
    // The object installs itself as the sound hooks and takes itself out when destroyed, so its
    // scope in a test is the time during which sounds are recorded.
    RecordingSoundSlots() { Install(this); }
    ~RecordingSoundSlots() override { Install(nullptr); }
    // Null for an ID never added, which is how a test makes PlayGUISound report a missing event.
    Kelto_SoundEvent* FindEvent(u32 uHashID) override
    {
        auto it = m_xEvents.find(uHashID);
        if (it == m_xEvents.end())
            return nullptr;
        return it->second.get();
    }
    void AddEvent(u32 uHashID) { m_xEvents[uHashID] = std::make_unique<Kelto_SoundEvent>("GUITest", uHashID); }
    void PlayEvent(Kelto_SoundEvent*, s32* piHandle) override
    {
        *piHandle = m_iNext++;
        m_xPlaying[*piHandle] = true;
    }
    // Indexing the map adds a missing handle as false, so a handle that was never played counts as
    // ended.
    bool IsPlaying(s32 iHandle) override { return m_xPlaying[iHandle]; }
    bool IsLooping(s32 iHandle) override { return m_xLooping[iHandle]; }
    // The number is recorded before the caller's handle is overwritten with -1; the other way
    // round each line would read "stop -1".
    void StopEvent(s32* piHandle) override
    {
        m_asCalls.push_back("stop " + std::to_string(*piHandle));
        *piHandle = -1;
    }
    void FinishWithHandle(s32* piHandle) override
    {
        m_asCalls.push_back("finish " + std::to_string(*piHandle));
        *piHandle = -1;
    }
    // The swap leaves the member empty, so a check sees just the calls made since the last one.
    Lines TakeCalls()
    {
        Lines as;
        as.swap(m_asCalls);
        return as;
    }
    std::map<u32, std::unique_ptr<Kelto_SoundEvent>> m_xEvents;
    std::map<s32, bool> m_xPlaying;
    std::map<s32, bool> m_xLooping;
    Lines m_asCalls;
    s32 m_iNext = 1;
};

class GUIMenuPageListTest : public GUIMenuSystemTest
{
protected:
    // The minimum priority is static state of the system. It is saved and lowered after the base
    // set-up, and put back before the base tear-down.
    void SetUp() override
    {
        GUIMenuSystemTest::SetUp();
        m_iMinPriority = System::GetMinRenderPriority();
        System::SetMinRenderPriority(0);
    }
    void TearDown() override
    {
        System::SetMinRenderPriority(m_iMinPriority);
        GUIMenuSystemTest::TearDown();
    }
    // Once added, the page belongs to the menu table, so tests do not delete what this returns.
    // The name must be new, as a second page of a loaded name is refused.
    RecordingPage* Load(const char* szName, s32 iPriority = 500, u32 uFlags = Page::PAGE_FLAG_DEFAULT)
    {
        RecordingPage* pxPage = new RecordingPage(szName, iPriority, &m_asLines);
        pxPage->SetPageFlags(uFlags);
        EXPECT_TRUE(System::AddToMenuList(pxPage)) << szName;
        return pxPage;
    }
    Lines TakeLines()
    {
        Lines as;
        as.swap(m_asLines);
        return as;
    }
    // The number of holders, or 0 when the page has no entry at all.
    static u32 CountOf(const Page* pxPage)
    {
        const Kelto_GUIMenu_RenderUpdateEntry* pxEntry = System::FindRenderUpdateEntry(pxPage);
        return pxEntry ? pxEntry->uCount : 0;
    }

    Lines m_asLines;
    s32 m_iMinPriority = 0;
};
} // namespace

TEST_F(GUIMenuPageListTest, PagesListHighestPriorityFirstNewestFirstAmongEqualsAndDrawInReverse)
{
    RecordingPage* pxFirst = Load("First", 75);
    RecordingPage* pxHigh = Load("High", 80);
    RecordingPage* pxSecond = Load("Second", 75);
    // Opened as First, High, Second: High (80) goes to the front, and Second (75) goes in before
    // First (75) because it is the newer of two equals.
    for (Page* px : {pxFirst, pxHigh, pxSecond})
        EXPECT_TRUE(System::OpenMenuPage(px->GetID(), true, false));
    EXPECT_EQ((Lines{"High", "Second", "First"}), ListedPages());
    // The list's order holds for any priorities (these never draw on this server).
    Load("Low5a", 5);
    Load("Low10", 10);
    Load("Low5b", 5);
    // The same rule below the others: 5, 10, 5 ends as Low10, Low5b, Low5a.
    for (const char* sz : {"Low5a", "Low10", "Low5b"})
        System::OpenMenuPage(Hash(sz), true, false);
    EXPECT_EQ((Lines{"High", "Second", "First", "Low10", "Low5b", "Low5a"}), ListedPages());

    // Two frames bring the pages from joined to open. The lines recorded on the way are dropped,
    // so the next check holds draws alone.
    Frame(0.0f);
    Frame(0.0f);
    TakeLines();
    System::RenderPageList(false);
    // Drawing backwards paints High last, on top of the others.
    EXPECT_EQ((Lines{"draw First", "draw Second", "draw High"}), TakeLines());
    // The highest activated, open page takes the focus.
    EXPECT_EQ(pxHigh, System::GetFocusedMenuPage());
}

TEST_F(GUIMenuPageListTest, AnOpenedPageIsInitialisedEveryFrameAndNeitherUpdatedDrawnNorFocusedUntilActivated)
{
    RecordingPage* pxPage = Load("Coded", 500, Page::PAGE_FLAG_DEFAULT | Page::PAGE_FLAG_CODE_DRIVEN);
    // A code-driven page does not activate itself on initialisation.
    EXPECT_TRUE(System::AddOpenedMenuPage(pxPage));
    // Without activation the page stays at its first step: three frames give three
    // initialisations, no update and, from the render call after them, no draw.
    for (int i = 0; i < 3; ++i)
        Frame(0.1f);
    System::RenderPageList(false);
    EXPECT_EQ((Lines{"init Coded", "init Coded", "init Coded"}), TakeLines());
    EXPECT_EQ(nullptr, System::GetFocusedMenuPage());

    // Activation gives the focus at once, without a frame in between, and ends the repeated
    // initialisation: the next frame brings an update alone.
    System::ProcessActivateEventRequest(pxPage);
    EXPECT_EQ(pxPage, System::GetFocusedMenuPage());
    Frame(0.1f);
    EXPECT_EQ((Lines{"update Coded"}), TakeLines());
}

TEST_F(GUIMenuPageListTest, APageIsUpdatedAtMostOncePerFrame)
{
    RecordingPage* pxPage = Load("Menu");
    System::OpenMenuPage(pxPage->GetID(), true, false);
    Frame(0.0f);
    TakeLines();
    Frame(0.1f);
    // A second update within the same frame; it must add no line to the one from Frame.
    System::Update(0.1f);
    EXPECT_EQ((Lines{"update Menu"}), TakeLines());
}

TEST_F(GUIMenuPageListTest, HoldersCountAndAPageLeavesAtTheCleanUpAfterItsLastHolder)
{
    RecordingPage* pxLayer = Load("Layer");
    pxLayer->SetIsLayer(true);
    RecordingPage* pxA = Load("A");
    RecordingPage* pxB = Load("B");
    pxA->AddLayer(pxLayer->GetID());
    pxB->AddLayer(pxLayer->GetID());
    // Opening a page adds a hold on its layer, so the one entry for the layer counts 2 after both
    // have opened.
    System::OpenMenuPage(pxA->GetID(), true, false);
    System::OpenMenuPage(pxB->GetID(), true, false);
    EXPECT_EQ(2u, CountOf(pxLayer));
    // One hold is given back, so the clean-up has to leave the entry in place with a count of 1.
    System::RemoveMenuPageFromRenderUpdateList(pxLayer, false);
    System::CleanUpRenderUpdateList();
    EXPECT_EQ(1u, CountOf(pxLayer));
    TakeLog();
    // The last hold goes. The log shows the count as it was before the removal, here 1.
    System::RemoveMenuPageFromRenderUpdateList(pxLayer, true);
    EXPECT_EQ((Lines{"RemoveMenuPageFromRenderUpdateList (Layer) Count = (1)"}), TakeLog());
    // Without holders no walk takes the entry, and the clean-up drops it.
    EXPECT_FALSE(System::IsInRenderUpdateList(pxLayer));
    // The entry is still stored, at count 0, beside those of A and B; the clean-up below takes the
    // total from 3 to 2.
    EXPECT_EQ(3u, System::GetRenderUpdateEntryCount());
    System::CleanUpRenderUpdateList();
    EXPECT_EQ((Lines{"CleanUpRenderUpdateList"}), TakeLog());
    EXPECT_EQ(2u, System::GetRenderUpdateEntryCount());
}

TEST_F(GUIMenuPageListTest, AClosedPageLeavesTheListAtTheEndOfTheUpdateAndTheFocusMovesOn)
{
    RecordingPage* pxLow = Load("Low", 100);
    RecordingPage* pxHigh = Load("High", 200);
    System::OpenMenuPage(pxLow->GetID(), true, false);
    System::OpenMenuPage(pxHigh->GetID(), true, false);
    Frame(0.0f);
    Frame(0.0f);
    EXPECT_EQ(pxHigh, System::GetFocusedMenuPage());
    // Not immediate: the page is merely closing after this call. The next update finishes the
    // close, drops the entry and hands the focus to Low.
    EXPECT_TRUE(System::CloseMenuPage(pxHigh->GetID(), false));
    Frame(0.0f);
    // This server never draws a full frame: the update's own clean-up takes the page out.
    EXPECT_EQ((Lines{"Low"}), ListedPages());
    EXPECT_EQ(1u, System::GetRenderUpdateEntryCount());
    EXPECT_EQ(pxLow, System::GetFocusedMenuPage());
    // It opens again as a new entry.
    EXPECT_TRUE(System::OpenMenuPage(pxHigh->GetID(), true, false));
    EXPECT_EQ((Lines{"High", "Low"}), ListedPages());
}

TEST_F(GUIMenuPageListTest, AWaitingPageIsNeitherFocusedNorDrawnAndStopsWaitingWhenItsPageHasLeft)
{
    RecordingPage* pxOld = Load("Old", 100);
    System::OpenMenuPage(pxOld->GetID(), true, false);
    Frame(0.0f);
    Frame(0.0f);
    RecordingPage* pxNew = Load("New", 200);
    System::OpenMenuPage(pxNew->GetID(), true, false);
    // Made in the same frame in which New joined the list, so the link is taken although the last
    // argument is false.
    System::SetWaitingToClose(pxNew, pxOld, false);
    System::CloseMenuPage(pxOld->GetID(), false);
    EXPECT_TRUE(System::IsWaitingToClose(pxNew));
    EXPECT_EQ(pxOld, System::GetWaitingToClosePage(pxNew));
    // The old page finishes closing in this update; the new one is activated in it.
    Frame(0.0f);
    EXPECT_FALSE(System::IsWaitingToClose(pxNew));
    EXPECT_EQ(nullptr, System::GetWaitingToClosePage(pxNew));
    EXPECT_EQ(pxNew, System::GetFocusedMenuPage());

    // A link made in a later frame than the page joined is not taken unless asked.
    RecordingPage* pxThird = Load("Third", 300);
    System::OpenMenuPage(pxThird->GetID(), true, false);
    Frame(0.0f);
    // Third joined before the last Frame, so the link is refused with false and taken with true.
    System::SetWaitingToClose(pxThird, pxNew, false);
    EXPECT_FALSE(System::IsWaitingToClose(pxThird));
    System::SetWaitingToClose(pxThird, pxNew, true);
    EXPECT_TRUE(System::IsWaitingToClose(pxThird));
    // Third has the higher priority, 300 against 200, but a waiting page is passed over for the
    // focus.
    System::UpdateFocusedPage();
    EXPECT_EQ(pxNew, System::GetFocusedMenuPage());
}

// A page that waits for another still listed does nothing in its update: its opening does not run
// down, so it opens only once the page it waits for has gone.
TEST_F(GUIMenuPageListTest, AWaitingPageStaysInItsOpeningUntilThePageItWaitsForHasGone)
{
    RecordingPage* pxOld = Load("Old", 100);
    System::OpenMenuPage(pxOld->GetID(), true, false);
    Frame(0.1f);
    Frame(0.1f);
    ASSERT_EQ(Page::STATE_OPEN, pxOld->GetPageState());
    RecordingPage* pxNew = Load("New", 200);
    System::OpenMenuPage(pxNew->GetID(), true, false);
    System::SetWaitingToClose(pxNew, pxOld, true);
    // Old needed two such frames to open. New gets four and must still not be open, because its
    // update does nothing while it waits.
    for (u32 u = 0; u < 4; ++u)
        Frame(0.1f);
    EXPECT_TRUE(System::IsWaitingToClose(pxNew));
    EXPECT_NE(Page::STATE_OPEN, pxNew->GetPageState());
    System::CloseMenuPage(pxOld->GetID(), false);
    // The loop is bounded, so a page that never opens fails the checks below instead of hanging
    // the test.
    for (u32 u = 0; u < 4 && pxNew->GetPageState() != Page::STATE_OPEN; ++u)
        Frame(0.1f);
    EXPECT_FALSE(System::IsWaitingToClose(pxNew));
    EXPECT_EQ(Page::STATE_OPEN, pxNew->GetPageState());
}

TEST_F(GUIMenuPageListTest, ADestroyedPageLeavesTheListAtOnceWithTheLinksNamingIt)
{
    RecordingPage* pxOld = Load("Old", 100);
    RecordingPage* pxNew = Load("New", 200);
    System::OpenMenuPage(pxOld->GetID(), true, false);
    System::OpenMenuPage(pxNew->GetID(), true, false);
    System::SetWaitingToClose(pxNew, pxOld, false);
    Frame(0.0f);
    Frame(0.0f);
    // New has the higher priority but waits for Old, so the focus stays with Old.
    EXPECT_EQ(pxOld, System::GetFocusedMenuPage());
    // Read before the unload, which destroys the page.
    const u32 uOld = pxOld->GetID();
    EXPECT_TRUE(System::UnloadMenuPage(uOld, true));
    // No frame has run since the unload: the entry, the link and the focus are all settled within
    // that call.
    EXPECT_EQ((Lines{"New"}), ListedPages());
    EXPECT_EQ(1u, System::GetRenderUpdateEntryCount());
    EXPECT_FALSE(System::IsWaitingToClose(pxNew));
    EXPECT_EQ(pxNew, System::GetFocusedMenuPage());
    // A later page at the same address or with the same name is waited for by nobody.
    RecordingPage* pxAgain = Load("Old", 100);
    System::OpenMenuPage(pxAgain->GetID(), true, false);
    Frame(0.0f);
    Frame(0.0f);
    System::RenderPageList(false);
    EXPECT_FALSE(System::IsWaitingToClose(pxNew));
}

TEST_F(GUIMenuPageListTest, ALayerSharedByTwoPagesStaysUntilBothHaveClosedAndLayersOfLayersCount)
{
    RecordingPage* pxInner = Load("Inner", 50);
    RecordingPage* pxLayer = Load("Layer", 60);
    pxInner->SetIsLayer(true);
    pxLayer->SetIsLayer(true);
    // Inner hangs on Layer, and Layer on both A and B. Opening A counts 1 for both layers, opening
    // B makes it 2 for both, and closing a page takes the same holds back.
    pxLayer->AddLayer(pxInner->GetID());
    RecordingPage* pxA = Load("A", 100);
    RecordingPage* pxB = Load("B", 200);
    pxA->AddLayer(pxLayer->GetID());
    pxB->AddLayer(pxLayer->GetID());
    System::OpenMenuPage(pxA->GetID(), true, false);
    EXPECT_EQ(1u, CountOf(pxLayer));
    EXPECT_EQ(1u, CountOf(pxInner));
    // A layer joins activated and never takes the focus.
    EXPECT_FALSE(pxLayer->IsFocusable());
    EXPECT_EQ(Kelto_GUIMenu_Root::PAGE_STATE_OPENING_FORWARDS, pxLayer->GetPageState());
    System::OpenMenuPage(pxB->GetID(), true, false);
    EXPECT_EQ(2u, CountOf(pxLayer));
    EXPECT_EQ(2u, CountOf(pxInner));
    Frame(0.0f);
    Frame(0.0f);
    EXPECT_EQ(pxB, System::GetFocusedMenuPage());

    System::CloseMenuPage(pxB->GetID(), false);
    // Held twice, the layer is not closed with one of its pages.
    EXPECT_EQ(Page::STATE_OPEN, pxLayer->GetPageState());
    Frame(0.0f);
    EXPECT_EQ((Lines{"A", "Layer", "Inner"}), ListedPages());
    EXPECT_EQ(1u, CountOf(pxLayer));
    EXPECT_EQ(1u, CountOf(pxInner));
    EXPECT_EQ(pxA, System::GetFocusedMenuPage());

    // A is the last holder, so its layer starts closing within this call, and one frame then
    // empties the list of all three pages.
    System::CloseMenuPage(pxA->GetID(), false);
    EXPECT_EQ(Kelto_GUIMenu_Root::PAGE_STATE_CLOSING_FORWARDS, pxLayer->GetPageState());
    Frame(0.0f);
    EXPECT_TRUE(ListedPages().empty());
    EXPECT_EQ(nullptr, System::GetFocusedMenuPage());

    // Activating a layer page on its own is refused.
    System::ProcessActivateEventRequest(pxLayer);
    EXPECT_NE(std::string::npos, TakeReports().find("ProcessActivateEventRequest. Should never be called for layers"));
    EXPECT_TRUE(ListedPages().empty());
}

TEST_F(GUIMenuPageListTest, TheThirtyFirstLivePageIsRefusedAndItsOpenFails)
{
    // Fills every entry of the list; none of these opens may fail or report anything.
    for (u32 u = 0; u < KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES; ++u)
    {
        const std::string sName = "Page" + std::to_string(u);
        Load(sName.c_str(), 100);
        EXPECT_TRUE(System::OpenMenuPage(Hash(sName.c_str()), true, false)) << sName;
    }
    EXPECT_EQ(std::string(), TakeReports());
    RecordingPage* pxLast = Load("Last", 100);
    EXPECT_FALSE(System::OpenMenuPage(pxLast->GetID(), true, false));
    EXPECT_NE(std::string::npos, TakeReports().find("no free entry for menu page Last"));
    EXPECT_FALSE(System::IsInRenderUpdateList(pxLast));
    // A page that leaves frees its entry for the next.
    System::CloseMenuPage(Hash("Page0"), true);
    Frame(0.0f);
    EXPECT_TRUE(System::OpenMenuPage(pxLast->GetID(), true, false));
}

TEST_F(GUIMenuPageListTest, GUISoundsHoldThirtySlotsFreedWhenTheyEndAndStoppedByOwner)
{
    RecordingSoundSlots xSounds;
    xSounds.AddEvent(7);
    // Only the addresses of these two matter; they serve as owner keys.
    int iOwner = 0;
    int iOther = 0;
    System::PlayGUISound(8, &iOwner);
    EXPECT_NE(std::string::npos, TakeReports().find("Failed to find sound-event for GUIMenu audio."));
    // The handles run from 1 up. Handle 1 belongs to iOwner and the rest to iOther, and every slot
    // is now taken.
    for (u32 u = 0; u < KELTO_GUIMENU_MAX_GUI_SOUNDS; ++u)
        System::PlayGUISound(7, u == 0 ? (void*)&iOwner : (void*)&iOther);
    EXPECT_EQ(KELTO_GUIMENU_MAX_GUI_SOUNDS, System::GetGUISoundsInUse());
    System::PlayGUISound(7, &iOther);
    EXPECT_NE(std::string::npos, TakeReports().find("No free sound slots available. Too many sounds being played."));
    EXPECT_EQ(KELTO_GUIMENU_MAX_GUI_SOUNDS, System::GetGUISoundsInUse());

    // A one-shot that ended gives its handle up at the next update.
    xSounds.m_xPlaying[2] = false;
    Frame(0.0f);
    EXPECT_EQ((Lines{"finish 2"}), xSounds.TakeCalls());
    EXPECT_EQ(KELTO_GUIMENU_MAX_GUI_SOUNDS - 1, System::GetGUISoundsInUse());

    // Stopping an owner's sounds fades a looping one (and any still playing).
    xSounds.m_xPlaying[1] = false;
    xSounds.m_xLooping[1] = true;
    System::StopGUISounds(&iOwner);
    EXPECT_EQ((Lines{"stop 1"}), xSounds.TakeCalls());
    EXPECT_EQ(KELTO_GUIMENU_MAX_GUI_SOUNDS - 2, System::GetGUISoundsInUse());
    System::StopAllGUISounds();
    EXPECT_EQ(0u, System::GetGUISoundsInUse());
}
