// The in-game menu controller over the real menu system: requests posted and processed into
// page openings, the overlays that close unless asked for each frame, the queue's capacity, the
// page table and element cache, and the mission-end display.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_dynamicmusic.h"
#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/guimenu/kelto_guimenu_allocators.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "kelto/independent/specialfx/kelto_fullscreensfx_system.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_pagetestsupport.h"
#include "tools/leveldata/talmor_leveldata_menupages.h"

namespace
{
typedef Talmor_FrontEnd_InGame InGame;

s32 g_iInGameTestState = TALMOR_GAMESTATE_PLAYING;
s32 InGameTestState() { return g_iInGameTestState; }

// A child widget of the in-game pages, found by its name.
class InGameTestWidget : public Kelto_GUIMenu_Widget_Base
{
public:
    InGameTestWidget() { SetType(KELTO_GUIMENU_TYPEID_WIDGET_TEXTBOX); }
    void Render(u32) override {}
    void WidgetHook() override {}
    static Kelto_GUIMenu_Root* Make() { return KELTO_NEW InGameTestWidget; }
};

// A menu page of that ID as the menu data stores it, with a child of that name when given.
void InGameTestLoadPage(u32 uPageID, const char* szChild)
{
    Kelto_Chunk_Memory_Stream s(256, true);
    s.BeginChunk(KELTO_CHUNK_ID('U', 'I', 'M', 'P'), 0, 0);
    s << 15u << 1u;
    const std::string sName = "InGame" + std::to_string(uPageID);
    Talmor_LevelData_WriteMenuRootBlock(s, sName.c_str(), uPageID);
    s << (szChild ? 1u : 0u);
    if (szChild)
    {
        s << 0u << (u32)KELTO_GUIMENU_TYPEID_WIDGET_TEXTBOX;
        Talmor_LevelData_WriteMenuRootBlock(s, szChild, Kelto_GetHashID((sName + "\\" + szChild).c_str()));
        Talmor_LevelData_WriteMenuWidgetBlock(s);
    }
    s << 0u;
    Talmor_LevelData_WriteMenuString(s, "");
    for (int i = 0; i < 4; ++i)
        Talmor_LevelData_WriteMenuCommand(s, "", "");
    s << 0x107u << 0.0f << 0.0f << (u8)0 << (s32)500 << 0u << (u8)0 << 0.0f << 0.0f << 0.0f << 0.0f;
    s.EndChunk();
    Kelto_TestReadChunk(std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition()),
                        [](Kelto_Chunk_Stream& rxStream, const u32* puHeader) {
                            Kelto_Chunk_GUIMenu xRecord;
                            std::memcpy(&xRecord, puHeader, sizeof(xRecord));
                            EXPECT_TRUE(xRecord.Process(rxStream));
                        });
}

class FrontEndInGameTest : public GUIMenuSystemTest
{
protected:
    void SetUp() override
    {
        GUIMenuSystemTest::SetUp();
        Kelto_GUIMenu_Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_TEXTBOX, &InGameTestWidget::Make);
        InGame::ResetState();
        g_iInGameTestState = TALMOR_GAMESTATE_PLAYING;
        InGame::SetGameStateQuery(&InGameTestState);
        Talmor_Settings::ResetState();
        Talmor_Settings::SetIsSinglePlayer(true);
        Kelto_FullScreenSFX_System::CancelFade();
        Talmor_PlayerProfileLoadAndSave::ResetState();
        for (s32 i = 0; i < TALMOR_INGAMEPAGE_COUNT; ++i)
            InGameTestLoadPage(InGame::GetPageID(i), i == TALMOR_INGAMEPAGE_SNIPERSCOPE ? "Damage" : nullptr);
        InGameTestLoadPage(InGame::PAGE_MISSION_COMPLETE, nullptr);
        InGameTestLoadPage(InGame::PAGE_GAME_OVER, nullptr);
    }
    void TearDown() override
    {
        InGame::SetGameStateQuery(nullptr);
        InGame::ResetState();
        Kelto_FullScreenSFX_System::CancelFade();
        Talmor_PlayerProfileLoadAndSave::ResetState();
        Talmor_Settings::ResetState();
        GUIMenuSystemTest::TearDown();
    }
    // The input handler's pass, then two menu frames (pages open, then close, over a frame).
    void ProcessFrame()
    {
        InGame::ProcessRequests();
        Frame(0.0f);
        Frame(0.0f);
    }
    static std::vector<s32> OpenPages()
    {
        std::vector<s32> ai;
        for (s32 i = 0; i < TALMOR_INGAMEPAGE_COUNT; ++i)
            if (InGame::IsPageOpen(i, false))
                ai.push_back(i);
        return ai;
    }
};
} // namespace

// Pause and map wait for full play without a running fade back; the HUD, scope and binoculars
// open whatever the game does. Every request is dropped after the pass.
TEST_F(FrontEndInGameTest, OnlyOverlaysOpenOutsideFullPlayOrDuringAFadeBack)
{
    struct Case
    {
        const char* szWhen;
        s32 iState;
        bool bFading;
        std::vector<s32> aiOpened;
    };
    const Case axCases[] = {
        {"playing", TALMOR_GAMESTATE_PLAYING, false,
         {TALMOR_INGAMEPAGE_HUD, TALMOR_INGAMEPAGE_MAP_OBJECTIVES, TALMOR_INGAMEPAGE_BINOCULARS}},
        {"starting", TALMOR_GAMESTATE_STARTINGPLAYING, false, {TALMOR_INGAMEPAGE_HUD, TALMOR_INGAMEPAGE_BINOCULARS}},
        {"fading back", TALMOR_GAMESTATE_PLAYING, true, {TALMOR_INGAMEPAGE_HUD, TALMOR_INGAMEPAGE_BINOCULARS}},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szWhen);
        Kelto_GUIMenu_System::CloseAllMenuPages(true);
        Frame(0.0f);
        g_iInGameTestState = x.iState;
        if (x.bFading)
            Kelto_FullScreenSFX_System::RequestFade(Kelto_FullScreenSFX_System::FADE_FROM_COLOUR, 1.0f, 0xFF000000u,
                                                    Kelto_FullScreenSFX_System::PASS_SCREEN, true);
        else
            Kelto_FullScreenSFX_System::CancelFade();
        InGame::PostRequest(TALMOR_INGAMEPAGE_MAP_OBJECTIVES, false);
        InGame::RequestHUD(false);
        InGame::PostRequest(TALMOR_INGAMEPAGE_BINOCULARS, false);
        InGame::PostRequest(7, true);
        EXPECT_EQ(3u, InGame::GetNumQueuedRequests());
        InGame::ProcessRequests();
        EXPECT_EQ(0u, InGame::GetNumQueuedRequests());
        Frame(0.0f);
        EXPECT_EQ(x.aiOpened, OpenPages());
    }
    // An open HUD is not asked for again; the game's end stops every request.
    InGame::RequestHUD(false);
    EXPECT_EQ(0u, InGame::GetNumQueuedRequests());
    Talmor_Settings::SetIsGameEnding(true);
    InGame::RequestSniperScope(false);
    InGame::RequestBinoculars(false);
    InGame::RequestMap(false);
    EXPECT_EQ(0u, InGame::GetNumQueuedRequests());
}

// Nobody paused: the request pauses the local player instead (none here) and posts nothing.
TEST_F(FrontEndInGameTest, APauseRequestWithNobodyPausedPostsNothing)
{
    InGame::RequestPause();
    InGame::PostRequest(TALMOR_INGAMEPAGE_PAUSE, false);
    EXPECT_EQ(0u, InGame::GetNumQueuedRequests());
    ProcessFrame();
    EXPECT_FALSE(InGame::IsPauseOpen(false));
}

// The scope closes in the first pass nobody asks for it, unless the pause page is up.
TEST_F(FrontEndInGameTest, AnUnrequestedScopeClosesExceptUnderThePausePage)
{
    InGame::RequestSniperScope(true);
    ProcessFrame();
    ASSERT_TRUE(InGame::IsSniperScopeOpen(true));
    InGame::RequestSniperScope(true);
    ProcessFrame();
    EXPECT_TRUE(InGame::IsSniperScopeOpen(true));

    ASSERT_TRUE(Kelto_GUIMenu_System::OpenMenuPage(InGame::GetPausePageID(), true, false));
    Frame(0.0f);
    Frame(0.0f);
    ASSERT_TRUE(InGame::IsPauseOpen(true));
    ProcessFrame();
    EXPECT_TRUE(InGame::IsSniperScopeOpen(false));

    InGame::ClosePause(true);
    Frame(0.0f);
    ProcessFrame();
    EXPECT_FALSE(InGame::IsSniperScopeOpen(false));
}

TEST_F(FrontEndInGameTest, TheTwelfthRequestOfAFrameIsDroppedWithTheCapacityReport)
{
    Kelto_TestAssertCapture xCapture;
    for (u32 u = 0; u < InGame::QUEUE_CAPACITY; ++u)
        InGame::RequestBinoculars(false);
    EXPECT_EQ(0u, xCapture.Count());
    InGame::RequestBinoculars(false);
    EXPECT_EQ(InGame::QUEUE_CAPACITY, InGame::GetNumQueuedRequests());
    EXPECT_TRUE(xCapture.Has("Array size has reached capacity"));
    InGame::ProcessRequests();
    EXPECT_EQ(0u, InGame::GetNumQueuedRequests());
}

// The table answers 0 and the tests false outside 0 to 10; the cache null outside 0 to 74.
TEST_F(FrontEndInGameTest, IndexesOutsideTheTablesAnswerNothing)
{
    EXPECT_EQ(0x000194F7u, InGame::GetPageID(0));
    EXPECT_EQ(0x0C7CF6A8u, InGame::GetPageID(10));
    EXPECT_EQ(0xFA612831u, InGame::GetPausePageID());
    for (s32 i : {-1, 11, 0x7FFFFFFF, -0x7FFFFFFF - 1})
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(0u, InGame::GetPageID(i));
        EXPECT_FALSE(InGame::IsPageOpen(i, false));
        EXPECT_EQ(nullptr, InGame::GetElement(42, i, false, true));
    }
    EXPECT_FALSE(InGame::IsElementCached(42));
    for (s32 i : {-1, 75, 0x7FFFFFFF, -0x7FFFFFFF - 1})
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(nullptr, InGame::GetElement(i, TALMOR_INGAMEPAGE_SNIPERSCOPE, false, true));
        EXPECT_FALSE(InGame::IsElementCached(i));
    }
}

TEST_F(FrontEndInGameTest, TheElementCacheKeepsWhatItFoundUntilARefresh)
{
    ASSERT_EQ(0xB02E8B6Fu, Kelto_GetHashID("Damage"));
    // Only when open: the closed scope page leaves the slot uncached.
    EXPECT_EQ(nullptr, InGame::GetElement(42, TALMOR_INGAMEPAGE_SNIPERSCOPE, true, false));
    EXPECT_FALSE(InGame::IsElementCached(42));
    // Looked up on a page without it: a cached null, which stays even where the element exists.
    EXPECT_EQ(nullptr, InGame::GetElement(42, TALMOR_INGAMEPAGE_HUD, false, false));
    EXPECT_TRUE(InGame::IsElementCached(42));
    EXPECT_EQ(nullptr, InGame::GetElement(42, TALMOR_INGAMEPAGE_SNIPERSCOPE, false, false));
    Kelto_GUIMenu_Root* pxDamage = InGame::GetElement(42, TALMOR_INGAMEPAGE_SNIPERSCOPE, false, true);
    ASSERT_NE(nullptr, pxDamage);
    EXPECT_EQ(0xB02E8B6Fu, pxDamage->GetNameHashID());
    EXPECT_EQ(pxDamage, InGame::GetElement(42, TALMOR_INGAMEPAGE_HUD, false, false));
    // A slot of the unset hash finds nothing, not the page's unnamed parts.
    EXPECT_EQ(nullptr, InGame::GetElement(9, TALMOR_INGAMEPAGE_SNIPERSCOPE, false, false));
    InGame::ClearElementCache();
    EXPECT_FALSE(InGame::IsElementCached(42));

    // A page that is not loaded leaves the slot uncached.
    Kelto_GUIMenu_System::UnloadMenuPage(InGame::GetPageID(TALMOR_INGAMEPAGE_SNIPERSCOPE), true);
    EXPECT_EQ(nullptr, InGame::GetElement(42, TALMOR_INGAMEPAGE_SNIPERSCOPE, false, true));
    EXPECT_FALSE(InGame::IsElementCached(42));
}

// Success opens the mission-complete page and, after the last mission, marks the profile and
// asks for a save; failure the game-over page, whose music trigger the HUD blueprint names
// unless the reason keeps the music. The texts are kept for the pages.
TEST_F(FrontEndInGameTest, TheMissionEndShowsItsPageAndKeepsItsText)
{
    constexpr u32 uMusicTrigger = 0x6A3E0001u;
    Kelto_Blueprint_System::Initialise();
    Kelto_Dynamic_Music_System::Initialise();
    Kelto_Dynamic_Music_Trigger* pxTrigger = Kelto_Dynamic_Music_System::AddTrigger();
    pxTrigger->m_uHash = uMusicTrigger;
    pxTrigger->m_bQueue = true;
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(0x000194F7u, 4);
    ASSERT_NE(nullptr, pxType);
    Kelto_Blueprint* pxHUD = KELTO_NEW Kelto_Blueprint;
    pxHUD->SetHashes(0x94FD5E8Fu, 0);
    pxHUD->GetParameterTable().Preallocate(1);
    Kelto_Blueprint_Parameter xMusic;
    xMusic.m_uHashID = 0x692715B7u;
    xMusic.m_xValue.SetHash(uMusicTrigger);
    pxHUD->GetParameterTable().Add(xMusic);
    pxType->GetBlueprints().Insert(0x94FD5E8Fu, pxHUD);
    g_xPlayerProfile.SetCompletedLastMission(false);

    InGame::ShowMissionEndPage(true, 0x1234u, 0);
    Frame(0.0f);
    EXPECT_TRUE(Kelto_GUIMenu_System::IsMenuPageOpen(InGame::PAGE_MISSION_COMPLETE));
    EXPECT_EQ(0x1234u, InGame::GetMissionCompleteText());
    EXPECT_EQ(TALMOR_PROFILEREQUEST_NONE, Talmor_PlayerProfileLoadAndSave::GetPendingRequest());
    EXPECT_FALSE(g_xPlayerProfile.HasCompletedLastMission());

    InGame::SetLastMission(true);
    InGame::ShowMissionEndPage(true, 0x55u, 0);
    EXPECT_EQ(TALMOR_PROFILEREQUEST_SAVE, Talmor_PlayerProfileLoadAndSave::GetPendingRequest());
    EXPECT_TRUE(g_xPlayerProfile.HasCompletedLastMission());

    struct Case
    {
        s32 iReason;
        u32 uQueuedAfter;
    };
    for (const Case& x : {Case{InGame::REASON_KEEPS_MUSIC, 0u}, Case{0, 1u}})
    {
        SCOPED_TRACE(x.iReason);
        InGame::ShowMissionEndPage(false, 0x99u + static_cast<u32>(x.iReason), x.iReason);
        Frame(0.0f);
        EXPECT_TRUE(Kelto_GUIMenu_System::IsMenuPageOpen(InGame::PAGE_GAME_OVER));
        EXPECT_EQ(0x99u + static_cast<u32>(x.iReason), InGame::GetGameOverText());
        EXPECT_EQ(x.uQueuedAfter, Kelto_Dynamic_Music_System::GetNumQueuedTriggers());
    }
    EXPECT_TRUE(Kelto_Dynamic_Music_System::IsTriggerPending(uMusicTrigger));
    EXPECT_EQ(0x55u, InGame::GetMissionCompleteText());
    g_xPlayerProfile.SetCompletedLastMission(false);
    Kelto_Dynamic_Music_System::Shutdown();
    Kelto_Blueprint_System::Shutdown();
}

// The in-game group goes into a private console only when a caller registers it.
TEST_F(FrontEndInGameTest, TheInGameItemsAnswerOnceRegistered)
{
    EXPECT_EQ(nullptr, Kelto_CommandConsole::FindCmd(u"Frontend.IsCurrentMissionTutorial", false));
    InGame::RegisterConsoleVariables();
    InGame::RegisterConsoleCommands();
    ASSERT_NE(nullptr, Kelto_CommandConsole::FindCmd(u"Frontend.IsCurrentMissionTutorial", false));
    InGame::SetLastMission(true);
    EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("Frontend.InGame.IsLastMission"));
    IO().TakeLines();
    bool bResult = false;
    Kelto_CommandConsole::ExecuteLine(u"Frontend.IsCurrentMissionTutorial", false, false, &bResult, nullptr,
                                      KELTO_CONSOLE_ACCESS_CONSOLE);
    EXPECT_TRUE(bResult);
    EXPECT_EQ(std::vector<std::string>{"0"}, IO().TakeLines());
}
