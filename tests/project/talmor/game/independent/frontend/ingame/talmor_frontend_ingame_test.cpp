// The in-game menu controller over the real menu system: requests posted and processed into
// page openings, the overlays that close unless asked for each frame, the queue's capacity, the
// page table and element cache, and the mission-end display.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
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
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listbox.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_numeric.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/sound/kelto_dialogue_data.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_world.h"
#include "project/talmor/game/independent/actor/talmor_actor_map.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"
#include "project/talmor/game/independent/actor/talmor_actor_playerloadoutselector.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_loadingscreen.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mapandobjectives.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mp.h"
#include "project/talmor/game/independent/network/talmor_player.h"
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

// The local player's HUD and tags open, test and close the in-game pages by their indexes:
// opening is a request that the next pass opens; the main page can close and stay listed.
TEST_F(FrontEndInGameTest, TheHUDsPageCallsAreTheInGamePages)
{
    Talmor_Actor_HUD_World& w = Talmor_Actor_HUD_World::Get();
    Talmor_Actor_Tagging_World& t = Talmor_Actor_Tagging_System::World();
    struct Case
    {
        u32 uPage;
        bool bKeepListed;
    } axCases[] = {{Talmor_Actor_HUDHandler::PAGE_MAIN, false},
                   {Talmor_Actor_HUDHandler::PAGE_MAIN, true},
                   {Talmor_Actor_HUDHandler::PAGE_SCOPE, false},
                   {Talmor_Actor_HUDHandler::PAGE_BINOCULARS, false}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uPage);
        Kelto_GUIMenu_System::CloseAllMenuPages(true);
        Frame(0.0f);
        EXPECT_FALSE(w.IsHUDPageOpen(c.uPage));
        w.OpenHUDPage(c.uPage);
        EXPECT_FALSE(w.IsHUDPageOpen(c.uPage)) << "a request until the input handler's pass";
        ProcessFrame();
        EXPECT_TRUE(w.IsHUDPageOpen(c.uPage));
        EXPECT_TRUE(w.IsOverlayPageOpen(c.uPage));
        EXPECT_TRUE(t.IsInGamePageOpen(c.uPage));
        EXPECT_EQ(w.IsHUDPageOpen(c.uPage), InGame::IsPageOpen(static_cast<s32>(c.uPage), false));
        const Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(InGame::GetPageID(c.uPage));
        const bool bListed = Kelto_GUIMenu_System::IsInRenderUpdateList(pxPage);
        w.CloseHUDPage(c.uPage, c.bKeepListed);
        if (c.uPage == Talmor_Actor_HUDHandler::PAGE_MAIN)
        {
            EXPECT_TRUE(bListed) << "an open page is drawn and updated";
            EXPECT_EQ(Kelto_GUIMenu_System::IsInRenderUpdateList(pxPage), c.bKeepListed);
        }
        Frame(0.0f);
        Frame(0.0f);
        EXPECT_FALSE(w.IsHUDPageOpen(c.uPage));
        EXPECT_FALSE(t.IsInGamePageOpen(c.uPage));
    }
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

// Team chat in a game without teams opens nothing and leaves the channels; the open chat talks
// to everyone and goes back to everyone when it closes.
TEST_F(FrontEndInGameTest, TeamChatInAGameWithoutTeamsOpensNothing)
{
    InGameTestLoadPage(Talmor_FrontEnd_MP::PAGE_CHAT, nullptr);
    auto Channels = []() {
        std::vector<u32> au;
        for (u32 uType = 0; uType < KELTO_CHAT_NUM_TYPES; ++uType)
            au.push_back(Kelto_Chat::GetActiveChannel(uType));
        return au;
    };
    for (u32 uType = 0; uType < KELTO_CHAT_NUM_TYPES; ++uType)
        Kelto_Chat::SetActiveChannel(uType, 2);
    const std::vector<u32> auBefore = Channels();
    ASSERT_EQ(std::vector<u32>(KELTO_CHAT_NUM_TYPES, 2u), auBefore);
    Talmor_FrontEnd_MP::OpenChatPage(true);
    Frame(0.0f);
    EXPECT_FALSE(Kelto_GUIMenu_System::IsMenuPageOpen(Talmor_FrontEnd_MP::PAGE_CHAT));
    EXPECT_EQ(auBefore, Channels());

    Talmor_FrontEnd_MP::OpenChatPage(false);
    Frame(0.0f);
    EXPECT_TRUE(Kelto_GUIMenu_System::IsMenuPageOpen(Talmor_FrontEnd_MP::PAGE_CHAT));
    EXPECT_EQ(std::vector<u32>(KELTO_CHAT_NUM_TYPES, 6u), Channels());
    Talmor_FrontEnd_MP::CloseChatPage();
    Frame(0.0f);
    Frame(0.0f);
    EXPECT_FALSE(Kelto_GUIMenu_System::IsMenuPageOpen(Talmor_FrontEnd_MP::PAGE_CHAT));
    EXPECT_EQ(std::vector<u32>(KELTO_CHAT_NUM_TYPES, 6u), Channels());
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

namespace
{
// Every loadout entry is unlocked; the level has no loadout of its own (the fallback ones).
class InGameTestLoadoutWorld : public Talmor_Actor_PlayerLoadoutSelector_World
{
public:
    u32 GetLevelHash() override { return 0; }
    bool IsPlayerTwo() override { return false; }
    bool IsUnlocked(u32) override { return true; }
    bool IsNew(u32) override { return false; }
};

struct InGameTestParam
{
    u32 uHash;
    char cKind; // 'h' hash, 'f' float, 'i' int, 's' string
    u32 uValue;
    f32 fValue;
    const char* szValue;
};

// The types this test made, each made once (making one again replaces it).
std::map<u32, Kelto_Blueprint_Type*>& InGameTestTypes()
{
    static std::map<u32, Kelto_Blueprint_Type*> s_xTypes;
    return s_xTypes;
}

void InGameTestBlueprint(u32 uType, u32 uHash, std::initializer_list<InGameTestParam> axParams)
{
    Kelto_Blueprint_Type*& rpxType = InGameTestTypes()[uType];
    if (!rpxType)
        rpxType = Kelto_Blueprint_System::CreateType(uType, 8);
    Kelto_Blueprint_Type* pxType = rpxType;
    ASSERT_NE(nullptr, pxType);
    Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
    pxBlueprint->SetHashes(uHash, 0);
    pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(axParams.size()) + 1);
    for (const InGameTestParam& x : axParams)
    {
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = x.uHash;
        if (x.cKind == 'f')
            xRecord.m_xValue.SetFloat(x.fValue);
        else if (x.cKind == 'i')
            xRecord.m_xValue.SetInt(static_cast<s32>(x.uValue));
        else if (x.cKind == 's')
            xRecord.m_xValue.SetString(Kelto_String(x.szValue));
        else
            xRecord.m_xValue.SetHash(x.uValue);
        pxBlueprint->GetParameterTable().Add(xRecord);
    }
    pxType->GetBlueprints().Insert(uHash, pxBlueprint);
}

InGameTestParam InGameHash(const char* szName, u32 uValue) { return {Kelto_GetHashID(szName), 'h', uValue, 0.0f, nullptr}; }
InGameTestParam InGameHash(u32 uName, u32 uValue) { return {uName, 'h', uValue, 0.0f, nullptr}; }
InGameTestParam InGameFloat(u32 uName, f32 fValue) { return {uName, 'f', 0, fValue, nullptr}; }
InGameTestParam InGameInt(u32 uName, u32 uValue) { return {uName, 'i', uValue, 0.0f, nullptr}; }
InGameTestParam InGameString(u32 uName, const char* szValue) { return {uName, 's', 0, 0.0f, szValue}; }

template <class T>
T* InGameTestChild(s32 iPage, s32 iSlot, u32 uName, u32 uID)
{
    Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(InGame::GetPageID(iPage));
    EXPECT_NE(nullptr, pxPage);
    if (!pxPage)
        return nullptr;
    T* px = KELTO_NEW T;
    px->SetNameHashID(uName);
    px->SetPathHashID(uID);
    EXPECT_TRUE(pxPage->AddToThisContainer(px));
    if (iSlot >= 0)
        InGame::SetElementName(iSlot, uName);
    return px;
}

// The loading screen over the real pages, loadout selector, blueprints, textures and level list.
class FrontEndInGameLoadingTest : public FrontEndInGameTest
{
protected:
    static constexpr u32 uRIFLE_A = 0x7E570001u, uRIFLE_B = 0x7E570002u, uSMG = 0x7E570003u;
    static constexpr u32 uPISTOL_A = 0x7E570004u, uPISTOL_B = 0x7E570005u, uPISTOL_C = 0x7E570006u;
    static constexpr u32 uITEM_A = 0x7E570007u, uITEM_B = 0x7E570008u;
    static constexpr u32 uTACTICAL = 0x7E570010u, uHINTS = 0x7E570011u;
    void SetUp() override
    {
        FrontEndInGameTest::SetUp();
        InGameTestTypes().clear();
        Kelto_Blueprint_System::Initialise();
        Kelto_Texture_Management::Initialise();
        Talmor_FrontEnd_LoadingScreen::ResetState();
        Talmor_Actor_PlayerLoadoutSelector::Reset();
        Talmor_Actor_PlayerLoadoutSelector::SetWorld(&m_xLoadoutWorld);
        Talmor_Game::ResetState();
        Talmor_FrontEnd_LoadingScreen::RegisterConsoleCommands();
        Talmor_FrontEnd_LoadingScreen::RegisterConsoleVariables();
        Talmor_FrontEnd_MapAndObjectives::RegisterConsoleCommands();
        // Two rifles, one secondary weapon, three pistols, two items; five items may be carried,
        // of which the default loadout takes two of item A.
        const u32 uType = Talmor_Actor_PlayerLoadoutSelector::LOADOUT_BLUEPRINT_TYPE;
        InGameTestBlueprint(uType, Talmor_Actor_PlayerLoadoutSelector::FALLBACK_AVAILABLE_PLAYER1,
                            {InGameHash("Rifle01", uRIFLE_A), InGameHash("Rifle02", uRIFLE_B), InGameHash("SMG01", uSMG),
                             InGameHash("Pistol01", uPISTOL_A), InGameHash("Pistol02", uPISTOL_B),
                             InGameHash("Pistol03", uPISTOL_C), InGameHash("Item01", uITEM_A),
                             InGameHash("Item02", uITEM_B), InGameInt(0xC2707C31u, 5)});
        InGameTestBlueprint(uType, Talmor_Actor_PlayerLoadoutSelector::FALLBACK_DEFAULT_PLAYER1,
                            {InGameHash("Item01", uITEM_A), InGameHash("ItemCount01", 2)});
        const u32 uItemType = Talmor_Actor_PlayerLoadoutSelector::ITEM_BLUEPRINT_TYPE;
        InGameTestBlueprint(uItemType, uITEM_A, {InGameFloat(0x28B065EFu, 10.0f)});
        InGameTestBlueprint(uItemType, uITEM_B, {InGameFloat(0x28B065EFu, 2.0f)});
        InGameTestBlueprint(Talmor_Actor_PlayerLoadoutSelector::WEAPON_BLUEPRINT_TYPE, uSMG,
                            {InGameHash(0x602B7D68u, Kelto_GetHashID_NoExtension("\\Loadout\\SMGPicture.tga"))});
        bool bNew = false;
        m_iSMGTexture = Kelto_Texture_Management::AddTexture("\\Loadout\\SMGPicture.tga", bNew);
        ASSERT_NE(KELTO_TEXTURE_NONE, m_iSMGTexture);
    }
    void TearDown() override
    {
        Talmor_Actor_Map::Destroy();
        Talmor_Game_Core::SetPlayer(nullptr);
        m_pxPlayer.reset();
        Talmor_FrontEnd_LoadingScreen::ResetState();
        Talmor_Actor_PlayerLoadoutSelector::Reset();
        Talmor_Actor_PlayerLoadoutSelector::SetWorld(nullptr);
        Talmor_Game::ResetState();
        Kelto_HashedLocalisedText::ReleaseAll();
        Kelto_Texture_Management::Shutdown();
        Kelto_Blueprint_System::Shutdown();
        InGameTestTypes().clear();
        FrontEndInGameTest::TearDown();
    }
    std::vector<std::string> Type(const char* szLine)
    {
        IO().TakeLines();
        const std::u16string sWide = Kelto_ToWide(szLine);
        Kelto_CommandConsole::ExecuteLine(sWide.c_str(), false, false, nullptr, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE);
        return IO().TakeLines();
    }

    InGameTestLoadoutWorld m_xLoadoutWorld;
    std::unique_ptr<Talmor_Player> m_pxPlayer;
    s32 m_iSMGTexture = KELTO_TEXTURE_NONE;
};
} // namespace

// The first OnInit sizes the three weapon lists and caps each item's widget at the smaller of
// the item's maximum and its count plus what is left to carry; the caps follow a change of what
// is left, the focus picks the slot whose picture and description the page shows, and a later
// OnInit leaves the loadout alone until the loadout is confirmed.
TEST_F(FrontEndInGameLoadingTest, TheFirstInitSetsTheLoadoutListsAndItemMaximaAndTheFocusPicksTheSlot)
{
    const s32 iPage = TALMOR_INGAMEPAGE_LOADINGSCREEN;
    Kelto_GUIMenu_Widget_ListBox* apxLists[3];
    for (u32 u = 0; u < 3; ++u)
        apxLists[u] = InGameTestChild<Kelto_GUIMenu_Widget_ListBox>(iPage, 55 + static_cast<s32>(u), 0x51570000u + u, 0x51570100u + u);
    Kelto_GUIMenu_Widget_Numeric* apxItems[6];
    for (u32 u = 0; u < 6; ++u)
        apxItems[u] = InGameTestChild<Kelto_GUIMenu_Widget_Numeric>(iPage, 58 + static_cast<s32>(u), 0x51570010u + u, 0x51570110u + u);
    // The secondary weapon's widget and item 3's, which does not count while there are two items.
    InGameTestChild<InGameTestWidget>(iPage, -1, 0x51570020u, 0x28762822u);
    InGameTestChild<InGameTestWidget>(iPage, -1, 0x51570021u, 0x68299781u);
    for (auto* px : apxItems)
        ASSERT_NE(nullptr, px);

    Type("Frontend.LoadingScreen.OnInit 1");
    EXPECT_EQ(2u, apxLists[0]->GetMaxEntries());
    EXPECT_EQ(1u, apxLists[1]->GetMaxEntries());
    EXPECT_EQ(3u, apxLists[2]->GetMaxEntries());
    EXPECT_EQ(3u, Talmor_Actor_PlayerLoadoutSelector::GetRemainingItemCapacity());
    // Item A: min(10, 2 + 3); item B: min(2, 0 + 3); the rest: the default 1 against 3.
    const std::vector<f32> afFirst = {5.0f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (u32 u = 0; u < 6; ++u)
        EXPECT_EQ(afFirst[u], apxItems[u]->GetMaximumValue()) << "item " << u + 1;
    EXPECT_FALSE(Talmor_FrontEnd_LoadingScreen::IsFirstInit());
    // The map the page shows is in the loading screen's mode.
    ASSERT_NE(nullptr, Talmor_Actor_Map::Get());
    EXPECT_EQ(9, Talmor_Actor_Map::Get()->GetMode());

    // One more of item B leaves 2: item A's cap falls to 2 + 2.
    Kelto_CommandConsole::SetVar_Int("Frontend.LoadingScreen.Loadout.ItemCount_2", 1);
    Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(InGame::GetPageID(iPage));
    ASSERT_TRUE(pxPage->SetActiveWidgetByID(0x28762822u));
    Type("Frontend.LoadingScreen.OnUpdate 2");
    EXPECT_EQ(4.0f, apxItems[0]->GetMaximumValue());
    EXPECT_EQ(2.0f, apxItems[1]->GetMaximumValue());
    EXPECT_EQ(1u, Talmor_FrontEnd_LoadingScreen::GetFocusedSlot());
    ASSERT_TRUE(pxPage->SetActiveWidgetByID(0x68299781u));
    Type("Frontend.LoadingScreen.OnUpdate 2");
    EXPECT_EQ(1u, Talmor_FrontEnd_LoadingScreen::GetFocusedSlot());

    // The focused secondary weapon's picture goes to the image whose command runs.
    Kelto_GUIMenu_Element_Image xImage;
    xImage.SetUpdateCommand("Frontend.LoadingScreen.Loadout.PopulateDisplayImage", "");
    xImage.Update(0.02f);
    EXPECT_EQ(m_iSMGTexture, xImage.GetTextureIndex());
    // A slot without a picture leaves the image's own.
    Kelto_GUIMenu_Element_Image xOther;
    xOther.SetTextureIndex(7);
    Talmor_Actor_PlayerLoadoutSelector::SelectedSMG() = 5;
    xOther.SetUpdateCommand("Frontend.LoadingScreen.Loadout.PopulateDisplayImage", "");
    xOther.Update(0.02f);
    EXPECT_EQ(7, xOther.GetTextureIndex());

    // A later OnInit does not set the loadout up again.
    apxLists[0]->SetMaxEntries(9);
    Type("Frontend.LoadingScreen.OnInit 0");
    EXPECT_EQ(9u, apxLists[0]->GetMaxEntries());
}

// With a local player, confirming marks the game's loadout, arms the next first init and stops
// the level's loading-screen line; a second confirmation changes nothing. The map page shows
// the map in its own mode.
TEST_F(FrontEndInGameLoadingTest, ConfirmingWithALocalPlayerMarksTheGameAndArmsTheNextInit)
{
    // The level's loading-screen line: one line with a subtitle, which a voiceless machine plays
    // for as long as the subtitle shows.
    Kelto_Dialogue_System::Initialise();
    bool bExisted = false;
    Kelto_Dialogue_Data::CreateEventTemplate("default", &bExisted);
    Kelto_Dialogue_Data::CreateLineTemplate("default", &bExisted);
    Kelto_Dialogue_Line* pxLine = Kelto_Dialogue_Data::CreateLine("LoadingBriefing0", &bExisted);
    const std::u16string sSubtitle = u"Hold the ridge until the convoy is through";
    pxLine->m_acSubtitle.assign(sSubtitle.begin(), sSubtitle.end());
    Kelto_Dialogue_Event* pxEvent = Kelto_Dialogue_Data::CreateEvent("LoadingBriefing", &bExisted);
    pxEvent->m_axLines.resize(1);
    pxEvent->m_axLines[0].m_uLineKey = pxLine->m_uNameHash;
    Talmor_Settings::SetLevel("envs\\TestLoading\\TestLoading.lvl");
    InGameTestBlueprint(0x85253153u, Talmor_Settings::GetLevelID(), {InGameHash(0xFDE0DF14u, Kelto_GetHashID("LoadingBriefing"))});

    Type("Frontend.LoadingScreen.OnInit 0");
    ASSERT_FALSE(Talmor_FrontEnd_LoadingScreen::IsFirstInit());
    const s32 iLine = Talmor_FrontEnd_LoadingScreen::GetDialogueHandle();
    ASSERT_NE(-1, iLine);
    EXPECT_TRUE(Kelto_Dialogue_System::IsLinePlaying(iLine));
    // Another stage 0 while it plays starts no second line.
    Type("Frontend.LoadingScreen.OnInit 0");
    EXPECT_EQ(iLine, Talmor_FrontEnd_LoadingScreen::GetDialogueHandle());
    m_pxPlayer = std::make_unique<Talmor_Player>();
    Talmor_Game_Core::SetPlayer(m_pxPlayer.get());
    EXPECT_EQ(std::vector<std::string>{"0"}, Type("Frontend.LoadingScreen.Loadout.ConfirmedLoadout"));
    Type("Frontend.LoadingScreen.Loadout.ConfirmLoadout");
    EXPECT_TRUE(Talmor_Game::IsLoadoutConfirmed());
    EXPECT_TRUE(Talmor_FrontEnd_LoadingScreen::IsLoadoutConfirmed());
    EXPECT_TRUE(Talmor_FrontEnd_LoadingScreen::IsFirstInit());
    EXPECT_EQ(-1, Talmor_FrontEnd_LoadingScreen::GetDialogueHandle());
    EXPECT_FALSE(Kelto_Dialogue_System::IsLinePlaying(iLine));
    EXPECT_EQ(std::vector<std::string>{"1"}, Type("Frontend.LoadingScreen.Loadout.ConfirmedLoadout"));

    Type("Frontend.LoadingScreen.OnInit 0");
    EXPECT_FALSE(Talmor_FrontEnd_LoadingScreen::IsLoadoutConfirmed());
    Type("Frontend.LoadingScreen.Loadout.ConfirmLoadout");
    EXPECT_FALSE(Talmor_FrontEnd_LoadingScreen::IsFirstInit());

    Type("Frontend.MapAndObjectives.OnInit");
    ASSERT_NE(nullptr, Talmor_Actor_Map::Get());
    EXPECT_EQ(Talmor_FrontEnd_MapAndObjectives::MAP_MODE, Talmor_Actor_Map::Get()->GetMode());
    Kelto_Dialogue_System::Shutdown();
}

// The hints are those of the tactical difficulty's hint list; the draw, seeded, stops at the
// first hint with a text. The title and the level's loading picture come from the level.
TEST_F(FrontEndInGameLoadingTest, TheHintIsDrawnFromTheDifficultysListAndThePictureIsTheLevels)
{
    constexpr u32 uWithText = 0x41E70002u;
    InGameTestBlueprint(0x54A17710u, uHINTS,
                        {InGameHash("Hint01", 0x41E70001u), InGameHash("Hint02", uWithText), InGameHash("Hint03", 0x41E70003u)});
    InGameTestBlueprint(0x2F4D2B67u, uTACTICAL, {InGameHash(0x72A9EAC0u, uHINTS)});
    Talmor_Settings::SetTacticalDifficulty(uTACTICAL);
    Kelto_HashedLocalisedText::AddPage(Talmor_FrontEnd_LoadingScreen::TEXTPAGE_HINTS, 1, 64)->AddString(uWithText, u"Keep low");
    for (int iSeed : {1, 2, 3, 4})
    {
        SCOPED_TRACE(iSeed);
        Talmor_FrontEnd_LoadingScreen::ResetState();
        Kelto_Random::Seed(iSeed);
        Type("Frontend.LoadingScreen.OnInit 0");
        EXPECT_EQ((std::vector<u32>{0x41E70001u, uWithText, 0x41E70003u}), Talmor_FrontEnd_LoadingScreen::GetHints());
        EXPECT_EQ(std::vector<std::string>{"Keep low"}, Type("Frontend.LoadingScreen.PopulateHintText"));
    }
    // Without a hint that has a text, the last draw stays and the line is empty.
    InGameTestBlueprint(0x54A17710u, 0x7E570012u, {InGameHash("Hint01", 0x41E70001u), InGameHash("Hint02", 0x41E70003u)});
    InGameTestBlueprint(0x2F4D2B67u, 0x7E570013u, {InGameHash(0x72A9EAC0u, 0x7E570012u)});
    Talmor_Settings::SetTacticalDifficulty(0x7E570013u);
    Talmor_FrontEnd_LoadingScreen::ResetState();
    Type("Frontend.LoadingScreen.OnInit 0");
    EXPECT_EQ(2u, Talmor_FrontEnd_LoadingScreen::GetHints().size());
    EXPECT_LT(Talmor_FrontEnd_LoadingScreen::GetHintIndex(), 2u);
    EXPECT_EQ(std::vector<std::string>{""}, Type("Frontend.LoadingScreen.PopulateHintText"));

    // The level's loading picture, its path cut after "Graphics", and its title on the page the
    // level's loading-screen blueprint names.
    constexpr u32 uLevelType = 0x7E570020u;
    Talmor_Settings::SetLevel("envs\\TestLoading\\TestLoading.lvl");
    const u32 uLevel = Talmor_Settings::GetLevelID();
    InGameTestBlueprint(0x85253153u, uLevel, {InGameHash(0x84F34869u, 0x7E570030u), InGameHash(0x84F165CBu, 0x7E570031u)});
    auto* pxTitle = InGameTestChild<Kelto_GUIMenu_Element_Text>(TALMOR_INGAMEPAGE_LOADINGSCREEN_MAP, 50, 0x51570031u,
                                                                 0x51570131u);
    ASSERT_NE(nullptr, pxTitle);
    InGameTestBlueprint(uLevelType, uLevel,
                        {InGameString(Talmor_Asset_Metadata_Level::PARAM_LOADINGIMAGE, "C:\\Art\\Graphics\\Loading\\Quarry.tga")});
    Talmor_Asset_Metadata_Level xLevel;
    xLevel.SetFields(0x7E570021u, 0, uLevelType, uLevel, false);
    ASSERT_TRUE(Talmor_Asset_Metadata_Level::Register(&xLevel));
    bool bNew = false;
    const s32 iPicture = Kelto_Texture_Management::AddTexture("\\Loading\\Quarry.tga", bNew);
    auto* pxPicture = InGameTestChild<Kelto_GUIMenu_Element_Image>(TALMOR_INGAMEPAGE_LOADINGSCREEN_MAP, 69, 0x51570030u,
                                                                    0x51570130u);
    ASSERT_NE(nullptr, pxPicture);
    Type("Frontend.LoadingScreen.OnInit 0");
    EXPECT_EQ(iPicture, pxPicture->GetTextureIndex());
    EXPECT_EQ(0x7E570030u, pxTitle->GetTextPage());
    EXPECT_EQ(0x7E570031u, pxTitle->GetTextID());
}

// A hit on the local player's actor closes the objectives map in a multiplayer game, where the
// game goes on around him; alone, the game waits for him and the map stays.
TEST_F(FrontEndInGameTest, AHitOnTheLocalPlayerClosesTheMapInAMultiplayerGameOnly)
{
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    for (const bool bSinglePlayer : {false, true})
    {
        SCOPED_TRACE(bSinglePlayer);
        Talmor_Settings::SetIsSinglePlayer(bSinglePlayer);
        InGame::RequestMap(true);
        ProcessFrame();
        ASSERT_TRUE(InGame::IsMapOpen(true));
        Kelto_Entity_System::SetPendingCreationGuid(6600);
        auto* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_LOCAL_PLAYER, true);
        Talmor_ClientPhysicalObject_Hit xHit;
        xHit.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        pxActor->OnDamage(xHit, false);
        pxActor->PreDestructionShutdown();
        delete pxActor;
        Frame(0.0f);
        Frame(0.0f);
        EXPECT_EQ(InGame::IsMapOpen(false), bSinglePlayer);
        InGame::CloseMap(true);
        Frame(0.0f);
    }
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}
