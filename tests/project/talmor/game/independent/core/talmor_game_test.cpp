#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_functionsequencer.h"
#include "kelto/independent/specialfx/kelto_fullscreensfx_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/objective/kelto_serverentity_objective.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_debugwaypointtrigger.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "kelto/independent/network/kelto_network_test_support.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "support/kelto_test_lobby.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/chunksystem/talmor_chunk_projectchunks.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_client.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"
#include "tests/project/talmor/game/independent/dlc/dlc_assets/talmor_leveldata_fixture.h"

namespace
{
bool g_bLoading = false;
bool IsLoading()
{
    return g_bLoading;
}

struct GameStep
{
    bool bEnter;
    Talmor_GameState eState;
    bool operator==(const GameStep& r) const { return bEnter == r.bEnter && eState == r.eState; }
};
std::vector<GameStep> g_axGameSteps;
// Set by a test: the state whose enter step asks for termination.
const Talmor_GameState NO_STATE = static_cast<Talmor_GameState>(100);
Talmor_GameState g_eTerminateOnEnter = NO_STATE;

// Whether the networked game ran as each state was entered.
std::vector<std::pair<Talmor_GameState, bool>> g_axGameRunning;

void RecordGame(bool bEnter, Talmor_GameState eState)
{
    g_axGameSteps.push_back({bEnter, eState});
    if (bEnter)
        g_axGameRunning.push_back({eState, Kelto_Network::IsGameStarted()});
    if (bEnter && eState == g_eTerminateOnEnter)
        Talmor_Game::Terminate(KELTO_NDR_CHECKSUM);
}

u32 CountEnters(Talmor_GameState eState)
{
    u32 uCount = 0;
    for (const GameStep& x : g_axGameSteps)
        uCount += (x.bEnter && x.eState == eState) ? 1u : 0u;
    return uCount;
}

class GameStateTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Kelto_Core::BuildFrameSequences();
        // The level the tests play has no physics world.
        UpdateSequence.SetEnabled(Kelto_GetHashID("Physics Update"), false);
        ResetGame();
        Talmor_Game::SetStepObserver(&RecordGame);
        g_bLoading = false;
        g_axGameSteps.clear();
        g_eTerminateOnEnter = NO_STATE;
    }
    void TearDown() override
    {
        Talmor_Game::SetStepObserver(nullptr);
        // A game that ended its match leaves no later test's fight over.
        Talmor_Multiplayer_Game::ResetState();
        Talmor_Core::ResetState();
        Kelto_Core::ClearFrameSequences();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        NetworkFixture::TearDown();
    }
    // The level file Talmor_Settings names, as a data file without chunks (below the test
    // program's working folder): a level that does not load is not played.
    static void WriteLevelFile()
    {
        std::string sPath = Talmor_Settings::GetLevel();
        for (char& c : sPath)
            c = c == '\\' ? '/' : c;
        std::filesystem::create_directories(std::filesystem::path(sPath).parent_path());
        const std::vector<u8> auc = ChunkFileBuilder().End().Bytes();
        std::ofstream(sPath, std::ios::binary).write(reinterpret_cast<const char*>(auc.data()), (std::streamsize)auc.size());
    }
    // The dedicated server's configuration: no local player.
    static void ResetGame()
    {
        Talmor_Core::ResetState();
        Talmor_Core::SetNumLocalPlayers(0);
        Talmor_Game::SetLoadQuery(&IsLoading);
        Talmor_Game::SetStepObserver(&RecordGame);
    }
    // Frames longer than 0.2 s count as 0.2 s.
    void Frames(u32 uFrames, f64 dSeconds = 0.02)
    {
        for (u32 u = 0; u < uFrames; ++u)
        {
            Frame(dSeconds);
            Talmor_Game::Update();
        }
    }
    // 1.8 s: through the level's 1.5 s fade back from black, into playing.
    void FadeIn() { Frames(9, 0.2); }
    static std::vector<std::string> ConsoleLines() { return Kelto_TestConsoleIO::Current()->TakeLines(); }
    static bool ConsoleHas(const std::string& sText)
    {
        for (const std::string& s : ConsoleLines())
            if (s.find(sText) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(GameStateTest, ConnectionCheckTable)
{
    // A lobby reason of 0 means the lobby is not initialised; otherwise the lobby has ended with it.
    struct Case
    {
        const char* szName;
        bool bInitialised;
        bool bConnected;
        bool bConnecting;
        u32 uReason;
        s32 iLobbyReason;
        bool bGameEnding;
        bool bPasses;
        u32 uTermination;
    };
    const Case axCases[] = {
        {"no network", false, false, false, 0, 0, false, false, KELTO_NDR_UNKNOWN},
        {"connected", true, true, false, 0, 0, false, true, 0},
        {"connecting", true, false, true, 0, 0, false, true, 0},
        {"neither, no reason", true, false, false, 0, 0, false, false, KELTO_NDR_NOTDISCONNECTED},
        {"timed out while connected", true, true, false, KELTO_NDR_TIMEOUT, 0, false, false, KELTO_NDR_TIMEOUT},
        {"server quit without a lobby", true, false, false, KELTO_NDR_SERVERQUIT, 0, false, false,
         KELTO_NDR_SERVERQUIT},
        {"lobby lost while connected", true, true, false, 0, KELTO_NDR_TIMEOUT, false, false, KELTO_NDR_TIMEOUT},
        {"lobby server quit mid-game", true, true, false, 0, KELTO_NDR_SERVERQUIT, false, false,
         KELTO_NDR_SERVERQUIT},
        {"lobby server quit while ending", true, true, false, 0, KELTO_NDR_SERVERQUIT, true, true, 0},
        {"lobby lost while ending", true, true, false, 0, KELTO_NDR_SERVERKICK, true, false, KELTO_NDR_SERVERKICK},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xCapture;
        Kelto_Network::Shutdown();
        Kelto_Lobby_System::ResetState();
        if (c.bInitialised)
        {
            ASSERT_TRUE(StartServer(true));
            Kelto_Network::SetConnected(c.bConnected);
            Kelto_Network::SetConnecting(c.bConnecting);
            Kelto_Network::SetDisconnectReason(c.uReason);
        }
        if (c.iLobbyReason != 0)
        {
            Kelto_Lobby_System::SetInitialised(true);
            Kelto_Lobby_System::Terminate(c.iLobbyReason);
        }
        Talmor_Settings::SetIsGameEnding(c.bGameEnding);
        Talmor_Game::ResetState();
        Talmor_Game::SetLoadQuery(&IsLoading);
        Talmor_Game::ClearTerminationReason();
        EXPECT_EQ(Talmor_Game::CheckConnection(), c.bPasses);
        EXPECT_EQ(Talmor_Game::GetPendingState(), c.bPasses ? TALMOR_GAMESTATE_INVALID : TALMOR_GAMESTATE_TERMINATED);
        if (!c.bPasses)
        {
            EXPECT_EQ(Talmor_Game::GetTerminationReason(), c.uTermination);
        }
        if (c.iLobbyReason != 0 && !c.bPasses)
        {
            // Handled once: the next game does not end on the same lobby reason.
            EXPECT_EQ(0, Kelto_Lobby_System::GetErrorCode());
        }
        Talmor_Settings::SetIsGameEnding(false);
        Kelto_Lobby_System::ResetState();
    }
}

// A client's game whose server left it with a lobby still there goes on while its match runs
// or ends (the end comes as a match's end does), and ends once the server gave up a game whose
// match never started here: its lobby then goes back for the next match.
TEST_F(GameStateTest, AClientsGameTheServerGaveUpBeforeItsMatchEnds)
{
    struct Case
    {
        const char* szName;
        f32 fMatchStart;
        bool bGameEnding;
        bool bPasses;
    };
    const Case axCases[] = {
        {"before the match started", 0.0f, false, false},
        {"while the match runs", 12.5f, false, true},
        {"while the match ends", 12.5f, true, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xCapture;
        Kelto_Network::Shutdown();
        Kelto_Lobby_System::ResetState();
        StartClient();
        Kelto_Network::SetConnected(false);
        Kelto_Network::SetConnecting(false);
        Kelto_Network::SetDisconnectReason(KELTO_NDR_SERVERQUIT);
        Kelto_TestLobby xLobby(2);
        xLobby.InitialisePlayers();
        Kelto_Lobby_System::SetLobby(&xLobby);
        Talmor_Game_Core::SetMatchStartTime(c.fMatchStart);
        Talmor_Settings::SetIsGameEnding(c.bGameEnding);
        Talmor_Game::ResetState();
        Talmor_Game::SetLoadQuery(&IsLoading);
        Talmor_Game::ClearTerminationReason();
        EXPECT_EQ(c.bPasses, Talmor_Game::CheckConnection());
        EXPECT_EQ(c.bPasses ? TALMOR_GAMESTATE_INVALID : TALMOR_GAMESTATE_TERMINATED, Talmor_Game::GetPendingState());
        if (!c.bPasses)
        {
            EXPECT_EQ(static_cast<u32>(KELTO_NDR_SERVERQUIT), Talmor_Game::GetTerminationReason());
        }
        Talmor_Game_Core::SetMatchStartTime(0.0f);
        Talmor_Settings::SetIsGameEnding(false);
        Kelto_Lobby_System::SetLobby(nullptr);
        Kelto_Lobby_System::ResetState();
    }
}

// The levels' metadata as the level-data writer makes it, then the level lists.
void LoadLevels(const std::vector<Talmor_LevelData_Level>& axLevels)
{
    const std::vector<u8> aucFile = Talmor_LevelData_BuildMetadataFile(axLevels);
    char acPath[] = "/tmp/talmor_gamestate_levels_XXXXXX";
    const int iFile = mkstemp(acPath);
    ASSERT_GE(iFile, 0);
    const bool bWritten = write(iFile, aucFile.data(), aucFile.size()) == (ssize_t)aucFile.size();
    close(iFile);
    if (bWritten)
        Kelto_Chunk_LoadFile(acPath);
    unlink(acPath);
    ASSERT_TRUE(bWritten);
    Talmor_LevelList::Rebuild();
}

void ForgetLevels()
{
    Talmor_LevelList::Clear();
    Talmor_Asset_Metadata_Level::DestroyAll();
    Kelto_HashedLocalisedText::ReleaseAll();
    Kelto_Blueprint_System::Reset();
}

TEST_F(GameStateTest, DedicatedServerGoesFromLoadingToPlayingWithoutALocalPlayer)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(StartServer(true));
    Talmor_Game::Start();
    // Left over from an earlier level: playing names the players' actors afresh (here none).
    const u32 auOld[] = {5000, 5001};
    Kelto_ServerEntity_DebugWaypointTrigger::SetTriggeringGuids(auOld, 2);
    g_bLoading = true;
    Frames(3);
    EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_LOADING);
    EXPECT_EQ(Kelto_ServerEntity_DebugWaypointTrigger::GetNumTriggeringGuids(), 2u);
    g_bLoading = false;
    Frames(8);
    // The level starts behind its fade back from black.
    EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_STARTINGPLAYING);
    EXPECT_TRUE(Kelto_FullScreenSFX_System::IsFadeActive());
    FadeIn();
    EXPECT_TRUE(xCapture.Has("Loading finished.\n"));
    EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_PLAYING);
    EXPECT_EQ(Kelto_ServerEntity_DebugWaypointTrigger::GetNumTriggeringGuids(), 0u);
    const std::vector<Talmor_GameState> aeRoad = {
        TALMOR_GAMESTATE_LOADING,         TALMOR_GAMESTATE_WAITFORGUID,
        TALMOR_GAMESTATE_WAITFORPLAYER,   TALMOR_GAMESTATE_WAITFORCLIENTS,
        TALMOR_GAMESTATE_FINISHINGINITIALISATION, TALMOR_GAMESTATE_STARTINGPLAYING,
        TALMOR_GAMESTATE_PLAYING};
    std::vector<Talmor_GameState> aeEntered;
    for (const GameStep& x : g_axGameSteps)
        if (x.bEnter)
            aeEntered.push_back(x.eState);
    EXPECT_EQ(aeEntered, aeRoad);
    EXPECT_TRUE(Talmor_Game_Core::IsPlayerInitialisationComplete());
    EXPECT_EQ(Talmor_Game_Core::GetPlayerGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(Talmor_Game_Core::GetPlayer(), nullptr);

    // Leaving from PLAYING runs its exit: a pending checkpoint save goes.
    Talmor_Settings::SetIsGameEnding(true);
    Talmor_Game_Core::RequestCheckpointSave();
    Talmor_Game::Shutdown();
    EXPECT_FALSE(Talmor_Game_Core::IsCheckpointSaveRequested());
    EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_INVALID);
    EXPECT_FALSE(Talmor_Game_Core::IsActive());
    EXPECT_FALSE(xCapture.Has("No player at shutdown"));
}

// A single player's level load is held once it has finished (the player goes on from its
// screen); a match's load finishes by itself, also after a single-player game held one.
TEST_F(GameStateTest, OnlyASinglePlayersLevelLoadIsHeldWhenItHasFinished)
{
    ASSERT_TRUE(StartServer(true));
    for (const bool bSinglePlayer : {true, false})
    {
        SCOPED_TRACE(bSinglePlayer ? "single player" : "match");
        Talmor_Settings::SetIsSinglePlayer(bSinglePlayer);
        Talmor_Game::Start();
        g_bLoading = true;
        Frames(1);
        ASSERT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_LOADING);
        EXPECT_EQ(Kelto_AsyncLoader::GetAutoFinish(), !bSinglePlayer);
        g_bLoading = false;
        Talmor_Game::Shutdown();
    }
    Talmor_Settings::SetIsSinglePlayer(false);
    Kelto_AsyncLoader::SetAutoFinish(true);
}

TEST_F(GameStateTest, ContinuingFromACheckpointRestoresItOnlyInTheLevelItWasSavedIn)
{
    struct Case
    {
        const char* szName;
        bool bSameLevel;
    };
    const Case axCases[] = {{"saved in this level", true}, {"saved in another level", false}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xCapture;
        Kelto_Network::Shutdown();
        ASSERT_TRUE(StartServer(true));
        ResetGame();
        Talmor_Settings::SetLevel("envs\\Kept\\Kept");
        const u32 uSavedIn = Talmor_Settings::GetLevelID() + (c.bSameLevel ? 0u : 1u);
        Talmor_PlayerProfile xProfile;
        xProfile.GetGeneralGameSettings().m_uLastSinglePlayerLevel = uSavedIn;
        xProfile.GetGeneralGameSettings().m_uLastCoopLevel = uSavedIn;
        Talmor_PlayerProfileLoadAndSave::ResetState();
        Talmor_PlayerProfileLoadAndSave::Initialise(&xProfile);
        Talmor_Game::InstallCheckpointGameHooks();
        // The checkpoint the player continues from, as read before the level loads.
        ASSERT_TRUE(Talmor_Game_Core::SaveCheckpointBlock());
        ASSERT_TRUE(Talmor_Game_Core::LoadCheckpointBlock());

        Talmor_Game::SetContinuingFromCheckpoint();
        Talmor_Game::Start();
        Frames(8);
        EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_PLAYING);
        EXPECT_EQ(Talmor_PlayerProfileLoadAndSave::GetPendingRequest(), TALMOR_PROFILEREQUEST_CHECKPOINT_RESUMED);
        EXPECT_EQ(Talmor_Game_Core::DoesCheckpointBlockHoldData(), c.bSameLevel);
        EXPECT_FALSE(Talmor_Game::IsContinuingFromCheckpoint());

        Talmor_Game::Shutdown();
        Talmor_PlayerProfileLoadAndSave::Shutdown();
        Talmor_PlayerProfileLoadAndSave::SetCheckpointGameHooks({});
        Talmor_PlayerProfileLoadAndSave::ResetState();
    }
}

// A hosting lobby admits its players into the game while it initialises the game: the
// server builds its initialisation list only once the lobby has moved on, so a level that
// loads before the players connect does not start the match without them.
TEST_F(GameStateTest, ServerWaitsForGuidsWhileItsLobbyStillInitialisesTheGame)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(StartServer(true));
    Kelto_TestLobby xLobby(2);
    xLobby.InitialisePlayers();
    Kelto_Lobby_PlayerData xData;
    xData.uClientID = 10;
    Kelto_Lobby_Player* pxMember = xLobby.AddPlayer(xData);
    ASSERT_NE(pxMember, nullptr);
    Kelto_Lobby_System::SetLobby(&xLobby);
    Kelto_Lobby_System::SetHost(true);
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_INITIALISING_GAME);
    Talmor_Game::Start();
    Frames(30);
    EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_WAITFORGUID);
    EXPECT_EQ(CountEnters(TALMOR_GAMESTATE_WAITFORPLAYER), 0u);

    // The player joined over UDP and got its GUID; the lobby starts the game.
    pxMember->SetGUID(1001);
    pxMember->SetGUIDAssigned(1);
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_STARTING_GAME);
    Frames(2);
    EXPECT_EQ(CountEnters(TALMOR_GAMESTATE_WAITFORPLAYER), 1u);
    EXPECT_TRUE(Talmor_Server::IsInitialisingClients()) << "the player is on the initialisation list";
    EXPECT_FALSE(xCapture.Has("Could not find any players to add to the initialisation list!"));
    Talmor_Game::Shutdown();
    Kelto_Lobby_System::ResetState();
}

// Each match loads its level into a fresh "InGame" bank from an empty load queue: the
// queue and bank of the match before are gone once it has ended.
TEST_F(GameStateTest, EachGameLoadsOnlyItsOwnLevelIntoAFreshBank)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_FileAccess::Initialise();
    Kelto_AsyncLoader::Initialise(true);
    ASSERT_TRUE(StartServer(true));
    for (const char* szLevel : {"envs\\First\\First", "envs\\Second\\Second"})
    {
        SCOPED_TRACE(szLevel);
        Talmor_Settings::SetLevel(szLevel);
        WriteLevelFile();
        Talmor_Game::Start();
        Frames(1);
        EXPECT_GE(Kelto_Resource_System::FindResourceBankIndex(TALMOR_RESOURCEBANK_INGAME), 0);
        Frames(8);
        FadeIn();
        EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_PLAYING);
        Talmor_Game::Shutdown();
        EXPECT_EQ(Kelto_Resource_System::FindResourceBankIndex(TALMOR_RESOURCEBANK_INGAME), -1);
    }
    EXPECT_TRUE(xCapture.Has("[item 0] Loading file 'envs\\Second\\Second'"));
    EXPECT_FALSE(xCapture.Has("[item 1]")) << "the first level was queued again";
    EXPECT_FALSE(xCapture.Has("Failed to reset before adding more items to load queue"));
    EXPECT_FALSE(xCapture.Has("Resource bank already exists"));
    EXPECT_FALSE(xCapture.Has("Couldn't load file")) << xCapture.Text();
    Kelto_AsyncLoader::Shutdown();
    Kelto_FileAccess::Shutdown();
}

// A level file that does not load is named with the reason on the console, and the game
// ends instead of going on without its level; its load is not said to have finished.
TEST_F(GameStateTest, ALevelThatDoesNotLoadIsNamedAndNotPlayed)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_FileAccess::Initialise();
    Kelto_AsyncLoader::Initialise(true);
    ASSERT_TRUE(StartServer(true));
    Talmor_Settings::SetLevel("envs\\Gone\\Gone");
    std::filesystem::remove_all("envs/Gone");
    ConsoleLines();
    Talmor_Game::Start();
    Frames(9);
    EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_TERMINATED);
    EXPECT_EQ(CountEnters(TALMOR_GAMESTATE_WAITFORGUID), 0u);
    const std::vector<std::string> asLines = ConsoleLines();
    // Named with this platform's separators, as the operator would look for it.
    const std::string sExpected =
        "Could not load the level file \"envs/Gone/Gone\": the file does not exist. The match is not started.";
    EXPECT_EQ(std::count(asLines.begin(), asLines.end(), sExpected), 1) << ::testing::PrintToString(asLines);
    EXPECT_FALSE(xCapture.Has("Loading finished."));
    Talmor_Game::Shutdown();
    Kelto_AsyncLoader::Shutdown();
    Kelto_FileAccess::Shutdown();
}

TEST_F(GameStateTest, WaitingForGuidAndJoiningTimeOut)
{
    struct Case
    {
        const char* szName;
        u32 uClientGuid;
        f32 fTimeout;
        Talmor_GameState eWaiting;
    };
    const Case axCases[] = {
        {"client GUIDs", KELTO_GUID_UNREGISTERED, 60.0f, TALMOR_GAMESTATE_WAITFORGUID},
        {"joining", 1001, 120.0f, TALMOR_GAMESTATE_JOINING},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xCapture;
        Kelto_Network::Shutdown();
        StartClient(c.uClientGuid);
        Kelto_Network::SetConnected(true);
        ResetGame();
        Talmor_Game::Start();
        Frames(4);
        ASSERT_EQ(Talmor_Game::GetState(), c.eWaiting);
        ConsoleLines();
        // 0.08 s counted so far; 0.18 s short of the limit the state is still there.
        Frames(static_cast<u32>(c.fTimeout * 10.0f) - 2, 0.1);
        EXPECT_EQ(Talmor_Game::GetState(), c.eWaiting);
        Frames(3, 0.1);
        EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_TERMINATED);
        EXPECT_EQ(Talmor_Game::GetTerminationReason(), KELTO_NDR_TIMEOUT);
        EXPECT_TRUE(ConsoleHas("connection terminated/failed, reason = KELTO_NDR_TIMEOUT"));
        Talmor_Game::Shutdown();
    }
}

TEST_F(GameStateTest, TerminatedWaitsOneSecondAndForARunningLoadBeforeTheNextCoreState)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(StartServer(true));
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_STARTUP);
    Talmor_Game::Start();
    g_bLoading = true;
    Frames(1);
    Talmor_Game::Terminate(KELTO_NDR_SERVERKICK);
    Frames(1, 0.1);
    ASSERT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_TERMINATED);
    // The load still runs: however long, no core state is chosen.
    Frames(20, 0.1);
    EXPECT_EQ(Talmor_Core::GetPendingState(), TALMOR_CORESTATE_STARTUP);
    g_bLoading = false;
    Frames(1, 0.02);
    EXPECT_EQ(Talmor_Core::GetPendingState(), TALMOR_CORESTATE_DEVFRONTEND);
    EXPECT_EQ(CountEnters(TALMOR_GAMESTATE_TERMINATED), 1u);
    Talmor_Game::Shutdown();

    // Without a load the timer alone decides; the lobby, then a next level, pick the state.
    struct Case
    {
        const char* szName;
        bool bLobby;
        bool bNextLevel;
        Talmor_Core_State eExpected;
    };
    const Case axCases[] = {
        {"dedicated lobby", true, true, TALMOR_CORESTATE_DEDICATEDLOBBY},
        {"next level", false, true, TALMOR_CORESTATE_NEXTLEVEL},
        {"development frontend", false, false, TALMOR_CORESTATE_DEVFRONTEND},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        ResetGame();
        Kelto_Lobby_System::SetInitialised(c.bLobby);
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_STARTUP);
        if (c.bNextLevel)
            Talmor_Game::RequestNextLevel();
        else
            Talmor_Game::Terminate(KELTO_NDR_SERVERKICK);
        Frames(9, 0.1);
        EXPECT_EQ(Talmor_Core::GetPendingState(), TALMOR_CORESTATE_STARTUP);
        // The first request is the one the core acts on at its next frame.
        for (u32 u = 0; u < 2 && Talmor_Core::GetPendingState() == TALMOR_CORESTATE_STARTUP; ++u)
            Frames(1, 0.1);
        EXPECT_EQ(Talmor_Core::GetPendingState(), c.eExpected);
        Kelto_Lobby_System::SetInitialised(false);
    }
}

TEST_F(GameStateTest, AnEnterStepThatTerminatesEntersTerminatedOnceInTheSameChange)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(StartServer(true));
    for (Talmor_GameState eState : {TALMOR_GAMESTATE_WAITFORGUID, TALMOR_GAMESTATE_TERMINATED})
    {
        SCOPED_TRACE(Talmor_Game::GetStateName(eState));
        ResetGame();
        g_axGameSteps.clear();
        g_eTerminateOnEnter = eState;
        Talmor_Game::Start();
        if (eState == TALMOR_GAMESTATE_TERMINATED)
            Talmor_Game::Terminate(KELTO_NDR_CHECKSUM);
        Frames(3);
        EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_TERMINATED);
        EXPECT_EQ(CountEnters(TALMOR_GAMESTATE_TERMINATED), 1u);
        Talmor_Game::Shutdown();
    }
}

// A console left down over the game is put away at each change of game state; the
// dedicated server's own display cannot be hidden and stays down.
TEST_F(GameStateTest, AStateChangeRaisesAConsoleThatIsDownWhenItsDisplayAllows)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(StartServer(true));
    for (const bool bCanRaise : {true, false})
    {
        SCOPED_TRACE(bCanRaise);
        Kelto_CommandConsole::Shutdown();
        Kelto_TestConsoleIO::NextSettings().bCanRaise = bCanRaise;
        Kelto_CommandConsole::Initialise();
        if (bCanRaise)
            Kelto_CommandConsole::Lower();
        ASSERT_TRUE(Kelto_CommandConsole::IsDown());
        ResetGame();
        Talmor_Game::Start();
        Frames(1);
        EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_LOADING);
        EXPECT_EQ(Kelto_CommandConsole::IsDown(), !bCanRaise);
        Talmor_Game::Shutdown();
    }
    Kelto_TestConsoleIO::NextSettings().bCanRaise = false;
    EXPECT_FALSE(xCapture.Has("Console hasn't been initialised"));
}

TEST_F(GameStateTest, CheckpointRecordsRoundTripAndRefuseCountsBeyondTheData)
{
    Kelto_TestAssertCapture xCapture;
    Talmor_Game::ReserveCheckpointRecords(2);
    const Talmor_CheckpointPlayerRecord axRecords[] = {
        {Kelto_Vector_3(1, 2, 3), Kelto_Vector_3(0, 0, 1), 7},
        {Kelto_Vector_3(-4, 5.5f, 6), Kelto_Vector_3(1, 0, 0), -2},
    };
    for (const Talmor_CheckpointPlayerRecord& r : axRecords)
        EXPECT_TRUE(Talmor_Game::PushCheckpointRecord(r));
    EXPECT_FALSE(Talmor_Game::PushCheckpointRecord(axRecords[0]));
    EXPECT_TRUE(xCapture.Has("Array size has reached capacity"));

    Kelto_Chunk_Memory_Stream xOut(256, true);
    Talmor_Game::WriteCheckpointRecords(xOut);
    const u32 uWritten = xOut.GetPosition();
    EXPECT_EQ(uWritten, 4u + 2u * Talmor_Game::CHECKPOINT_RECORD_BYTES);
    std::vector<u8> aucBytes(xOut.GetBuffer(), xOut.GetBuffer() + uWritten);

    Talmor_Game::ResetState();
    Kelto_Chunk_Memory_Stream xIn(uWritten, static_cast<const void*>(aucBytes.data()));
    ASSERT_TRUE(Talmor_Game::ReadCheckpointRecords(xIn));
    ASSERT_EQ(Talmor_Game::GetNumCheckpointRecords(), 2u);
    for (u32 u = 0; u < 2; ++u)
    {
        EXPECT_EQ(Talmor_Game::GetCheckpointRecord(u).xPosition, axRecords[u].xPosition);
        EXPECT_EQ(Talmor_Game::GetCheckpointRecord(u).xFacing, axRecords[u].xFacing);
        EXPECT_EQ(Talmor_Game::GetCheckpointRecord(u).iPlayerValue, axRecords[u].iPlayerValue);
    }

    // A stored count the data cannot hold reserves nothing and reads nothing.
    aucBytes[3] = 0x7F;
    Kelto_Chunk_Memory_Stream xHuge(uWritten, static_cast<const void*>(aucBytes.data()));
    EXPECT_FALSE(Talmor_Game::ReadCheckpointRecords(xHuge));
    EXPECT_EQ(Talmor_Game::GetNumCheckpointRecords(), 0u);
    aucBytes[3] = 0;
    aucBytes[0] = 3;
    Kelto_Chunk_Memory_Stream xOneShort(uWritten, static_cast<const void*>(aucBytes.data()));
    EXPECT_FALSE(Talmor_Game::ReadCheckpointRecords(xOneShort));
    EXPECT_EQ(Talmor_Game::GetNumCheckpointRecords(), 0u);

    // Recording with no objectives gives 0 of 0, not the start values.
    Talmor_Game::Start();
    EXPECT_EQ(Talmor_Game::GetTotalObjectives(), 1);
    Talmor_Game::RecordCheckpointState();
    EXPECT_EQ(Talmor_Game::GetTotalObjectives(), 0);
    EXPECT_EQ(Talmor_Game::GetCompletedObjectives(), 0);
}

// A checkpoint records where each player's actor stands and looks, with the player's slot; a player
// without an actor on this machine has no record.
TEST_F(GameStateTest, ACheckpointRecordsEachPlayersActorWhereItStandsAndLooks)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(StartServer(false));
    Talmor_PlayerInfo_Stats* pxStats = Talmor_PlayerInfo_Stats::FindOrCreate(1000);
    Talmor_PlayerInfo_Stats* pxOtherStats = Talmor_PlayerInfo_Stats::FindOrCreate(1001);
    auto* pxInfo = new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, 1000, *pxStats);
    auto* pxOther = new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, 1001, *pxOtherStats);
    Kelto_Entity_System::SetPendingCreationGuid(6150);
    auto* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    pxActor->SetTransform(Kelto_Vector_3(3.0f, 0.0f, 4.0f), Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    pxInfo->SetPuppetGuid(6150);
    ASSERT_EQ(pxInfo->GetPuppetGUID(), 6150u);
    Kelto_AVector3 xAim;
    pxActor->GetAimDirection(xAim);

    Talmor_Game::RecordCheckpointState();
    ASSERT_EQ(Talmor_Game::GetNumCheckpointRecords(), 1u) << "the second player has no actor here";
    const Talmor_CheckpointPlayerRecord& rxRecord = Talmor_Game::GetCheckpointRecord(0);
    EXPECT_EQ(rxRecord.xPosition, Kelto_Vector_3(3.0f, 0.0f, 4.0f));
    EXPECT_EQ(rxRecord.xFacing, Kelto_Vector_3(xAim.x, xAim.y, xAim.z));
    EXPECT_EQ(rxRecord.iPlayerValue, pxInfo->GetPlayerSlot());

    pxInfo->SetPuppetGuid(KELTO_GUID_UNREGISTERED);
    pxActor->PreDestructionShutdown();
    delete pxActor;
    delete pxInfo;
    delete pxOther;
    Talmor_PlayerInfo_Stats::DestroyAll();
}

// Only active objectives count: a ready one towards the total, a complete one towards both.
TEST_F(GameStateTest, CheckpointsCountTheActiveReadyAndCompleteObjectives)
{
    ASSERT_TRUE(StartServer(false));
    struct Case
    {
        u32 uState;
        bool bActive;
    } axCases[] = {{KELTO_OBJECTIVE_READY, true},    {KELTO_OBJECTIVE_COMPLETE, true},
                   {KELTO_OBJECTIVE_COMPLETE, true}, {KELTO_OBJECTIVE_FAILED, true},
                   {KELTO_OBJECTIVE_SKIPPED, true},  {KELTO_OBJECTIVE_READY, false},
                   {KELTO_OBJECTIVE_COMPLETE, false}};
    u32 uGuid = 6120;
    for (const Case& c : axCases)
    {
        Kelto_ServerEntity_Objective* px =
            static_cast<Kelto_ServerEntity_Objective*>(Kelto_ServerEntity_Objective::Create(uGuid++));
        if (c.uState != KELTO_OBJECTIVE_READY)
        {
            ASSERT_TRUE(px->SetObjectiveState(c.uState));
        }
        px->SetActive(c.bActive);
    }
    Talmor_Game::RecordCheckpointState();
    EXPECT_EQ(Talmor_Game::GetTotalObjectives(), 3);
    EXPECT_EQ(Talmor_Game::GetCompletedObjectives(), 2);
}

// Every match on this server ends at its first playing frame (nobody has an actor); a
// restart after that end plays the level again with the match running and no ending.
TEST_F(GameStateTest, RestartAfterTheMatchEndedStartsTheMatchAgain)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(StartServer(true));
    Talmor_Settings::SetIsSinglePlayer(false);
    // The game of a match before: the level's loading stops it, the players' initialisation
    // starts it again.
    Kelto_Network::StartGame();
    g_axGameRunning.clear();
    Talmor_Game::Start();
    Frames(10);
    FadeIn();
    const std::vector<std::pair<Talmor_GameState, bool>> axRunning = {
        {TALMOR_GAMESTATE_LOADING, true},         {TALMOR_GAMESTATE_WAITFORGUID, false},
        {TALMOR_GAMESTATE_WAITFORPLAYER, false},  {TALMOR_GAMESTATE_WAITFORCLIENTS, true},
        {TALMOR_GAMESTATE_FINISHINGINITIALISATION, true}, {TALMOR_GAMESTATE_STARTINGPLAYING, true},
        {TALMOR_GAMESTATE_PLAYING, true}};
    EXPECT_EQ(g_axGameRunning, axRunning);
    ASSERT_TRUE(Talmor_Multiplayer_Game::IsMatchEnding());
    ASSERT_NE(Talmor_Multiplayer_Game::GetMatchEndReason(), static_cast<u32>(TALMOR_MATCHEND_NONE));
    ASSERT_TRUE(Kelto_Network::IsGameStarted());

    Talmor_Game::RequestRestart(false);
    Frames(1);
    ASSERT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_RESETTING);
    EXPECT_FALSE(Talmor_Multiplayer_Game::IsMatchEnding());
    EXPECT_EQ(Talmor_Multiplayer_Game::GetMatchEndReason(), static_cast<u32>(TALMOR_MATCHEND_NONE));
    EXPECT_TRUE(Talmor_Multiplayer_Game::IsMatchInProgress());
    EXPECT_FALSE(Talmor_Settings::IsGameEnding());
    EXPECT_FALSE(Kelto_Network::IsGameStarted()) << "the networked game stops until the players are back";
    Talmor_Game::Shutdown();
}

// A client whose player controls an actor waits for the match start as long as its partner
// takes; only a player without an actor is dropped after 120 s.
TEST_F(GameStateTest, JoiningWithAnActorOutlastsTheJoinTimeOut)
{
    Kelto_TestAssertCapture xCapture;
    StartClient(1001);
    Kelto_Network::SetConnected(true);
    ResetGame();
    Talmor_Core::SetNumLocalPlayers(1);
    Talmor_Game::SetLocalPlayerReadyQuery([] { return true; });
    Talmor_Game::Start();
    Frames(4);
    ASSERT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_JOINING);
    Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    ASSERT_NE(pxPlayer, nullptr);
    pxPlayer->SetActorGuid(5000);
    Frames(1300, 0.1);
    EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_JOINING);
    EXPECT_TRUE(Talmor_Game_Core::IsPlayerInitialisationComplete());

    Talmor_Game_Core::SetMatchStartTime(130.0f);
    Frames(1, 0.1);
    EXPECT_EQ(Talmor_Game::GetPendingState(), TALMOR_GAMESTATE_FINISHINGINITIALISATION);
    Talmor_Game::Shutdown();
    Talmor_Game::SetLocalPlayerReadyQuery(nullptr);
}

// A completed co-op level records the next level of the list in the profile, and the
// next-level state loads it.
TEST_F(GameStateTest, ACompletedLevelLeadsTheNextLevelStateToTheNextOfTheList)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_FileAccess::Initialise();
    Kelto_Chunk_SetProjectChunkHandler(&Talmor_Chunk_ProcessProjectChunk);
    LoadLevels({TestLevel("First", 0), TestLevel("Second", 0)});
    ASSERT_EQ(Talmor_LevelList::GetNumCampaignLevels(true), 2u);
    g_xPlayerProfile.ResetToDefaults();
    Talmor_PlayerProfileLoadAndSave::ResetState();

    ASSERT_TRUE(StartServer(true));
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_Settings::SetLevel("envs\\EnvFirst\\First");
    WriteLevelFile();
    Talmor_Game::Start();
    Frames(10);
    FadeIn();
    // Through playing's own 1.0 s fade back.
    Frames(6, 0.2);
    ASSERT_FALSE(Kelto_FullScreenSFX_System::IsFadeActive());
    u8 aucRecord[16] = {1};
    aucRecord[8] = TALMOR_MATCHEND_FORCED;
    Talmor_Client::SetEndLevelData(aucRecord);
    Talmor_Settings::SetIsGameEnding(true);
    // The game's end first fades to black over 3 s of game time (asked for in the first of these
    // frames, complete in the sixteenth, which asks for the finish entered at the next).
    Frames(15, 0.2);
    ASSERT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_PLAYING);
    EXPECT_TRUE(Kelto_FullScreenSFX_System::IsFadeActive());
    EXPECT_FALSE(Kelto_FullScreenSFX_System::IsFadeComplete());
    Frames(2, 0.2);
    ASSERT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_FINISHINGPLAYING);
    // Finished, the screen is black at once, drawn by the 2D pass.
    EXPECT_TRUE(Kelto_FullScreenSFX_System::IsFadeComplete());
    EXPECT_EQ(Kelto_FullScreenSFX_System::GetOverlayColour(), 0xFF000000u);
    EXPECT_EQ(g_xPlayerProfile.GetGeneralGameSettings().m_uLastCoopLevel, Kelto_GetHashID("Second"));
    EXPECT_EQ(Talmor_Game_Core::GetMatchStartTime(), 0.0f);
    EXPECT_EQ(Talmor_PlayerProfileLoadAndSave::GetPendingRequest(), TALMOR_PROFILEREQUEST_SAVE);
    EXPECT_FALSE(Talmor_Game_Core::WasLastLevelPlayed());
    Talmor_Game::Shutdown();

    Talmor_Core::ChooseNextLevel();
    EXPECT_STREQ(Talmor_Settings::GetLevel(), "envs\\EnvSecond\\Second.pc");
    EXPECT_FALSE(xCapture.Has("No idea what level I should progress to..."));

    Talmor_Client::ResetState();
    g_xPlayerProfile.ResetToDefaults();
    Talmor_PlayerProfileLoadAndSave::ResetState();
    ForgetLevels();
    Kelto_FileAccess::Shutdown();
}

// Byte 12 of the end-of-level record set: the game's end goes on without its fade to black,
// even while a fade runs.
TEST_F(GameStateTest, AnEndRecordWithItsNoFadeByteFinishesWithoutTheFadeToBlack)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(StartServer(true));
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_Game::Start();
    Frames(10);
    FadeIn();
    ASSERT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_PLAYING);
    u8 aucRecord[16] = {1};
    aucRecord[8] = TALMOR_MATCHEND_FORCED;
    aucRecord[12] = 1;
    Talmor_Client::SetEndLevelData(aucRecord);
    Talmor_Settings::SetIsGameEnding(true);
    ASSERT_TRUE(Kelto_FullScreenSFX_System::IsFadeActive());
    // The finish asked for in one frame is entered at the next.
    Frames(2);
    EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_FINISHINGPLAYING);
    Talmor_Game::Shutdown();
}

// The game's end does not cut a running fade short: playing's 1.0 s fade back ends first,
// then the 3 s fade to black runs, and only then does the level finish.
TEST_F(GameStateTest, TheGameEndWaitsForARunningFadeBeforeItsFadeToBlack)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(StartServer(true));
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_Game::Start();
    Frames(10);
    Frames(8, 0.2);
    // Playing has just begun behind its fade back.
    while (Talmor_Game::GetState() != TALMOR_GAMESTATE_PLAYING)
        Frames(1, 0.2);
    ASSERT_TRUE(Kelto_FullScreenSFX_System::IsFadeActive());
    u8 aucRecord[16] = {1};
    aucRecord[8] = TALMOR_MATCHEND_FORCED;
    Talmor_Client::SetEndLevelData(aucRecord);
    Talmor_Settings::SetIsGameEnding(true);
    u32 uFrames = 0;
    while (Talmor_Game::GetState() == TALMOR_GAMESTATE_PLAYING && uFrames < 60)
    {
        Frames(1, 0.2);
        ++uFrames;
    }
    EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_FINISHINGPLAYING);
    // 0.8 s or more of the fade back, then 3 s of the fade to black.
    EXPECT_GE(uFrames, 19u);
    EXPECT_LE(uFrames, 22u);
    EXPECT_EQ(xCapture.Count("Fade already active. Call CancelFade() before requesting a new one."), 0u)
        << xCapture.Text();
    Talmor_Game::Shutdown();
}

// A player's pause stops game time only while no fade runs: the fades the game waits for
// (playing's fade back, the end's fade to black) count game time and must still end.
TEST_F(GameStateTest, APauseHoldsGameTimeOnlyWhileNoFadeRunsSoThatThePausedGameStillEnds)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(StartServer(true));
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_Game::Start();
    Frames(10);
    FadeIn();
    ASSERT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_PLAYING);
    Talmor_ServerEntity_PlayerInfo* pxInfo =
        Talmor_ServerEntity_PlayerInfo::Create(1001, *Talmor_PlayerInfo_Stats::FindOrCreate(1001), false);
    ASSERT_NE(pxInfo, nullptr);
    pxInfo->SetHasPauseControl(true);
    Kelto_Dynamic_Music_System::Initialise();

    // Playing's 1.0 s fade back runs on under the pause, and ends.
    Frames(3, 0.2);
    EXPECT_TRUE(Kelto_FullScreenSFX_System::IsFadeActive());
    EXPECT_EQ(Kelto_Timers::GetGameTimeScale(), 1.0f);
    EXPECT_FALSE(Kelto_Dynamic_Music_System::IsPaused());
    Frames(4, 0.2);
    EXPECT_FALSE(Kelto_FullScreenSFX_System::IsFadeActive());

    // Then the pause holds game time, and the music with it: once, however long it lasts.
    Frames(1, 0.2);
    EXPECT_EQ(Kelto_Timers::GetGameTimeScale(), 0.0f);
    const f32 fGameTime = Kelto_Timers::GetGameTime();
    Frames(5, 0.2);
    EXPECT_EQ(Kelto_Timers::GetGameTime(), fGameTime);
    EXPECT_TRUE(Kelto_Dynamic_Music_System::IsPaused());
    Kelto_Dynamic_Music_System::Unpause();
    EXPECT_FALSE(Kelto_Dynamic_Music_System::IsPaused());
    Kelto_Dynamic_Music_System::Pause();

    // The game's end fades to black in game time all the same, and finishes about 3 s later.
    u8 aucRecord[16] = {1};
    aucRecord[8] = TALMOR_MATCHEND_FORCED;
    Talmor_Client::SetEndLevelData(aucRecord);
    Talmor_Settings::SetIsGameEnding(true);
    u32 uFrames = 0;
    while (Talmor_Game::GetState() == TALMOR_GAMESTATE_PLAYING && uFrames < 40)
    {
        Frames(1, 0.2);
        ++uFrames;
    }
    EXPECT_EQ(Talmor_Game::GetState(), TALMOR_GAMESTATE_FINISHINGPLAYING);
    EXPECT_GE(uFrames, 15u);
    EXPECT_LE(uFrames, 18u);
    // The end's fade lets the music go again.
    EXPECT_FALSE(Kelto_Dynamic_Music_System::IsPaused());
    Kelto_Dynamic_Music_System::Shutdown();
    pxInfo->PreDestructionShutdown();
    delete pxInfo;
    Talmor_PlayerInfo_Stats::DestroyAll();
    Talmor_Game::Shutdown();
}

TEST(GameStateNames, NamesAndDisconnectReasons)
{
    Kelto_TestAssertCapture xCapture;
    EXPECT_STREQ(Talmor_Game::GetStateName(TALMOR_GAMESTATE_INVALID), "TALMOR_GAMESTATE_INVALID");
    EXPECT_STREQ(Talmor_Game::GetStateName(TALMOR_GAMESTATE_TERMINATED), "TALMOR_GAMESTATE_TERMINATED");
    EXPECT_STREQ(Talmor_Game::GetStateName(12), "");
    EXPECT_TRUE(xCapture.Has("Invalid state"));
    EXPECT_STREQ(Talmor_Game::GetDisconnectReasonName(KELTO_NDR_TIMEOUT), "KELTO_NDR_TIMEOUT");
    EXPECT_STREQ(Talmor_Game::GetDisconnectReasonName(KELTO_NDR_CLIENTQUIT), "KELTO_NDR_CLIENTQUIT");
    EXPECT_STREQ(Talmor_Game::GetDisconnectReasonName(KELTO_NDR_IDLE), "KELTO_NDR_IDLE");
    EXPECT_STREQ(Talmor_Game::GetDisconnectReasonName(7), "");
    EXPECT_STREQ(Talmor_Game::GetDisconnectReasonName(20), "");
    EXPECT_TRUE(xCapture.Has("unknown disconnection reason"));
}
} // namespace
