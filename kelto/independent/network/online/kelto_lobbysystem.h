#ifndef KELTO_LOBBYSYSTEM_H
#define KELTO_LOBBYSYSTEM_H

// The lobby system: at most one lobby at a time, hosted here or joined on
// another machine. It owns the lobby object, a listening host socket and one
// client socket, runs the lobby's state machine once a frame (creation,
// joining, pre-game, the game cycle, termination) and a smaller one for
// searches, and talks to the platform through the one lobby API object.
// Everything is static and runs on the main thread.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/network/kelto_reliablesocket.h"
#include "kelto/independent/network/online/kelto_lobbymessages.h"

class Kelto_Lobby;
class Kelto_Lobby_Player;
class Kelto_LobbyAPI;
class Kelto_GameCompletionHistory;
class Kelto_Lobby_HostScoreItem;
struct Kelto_Lobby_SearchResult;
struct Kelto_NetPlayerID;
typedef int (*Kelto_Lobby_SearchSortComparator)(const Kelto_Lobby_SearchResult* pxA,
                                                const Kelto_Lobby_SearchResult* pxB);

enum Kelto_Lobby_State : u32
{
    KELTO_LOBBY_STATE_INVALID = 0,
    KELTO_LOBBY_STATE_CREATING = 1,
    KELTO_LOBBY_STATE_PRE_GAME = 2,
    KELTO_LOBBY_STATE_WAIT_FOR_PASSWORD = 3,
    KELTO_LOBBY_STATE_PLATFORM_EARLY_INIT = 4,
    KELTO_LOBBY_STATE_WAIT_FOR_CONNECTION = 5,
    KELTO_LOBBY_STATE_PLATFORM_LATE_INIT = 6,
    KELTO_LOBBY_STATE_MIGRATING_DEADHOST = 7,
    KELTO_LOBBY_STATE_MIGRATING_PREGAME = 8,
    KELTO_LOBBY_STATE_MIGRATING_TEST = 9,
    KELTO_LOBBY_STATE_MIGRATING_GAME = 10,
    KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS = 11,
    KELTO_LOBBY_STATE_REGISTERING = 12,
    KELTO_LOBBY_STATE_INITIALISING_GAME = 13,
    KELTO_LOBBY_STATE_STARTING_GAME = 14,
    KELTO_LOBBY_STATE_PLAYING_GAME = 15,
    KELTO_LOBBY_STATE_ENDING_GAME = 16,
    KELTO_LOBBY_STATE_POST_GAME = 17,
    KELTO_LOBBY_STATE_RETURNING_TO_LOBBY = 18,
    KELTO_LOBBY_STATE_TERMINATING = 19,
    KELTO_LOBBY_NUM_STATES = 20,
    KELTO_LOBBY_STATE_NONE = KELTO_LOBBY_STATE_INVALID,
};

enum Kelto_Lobby_SearchState : u32
{
    KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING = 0,
    KELTO_LOBBY_SEARCHSTATE_SEARCHING = 1,
    KELTO_LOBBY_SEARCHSTATE_PROCESSING_RESULTS = 2,
    KELTO_LOBBY_SEARCHSTATE_SEARCH_COMPLETE = 3,
};

enum
{
    KELTO_LOBBY_GAMESTATE_INVALID = 0,
    KELTO_LOBBY_GAMESTATE_MIGRATION = 1,
    KELTO_LOBBY_GAMESTATE_MIGRATION_TEST = 2,
    KELTO_LOBBY_GAMESTATE_REGISTERING = 3,
    KELTO_LOBBY_GAMESTATE_INITIALISING = 4,
    KELTO_LOBBY_GAMESTATE_STARTING = 5,
    KELTO_LOBBY_GAMESTATE_PLAYING = 6,
    KELTO_LOBBY_GAMESTATE_ENDING = 7,
    KELTO_LOBBY_GAMESTATE_MIGRATING_GAME = 8,
};

// The reasons that travel on the lobby's reliable sockets (the reliable
// socket's own reason values under the lobby's names).
enum Kelto_Lobby_SocketReason : u32
{
    KELTO_RSDR_NONE = 0,
    KELTO_RSDR_UNKNOWN = 1,
    KELTO_RSDR_SERVERQUIT = 2,
    KELTO_RSDR_KICKED = 3,
    KELTO_RSDR_TIMEOUT = 4,
    KELTO_RSDR_SOCKET_ERROR = 5,
    KELTO_RSDR_SERVERFULL = 6,
    KELTO_RSDR_VERSION = 7,
    KELTO_RSDR_MATCHMAKING_SERVERQUIT = 8,
    KELTO_RSDR_GAME_IN_PROGRESS = 9,
    KELTO_RSDR_MISSING_CONTENT = 10,
    KELTO_RSDR_PASSWORD = 11,
    KELTO_RSDR_USER_BLOCKED = 12,
};

enum
{
    KELTO_LOBBY_EVENT_LOBBY_STATE = 0,
    KELTO_LOBBY_EVENT_GAME_STATE = 1,
    KELTO_LOBBY_EVENT_SEARCH_STATE = 2,
    KELTO_LOBBY_EVENT_PLAYER_ADDED = 3,
    KELTO_LOBBY_EVENT_PLAYER_REMOVED = 4,
    KELTO_LOBBY_EVENT_AUTOMATCH_SLOTS = 5,
};

constexpr u32 KELTO_LOBBY_MAX_SEARCH_CRITERIA = 7;
constexpr u16 KELTO_LOBBY_DEFAULT_PORT = 27010;
constexpr s32 KELTO_LOBBY_GAME_COMPLETION_UNSET = -1;
constexpr s32 KELTO_LOBBY_GAME_COMPLETION_COMPLETED = 0;
constexpr s32 KELTO_LOBBY_GAME_COMPLETION_NOT_COMPLETED = 1;

// This machine's part in moving the host role.
enum Kelto_Lobby_HostMigrationState : u32
{
    KELTO_LOBBY_HOSTMIGRATIONSTATE_NONE = 0,
    KELTO_LOBBY_HOSTMIGRATIONSTATE_STARTING = 1,
    KELTO_LOBBY_HOSTMIGRATIONSTATE_STOPPING = 2,
};

// This machine's connection to the host while the host role moves.
enum Kelto_Lobby_ClientMigrationState : u32
{
    KELTO_LOBBY_CLIENTMIGRATIONSTATE_NONE = 0,
    KELTO_LOBBY_CLIENTMIGRATIONSTATE_DISCONNECTING = 1,
    KELTO_LOBBY_CLIENTMIGRATIONSTATE_FINDHOST = 2,
    KELTO_LOBBY_CLIENTMIGRATIONSTATE_CONNECTING = 3,
};
constexpr u32 KELTO_LOBBY_WELCOME_TEXT_LENGTH = 100;

// One criterion of a search: the attribute (0..4), how it compares (0 equal,
// 1 at least, 2 at most, signed) and the value.
struct Kelto_Lobby_SearchCriterion
{
    u32 uKey = 0;
    u32 uComparison = 0;
    s32 iValue = 0;
};

class Kelto_Lobby_System
{
public:
    typedef void (*ProjectEventCallback)(int iEvent, const void* pArgument);
    // Whether the project lets a player pick a team.
    typedef bool (*ProjectTeamRequestCallback)(u8 ucTeam);
    typedef bool (*ProjectClientMessageHandler)(u16 usMsgID, u16 usSize, const void* pData);
    typedef bool (*ProjectHostMessageHandler)(const Kelto_ReliableSocket_ConnectionID& xID, u16 usMsgID, u16 usSize,
                                              const void* pData);
    // How many of the running match's seats are held for players other than the one given (its
    // player ID): a dedicated host counts them as taken for that joiner.
    typedef u32 (*ProjectSeatsHeldCallback)(u64 uPlayerID);

    // Life.
    static void Initialise();
    static void Update();
    static void Shutdown();
    static bool IsInitialised();
    static void ChangeState(u32 eNewState);
    static void Terminate(s32 iReason);

    // State queries.
    static u32 GetState();
    static const char* GetStateName(const u32* peState = nullptr);
    static const char* GetGameStateName(u32 uGameState);
    static s32 GetErrorCode();
    static Kelto_Lobby* GetLobby();
    static Kelto_LobbyAPI* GetAPI();
    static bool IsHost();
    static bool IsMigrating();
    static bool IsLobbyActive();
    static bool IsCreating();
    static bool IsJoining();
    static bool IsWaitingForPassword();
    static bool IsStartingGame();
    static bool IsEndingGame();
    static bool IsMigratingGame();
    static f32 GetStateTimeout();
    // Seconds the lobby has spent in its current state.
    static f32 GetTimeInState();
    static u8 GetGameState();

    static void SetHostingDedicatedServer(bool bDedicated);
    static bool IsHostingDedicatedServer();
    static bool IsConnectedToDedicatedServer();
    // Whether this machine's lobby connection to a host at this address is up (a client's lobby).
    static bool IsConnectedToHostAt(const Kelto_NetAddress& rxAddress);
    // How long, in milliseconds, this machine's lobby connection to its host has heard nothing
    // (the host sends at least a keep-alive every few seconds, also while it loads or ends a
    // game). False while no connection to a host is up (a host itself; not joined).
    static bool GetHostConnectionSilence(u32& ruMSecs);
    static bool IsJoiningGameInProgress();
    // A lobby whose platform lobby runs over the internet.
    static bool IsInternetGame();
    static bool IsUsingRankedLobbies();
    static void SetUsingRankedLobbies(bool bRanked);
    static void SetAllowJoinInProgress(bool bAllow);
    static bool GetAllowJoinInProgress();
    static void SetLeaveAfterGame(bool bLeave);

    // The current lobby's attributes and automatch marks.
    static void SetAttributes(const Kelto_Lobby_Attributes& rxAttributes);
    static bool IsAutomatch();
    static void SetAutomatch(bool bAutomatch);
    static void SetAutomatchOpenSlots(u8 ucSlots);
    static u8 GetAutomatchOpenSlots();
    // The attributes changed and the push interval has passed since the last push.
    static bool IsAttributesPushDue();

    // Hosting, searching, joining and leaving.
    static void CreateLobby(u32 uMaxPlayers, u32 uPrivateSlots, u32 uNumTeams, const Kelto_Lobby_Attributes* pxAttributes);
    static bool CreateHostSocket();
    static void SearchForLobby(const Kelto_Lobby_SearchCriterion* pxCriteria, u32 uNumCriteria);
    static bool JoinLobby(u32 uIndex, bool bApplySortedOrder);
    static bool LeaveLobby(s32 iReason);
    static bool CanInviteFriends();
    static bool InviteFriends();
    static u32 GetNumSearchCriteria();
    static const Kelto_Lobby_SearchCriterion* GetSearchCriteria();

    // The join password (at most 31 units).
    static bool HasPassword();
    static const char16_t* GetPassword();
    static bool SetPassword(const char16_t* pwcPassword);

    // Searches.
    static void SetSearchState(u32 eNewState);
    static u32 GetSearchState();
    static void CancelSearch();
    static void SetLobbyType(u32 uType);

    // Sockets and messages.
    static u16 GetHostPort();
    static void SetHostPort(u16 usPort);
    static u32 OnConnectionRequest(const Kelto_ReliableSocket_ConnectionID& xID, u16 usSize, const void* pData);
    // The reason a connection request is refused (KELTO_RSDR_NONE when the joiner is taken).
    static u32 CheckConnectionRequest(const Kelto_ReliableSocket_ConnectionID& xID, u16 usSize, const void* pData);
    // A dedicated host holds the game server's ban list against the player ID that a
    // connect identity starts with; a ban added later removes its player (once a frame).
    static bool IsBannedIdentity(const u8* pucIdentity);
    static void RemoveBannedPlayers();
    static void OnClientConnected(const Kelto_ReliableSocket_ConnectionID& xID);
    static void OnClientDisconnected(const Kelto_ReliableSocket_ConnectionID& xID, u32 uReason);
    static void HandleHostMessage(const Kelto_ReliableSocket_ConnectionID& xID, u16 usMsgID, u16 usSize,
                                  const void* pData);
    static void HandleClientMessage(u16 usMsgID, u16 usSize, const void* pData);
    static void OnHostDisconnected(u32 uReason);
    static bool SendProjectMessage(s32 iMessageID, const void* pData, u32 uDataSize);
    static bool SendChatText(const void* pData, u32 uDataSize);
    static const char* GetMessageName(s32 iMessageID);
    static void SetProjectMessageHandlers(ProjectClientMessageHandler pfnClient, ProjectHostMessageHandler pfnHost);
    static u32 ReasonToSocketReason(s32 iReason);
    static s32 SocketReasonToReason(u32 uSocketReason);

    // Players: the per-frame exchange and the local player's status.
    static void UpdateSockets();
    static void RunLobbyExchange();
    static void MarkClientStatusChanged();
    static void SendClientStatus();
    static void OnClientStatus(const Kelto_ReliableSocket_ConnectionID& xID, const Kelto_Lobby_ClientStatus& xStatus);
    static bool IsLocalReady();
    static void SetLocalReady(bool bReady);
    static void ToggleReady();
    static u8 GetRequestedTeam();
    static void SetRequestedTeam(u8 ucTeam);
    static void ResetRequestedTeam();
    static void SetLocalProjectClientData(const u8* pucData);
    static const u8* GetLocalProjectClientData();
    static bool SetProjectServerData(const u8* pucData, u32 uPlayerIndex);
    static void OnChatStatusChanged();
    static void SetWelcomeText(const char16_t* pwcText, u8 ucChannel);
    static void FillConnectData(Kelto_Lobby_ConnectData& xData);
    static void ConnectLocalClient();
    static const char16_t* GetLocalName();
    static u32 GetPrivateSlotPassword() { return 0; }
    static s32 GetMeritSkill();

    // GUIDs, asked by the game network while it admits a machine's players. The
    // connect record begins with the machine's network player ID; the address is
    // the game connection's IPv4, which must be the peer address of that
    // player's lobby connection, so that a member cannot claim another's GUID.
    static bool IsPlayerInLobby(const Kelto_NetPlayerID& xID, u32 uIPv4);
    static u32 GetPlayerGUIDFromConnectData(const Kelto_NetPlayerID& xID, u32 uIPv4);
    static bool SetPlayerGUIDFromConnectData(const Kelto_NetPlayerID& xID, u32 uIPv4, u32 uGUID);
    static void SetLocalPlayerGUID(u32 uGUID);
    static u32 GetLocalPlayerGUID();
    static Kelto_Lobby_Player* GetLocalPlayer();
    static u32 GetHighestPlayerGUID();
    static void SetPlayerPing(u32 uGUID, u32 uMilliseconds);

    // Players and teams.
    static u32 GetNumPlayers();
    static Kelto_Lobby_Player* GetPlayer(u32 uIndex);
    static u32 GetNumTeams();
    static u8 AssignTeam(u32 uPartySize, bool bPartyFlag);
    // Team balancing; the switch for "Pre Game" and the one for every other state.
    static void SetAutoBalance(bool bPreGame, bool bOn);
    static void BalanceTeams();
    static bool SetNumTeams(u8 ucNumTeams);
    static bool SetPlayerTeam(u32 uGUID, u8 ucTeam);
    static void SetTeamName(u8 ucTeam, const char16_t* pwcName);
    static bool SetMaxPlayers(u32 uMaxPlayers);
    static bool KickPlayer(u32 uPlayerIndex, s32 iReason);
    static bool RemoveLocalPlayer();
    static u32 GetRankedMinTeamSize();
    static void SetRankedMinTeamSize(u32 uSize);

    // Project hooks.
    static void SetProjectEventCallback(ProjectEventCallback pfn);
    static ProjectEventCallback GetProjectEventCallback();
    static void RaiseProjectEvent(int iEvent, const void* pArgument);
    static void SetProjectTeamRequestCallback(ProjectTeamRequestCallback pfn);
    // Null: no seat is held for anyone.
    static void SetProjectSeatsHeldCallback(ProjectSeatsHeldCallback pfn);
    static bool ProjectAllowsTeam(u8 ucTeam);

    // The game cycle: the project starts a game, reports how it went, ends it and
    // releases the post-game state; the lobby then returns to "Pre Game" or ends.
    static bool CanStartGame();
    static void RequestStartGame();
    static void EndGame();
    static void LeavePostGameState(bool bStartNextGameImmediately);
    static void CompletedGame(bool bCompleted);
    static s32 GetGameCompletionStatus();
    static bool HasGameStarted();
    static bool IsGameRunning();
    static bool IsGameInProgress();
    static bool IsSettledState(const u32* peState = nullptr);
    // Set while the lobby's game is starting or running, from the start of the game until its end
    // (or until the lobby is left or shut down): the project's frontend keeps its lobby side up when
    // it leaves its menus for that game, so that the players come back to the lobby they played in.
    static bool GetKeepLobby();
    static bool IsPostGameFinished();
    // Refused once a lobby or a search is under way.
    static void SetUseRankedLobbies(bool bRanked);
    static void ClearError();
    static void SetReturnToLobbyAfterGame(bool bReturn);
    static bool IsReturningToLobbyAfterGame();
    // Set by the platform lobby once it has registered the local player.
    static void SetLocalPlayerRegistered(bool bRegistered);
    static bool IsLocalPlayerInGame();
    // The game server's address text of this round, set by the platform on clients.
    static void SetGameAddress(const char* szAddress);
    static const char* GetGameAddress();
    static bool IsGameAddressReady();

    // Host migration (never for a dedicated server or its clients).
    static void InitialiseHostMigration(Kelto_Lobby_HostScoreItem* const* ppxItems);
    static void SetHostMigrationSettings(bool bDeadHost, bool bDeadHostInGame, bool bGameStart, bool bGame);
    static bool CanMigrate();
    static bool CanMigrateGame();
    static bool IsMigrateOnGameStart();
    // This machine hosts a running game carried over from a lost host.
    static bool IsHostMigrating();
    static void SetHostMigrationState(u32 eNewState);
    static void SetClientMigrationState(u32 eNewState);
    static u32 GetHostMigrationState();
    static u32 GetClientMigrationState();
    static u32 GetPreMigrationState();
    static const char* GetHostMigrationStateName(u32 eState);
    static const char* GetClientMigrationStateName(u32 eState);
    static void ExecuteHostMigrationState_Starting(f32 fFrameTime);
    static void ExecuteHostMigrationState_Stopping(f32 fFrameTime);
    // Console: gives players 0 and 1 band 1 and the local player band 0, then migrates.
    static bool StartTestMigration();

    // Console items and the debug lines.
    static void RegisterConsoleCommands();
    static void RegisterTeamCommands(u32 uTeam);
    static void PrintDebug();
    static bool IsShowingDebug();
    static Kelto_GameCompletionHistory* GetGameCompletionHistory();

    // Search results. Initialisation and shutdown make and free the arrays.
    static void AllocateSearchResults();
    static void FreeSearchResults();
    static u32 GetNumSearchResults();
    static void SetNumSearchResults(u32 uNum);
    // The record a search writes into.
    static Kelto_Lobby_SearchResult* GetWritableSearchResult(u32 uIndex);
    static const Kelto_Lobby_SearchResult* GetSearchResult(u32 uIndex, bool bSorted);
    static bool GetSortedIndex(u32& uIndex);
    static bool HasSortComparator();
    static void SetSortComparator(Kelto_Lobby_SearchSortComparator pfn);
    static void ResetSortOrder();
    static void ResortSearchResults();
    // Makes one result the only one, for an accepted invitation.
    static void SetInvitationResult(const Kelto_Lobby_SearchResult& xResult);
    static bool IsInvitationPending();
    static void SetInvitationPending(bool bPending);
    // The capacity of the server blacklist made by the next Initialise (1 to 4999).
    static void SetServerBlacklistSize(u32 uSize);
    // Forwarders to the platform lobby.
    static u64 GetServerID(const Kelto_Lobby_SearchResult& xResult);
    static u64 GetLocalServerID();
    static void DoSearchResultAction(const Kelto_Lobby_SearchResult& xResult);

    // Drive a lobby object without sockets or a link (tests and fuzz targets):
    // SetHost stands in for an active host socket, SetLobbyState stores a state
    // without its enter and exit actions.
    static void SetLobby(Kelto_Lobby* pxLobby);
    static void SetHost(bool bHost);
    static void SetLobbyState(u32 uState);
    static void SetInitialised(bool bInitialised);
    // Sockets that stand in for the platform's (taken over: the system deletes them).
    static void SetSockets(Kelto_ReliableSocket_Listener* pxHostSocket, Kelto_ReliableSocket* pxClientSocket);
    static u32 GetLobbyState() { return GetState(); }
    static bool IsDedicatedHost() { return IsHostingDedicatedServer(); }
    static void SetDedicatedHost(bool bDedicated) { SetHostingDedicatedServer(bDedicated); }
    // Back to the values of a process that never had a lobby.
    static void ResetState();
};

#endif
