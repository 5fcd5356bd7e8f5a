#ifndef KELTO_LOBBYSYSTEM_INTERNAL_H
#define KELTO_LOBBYSYSTEM_INTERNAL_H

// The lobby system's statics, shared by the files that make up the system
// (core and hosting, players, console). Nothing outside the lobby system
// includes this.

#include "kelto/independent/network/online/kelto_lobbysystem.h"

class Kelto_Lobby_ServerBlacklist;

// How long a member that is not in the running game yet has to join it: one that joins the lobby
// while the game runs, and one whose start went on without it.
const f32 KELTO_LOBBY_JOIN_TIMER_SECONDS = 90.0f;
// A member's lobby connection carries at least a keep-alive every 5 s: one silent this long is
// stalled, and a match start does not wait for it, as a running match never waits for a stalled
// game connection.
const u32 KELTO_LOBBY_STALLED_MEMBER_MSECS = 10000;

struct Kelto_LobbySystem_Statics
{
    bool bInitialised = false;
    u32 eLobbyState = KELTO_LOBBY_STATE_INVALID;
    u32 eNextLobbyState = KELTO_LOBBY_STATE_INVALID;
    f32 fTimeInState = 0.0f;
    f32 fStateTimeout = 0.0f;
    s32 iErrorCode = 0;
    u32 eSearchState = KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING;
    Kelto_Lobby_SearchCriterion* pxSearchCriteria = nullptr;
    u32 uNumSearchCriteria = 0;
    u32 uLobbyType = 0;
    Kelto_Lobby_ServerBlacklist* pxServerBlacklist = nullptr;
    u32 uServerBlacklistSize = 32;
    u32 uNumHostScoreItems = 0;
    Kelto_Lobby_HostScoreItem* apxHostScoreItems[4] = {};
    Kelto_Lobby* pxLobby = nullptr;
    Kelto_ReliableSocket_Listener* pxHostSocket = nullptr;
    Kelto_ReliableSocket* pxClientSocket = nullptr;
    u16 usHostPort = KELTO_LOBBY_DEFAULT_PORT;
    char16_t awcLocalPlayerName[KELTO_LOBBY_NAME_LENGTH] = {};
    u8 aucLocalProjectData[16] = {};
    char16_t awcPassword[KELTO_LOBBY_PASSWORD_LENGTH] = {};
    bool bUseRankedLobbies = false;
    bool bAllowJoinInProgress = false;
    bool bJoiningGameInProgress = false;
    bool bConnectedToDedicatedServer = false;
    bool bHostingDedicatedServer = false;
    bool bInvitedToGame = false;
    bool bShowDebug = false;
    bool bPlatformLobbyCreated = false;
    bool bLobbyConnectionEstablished = false;
    bool bLocalPlayerRegistered = false;
    bool bLocalPlayerReady = false;
    bool bClientStatusDirty = false;
    u8 ucJoinedRound = 0;
    bool bKeepLobby = false;
    bool bLocalPlayerInGame = false;
    bool bStartNextGameImmediately = false;
    bool bMigratingGame = false;
    bool bLeaveAfterGame = false;
    u8 ucRequestedTeam = KELTO_LOBBY_MAX_TEAMS;
    u32 uIndexOfSearchResult = 0;
    u64 uAttributesPushInterval = 0;
    f32 fClientStatusTimer = 0.0f;
    f32 fTimerUpdateCountdown = 0.0f;
    char16_t* pwcWelcomeText = nullptr;
    u8 ucWelcomeChannel = 0;
    s32 iMeritSkill = 0;
    u32 uRankedMinTeamSize = 1;
    bool bAutoBalancePreGame = false;
    bool bAutoBalance = false;
    bool bForcedHost = false;
    // The game server's count of added bans when the players were last held against them.
    u32 uBansSeen = 0;
    Kelto_Lobby_System::ProjectEventCallback pfnEvent = nullptr;
    Kelto_Lobby_System::ProjectTeamRequestCallback pfnTeamRequest = nullptr;
    Kelto_Lobby_System::ProjectClientMessageHandler pfnClientHandler = nullptr;
    Kelto_Lobby_System::ProjectHostMessageHandler pfnHostHandler = nullptr;
    // The game cycle.
    bool bGameAddressReady = false;
    char acGameAddress[64] = {};
    u32 eStateAfterInitialising = KELTO_LOBBY_STATE_STARTING_GAME;
    s32 iGameCompletionStatus = KELTO_LOBBY_GAME_COMPLETION_UNSET;
    bool bFinishedPostGameState = true;
    bool bReturnToLobbyAfterGame = false;
    bool bHistoryWriteStarted = false;
    u8 ucPostGameLogged = 0;
    // Host migration.
    bool bMigrationInitialised = false;
    bool bMigrateOnDeadHost = false;
    bool bMigrateOnDeadHostInGame = false;
    bool bMigrateOnGameStart = false;
    bool bMigrateGame = false;
    u32 ePreMigrationState = KELTO_LOBBY_STATE_INVALID;
    u32 eHostMigrationState = KELTO_LOBBY_HOSTMIGRATIONSTATE_NONE;
    u32 eClientMigrationState = KELTO_LOBBY_CLIENTMIGRATIONSTATE_NONE;
    f32 fHostMigrationTimeout = 0.0f;
    bool bMigrationUpdateSeen = false;
    // Console mirrors of the completion history (signed storage for the console's unsigned items).
    unsigned auCompletion[3] = {};
    f32 fCompletionRatio = 0.5f;
    unsigned uConsoleNumTeams = 0;
};

Kelto_LobbySystem_Statics& Kelto_LobbySystem_GetStatics();

// "<time> LOBBYSYSTEM: " and the formatted line, to the debug output.
void Kelto_LobbySystem_Log(const char* szFormat, ...);

// The game cycle's states (10 to 18): enter actions and per-frame steps. The
// enter action runs before the new state is stored.
void Kelto_LobbySystem_EnterGameCycleState(u32 eState);
void Kelto_LobbySystem_StepGameCycle(f32 fFrameTime);
// The three migration states (7 to 9).
void Kelto_LobbySystem_EnterMigrationState(u32 eState);
void Kelto_LobbySystem_StepMigration(f32 fFrameTime);
// The 48-byte record a machine reconnects to a new host with: this machine's
// network player ID and its in-game byte.
void Kelto_LobbySystem_WriteReconnectData(bool bInGame, u8* pucOut);
// Removes a player from the lobby, tells every client and closes its connection.
bool Kelto_LobbySystem_RemovePlayer(u32 uClientID, u32 uSocketReason);

// Search-result console items and their mirror (the search results keep the count).
void Kelto_LobbySystem_RegisterSearchConsoleItems();

#endif
