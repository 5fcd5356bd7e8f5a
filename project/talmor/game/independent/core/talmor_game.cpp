#include "project/talmor/game/independent/core/talmor_game.h"

#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_playerloadoutselector.h"

#include <vector>
#include <strings.h>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_messagebox.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"
#include "kelto/independent/specialfx/kelto_fullscreensfx_system.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/objective/kelto_serverentity_objective.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_startpoint.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_debugwaypointtrigger.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/input/kelto_input.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/mesh/kelto_env_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_dedicatedlobby.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_loadingscreen.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/network/talmor_client.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/network/talmor_stats.h"
#include "project/talmor/game/independent/network/talmor_server.h"

const f32 Talmor_Game::WAIT_FOR_GUID_TIMEOUT = 60.0f;
const f32 Talmor_Game::JOIN_TIMEOUT = 120.0f;
const f32 Talmor_Game::TERMINATED_DELAY = 1.0f;

namespace
{

// The level's textures nearest the first view load before play starts: priorities from a
// short radius, then loads until none left is urgent or 1.5 s have passed.
void PrepareFirstViewTextures()
{
    const f32 fRadius = Kelto_Texture_Streaming_System::GetStreamingRadius();
    Kelto_Texture_Streaming_System::SetStreamingRadius(3.5f);
    Kelto_Texture_Streaming_System::GatherRequests();
    Kelto_Texture_Streaming_System::SetStreamingRadius(fRadius);
    const u64 uStart = Kelto_Timers::GetPerformanceTicks();
    while (Kelto_Texture_Streaming_System::LoadNextTextureNow() >= 10000 &&
           Kelto_Timers::PerformanceTicksToSeconds(Kelto_Timers::GetPerformanceTicksSince(uStart)) < 1.5f)
    {
    }
}
const u32 LEVEL_HASH_TUTORIAL = 0x047DF14Fu;
// The player statistic that counts the seconds played in matches.
const u32 STAT_MATCH_SECONDS = 34;
// The online statistic that holds the score of the level just played.
const u32 STAT_LEVEL_SCORE = 1011;
// A level's blueprint names the loadout its completion unlocks.
const u32 LEVEL_BLUEPRINT_TYPE = 0x85253153u;
const u32 LEVEL_LOADOUT_PARAM = 0xF88556BBu;
// "hard": the difficulty whose completions the profile records.
const u32 DIFFICULTY_HARD = 0x0030C0EBu;
// Room for a level path as the operator is shown it.
const u32 SHOWN_LEVEL_PATH_LENGTH = 512;
const int GAMETYPE_OVERWATCH = 3;
const u16 CHARACTER_ESCAPE = 27;
// The end-of-level record: completed flag, a value, the end reason.
const u32 END_LEVEL_COMPLETED = 0;
const u32 END_LEVEL_VALUE = 4;
const u32 END_LEVEL_REASON = 8;
// Set: the game ends without its fade to black.
const u32 END_LEVEL_NO_FADE = 12;
// Every fade of the game is from or to opaque black, in game time.
const u32 FADE_COLOUR = 0xFF000000u;
const f32 STARTING_FADE_SECONDS = 1.5f;
const f32 PLAYING_FADE_SECONDS = 1.0f;
const f32 END_FADE_SECONDS = 3.0f;

u32 ReadU32LE(const u8* puc)
{
    return static_cast<u32>(puc[0]) | (static_cast<u32>(puc[1]) << 8) | (static_cast<u32>(puc[2]) << 16) |
           (static_cast<u32>(puc[3]) << 24);
}

bool LoaderIsLoading()
{
    return Kelto_AsyncLoader::IsLoading();
}

// A machine configured without local players (the dedicated server) has nobody to wait
// for: it counts as ready, or the server would never leave WAITFORPLAYER.
bool LocalPlayerIsReady()
{
    if (Talmor_Core::GetNumLocalPlayers() == 0)
        return true;
    return Talmor_Game_Core::GetPlayer() && Talmor_Game::IsLoadoutConfirmed();
}

// The hosting lobby admits its players into the game while it initialises the game, and
// leaves that state once every one of them has joined over UDP or its own time-out has
// removed the late ones. A server must not build its initialisation list before then:
// a level that loads faster than the players connect would start the match without them.
bool IsLobbyStillGatheringPlayers(bool bServer)
{
    return bServer && Kelto_Lobby_System::GetLobby() && Kelto_Lobby_System::IsHost() &&
           Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INITIALISING_GAME;
}

struct GameState
{
    // The level of this load did not load (said once).
    bool bLevelLoadFailed = false;
    Talmor_GameState eState = TALMOR_GAMESTATE_INVALID;
    Talmor_GameState ePending = TALMOR_GAMESTATE_INVALID;
    f32 fStateTimer = 0.0f;
    u64 uStateStart = 0;
    u32 uTerminationReason = 0;
    bool bRestartFromCheckpoint = false;
    bool bWholeLevelRestart = false;
    bool bContinuingFromCheckpoint = false;
    bool bNextLevel = false;
    bool bEndMessageShown = false;
    bool bTutorial = false;
    // The local player confirmed its loadout on the loading screen (this level).
    bool bLoadoutConfirmed = false;
    u32 auPlayerActorGuids[2] = {KELTO_GUID_UNREGISTERED, KELTO_GUID_UNREGISTERED};
    s32 iTotalObjectives = 1;
    s32 iCompletedObjectives = 0;
    std::vector<Talmor_CheckpointPlayerRecord> axRecords;
    u32 uRecordCapacity = 0;
    Talmor_Game::LoadQuery pfnLoadQuery = &LoaderIsLoading;
    Talmor_Game::LoadQuery pfnLocalPlayerReady = &LocalPlayerIsReady;
    Talmor_Game::StepObserver pfnObserver = nullptr;
};

GameState& S()
{
    static GameState s_xState;
    return s_xState;
}

const char* const g_aszStateNames[] = {
    "TALMOR_GAMESTATE_LOADING",
    "TALMOR_GAMESTATE_WAITFORGUID",
    "TALMOR_GAMESTATE_WAITFORPLAYER",
    "TALMOR_GAMESTATE_WAITFORCLIENTS",
    "TALMOR_GAMESTATE_JOINING",
    "TALMOR_GAMESTATE_FINISHINGINITIALISATION",
    "TALMOR_GAMESTATE_STARTINGPLAYING",
    "TALMOR_GAMESTATE_PLAYING",
    "TALMOR_GAMESTATE_RESETTING",
    "TALMOR_GAMESTATE_RESTARTING",
    "TALMOR_GAMESTATE_FINISHINGPLAYING",
    "TALMOR_GAMESTATE_TERMINATED",
};

bool IsLoadInProgress()
{
    return S().pfnLoadQuery && S().pfnLoadQuery();
}

bool Command_ContinuingFromCheckpoint(bool bHelp)
{
    if (bHelp)
        return false;
    Kelto_CommandConsole::Printf("%s", S().bContinuingFromCheckpoint ? "1" : "0");
    return true;
}
// The debug waypoint triggers fire for the players' actors, at most two of them.
void SetDebugWaypointTriggerers()
{
    const u32 MAX_TRIGGERERS = 2;
    u32 auGuids[MAX_TRIGGERERS];
    u32 uCount = 0;
    Kelto_HashedList_It<Talmor_ServerEntity_PlayerInfo> xIt(&Talmor_ServerEntity_PlayerInfo::GetList(), true);
    for (; !xIt.IsFinished() && uCount < MAX_TRIGGERERS; xIt.Next())
        if (const Kelto_Entity_Server* pxActor = xIt.GetCurrent()->GetActor())
            auGuids[uCount++] = pxActor->GetGuid();
    Kelto_ServerEntity_DebugWaypointTrigger::SetTriggeringGuids(auGuids, uCount);
}

// The invitation prompt's answers: follow the invitation through the frontend, or drop it.
void AcceptInvitationPrompt()
{
    Kelto_AsyncLoader::SetReadyToContinue(true);
    Talmor_Core::QuitToFrontend();
}

void DeclineInvitationPrompt()
{
    Kelto_NetLinkManager::ClearInvitationPending();
}
} // namespace

void Talmor_Game::Start()
{
    KELTO_ASSERT(S().eState == TALMOR_GAMESTATE_INVALID, "unexpected state");
    RequestState(TALMOR_GAMESTATE_LOADING);
    S().iCompletedObjectives = 0;
    S().iTotalObjectives = 1;
    S().axRecords.clear();
    S().uRecordCapacity = 0;
}

void Talmor_Game::Shutdown()
{
    RequestState(TALMOR_GAMESTATE_INVALID);
    ChangeState();
    if (Talmor_Settings::IsMultiplayer())
    {
        // A match that never started (its level refused, its players never all there) has
        // no result to tell its players or the operator.
        const bool bStarted = Talmor_Multiplayer_Game::IsMatchInProgress();
        Talmor_Multiplayer_Game::OnMatchFinish();
        if (Kelto_Network::IsServer() && bStarted)
            Talmor_Multiplayer_Game::CheckMatchEnd();
    }
    S().axRecords.clear();
    S().uRecordCapacity = 0;
    Talmor_PlayerStats::AddToStat(STAT_MATCH_SECONDS, static_cast<s32>(Talmor_Game_Core::GetMatchElapsedTime()));
    Talmor_Game_Core::SetMatchStartTime(0.0f);
    Talmor_Game_Core::Shutdown();
    // A refused level's lobby game waits for this release as a played match's does (whose
    // multiplayer game gives it): the lobby comes back once the game network is gone.
    if (S().bLevelLoadFailed && Kelto_Lobby_System::IsInitialised())
        Kelto_Lobby_System::LeavePostGameState(false);
}

void Talmor_Game::ReportDamagedBodyPart(u32) {}

void Talmor_Game::Terminate(u32 uReason)
{
    S().uTerminationReason = uReason;
    RequestState(TALMOR_GAMESTATE_TERMINATED);
}

void Talmor_Game::RequestRestart(bool bFromCheckpoint)
{
    S().bRestartFromCheckpoint = bFromCheckpoint;
    S().bWholeLevelRestart = !bFromCheckpoint;
    RequestState(TALMOR_GAMESTATE_RESETTING);
}

void Talmor_Game::RequestNextLevel()
{
    S().bNextLevel = true;
    Terminate(KELTO_NDR_NOTDISCONNECTED);
}

void Talmor_Game::RequestFinish()
{
    RequestState(TALMOR_GAMESTATE_FINISHINGPLAYING);
}

void Talmor_Game::SetContinuingFromCheckpoint()
{
    S().bContinuingFromCheckpoint = true;
}

bool Talmor_Game::IsContinuingFromCheckpoint()
{
    return S().bContinuingFromCheckpoint;
}

bool Talmor_Game::IsRestartingFromCheckpoint()
{
    return S().bRestartFromCheckpoint;
}

void Talmor_Game::ClearTerminationReason()
{
    S().uTerminationReason = 0;
}

u32 Talmor_Game::GetTerminationReason()
{
    return S().uTerminationReason;
}

const char* Talmor_Game::GetStateName(s32 iState)
{
    if (iState == TALMOR_GAMESTATE_INVALID)
        return "TALMOR_GAMESTATE_INVALID";
    if (iState < 0 || iState > TALMOR_GAMESTATE_TERMINATED)
    {
        KELTO_ASSERT(false, "Invalid state");
        return "";
    }
    return g_aszStateNames[iState];
}

Talmor_GameState Talmor_Game::GetState()
{
    return S().eState;
}

Talmor_GameState Talmor_Game::GetPendingState()
{
    return S().ePending;
}

bool Talmor_Game::IsTutorial()
{
    return S().bTutorial;
}

void Talmor_Game::SetLoadoutConfirmed(bool bConfirmed)
{
    S().bLoadoutConfirmed = bConfirmed;
}

bool Talmor_Game::IsLoadoutConfirmed()
{
    return S().bLoadoutConfirmed;
}

bool Talmor_Game::AreAllLoadoutsConfirmed()
{
    return S().bLoadoutConfirmed && Talmor_Game_Core::GetMatchStartTime() != 0.0f;
}

s32 Talmor_Game::GetTotalObjectives()
{
    return S().iTotalObjectives;
}

s32 Talmor_Game::GetCompletedObjectives()
{
    return S().iCompletedObjectives;
}

void Talmor_Game::SetObjectives(s32 iTotal, s32 iCompleted)
{
    S().iTotalObjectives = iTotal;
    S().iCompletedObjectives = iCompleted;
}

f32 Talmor_Game::GetStateTimer()
{
    return S().fStateTimer;
}

void Talmor_Game::RequestState(Talmor_GameState eState)
{
    S().ePending = eState;
}

void Talmor_Game::Update()
{
    ChangeState();
    UpdateState(S().eState);
    if (Kelto_NetLinkManager::HasInvitationPending() && !Talmor_GUIMenu_MessageBox_Generic::IsAnyMessageBoxShown())
    {
        Talmor_GUIMenu_MessageBox_Confirm& rxBox = Talmor_GUIMenu_MessageBox_Confirm::Get();
        rxBox.ActivateWithCallbacks(&AcceptInvitationPrompt, &DeclineInvitationPrompt,
                                    Kelto_GUIMenu_MessageBox::FLAG_YES_NO, false);
        rxBox.SetTextID(0x4ADB4B8Au);
    }
    Render();
}

void Talmor_Game::ChangeState()
{
    GameState& s = S();
    if (s.ePending == s.eState)
        return;
    ExitState(s.eState);
    if (Kelto_CommandConsole::IsDown())
        Kelto_CommandConsole::Raise(true, false);
    s.uStateStart = Kelto_Timers::GetPerformanceTicks();
    const Talmor_GameState eEntering = s.ePending;
    const bool bWasTerminated = eEntering == TALMOR_GAMESTATE_TERMINATED;
    EnterState(eEntering);
    // An enter step that fails its connection asks for TERMINATED: that enter runs in the
    // same change, and only once.
    if (!bWasTerminated && s.ePending == TALMOR_GAMESTATE_TERMINATED)
        EnterState(TALMOR_GAMESTATE_TERMINATED);
    s.eState = s.ePending;
}

void Talmor_Game::ServiceNetwork()
{
    Kelto_Network::Update();
    if (Kelto_Network::IsGameStarted())
        Kelto_Network::EndOfFrameUpdate();
    else
        Kelto_Network::FlushMessageBuffers();
}

bool Talmor_Game::CheckConnection()
{
    if (!Kelto_Network::IsNetworkInitialised())
    {
        Terminate(KELTO_NDR_UNKNOWN);
        return false;
    }
    if (Kelto_Lobby_System::IsInitialised())
    {
        // The lobby's error code is the reason it ended. A server quitting while the game is
        // ending is the normal end of a match, not a lost connection.
        const s32 iLobbyReason = Kelto_Lobby_System::GetErrorCode();
        if (iLobbyReason != 0 && !(iLobbyReason == KELTO_NDR_SERVERQUIT && Talmor_Settings::IsGameEnding()))
        {
            // Handled once: a terminated lobby forgets the reason so that the next game does
            // not end on it. A lobby still terminating keeps it until it reaches "Invalid".
            if (Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INVALID)
                Kelto_Lobby_System::ClearError();
            Terminate(static_cast<u32>(iLobbyReason));
            return false;
        }
    }
    const u32 uReason = Kelto_Network::GetLastDisconnectReason();
    if (uReason == KELTO_NDR_NOTDISCONNECTED && (Kelto_Network::IsConnected() || Kelto_Network::IsConnecting()))
        return true;
    if (Kelto_Lobby_System::GetLobby() != nullptr &&
        (Kelto_Lobby_System::IsMigratingGame() || uReason == KELTO_NDR_SERVERQUIT))
    {
        // A server that leaves a game whose match never started on this machine (a level it
        // refused) has given that game up: it ends here too, and the lobby goes back to wait
        // for the next match, which a client still waiting for this one would miss.
        const bool bGivenUp = uReason == KELTO_NDR_SERVERQUIT && !Kelto_Lobby_System::IsMigratingGame() &&
                              !Kelto_Network::IsServer() && Talmor_Game_Core::GetMatchStartTime() == 0.0f &&
                              !Talmor_Settings::IsGameEnding();
        if (!bGivenUp)
            return true;
    }
    Terminate(uReason);
    return false;
}

namespace
{
// Why the level file did not load; null when it did (or no level was asked for).
// Why a level file that loaded whole makes no level a hosted match can be played in: a file whose
// chunks read but hold nothing (a file of zeros after its magic) leaves no world and no place to
// put the players.
const char* GetLevelContentFailure()
{
    const Kelto_Env* pxEnv = Kelto_Env_System::GetCurrent();
    if (!pxEnv)
        return "it holds no environment";
    if (pxEnv->GetNumberOfStartPositions() == 0 && Kelto_ServerEntity_StartPoint::GetList().GetNumEntries() == 0)
        return "it gives the players no start point";
    return nullptr;
}

const char* GetLevelLoadFailure()
{
    const char* szLevel = Talmor_Settings::GetLevel();
    if (!szLevel || !szLevel[0])
        return nullptr;
    if (const char* szWhy = Kelto_AsyncLoader::GetFileFailureReason(szLevel))
        return szWhy;
    // Only a file this load read whole is judged by what it held.
    bool bRead = false;
    for (u32 u = 0; u < Kelto_AsyncLoader::GetQueueLength() && !bRead; ++u)
    {
        const char* szQueued = Kelto_AsyncLoader::GetQueuedFileName(u);
        bRead = szQueued && strcasecmp(szQueued, szLevel) == 0;
    }
    // A hosted match is what a level of nothing would start: players joined for it, no world to play.
    const bool bHosting = Kelto_Network::IsServer() && Kelto_Lobby_System::IsInitialised() && Kelto_Lobby_System::IsHost();
    return bRead && bHosting ? GetLevelContentFailure() : nullptr;
}
} // namespace

void Talmor_Game::EnterState(Talmor_GameState eState)
{
    GameState& s = S();
    if (s.pfnObserver)
        s.pfnObserver(true, eState);
    switch (eState)
    {
    case TALMOR_GAMESTATE_INVALID:
        break;
    case TALMOR_GAMESTATE_LOADING:
    {
        s.bLevelLoadFailed = false;
        Talmor_Core::ResetForLevel();
        // The level reset took the last game's cheat variables; every game starts with all off.
        Talmor_Cheat_System::Initialise();
        if (Kelto_Network::IsServer())
            Talmor_Server::HoldLoadoutConfirmations(false);
        Kelto_Network::SetGameRunning(false);
        // A single player's finished load stays on its screen until the player goes on; a
        // match's load finishes by itself.
        Kelto_AsyncLoader::SetAutoFinish(!Talmor_Settings::IsSinglePlayer());
        const char* szLevel = Talmor_Settings::GetLevel();
        if (szLevel && szLevel[0])
        {
            Kelto_AsyncLoader::AddFileToQueue(szLevel);
            Kelto_AsyncLoader::StartLoad(TALMOR_RESOURCEBANK_INGAME, "InGame", TALMOR_RESOURCEBANK_INGAME_TEXTURE_GROUP);
        }
        if (!Talmor_Settings::GetAIDifficultyBlueprint())
            Talmor_Settings::SetDifficulty(0xBFBE8F75u);
        s.bTutorial = Talmor_Settings::GetLevelID() == LEVEL_HASH_TUTORIAL;
        s.bLoadoutConfirmed = false;
        break;
    }
    case TALMOR_GAMESTATE_WAITFORGUID:
        s.fStateTimer = WAIT_FOR_GUID_TIMEOUT;
        break;
    case TALMOR_GAMESTATE_WAITFORPLAYER:
        Talmor_Game_Core::BeginPlayerInitialisation();
        if (Kelto_Network::IsServer())
            Talmor_Server::BeginClientInitialisation();
        break;
    case TALMOR_GAMESTATE_WAITFORCLIENTS:
        Talmor_Settings::SetIsGameEnding(false);
        Talmor_Game_Core::SetMatchEndTime(0.0f);
        break;
    case TALMOR_GAMESTATE_JOINING:
        s.fStateTimer = JOIN_TIMEOUT;
        Talmor_Settings::SetIsGameEnding(false);
        Talmor_Game_Core::SetMatchEndTime(0.0f);
        break;
    case TALMOR_GAMESTATE_FINISHINGINITIALISATION:
        Talmor_Game_Core::StartLevelPlay();
        if (Talmor_Settings::IsMultiplayer())
            Talmor_Multiplayer_Game::OnMatchStart();
        break;
    case TALMOR_GAMESTATE_STARTINGPLAYING:
        EnterStartingPlaying();
        break;
    case TALMOR_GAMESTATE_PLAYING:
        Kelto_AsyncLoader::FinishLoad();
        SetDebugWaypointTriggerers();
        Kelto_FullScreenSFX_System::RequestFade(Kelto_FullScreenSFX_System::FADE_FROM_COLOUR, PLAYING_FADE_SECONDS,
                                                FADE_COLOUR, Kelto_FullScreenSFX_System::PASS_SCREEN, true);
        break;
    case TALMOR_GAMESTATE_RESETTING:
        if (Kelto_Network::IsServer())
        {
            Talmor_ServerEntity_PlayerInfo::ResetAllLevelNames();
            Kelto_Network::SetGameRunning(false);
            Talmor_Server::SendRestartMessage();
        }
        if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
            pxPlayer->Reset();
        // A restart after the match ended plays on: the ending and its reason go.
        if (Talmor_Settings::IsMultiplayer())
            Talmor_Multiplayer_Game::OnReset();
        Kelto_GUIMenu_System::CloseAllMenuPages(false);
        break;
    case TALMOR_GAMESTATE_RESTARTING:
        // The modal dialogs of a multiplayer game are its message boxes.
        if (Talmor_Settings::IsMultiplayer())
            Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
        break;
    case TALMOR_GAMESTATE_FINISHINGPLAYING:
        EnterFinishingPlaying();
        break;
    case TALMOR_GAMESTATE_TERMINATED:
        EnterTerminated();
        break;
    default:
        KELTO_ASSERT(false, "unhandled Talmor_Game state");
        break;
    }
}

void Talmor_Game::ExitState(Talmor_GameState eState)
{
    GameState& s = S();
    if (s.pfnObserver)
        s.pfnObserver(false, eState);
    switch (eState)
    {
    case TALMOR_GAMESTATE_INVALID:
    case TALMOR_GAMESTATE_WAITFORGUID:
    case TALMOR_GAMESTATE_WAITFORPLAYER:
    case TALMOR_GAMESTATE_STARTINGPLAYING:
    case TALMOR_GAMESTATE_RESETTING:
        break;
    case TALMOR_GAMESTATE_LOADING:
        Talmor_Game_Core::ClearLeaveGameRequest();
        break;
    case TALMOR_GAMESTATE_WAITFORCLIENTS:
        Talmor_Game_Core::EndPlayerInitialisation();
        Kelto_AsyncLoader::SetReadyToContinue(true);
        break;
    case TALMOR_GAMESTATE_JOINING:
        Kelto_AsyncLoader::SetReadyToContinue(true);
        break;
    case TALMOR_GAMESTATE_FINISHINGINITIALISATION:
        ResetFrontendState();
        break;
    case TALMOR_GAMESTATE_PLAYING:
        Talmor_Game_Core::ClearCheckpointSaveRequest();
        break;
    case TALMOR_GAMESTATE_RESTARTING:
        Talmor_Game_Core::BeginPlayerInitialisation();
        if (Kelto_Network::IsServer())
            Talmor_Server::BeginClientInitialisation();
        break;
    case TALMOR_GAMESTATE_FINISHINGPLAYING:
        Talmor_Settings::SetIsGameEnding(false);
        break;
    case TALMOR_GAMESTATE_TERMINATED:
        // The level reset ends the loading too.
        Talmor_Core::ResetForLevel();
        Kelto_Resource_System::DestroyResourceBank(TALMOR_RESOURCEBANK_INGAME);
        break;
    default:
        KELTO_ASSERT(false, "unhandled Talmor_Game state");
        break;
    }
}

void Talmor_Game::UpdateState(Talmor_GameState eState)
{
    GameState& s = S();
    if (eState == TALMOR_GAMESTATE_TERMINATED)
    {
        UpdateTerminated();
        return;
    }
    if (eState == TALMOR_GAMESTATE_INVALID)
        return;
    if (eState < TALMOR_GAMESTATE_INVALID || eState > TALMOR_GAMESTATE_TERMINATED)
    {
        KELTO_ASSERT(false, "Invalid gamestate");
        return;
    }
    if (!CheckConnection())
        return;

    const bool bServer = Kelto_Network::IsServer();
    const f32 fFrameTime = Kelto_Timers::GetFrameTime();
    switch (eState)
    {
    case TALMOR_GAMESTATE_LOADING:
        Kelto_AsyncLoader::Update();
        Talmor_PlayerProfileLoadAndSave::Update();
        if (IsLoadInProgress() || Talmor_PlayerProfileLoadAndSave::IsOperationInProgress())
        {
            Kelto_Network::Update();
            if (Kelto_Network::IsGameStarted())
                Kelto_Network::EndOfFrameUpdate();
        }
        else if (const char* szFailure = GetLevelLoadFailure())
        {
            // A level that is not all there would start a match with no world (or half of
            // one): the operator is told which file and why, and the match is given up.
            if (!s.bLevelLoadFailed)
            {
                const char* szLevel = Talmor_Settings::GetLevel();
                // Named as the platform names the file, so that the operator can look for it.
                char acShown[SHOWN_LEVEL_PATH_LENGTH];
                const char* szShown =
                    Kelto_FileAccess::Platform_ResolvePath(szLevel, acShown, sizeof(acShown)) ? acShown : szLevel;
                Kelto_CommandConsole::Printf("Could not load the level file \"%s\": %s. The match is not started.",
                                             szShown, szFailure);
                Kelto_DebugPrintf("Loading failed: \"%s\": %s.\n", szLevel, szFailure);
                // No match ran, so no result follows: what the operator sees next is the lobby.
                if (bServer && Kelto_Lobby_System::IsHostingDedicatedServer())
                    Kelto_CommandConsole::Printf("%s", "The players go back to the lobby, and the rotation moves on to its next map.");
                Talmor_DedicatedLobby::OnMatchLevelRefused();
                s.bLevelLoadFailed = true;
            }
            // The hosted lobby's game can only end once it plays: until then the network goes
            // on, so that the players' game connections (and the lobby with them) get there.
            const u32 uLobbyState = Kelto_Lobby_System::IsInitialised() ? Kelto_Lobby_System::GetState() : 0u;
            const bool bLobbyGame = bServer && Kelto_Lobby_System::IsHost() &&
                                    (uLobbyState == KELTO_LOBBY_STATE_INITIALISING_GAME ||
                                     uLobbyState == KELTO_LOBBY_STATE_STARTING_GAME ||
                                     uLobbyState == KELTO_LOBBY_STATE_PLAYING_GAME);
            if (bLobbyGame && uLobbyState != KELTO_LOBBY_STATE_PLAYING_GAME)
            {
                Kelto_Network::Update();
                if (Kelto_Network::IsGameStarted())
                    Kelto_Network::EndOfFrameUpdate();
                break;
            }
            if (bLobbyGame)
            {
                // As a match that ends does. The game's shutdown releases the post-game step, as
                // after a match: released now, the lobby would be back (answering the players'
                // searches for the next game) before the game network's shutdown stopped those
                // answers, and the players would never find the next game.
                Kelto_Lobby_System::CompletedGame(false);
                Kelto_Lobby_System::EndGame();
            }
            Terminate(KELTO_NDR_UNKNOWN);
        }
        else
        {
            Kelto_DebugPrintf("Loading finished.\n");
            if (bServer)
                Talmor_DedicatedLobby::OnMatchLevelLoaded();
            Talmor_Settings::ApplyLoadedDifficulty();
            RequestState(TALMOR_GAMESTATE_WAITFORGUID);
        }
        break;
    case TALMOR_GAMESTATE_WAITFORGUID:
        Kelto_AsyncLoader::Update();
        if (Kelto_Input::IsCharacterPressed(CHARACTER_ESCAPE, 0, 0))
        {
            Terminate(KELTO_NDR_UNKNOWN);
            break;
        }
        Kelto_Network::Update();
        Kelto_Network::FlushMessageBuffers();
        if (Kelto_Network::IsWaitingForClientGuid() || IsLobbyStillGatheringPlayers(bServer))
        {
            s.fStateTimer -= fFrameTime;
            if (s.fStateTimer <= 0.0f)
                Terminate(KELTO_NDR_TIMEOUT);
        }
        else
            RequestState(TALMOR_GAMESTATE_WAITFORPLAYER);
        break;
    case TALMOR_GAMESTATE_WAITFORPLAYER:
        Kelto_AsyncLoader::Update();
        Talmor_PlayerProfileLoadAndSave::Update();
        if (bServer)
            Talmor_Server::UpdateClientInitialisation();
        if (s.pfnLocalPlayerReady && s.pfnLocalPlayerReady())
            RequestState(bServer ? TALMOR_GAMESTATE_WAITFORCLIENTS : TALMOR_GAMESTATE_JOINING);
        Kelto_Network::Update();
        Kelto_Network::FlushMessageBuffers();
        break;
    case TALMOR_GAMESTATE_WAITFORCLIENTS:
        Kelto_AsyncLoader::Update();
        Kelto_Network::Update();
        Kelto_Network::FlushMessageBuffers();
        KELTO_ASSERT(bServer, "Clients shouldn't be able to get here");
        if (bServer)
        {
            Talmor_Server::UpdateClientInitialisation();
            if (!Talmor_Server::IsInitialisingClients())
                RequestState(TALMOR_GAMESTATE_FINISHINGINITIALISATION);
        }
        break;
    case TALMOR_GAMESTATE_JOINING:
        KELTO_ASSERT(!bServer, "not valid on servers");
        Kelto_AsyncLoader::Update();
        ServiceNetwork();
        // Once the player controls an actor the client waits for the match start as long as
        // it takes: a partner still loading must not drop it.
        if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
            pxPlayer && pxPlayer->GetActorGuid() != KELTO_GUID_UNREGISTERED)
        {
            if (!Talmor_Game_Core::IsPlayerInitialisationComplete())
                Talmor_Game_Core::EndPlayerInitialisation();
            if (Talmor_Game_Core::GetMatchStartTime() != 0.0f)
                RequestState(TALMOR_GAMESTATE_FINISHINGINITIALISATION);
        }
        else
        {
            s.fStateTimer -= fFrameTime;
            if (s.fStateTimer <= 0.0f)
                Terminate(KELTO_NDR_TIMEOUT);
        }
        break;
    case TALMOR_GAMESTATE_FINISHINGINITIALISATION:
        Kelto_AsyncLoader::Update();
        if (bServer)
            Talmor_Server::UpdateClientInitialisation();
        Kelto_Network::Update();
        if (bServer)
            Kelto_Network::EndOfFrameUpdate();
        else
            Kelto_Network::FlushMessageBuffers();
        if (!IsLoadInProgress())
        {
            // The local player's camera step has placed the engine camera (the origin on the
            // dedicated server, which has no local player); the textures near it load.
            PrepareFirstViewTextures();
            RequestState(TALMOR_GAMESTATE_STARTINGPLAYING);
        }
        break;
    case TALMOR_GAMESTATE_STARTINGPLAYING:
        Kelto_AsyncLoader::Update();
        // The update sequence does not run yet: the level's fade back is timed here.
        Kelto_FullScreenSFX_System::UpdateFade();
        if (Kelto_FullScreenSFX_System::IsFadeComplete())
            RequestState(TALMOR_GAMESTATE_PLAYING);
        break;
    case TALMOR_GAMESTATE_PLAYING:
        if (bServer)
        {
            Talmor_Server::UpdateClientInitialisation();
            Talmor_Server::UpdatePause(Kelto_Timers::GetFrameTime());
            // A blast whose hit never came is refused and noted in its own time, not at the next claim.
            Talmor_HitClaimBounds::DropHeldBlasts();
            // A hit claim that came ahead of its machine's reload is judged once that has come.
            Talmor_HitClaimBounds::JudgeHeldClaims();
        }
        Talmor_Game_Core::Update();
        if (bServer)
            Talmor_Multiplayer_Game::CheckMatchEnd();
        if (Talmor_Settings::IsGameEnding())
        {
            // A fade already running (the level's fade back) is waited for before the fade to black.
            const bool bNoEndFade = Talmor_Client::GetEndLevelData()[END_LEVEL_NO_FADE] != 0;
            if (!bNoEndFade && !Kelto_FullScreenSFX_System::IsFadeActive())
                Kelto_FullScreenSFX_System::RequestFade(Kelto_FullScreenSFX_System::FADE_TO_COLOUR,
                                                        END_FADE_SECONDS, FADE_COLOUR,
                                                        Kelto_FullScreenSFX_System::PASS_SCREEN, true);
            if (bNoEndFade || Kelto_FullScreenSFX_System::IsFadeComplete())
                RequestFinish();
        }
        // Once the overlay is ready the pause page follows a pause; only a local player drains the request.
        if (Talmor_Core::GetOverlayReadiness() >= 1.0f && Talmor_Game_Core::GetPlayer() &&
            !Talmor_FrontEnd_InGame::IsPauseOpen(false) && Talmor_Game_Core::IsAnyPlayerPaused())
            Talmor_FrontEnd_InGame::RequestPause();
        break;
    case TALMOR_GAMESTATE_RESETTING:
        if (bServer)
            Talmor_Server::UpdateClientInitialisation();
        Talmor_Game_Core::Update();
        RequestState(TALMOR_GAMESTATE_RESTARTING);
        break;
    case TALMOR_GAMESTATE_RESTARTING:
    {
        if (bServer)
            Talmor_Server::UpdateClientInitialisation();
        const bool bLoaded = s.bRestartFromCheckpoint ? Talmor_Game_Core::LoadCheckpointBlock()
                                                      : Talmor_Game_Core::LoadLevelStartBlock();
        if (bServer)
        {
            if (bLoaded)
                RequestState(TALMOR_GAMESTATE_WAITFORCLIENTS);
            else
            {
                s.bRestartFromCheckpoint = false;
                Terminate(KELTO_NDR_UNKNOWN);
            }
        }
        else
            RequestState(TALMOR_GAMESTATE_JOINING);
        Talmor_Game_Core::ClearLeaveGameRequest();
        break;
    }
    case TALMOR_GAMESTATE_FINISHINGPLAYING:
        Talmor_Game_Core::Update();
        if (Talmor_Settings::IsMultiplayer() && !s.bEndMessageShown &&
            Talmor_Multiplayer_Game::IsOtherLobbyPlayerInPreGame())
        {
            Talmor_GUIMenu_MessageBox_Confirm& rxBox = Talmor_GUIMenu_MessageBox_Confirm::Get();
            rxBox.ActivateWithCallbacks(&Talmor_Core::QuitToFrontend, nullptr, Kelto_GUIMenu_MessageBox::FLAG_YES_NO,
                                        false);
            rxBox.SetTextID(0x49AEEBACu);
            s.bEndMessageShown = true;
        }
        break;
    default:
        break;
    }
}

void Talmor_Game::Render()
{
    const u32 BLACK = 0xFF000000u;
    const u32 WHITE = 0xFFFFFFFFu;
    Platform_BeginRender();
    const Talmor_GameState eState = S().eState;
    switch (eState)
    {
    case TALMOR_GAMESTATE_INVALID:
        break;
    case TALMOR_GAMESTATE_LOADING:
    case TALMOR_GAMESTATE_WAITFORGUID:
    case TALMOR_GAMESTATE_WAITFORPLAYER:
        Kelto_AsyncLoader::RenderLoadingInfo();
        break;
    case TALMOR_GAMESTATE_WAITFORCLIENTS:
    case TALMOR_GAMESTATE_JOINING:
    case TALMOR_GAMESTATE_FINISHINGINITIALISATION:
    case TALMOR_GAMESTATE_STARTINGPLAYING:
    {
        static const char* const s_aszWaitingLines[] = {"State: Waiting for clients", "State: Joining",
                                                        "State: Finishing Initialisation", "State: Starting Playing"};
        const f64 dSeconds =
            Kelto_Timers::PerformanceTicksToSeconds(Kelto_Timers::GetPerformanceTicksSince(S().uStateStart));
        Kelto_DebugText_Printf(10, 10, WHITE, 0, "State time: %.02f secs", dSeconds);
        Kelto_DebugText_Printf(10, 11, WHITE, 0, "%s", s_aszWaitingLines[eState - TALMOR_GAMESTATE_WAITFORCLIENTS]);
        Platform_ClearScreenHook(BLACK);
        Kelto_AsyncLoader::RenderLoadingInfo();
        break;
    }
    case TALMOR_GAMESTATE_PLAYING:
    case TALMOR_GAMESTATE_FINISHINGPLAYING:
        Talmor_Game_Core::Render();
        break;
    case TALMOR_GAMESTATE_RESETTING:
        Talmor_Game_Core::Render();
        Platform_ClearScreenHook(BLACK);
        break;
    case TALMOR_GAMESTATE_RESTARTING:
    case TALMOR_GAMESTATE_TERMINATED:
        Platform_ClearScreenHook(BLACK);
        break;
    default:
        KELTO_ASSERT(false, "unexpected state");
        break;
    }
    Platform_EndRender();
}

void Talmor_Game::EnterStartingPlaying()
{
    GameState& s = S();
    if (s.bContinuingFromCheckpoint)
    {
        Talmor_Game_Core::SaveLevelStartBlock();
        Talmor_PlayerProfileLoadAndSave::PostCheckpointResumedRequest();
        // A checkpoint saved in another level must not be restored into this one.
        const u32 uCheckpointLevel = Talmor_PlayerProfileLoadAndSave::GetCheckpointLevelID();
        if (uCheckpointLevel != 0 && uCheckpointLevel == Talmor_Settings::GetLevelID())
            Talmor_Game_Core::SetPendingCheckpointRestore();
        else
            Talmor_Game_Core::ClearCheckpointBlock();
    }
    else if (!s.bRestartFromCheckpoint)
    {
        if (!s.bWholeLevelRestart)
            Talmor_Game_Core::SaveLevelStartBlock();
        Talmor_Game_Core::ClearCheckpointBlock();
    }
    if (!s.bContinuingFromCheckpoint)
    {
        Kelto_FullScreenSFX_System::CancelFade();
        Kelto_FullScreenSFX_System::RequestFade(Kelto_FullScreenSFX_System::FADE_FROM_COLOUR,
                                                STARTING_FADE_SECONDS, FADE_COLOUR,
                                                Kelto_FullScreenSFX_System::PASS_SCREEN, true);
    }
    s.bRestartFromCheckpoint = false;
    s.bWholeLevelRestart = false;
    s.bNextLevel = false;
    s.bContinuingFromCheckpoint = false;
}

void Talmor_Game::ResetFrontendState()
{
    Talmor_FrontEnd_InGame::CloseEndOfPlayPages(false);
    Talmor_Actor_PlayerLoadoutSelector::Reset();
    Talmor_FrontEnd_LoadingScreen::ClearLists();
}

void Talmor_Game::EnterFinishingPlaying()
{
    const u8* pucRecord = Talmor_Client::GetEndLevelData();
    const bool bCompleted = pucRecord[END_LEVEL_COMPLETED] != 0;
    const u32 uValue = ReadU32LE(pucRecord + END_LEVEL_VALUE);
    const u32 uReason = ReadU32LE(pucRecord + END_LEVEL_REASON);
    Talmor_Game_Core::OnLevelFinished(bCompleted, uValue, uReason, uReason != TALMOR_MATCHEND_NOT_ENOUGH_PLAYERS);
    Kelto_GUIMenu_System::CloseAllMenuPages(true);
    Kelto_Cutscene_System::StopAllCutscenes();
    Kelto_FullScreenSFX_System::CancelFade();
    Kelto_FullScreenSFX_System::RequestFade(Kelto_FullScreenSFX_System::FADE_TO_COLOUR, 0.0f, FADE_COLOUR,
                                            Kelto_FullScreenSFX_System::PASS_2D, true);
    if (Talmor_Settings::IsMultiplayer())
        Talmor_Multiplayer_Game::OnMatchFinish();
    if (bCompleted)
        RecordLevelCompleted();
    S().bEndMessageShown = false;
}

void Talmor_Game::RecordLevelCompleted()
{
    Talmor_GeneralGameSettings& rxGeneral = g_xPlayerProfile.GetGeneralGameSettings();
    const u32 uLevel = Talmor_Settings::GetLevelID();
    const Kelto_Blueprint* pxLevel = Kelto_Blueprint_System::GetBlueprint(LEVEL_BLUEPRINT_TYPE, uLevel);
    const u32 uLoadout = pxLevel ? pxLevel->GetBlueprintValueHash(LEVEL_LOADOUT_PARAM, 0) : 0;
    if (uLoadout != 0)
        rxGeneral.UnlockLoadout(uLoadout);
    else
        Talmor_GeneralGameSettings::ClearNewWeapons();

    const bool bCoop = Talmor_Settings::IsMultiplayer();
    const int iIndex = Talmor_LevelList::GetCampaignLevelIndex(uLevel, bCoop);
    const int iNumLevels = static_cast<int>(Talmor_LevelList::GetNumCampaignLevels(bCoop));
    if (iIndex >= 0 && iIndex < iNumLevels - 1)
        rxGeneral.SetLevelReached(Talmor_LevelList::GetCampaignLevelHash(static_cast<u32>(iIndex + 1), bCoop));
    if (Talmor_Settings::IsSinglePlayer() && iIndex >= 0)
    {
        const Kelto_Blueprint* apxDifficulties[] = {Talmor_Settings::GetAIDifficultyBlueprint(),
                                                    Talmor_Settings::GetTacticalDifficultyBlueprint(),
                                                    Talmor_Settings::GetWeaponDifficultyBlueprint()};
        bool bHard = true;
        for (const Kelto_Blueprint* pxDifficulty : apxDifficulties)
            bHard = bHard && pxDifficulty && pxDifficulty->GetHashID() == DIFFICULTY_HARD;
        if (bHard)
            rxGeneral.SetLevelCompletedOnHard(static_cast<u32>(iIndex));
        const s32 iScore = Talmor_Stats::GetStatInt(STAT_LEVEL_SCORE);
        if (iScore > 0 && static_cast<u32>(iScore) > rxGeneral.GetLevelHighestScore(static_cast<u32>(iIndex)))
            rxGeneral.SetLevelHighestScore(static_cast<u32>(iIndex), static_cast<u32>(iScore));
    }
    const int iOverwatchIndex = Talmor_LevelList::GetLevelIndex(uLevel, GAMETYPE_OVERWATCH);
    if (iOverwatchIndex >= 0)
        rxGeneral.SetOverWatchLevelComplete(static_cast<u32>(iOverwatchIndex));
    Talmor_PlayerStats::AddToStat(STAT_MATCH_SECONDS, static_cast<s32>(Talmor_Game_Core::GetMatchElapsedTime()));
    Talmor_Game_Core::SetMatchStartTime(0.0f);
    Talmor_PlayerProfileLoadAndSave::RequestProfileSave(false);
}

void Talmor_Game::EnterTerminated()
{
    GameState& s = S();
    s.fStateTimer = TERMINATED_DELAY;
    // A refused level's own lines have told the operator what happened and what comes next: the
    // game connection's end is only the way back to the lobby.
    if (s.bLevelLoadFailed)
        Kelto_DebugPrintf("connection terminated/failed, reason = %s\n", GetDisconnectReasonName(s.uTerminationReason));
    else
        Kelto_CommandConsole::Printf("connection terminated/failed, reason = %s",
                                     GetDisconnectReasonName(s.uTerminationReason));
    if (IsLoadInProgress())
    {
        Kelto_AsyncLoader::SetReadyToContinue(true);
        Kelto_AsyncLoader::AbortLoad();
        // The loader's update runs in TERMINATED's update until the aborted load has ended.
    }
    ResetFrontendState();
}

void Talmor_Game::UpdateTerminated()
{
    GameState& s = S();
    s.fStateTimer -= Kelto_Timers::GetFrameTime();
    if (IsLoadInProgress())
    {
        Kelto_AsyncLoader::Update();
        return;
    }
    if (s.fStateTimer > 0.0f)
        return;
    if (Kelto_Lobby_System::IsInitialised())
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_DEDICATEDLOBBY);
    else if (s.bNextLevel)
    {
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_NEXTLEVEL);
        s.bNextLevel = false;
    }
    else
        Talmor_Core::SetPendingState(Talmor_Core::IsFrontendMode() ? TALMOR_CORESTATE_FRONTEND
                                                                   : TALMOR_CORESTATE_DEVFRONTEND);
}

const char* Talmor_Game::GetDisconnectReasonName(u32 uReason)
{
    static const char* const s_aszNames[] = {
        "KELTO_NDR_NOTDISCONNECTED",
        "KELTO_NDR_UNKNOWN",
        "KELTO_NDR_SERVERQUIT",
        "KELTO_NDR_SERVERKICK",
        "KELTO_NDR_VOTED",
        "KELTO_NDR_CHECKSUM",
        "KELTO_NDR_CHEATING",
        nullptr,
        "KELTO_NDR_SERVERFULL",
        "KELTO_NDR_PASSWORD",
        "KELTO_NDR_VERSION",
        "KELTO_NDR_TIMEOUT",
        "KELTO_NDR_NETWORKING_ERROR",
        "KELTO_NDR_SERVER_RESET",
        "KELTO_NDR_WRONG_CHALLENGE_RESPONSE",
        "KELTO_NDR_CLIENT_RESET",
        "KELTO_NDR_CONNECTION_DROPPED",
        "KELTO_NDR_PROFILE_LOGGED_OUT",
        "KELTO_NDR_FAILED_TO_LIST_SERVER",
        "KELTO_NDR_IDLE",
    };
    if (uReason == KELTO_NDR_CLIENTQUIT)
        return "KELTO_NDR_CLIENTQUIT";
    if (uReason < KELTO_ARRAY_SIZE(s_aszNames) && s_aszNames[uReason])
        return s_aszNames[uReason];
    KELTO_ASSERT(false, "unknown disconnection reason");
    return "";
}

void Talmor_Game::RecordCheckpointState()
{
    GameState& s = S();
    s.iTotalObjectives = 0;
    s.iCompletedObjectives = 0;
    // An active ready objective counts towards the total, a complete one towards both.
    Kelto_HashedList_It<Kelto_ServerEntity_Objective> it(&Kelto_ServerEntity_Objective::GetList(), false);
    for (; !it.IsFinished(); it.Next())
    {
        Kelto_ServerEntity_Objective* pxObjective = it.GetCurrent();
        if (!pxObjective->IsActive())
            continue;
        if (pxObjective->GetObjectiveState() == KELTO_OBJECTIVE_READY)
            ++s.iTotalObjectives;
        else if (pxObjective->GetObjectiveState() == KELTO_OBJECTIVE_COMPLETE)
        {
            ++s.iTotalObjectives;
            ++s.iCompletedObjectives;
        }
    }
    s.axRecords.clear();
    ReserveCheckpointRecords(Talmor_ClientEntity_PlayerInfo::GetList().GetNumEntries());
    // Where each player stood and looked, marked with the player's slot on the restored level's map.
    Kelto_HashedList_It<Talmor_ClientEntity_PlayerInfo> itInfo(&Talmor_ClientEntity_PlayerInfo::GetList(), false);
    for (; !itInfo.IsFinished(); itInfo.Next())
    {
        const Talmor_ClientEntity_PlayerInfo* pxInfo = itInfo.GetCurrent();
        Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(pxInfo->GetPuppetGUID());
        if (!pxActor)
            continue;
        Kelto_AVector3 xFacing;
        pxActor->GetAimDirection(xFacing);
        Talmor_CheckpointPlayerRecord xRecord;
        xRecord.xPosition = pxActor->GetPosition();
        xRecord.xFacing = Kelto_Vector_3(xFacing.x, xFacing.y, xFacing.z);
        xRecord.iPlayerValue = pxInfo->GetPlayerSlot();
        PushCheckpointRecord(xRecord);
    }
}

namespace
{
void GetObjectiveCounters(u32& ruBegun, u32& ruCompleted)
{
    ruBegun = static_cast<u32>(Talmor_Game::GetTotalObjectives());
    ruCompleted = static_cast<u32>(Talmor_Game::GetCompletedObjectives());
}

void SetObjectiveCounters(u32 uBegun, u32 uCompleted)
{
    Talmor_Game::SetObjectives(static_cast<s32>(uBegun), static_cast<s32>(uCompleted));
}
} // namespace

void Talmor_Game::InstallCheckpointGameHooks()
{
    Talmor_CheckpointGameHooks xHooks = {};
    xHooks.pfnGetObjectiveCounters = &GetObjectiveCounters;
    xHooks.pfnSetObjectiveCounters = &SetObjectiveCounters;
    xHooks.pfnIsContinuingFromCheckpoint = &Talmor_Game::IsContinuingFromCheckpoint;
    xHooks.pfnWritePlacements = &Talmor_Game::WriteCheckpointRecords;
    xHooks.pfnReadPlacements = &Talmor_Game::ReadCheckpointRecords;
    xHooks.pfnOnCheckpointRestored = &Talmor_FrontEnd_LoadingScreen::OnCheckpointRestored;
    Talmor_PlayerProfileLoadAndSave::SetCheckpointGameHooks(xHooks);
}

void Talmor_Game::ClearCheckpointRecords()
{
    S().axRecords.clear();
    S().uRecordCapacity = 0;
}

void Talmor_Game::ReserveCheckpointRecords(u32 uCapacity)
{
    S().uRecordCapacity = uCapacity;
    S().axRecords.reserve(uCapacity);
}

bool Talmor_Game::PushCheckpointRecord(const Talmor_CheckpointPlayerRecord& rxRecord)
{
    if (S().axRecords.size() >= S().uRecordCapacity)
    {
        KELTO_ASSERT(false, "Array size has reached capacity");
        return false;
    }
    S().axRecords.push_back(rxRecord);
    return true;
}

u32 Talmor_Game::GetNumCheckpointRecords()
{
    return static_cast<u32>(S().axRecords.size());
}

const Talmor_CheckpointPlayerRecord& Talmor_Game::GetCheckpointRecord(u32 uIndex)
{
    return S().axRecords[uIndex];
}

void Talmor_Game::WriteCheckpointRecords(Kelto_Chunk_Stream& rxStream)
{
    rxStream << static_cast<u32>(S().axRecords.size());
    for (const Talmor_CheckpointPlayerRecord& r : S().axRecords)
    {
        rxStream << r.xPosition.x << r.xPosition.y << r.xPosition.z;
        rxStream << r.xFacing.x << r.xFacing.y << r.xFacing.z;
        rxStream << r.iPlayerValue;
    }
}

bool Talmor_Game::ReadCheckpointRecords(Kelto_Chunk_Stream& rxStream)
{
    GameState& s = S();
    s.axRecords.clear();
    s.uRecordCapacity = 0;
    u32 uCount = 0;
    if (rxStream.Read(sizeof(uCount), &uCount) != sizeof(uCount))
        return false;
    // The count comes from a saved file: room is reserved only for records the stream holds.
    const u32 uBytesLeft = rxStream.GetBytesLeft();
    if (uCount > uBytesLeft / CHECKPOINT_RECORD_BYTES)
    {
        KELTO_ASSERT(false, "Checkpoint record count beyond the data");
        return false;
    }
    ReserveCheckpointRecords(uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        Talmor_CheckpointPlayerRecord r;
        f32 af[6];
        u32 uValue = 0;
        if (rxStream.Read(sizeof(af), af) != sizeof(af) || rxStream.Read(sizeof(uValue), &uValue) != sizeof(uValue))
        {
            s.axRecords.clear();
            return false;
        }
        r.xPosition = Kelto_Vector_3(af[0], af[1], af[2]);
        r.xFacing = Kelto_Vector_3(af[3], af[4], af[5]);
        r.iPlayerValue = static_cast<s32>(uValue);
        s.axRecords.push_back(r);
    }
    return true;
}

void Talmor_Game::RegisterConsoleItems()
{
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Game.ContinuingFromCheckpoint", &Command_ContinuingFromCheckpoint);
}

void Talmor_Game::SetLoadQuery(LoadQuery pfnQuery)
{
    S().pfnLoadQuery = pfnQuery ? pfnQuery : &LoaderIsLoading;
}

void Talmor_Game::SetLocalPlayerReadyQuery(LoadQuery pfnQuery)
{
    S().pfnLocalPlayerReady = pfnQuery ? pfnQuery : &LocalPlayerIsReady;
}

void Talmor_Game::SetStepObserver(StepObserver pfnObserver)
{
    S().pfnObserver = pfnObserver;
}

void Talmor_Game::ResetState()
{
    S() = GameState();
}

void Talmor_Game::SetStateForTest(Talmor_GameState eState)
{
    S().eState = eState;
    S().ePending = eState;
}
