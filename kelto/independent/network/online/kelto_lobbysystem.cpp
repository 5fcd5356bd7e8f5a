/*
 * Runs a game lobby from hosting, searching or joining through to its end, as a state machine
 * whose shared state sits in one static struct. Update drives it: sockets and bans first, then one
 * step of the current lobby state, then the search, which has a state of its own, then the push of
 * changed attributes. ChangeState moves between lobby states, and Terminate ends a lobby for a
 * given reason. Socket callbacks admit joiners on a host; on a client they apply the records the
 * host sends, whose game state the client then follows. Initialise has to come first, with the
 * network link up or connecting.
 */
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_matchmaking.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/kelto_timesystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_gamecompletionhistory.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobby_searchresults.h"
#include "kelto/independent/network/online/kelto_lobbyapi.h"
#include "kelto/independent/network/online/kelto_lobbysystem_internal.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/independent/network/online/kelto_onlinelog.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"

namespace
{
// The one instance of the lobby state. Kelto_LobbySystem_GetStatics hands out a reference to it,
// so the migration and game-cycle steps work on the same data as the functions here.
Kelto_LobbySystem_Statics s;

// Indexed directly by the lobby state, so the order has to follow the state enumeration: a state
// inserted in the middle needs its name at the same place. The range tests further down
// (IsMigrating, IsJoining, IsStartingGame) lean on that same order.
const char* const s_aszStateNames[KELTO_LOBBY_NUM_STATES] = {
    "Invalid",         "Creating",        "Pre Game",          "Wait For Password", "Platform Early Init",
    "Wait For Connection", "Platform Late Init", "Migrating Deadhost", "Migrating Pregame", "Migration Test",
    "Migrating Game",  "Waiting For Players", "Registering",   "Initialising Game", "Starting Game",
    "Playing Game",    "Ending Game",     "Post Game",         "Returning To Lobby", "Terminating",
};

// Indexed by the game state that the host replicates. GetGameStateName takes the bound from the
// array itself: with nine names, 8 gives "MigratingGame" and 9 gives "Unknown".
const char* const s_aszGameStateNames[] = {
    "Invalid", "Migration", "MigrationTest", "Registering", "Initialising", "Starting", "Playing", "Ending",
    "MigratingGame",
};

Kelto_LobbyAPI* API() { return Kelto_LobbyAPI::GetInstance(); }

bool IsLinkUp() { return Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); }

// Does nothing without a lobby, so callers need not test first. PreDestruction runs while
// s.pxLobby still points at the object, so code reached from it can still find the lobby through
// GetLobby. The pointer is cleared last, since most functions here take null to mean that there is
// no lobby.
void DestroyLobbyObject()
{
    if (!s.pxLobby)
        return;
    s.pxLobby->PreDestruction();
    delete s.pxLobby;
    s.pxLobby = nullptr;
}

// Deleting a null pointer does nothing, and the pointer is cleared afterwards, so this can be
// called before each new socket whether or not an old one is left.
void DestroyClientSocket()
{
    delete s.pxClientSocket;
    s.pxClientSocket = nullptr;
}

// The socket reason that a refusal travels with, read back by the client.
struct ReasonPair
{
    s32 iReason;
    u32 uSocketReason;
};
// Searched from the top by ReasonToSocketReason, and the first matching row wins. Two lobby
// reasons share KELTO_RSDR_SERVERQUIT, so the way back through SocketReasonToReason cannot tell
// them apart. A reason without a row travels as KELTO_RSDR_UNKNOWN.
const ReasonPair s_axReasons[] = {
    {KELTO_NDR_NOTDISCONNECTED, KELTO_RSDR_SERVERQUIT},
    {KELTO_NDR_SERVERQUIT, KELTO_RSDR_SERVERQUIT},
    {KELTO_NDR_SERVERKICK, KELTO_RSDR_KICKED},
    {KELTO_NDR_SERVERFULL, KELTO_RSDR_SERVERFULL},
    {KELTO_NDR_VERSION, KELTO_RSDR_VERSION},
    {KELTO_NDR_TIMEOUT, KELTO_RSDR_TIMEOUT},
    {KELTO_NDR_RELIABLESOCKET_ERROR, KELTO_RSDR_SOCKET_ERROR},
    {KELTO_NDR_MISSING_CONTENT, KELTO_RSDR_MISSING_CONTENT},
    {KELTO_NDR_MATCHMAKING_SERVERQUIT, KELTO_RSDR_MATCHMAKING_SERVERQUIT},
};

void BlacklistJoinedServer(s32 iReason)
{
    // Applies just to a client that is still on its way in. IsJoining reads the current lobby
    // state, so Terminate has to call this before it changes to the terminating state; afterwards
    // the test would fail and no server would be listed.
    if (Kelto_Lobby_System::IsHost() || !Kelto_Lobby_System::IsJoining())
        return;
    // Just these four ends put a server on the blacklist. A full server or a wrong password does
    // not, so such a server is not marked in the next search and can be tried again.
    if (iReason != KELTO_NDR_UNKNOWN && iReason != KELTO_NDR_TIMEOUT && iReason != KELTO_NDR_UNABLE_TO_FIND_SERVER &&
        iReason != KELTO_NDR_USER_BLOCKED)
        return;
    KELTO_ASSERT(s.pxServerBlacklist, "no blacklist");
    const Kelto_Lobby_SearchResult* pxResult = Kelto_Lobby_System::GetWritableSearchResult(s.uIndexOfSearchResult);
    if (s.pxServerBlacklist && pxResult && Kelto_Lobby_System::GetNumSearchResults() > 0 && API())
    {
        const u64 uID = API()->GetServerID(*pxResult);
        // The ID is looked up first, so that a server which fails repeatedly takes one entry of
        // the limited list and not several.
        if (!s.pxServerBlacklist->Contains(uID))
            s.pxServerBlacklist->Add(uID);
    }
}

// Per-frame steps of the states this system runs itself.
void StepCreating(f32 fFrameTime)
{
    // Creating has two waits under one ten-second limit: first for the platform lobby to be ready,
    // then for the host's own client to get through to the host socket. EnterState sets the limit
    // and clears bPlatformLobbyCreated, so each new lobby begins with the first wait.
    s.fStateTimeout -= fFrameTime;
    if (s.fStateTimeout < 0.0f)
    {
        Kelto_Lobby_System::Terminate(KELTO_NDR_TIMEOUT);
        return;
    }
    if (!s.bPlatformLobbyCreated)
    {
        if (API() && API()->IsLobbyReady())
        {
            // Set before the local client connects, so that the connect is started once and not
            // again on each frame. The function then returns, which means the connection flag
            // below is looked at on the next frame at the earliest.
            s.bPlatformLobbyCreated = true;
            if (s.bHostingDedicatedServer)
            {
                // A dedicated server has no player of its own and CreateLobby gave it no client
                // socket, so there is no local connection to wait for.
                Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PRE_GAME);
                return;
            }
            Kelto_Lobby_System::ConnectLocalClient();
        }
        return;
    }
    // CheckConnectionRequest sets this flag when a connection request reaches the host socket,
    // which is how the second wait ends.
    if (s.bLobbyConnectionEstablished)
        Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PRE_GAME);
}

void StepPreGame()
{
    if (!s.pxLobby)
        return;
    // Update returns true when the score band has changed. The dirty mark has the new score sent
    // with the next client status, since cHostScore is one of that record's fields.
    if (s.pxLobby->GetHostScoreCalculator().Update())
    {
        Kelto_LobbySystem_Log("Local host score has changed (now %d)\n", (int)s.pxLobby->GetHostScoreCalculator().GetBand());
        s.bClientStatusDirty = true;
    }
    if (Kelto_Lobby_System::IsHost())
    {
        // The flag stays set while CanStartGame refuses, so the start is tried again each frame
        // until the lobby is ready. It is cleared after the request, so one flag gives one start.
        if (s.bStartNextGameImmediately && Kelto_Lobby_System::CanStartGame())
        {
            KELTO_ASSERT(s.pxLobby->GetRound() > 0, "Flag not reset from previous lobby instance?");
            Kelto_Lobby_System::RequestStartGame();
            s.bStartNextGameImmediately = false;
        }
        return;
    }
    KELTO_ASSERT(!s.bStartNextGameImmediately, "Client should never have this flag set");
    // A client has no start command of its own. It watches the game state that the host replicates
    // in the lobby data and moves to the state that matches it.
    switch (s.pxLobby->GetGameState())
    {
    // In these two states the game that was running when this client came in is over, so the flag
    // is dropped and the client follows the host into the next game.
    case KELTO_LOBBY_GAMESTATE_INVALID:
    case KELTO_LOBBY_GAMESTATE_ENDING: s.bJoiningGameInProgress = false; break;
    case KELTO_LOBBY_GAMESTATE_MIGRATION:
        if (s.bMigrateOnGameStart)
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_MIGRATING_PREGAME);
        else
        {
            KELTO_ASSERT(false, "Host is causing a pre-game migration when client disallows it");
            Kelto_Lobby_System::Terminate(KELTO_NDR_SERVERKICK);
        }
        break;
    case KELTO_LOBBY_GAMESTATE_MIGRATION_TEST: Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_MIGRATING_TEST); break;
    case KELTO_LOBBY_GAMESTATE_REGISTERING:
        KELTO_ASSERT(s.bUseRankedLobbies, "client not expecting need to register");
        Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_REGISTERING);
        break;
    case KELTO_LOBBY_GAMESTATE_INITIALISING:
    case KELTO_LOBBY_GAMESTATE_STARTING:
    case KELTO_LOBBY_GAMESTATE_PLAYING:
        // In a ranked lobby the client should have gone to the registering state when the host
        // did. Seeing a later game state here means that step was missed, and playing unregistered
        // is not allowed, so the client leaves as if kicked.
        if (s.bUseRankedLobbies)
        {
            KELTO_ASSERT(false, "game started but client did not register, treating as if kicked");
            Kelto_Lobby_System::Terminate(KELTO_NDR_SERVERKICK);
        }
        else if (!s.bJoiningGameInProgress)
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_INITIALISING_GAME);
        break;
    default: break;
    }
}

void StepJoining(f32 fFrameTime)
{
    // The four joining states share this countdown. EnterState sets it to 30 seconds on entering
    // each of them, so every stage has its own 30 seconds and the whole join can take longer than
    // that.
    s.fStateTimeout -= fFrameTime;
    switch (s.eLobbyState)
    {
    case KELTO_LOBBY_STATE_WAIT_FOR_PASSWORD:
        // The password comes in through SetPassword, which accepts it here because no lobby object
        // exists yet. The join is then started again with the stored index. That index was saved
        // after any sorting was applied, so false keeps it from being mapped a second time.
        if (Kelto_Lobby_System::HasPassword())
            Kelto_Lobby_System::JoinLobby(s.uIndexOfSearchResult, false);
        else if (s.fStateTimeout <= 0.0f)
            Kelto_Lobby_System::Terminate(KELTO_NDR_PASSWORD);
        break;
    case KELTO_LOBBY_STATE_PLATFORM_EARLY_INIT:
    {
        // The reason used if the wait runs out. It is handed to GetHostAddress together with the
        // address variables, so that the platform can give a more exact reason than a time-out.
        s32 iFailure = KELTO_NDR_TIMEOUT;
        Kelto_NetAddress xAddress;
        u16 usPort = 0;
        // Asked again each frame until the platform knows the host's address; until then just the
        // countdown moves. A missing client socket is handled apart below, because waiting would
        // not bring one.
        if (s.pxClientSocket && API() && API()->GetHostAddress(s.uIndexOfSearchResult, xAddress, usPort, iFailure))
        {
            Kelto_Lobby_ConnectData xData;
            Kelto_Lobby_System::FillConnectData(xData);
            const Kelto_Lobby_SearchResult* pxResult = Kelto_Lobby_System::GetWritableSearchResult(s.uIndexOfSearchResult);
            if (pxResult)
                xData.uPassword = pxResult->uPasswordHash;
            // The record is written field by field into exactly 200 bytes. The host tells a joiner
            // (200 bytes) from a machine coming back after a migration (48 bytes) by this size
            // alone, so neither size may change to equal the other.
            u8 aucData[Kelto_Lobby_ConnectData::kuSize];
            xData.Write(aucData);
            s.pxClientSocket->Connect(xAddress, usPort, aucData, sizeof(aucData));
            std::memset(aucData, 0, sizeof(aucData));
            // The connect data has fields for the host score, the chat status and the project
            // data, so a client status sent straight after it would only repeat them.
            s.bClientStatusDirty = false;
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_WAIT_FOR_CONNECTION);
        }
        else if (!s.pxClientSocket)
        {
            KELTO_ASSERT(false, "Should have a client socket by this point");
            Kelto_Lobby_System::Terminate(KELTO_NDR_RELIABLESOCKET_ERROR);
        }
        else if (s.fStateTimeout <= 0.0f)
            Kelto_Lobby_System::Terminate(iFailure);
        break;
    }
    case KELTO_LOBBY_STATE_WAIT_FOR_CONNECTION:
        // Both halves are needed. The socket being connected says that the host accepted the
        // request; the flag says that the first valid lobby update has arrived, without which the
        // lobby object would still hold what the search result said.
        if (s.pxClientSocket && s.pxClientSocket->IsConnected() && s.bLobbyConnectionEstablished)
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PLATFORM_LATE_INIT);
        else if (s.fStateTimeout <= 0.0f)
            Kelto_Lobby_System::Terminate(KELTO_NDR_TIMEOUT);
        break;
    case KELTO_LOBBY_STATE_PLATFORM_LATE_INIT:
        if (API() && API()->IsLobbyReady())
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PRE_GAME);
        else if (s.fStateTimeout <= 0.0f)
            Kelto_Lobby_System::Terminate(KELTO_NDR_TIMEOUT);
        break;
    default: break;
    }
}

void StepTerminating(f32 fFrameTime)
{
    s.fStateTimeout -= fFrameTime;
    // Holds the state for up to ten seconds while the host still has connections, the client
    // socket is active or the platform lobby is not yet gone. When the time is up the state is
    // left regardless, and LeaveTerminating closes a host socket that is still open.
    if (s.fStateTimeout > 0.0f)
    {
        const bool bHostBusy = s.pxHostSocket && s.pxHostSocket->IsActive() && s.pxHostSocket->GetNumConnections() > 0;
        const bool bClientBusy = s.pxClientSocket && s.pxClientSocket->IsActive();
        const bool bPlatformBusy = API() && !API()->IsLobbyDestroyed();
        if (bHostBusy || bClientBusy || bPlatformBusy)
            return;
    }
    Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_INVALID);
}

void EnterState(u32 eState)
{
    // Called by ChangeState before the new state is stored: s.eLobbyState still names the state
    // being left, so a function called from here that asks for the current state gets the old one.
    // The new one is in eState and in s.eNextLobbyState.
    switch (eState)
    {
    case KELTO_LOBBY_STATE_CREATING:
        s.bPlatformLobbyCreated = false;
        s.fStateTimeout = 10.0f;
        break;
    case KELTO_LOBBY_STATE_PRE_GAME:
        s.fClientStatusTimer = 0.0f;
        s.fTimerUpdateCountdown = 0.0f;
        // Just the host resets the game state. A client's copy is overwritten by the host's
        // updates, so setting it here would hide a game already in progress.
        if (Kelto_Lobby_System::IsHost() && s.pxLobby)
            s.pxLobby->SetGameState(KELTO_LOBBY_GAMESTATE_INVALID);
        // True when the lobby is still in the round remembered in ucJoinedRound. Example: a client
        // comes in while round 3 is being played, its first update stores 3, and here 3 equals 3.
        // StepPreGame then ignores the running game until the host's state is ending or invalid
        // again. Once the host moves on to round 4, the numbers differ.
        s.bJoiningGameInProgress = s.pxLobby && s.pxLobby->GetRound() == s.ucJoinedRound;
        KELTO_ASSERT(!s.bMigratingGame, "Shouldn't be set");
        s.bMigratingGame = false;
        break;
    case KELTO_LOBBY_STATE_WAIT_FOR_PASSWORD:
    case KELTO_LOBBY_STATE_PLATFORM_EARLY_INIT:
    case KELTO_LOBBY_STATE_WAIT_FOR_CONNECTION: s.fStateTimeout = 30.0f; break;
    case KELTO_LOBBY_STATE_PLATFORM_LATE_INIT:
        s.fStateTimeout = 30.0f;
        // False means joining an existing platform lobby; CreateLobby passes true for a lobby of
        // its own. StepJoining then polls IsLobbyReady until this is done.
        if (API())
            API()->StartLobby(false);
        break;
    case KELTO_LOBBY_STATE_MIGRATING_DEADHOST:
    case KELTO_LOBBY_STATE_MIGRATING_PREGAME:
    case KELTO_LOBBY_STATE_MIGRATING_TEST: Kelto_LobbySystem_EnterMigrationState(eState); break;
    case KELTO_LOBBY_STATE_TERMINATING: s.fStateTimeout = 10.0f; break;
    default: Kelto_LobbySystem_EnterGameCycleState(eState); break;
    }
}

void LeaveTerminating()
{
    // Reached with connections left only when the ten seconds ran out. The socket has to be closed
    // even then, because IsHost reads whether it is active, and this machine would go on counting
    // as a host.
    if (s.pxHostSocket && s.pxHostSocket->IsActive())
    {
        KELTO_ASSERT(s.pxHostSocket->GetNumConnections() == 0,
                     "Host socket failed to disconnect all clients during Terminating state. Forcing the socket closed.");
        s.pxHostSocket->Close();
    }
    if (API())
        API()->DestroyLobby();
    // Leaving by choice is no error, so the code goes back to 0 once the lobby is gone. Other
    // reasons stay for GetErrorCode to return. Update also waits for this 0 before it acts on a
    // pending invitation.
    if (s.iErrorCode == KELTO_NDR_CLIENTQUIT)
        s.iErrorCode = 0;
}
} // namespace

// The reference stays good for the life of the program: ResetState assigns new contents to the
// same object and does not replace it.
Kelto_LobbySystem_Statics& Kelto_LobbySystem_GetStatics() { return s; }

void Kelto_LobbySystem_Log(const char* szFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, szFormat);
    Kelto_Online_LogV("LOBBYSYSTEM", szFormat, xArgs);
    va_end(xArgs);
}

// ---------------------------------------------------------------------------
// Life

void Kelto_Lobby_System::Initialise()
{
    // A link that is still connecting is enough here, while Update asks for one that is fully up.
    if (!IsLinkUp() && !Kelto_NetLinkManager::IsConnecting())
    {
        KELTO_ASSERT(false, "Kelto_Lobby_System::Initialise() called while NetLink is inactive");
        return;
    }
    KELTO_ASSERT(!s.bInitialised, "already initialised");
    // A second call must stop here, because the allocations below would overwrite pointers that
    // are still in use.
    if (s.bInitialised)
        return;
    KELTO_ASSERT(API(), "No API for lobby, should be impossible");
    Kelto_GameCompletionHistory* pxHistory = Kelto_GameCompletionHistory::GetInstance();
    KELTO_ASSERT(pxHistory, "No API for GameCompletionHistory, should be impossible");
    (void)pxHistory;
    Kelto_ReliableSocket::RunUnitTest();
    s.eLobbyState = KELTO_LOBBY_STATE_INVALID;
    s.eNextLobbyState = KELTO_LOBBY_STATE_INVALID;
    s.iErrorCode = 0;
    s.eSearchState = KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING;
    s.ePreMigrationState = KELTO_LOBBY_STATE_INVALID;
    s.eHostMigrationState = KELTO_LOBBY_HOSTMIGRATIONSTATE_NONE;
    s.eClientMigrationState = KELTO_LOBBY_CLIENTMIGRATIONSTATE_NONE;
    // Room for the largest number of criteria is taken once. SearchForLobby copies into it and
    // never grows it, which is why it cuts the count it is given.
    s.pxSearchCriteria = new Kelto_Lobby_SearchCriterion[KELTO_LOBBY_MAX_SEARCH_CRITERIA];
    s.uNumSearchCriteria = 0;
    AllocateSearchResults();
    KELTO_ASSERT(!s.pxServerBlacklist, "already allocated");
    if (!s.pxServerBlacklist)
    {
        // The size is read at this point, so a call to SetServerBlacklistSize has to come before
        // Initialise to have an effect on this list.
        s.pxServerBlacklist = new Kelto_Lobby_ServerBlacklist(s.uServerBlacklistSize);
        s.pxServerBlacklist->Print();
    }
    // An operator's password is set before hosting and must hold for every lobby the
    // dedicated server opens, after a lost link as much as at the first.
    if (!s.bHostingDedicatedServer)
        s.awcPassword[0] = 0;
    ResetSortOrder();
    KELTO_ASSERT(!s.uNumHostScoreItems, "already setup default host migration settings");
    // Builds three items and a null entry to end the list: the entries 0 to 2 are filled, the
    // count is 3, and entry 3 is null. The count leaves the null out, and Shutdown uses it to
    // delete exactly the items made here.
    if (!s.uNumHostScoreItems)
    {
        s.apxHostScoreItems[s.uNumHostScoreItems++] = new Kelto_Lobby_HostScoreItem_Completion;
        s.apxHostScoreItems[s.uNumHostScoreItems++] = new Kelto_Lobby_HostScoreItem_QoS;
        s.apxHostScoreItems[s.uNumHostScoreItems++] = new Kelto_Lobby_HostScoreItem_NAT;
        s.apxHostScoreItems[s.uNumHostScoreItems] = nullptr;
    }
    InitialiseHostMigration(s.apxHostScoreItems);
    if (s.bMigrationInitialised)
        SetHostMigrationSettings(true, false, false, false);
    // Overwrites whatever port was set earlier, so SetHostPort has to be called after Initialise
    // and before CreateLobby.
    s.usHostPort = KELTO_LOBBY_DEFAULT_PORT;
    std::memset(s.awcLocalPlayerName, 0, sizeof(s.awcLocalPlayerName));
    if (API())
    {
        API()->Initialise();
        API()->GetLocalPlayerName(s.awcLocalPlayerName, KELTO_LOBBY_NAME_LENGTH);
        // The name is ended here whatever the platform wrote, so that a name filling all 32 units
        // cannot be read past its end.
        s.awcLocalPlayerName[KELTO_LOBBY_NAME_LENGTH - 1] = 0;
    }
    s.acGameAddress[0] = 0;
    std::memset(s.aucLocalProjectData, 0, sizeof(s.aucLocalProjectData));
    s.bInitialised = true;
    s.bLobbyConnectionEstablished = false;
    s.fStateTimeout = 0.0f;
    s.fTimeInState = 0.0f;
    s.uAttributesPushInterval = 0;
    {
        // Two seconds in performance ticks: measure one tick's length.
        const f32 fTick = Kelto_Timers::PerformanceTicksToSeconds(1000000);
        // Turns two seconds into ticks from the measured length of a million ticks. If those last
        // 0.1 seconds, the result is 2 * 1000000 / 0.1 = 20000000 ticks. A measured length of 0
        // would divide by zero, so it gives an interval of 0, and a change is then pushed as soon
        // as one tick has passed.
        s.uAttributesPushInterval = fTick > 0.0f ? static_cast<u64>(2.0f * 1000000.0f / fTick) : 0;
    }
    Kelto_Chat::Initialise();
}

void Kelto_Lobby_System::Update()
{
    // Both conditions matter: the steps below use memory that Initialise allocated, and sockets
    // that need the link.
    if (!s.bInitialised || !IsLinkUp())
    {
        KELTO_ASSERT(false, "Update called when not initialised or netlink not active. Note: Only caller should be "
                            "Kelto_NetLinkManager");
        return;
    }
    Kelto_Chat::Update();
    KELTO_ASSERT(API(), "No API to update");
    if (API())
        API()->Update();

    // Acts over several frames: automatch is cancelled first, then a lobby still open is ended,
    // and once the state is invalid the join begins. Terminate stores KELTO_NDR_CLIENTQUIT, so the
    // test for error code 0 keeps this block quiet while the old lobby shuts down.
    // LeaveTerminating sets the code back to 0 and lets the join go ahead.
    if (IsInvitationPending() && s.iErrorCode == 0 && Kelto_NetLinkManager::IsProcessingInvitation())
    {
        Kelto_GameCompletionHistory* pxHistory = Kelto_GameCompletionHistory::GetInstance();
        if (pxHistory)
        {
            s.auCompletion[0] = pxHistory->GetNumGamesHosted();
            s.auCompletion[1] = pxHistory->GetNumGamesStarted();
            s.auCompletion[2] = pxHistory->GetNumGamesCompleted();
            s.fCompletionRatio = pxHistory->GetCompletionRatio();
        }
        // An accepted invitation ends automatch first; the join follows on a later frame.
        if (Kelto_Matchmaking_System::IsActive())
            Kelto_Matchmaking_System::CancelAutomatch();
        else if (s.eLobbyState == KELTO_LOBBY_STATE_INVALID)
        {
            // Cleared before joining, since the next frame would otherwise take the same
            // invitation again and tear down the lobby just being joined.
            SetInvitationPending(false);
            s.bInvitedToGame = true;
            const Kelto_Lobby_SearchResult* pxResult = GetWritableSearchResult(0);
            // The mode is taken from the invitation's search result, because JoinLobby expects the
            // system and the result to agree on ranked or unranked.
            s.bUseRankedLobbies = pxResult && pxResult->m_bIsRanked;
            s.bJoiningGameInProgress = false;
            KELTO_ASSERT(GetNumSearchResults() == 1, "invitation pending should cause us to have exactly one search result");
            JoinLobby(0, false);
        }
        else if (s.pxLobby)
            Terminate(KELTO_NDR_CLIENTQUIT);
    }

    // Comes before the state step, so that what the sockets change in this frame is already there
    // when the state decides whether to move on.
    UpdateSockets();
    RemoveBannedPlayers();

    const f32 fFrameTime = Kelto_Timers::GetFrameTime();
    // Added before the step, while ChangeState sets the time to 0. The first step of a new state
    // therefore sees one frame's time and not 0.
    s.fTimeInState += fFrameTime;
    switch (s.eLobbyState)
    {
    case KELTO_LOBBY_STATE_INVALID: break;
    case KELTO_LOBBY_STATE_CREATING: StepCreating(fFrameTime); break;
    case KELTO_LOBBY_STATE_PRE_GAME: StepPreGame(); break;
    case KELTO_LOBBY_STATE_WAIT_FOR_PASSWORD:
    case KELTO_LOBBY_STATE_PLATFORM_EARLY_INIT:
    case KELTO_LOBBY_STATE_WAIT_FOR_CONNECTION:
    case KELTO_LOBBY_STATE_PLATFORM_LATE_INIT: StepJoining(fFrameTime); break;
    case KELTO_LOBBY_STATE_MIGRATING_DEADHOST:
    case KELTO_LOBBY_STATE_MIGRATING_PREGAME:
    case KELTO_LOBBY_STATE_MIGRATING_TEST: Kelto_LobbySystem_StepMigration(fFrameTime); break;
    case KELTO_LOBBY_STATE_TERMINATING: StepTerminating(fFrameTime); break;
    default:
        // The states not listed above belong to the game cycle. The bound is tested here because a
        // number beyond the last state would land in the default branch too.
        if (s.eLobbyState >= KELTO_LOBBY_NUM_STATES)
            KELTO_ASSERT(false, "invalid lobby state");
        else
            Kelto_LobbySystem_StepGameCycle(fFrameTime);
        break;
    }

    // The search runs beside the lobby state, so a machine can search while it is in a lobby or in
    // none.
    switch (s.eSearchState)
    {
    case KELTO_LOBBY_SEARCHSTATE_SEARCHING:
        if (API() && API()->UpdateSearch())
        {
            KELTO_ASSERT(s.pxServerBlacklist, "no blacklist");
            for (u32 u = 0; u < GetNumSearchResults(); ++u)
            {
                // Stamps each result with the current mode, which JoinLobby compares later, and
                // marks the servers that failed before. This is done before sorting, so that a
                // comparator can take both marks into account.
                Kelto_Lobby_SearchResult* pxResult = GetWritableSearchResult(u);
                pxResult->m_bIsRanked = s.bUseRankedLobbies;
                pxResult->bBlacklisted = s.pxServerBlacklist && s.pxServerBlacklist->Contains(API()->GetServerID(*pxResult));
            }
            if (HasSortComparator())
                ResortSearchResults();
            SetSearchState(KELTO_LOBBY_SEARCHSTATE_PROCESSING_RESULTS);
        }
        break;
    case KELTO_LOBBY_SEARCHSTATE_PROCESSING_RESULTS:
        // Processing goes on after the list is filled, until the platform reports the search
        // complete; the results can be read in the meantime.
        if (API() && API()->IsSearchComplete())
            SetSearchState(KELTO_LOBBY_SEARCHSTATE_SEARCH_COMPLETE);
        break;
    default:
        if (s.eSearchState > KELTO_LOBBY_SEARCHSTATE_SEARCH_COMPLETE)
            KELTO_ASSERT(false, "invalid lobby state");
        break;
    }

    if (IsAttributesPushDue())
    {
        // IsAttributesPushDue has already made sure that a lobby exists. Recording the time
        // restarts the interval, so several changes made within it go out as one push.
        s.pxLobby->PushAttributes();
        s.pxLobby->OnAttributesPushed(Kelto_Timers::GetPerformanceTicks());
    }
    PrintDebug();
}

void Kelto_Lobby_System::Shutdown()
{
    if (!s.bInitialised)
        return;
    // The order matters in this function: the lobby object goes first, then the platform lobby,
    // the sockets are disconnected before they are deleted, and the platform API is shut down
    // after the things that use it.
    if (s.pxLobby)
        DestroyLobbyObject();
    // A lobby that is terminating has lost its object already, but not its platform lobby.
    if (s.eLobbyState != KELTO_LOBBY_STATE_INVALID && API())
        API()->DestroyLobby();
    Kelto_Chat::Shutdown();
    delete s.pxServerBlacklist;
    s.pxServerBlacklist = nullptr;
    delete[] s.pxSearchCriteria;
    s.pxSearchCriteria = nullptr;
    s.uNumSearchCriteria = 0;
    FreeSearchResults();
    s.bMigrationInitialised = false;
    s.bMigrateOnDeadHost = false;
    s.bMigrateOnDeadHostInGame = false;
    s.bMigrateOnGameStart = false;
    s.bMigrateGame = false;
    SetInvitationPending(false);
    s.bInvitedToGame = false;
    s.bUseRankedLobbies = false;
    // Cleared before the client socket is disconnected further down. If that disconnect calls
    // OnHostDisconnected, the callback finds the system uninitialised and returns, where it would
    // otherwise start a migration or call Terminate in the middle of the shutdown.
    s.bInitialised = false;
    s.eLobbyState = KELTO_LOBBY_STATE_INVALID;
    s.bKeepLobby = false;
    s.eSearchState = KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING;
    if (s.pxClientSocket && s.pxClientSocket->IsConnected())
        s.pxClientSocket->Disconnect(true, KELTO_RSDR_SERVERQUIT);
    DestroyClientSocket();
    if (s.pxHostSocket && s.pxHostSocket->IsActive())
        s.pxHostSocket->Close();
    delete s.pxHostSocket;
    s.pxHostSocket = nullptr;
    if (API())
        API()->Shutdown();
    delete[] s.pwcWelcomeText;
    s.pwcWelcomeText = nullptr;
    // Counts down to 0 and clears each entry, because Initialise builds the items just when the
    // count is 0.
    while (s.uNumHostScoreItems > 0)
    {
        --s.uNumHostScoreItems;
        delete s.apxHostScoreItems[s.uNumHostScoreItems];
        s.apxHostScoreItems[s.uNumHostScoreItems] = nullptr;
    }
}

bool Kelto_Lobby_System::IsInitialised() { return s.bInitialised; }
void Kelto_Lobby_System::SetInitialised(bool bInitialised) { s.bInitialised = bInitialised; }

void Kelto_Lobby_System::SetSockets(Kelto_ReliableSocket_Listener* pxHostSocket, Kelto_ReliableSocket* pxClientSocket)
{
    // Takes ownership of both sockets. An old one is deleted unless the same pointer is passed
    // again, so handing back a current socket keeps it alive, while passing null drops it. The
    // callbacks are installed even on an unchanged socket, which has no further effect.
    if (pxHostSocket != s.pxHostSocket)
        delete s.pxHostSocket;
    if (pxClientSocket != s.pxClientSocket)
        delete s.pxClientSocket;
    s.pxHostSocket = pxHostSocket;
    s.pxClientSocket = pxClientSocket;
    if (pxHostSocket)
    {
        pxHostSocket->SetMessageCallback(&HandleHostMessage);
        pxHostSocket->SetConnectedCallback(&OnClientConnected);
        pxHostSocket->SetConnectionCallback(&OnConnectionRequest);
        pxHostSocket->SetDisconnectCallback(&OnClientDisconnected);
    }
    if (pxClientSocket)
    {
        pxClientSocket->SetMessageCallback(&HandleClientMessage);
        pxClientSocket->SetDisconnectCallback(&OnHostDisconnected);
    }
}

void Kelto_Lobby_System::ChangeState(u32 eNewState)
{
    Kelto_LobbySystem_Log("Changed state to '%s'\n", GetStateName(&eNewState));
    // Changing to the current state is just logged: no leave or enter step runs, no timer restarts
    // and the project gets no event.
    if (eNewState == s.eLobbyState)
        return;
    // Stored before the leave and enter steps, while s.eLobbyState still has the old value.
    // OnHostDisconnected reads it to recognise a disconnect that happens on the way into a
    // migration.
    s.eNextLobbyState = eNewState;
    switch (s.eLobbyState)
    {
    case KELTO_LOBBY_STATE_PRE_GAME:
        // Remembers the round that is about to be played. Back in pre-game, EnterState compares it
        // with the lobby's round and so keeps a client from entering the same round twice. Leaving
        // pre-game for another cause, with no game under way, does not change it.
        if (s.pxLobby && (s.pxLobby->GetGameState() != KELTO_LOBBY_GAMESTATE_INVALID ||
                          eNewState == KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS))
            s.ucJoinedRound = s.pxLobby->GetRound();
        break;
    case KELTO_LOBBY_STATE_MIGRATING_DEADHOST:
    case KELTO_LOBBY_STATE_MIGRATING_PREGAME:
    case KELTO_LOBBY_STATE_MIGRATING_TEST: s.ePreMigrationState = KELTO_LOBBY_STATE_INVALID; break;
    case KELTO_LOBBY_STATE_TERMINATING: LeaveTerminating(); break;
    default: break;
    }
    if (eNewState >= KELTO_LOBBY_NUM_STATES)
        KELTO_ASSERT(false, "invalid lobby state");
    else
        EnterState(eNewState);
    // Set when a game starts and cleared when it ends or the lobby goes. Other states leave it as
    // it is, so a migration in the middle of a game does not lose it.
    if (eNewState == KELTO_LOBBY_STATE_STARTING_GAME || eNewState == KELTO_LOBBY_STATE_PLAYING_GAME)
        s.bKeepLobby = true;
    else if (eNewState == KELTO_LOBBY_STATE_ENDING_GAME || eNewState == KELTO_LOBBY_STATE_TERMINATING ||
             eNewState == KELTO_LOBBY_STATE_INVALID)
        s.bKeepLobby = false;
    s.fTimeInState = 0.0f;
    const u32 eOld = s.eLobbyState;
    // The new state counts from here. The event is raised after this, so a project callback gets
    // the old state as its argument and the new one from GetState.
    s.eLobbyState = eNewState;
    RaiseProjectEvent(KELTO_LOBBY_EVENT_LOBBY_STATE, &eOld);
}

bool Kelto_Lobby_System::GetKeepLobby() { return s.bKeepLobby; }

namespace
{
// An end the host or the network gave (a refusal, a kick, a time-out, a host that sent what no
// lobby takes) is no fault of this program: it is noted, not reported.
bool IsEndGivenByPeer(s32 iReason)
{
    // Server quit and client quit are not in the list, because Terminate already treats them as
    // ordinary ends. What remains in the default branch, such as KELTO_NDR_UNKNOWN, is reported
    // through an assertion.
    switch (iReason)
    {
    case KELTO_NDR_SERVERKICK:
    case KELTO_NDR_VOTED:
    case KELTO_NDR_SERVERFULL:
    case KELTO_NDR_PASSWORD:
    case KELTO_NDR_VERSION:
    case KELTO_NDR_TIMEOUT:
    case KELTO_NDR_CONNECTION_DROPPED:
    case KELTO_NDR_RELIABLESOCKET_ERROR:
    case KELTO_NDR_MISSING_CONTENT:
    case KELTO_NDR_MATCHMAKING_SERVERQUIT:
    case KELTO_NDR_GAME_IN_PROGRESS:
    case KELTO_NDR_UNABLE_TO_FIND_SERVER:
    case KELTO_NDR_USER_BLOCKED: return true;
    default: return false;
    }
}
} // namespace

void Kelto_Lobby_System::Terminate(s32 iReason)
{
    // Just the same reason again is ignored. A different reason while terminating goes on: the
    // lobby object is already gone by then, so it takes the branch without a lobby, which goes
    // straight to the invalid state without waiting for the sockets.
    if (s.eLobbyState == KELTO_LOBBY_STATE_TERMINATING && iReason == s.iErrorCode)
    {
        Kelto_LobbySystem_Log("Ignoring duplicate call to Terminate()\n");
        return;
    }
    Kelto_LobbySystem_Log("Terminating, reason: %s\n", Kelto_Network::GetNDRName(static_cast<u32>(iReason)));
    const bool bIgnoreError =
        iReason == KELTO_NDR_NOTDISCONNECTED || iReason == KELTO_NDR_SERVERQUIT || iReason == KELTO_NDR_CLIENTQUIT;
    if (IsEndGivenByPeer(iReason))
        KELTO_NET_NOTE("Kelto_Lobby_System terminated with %s\n", Kelto_Network::GetNDRName(static_cast<u32>(iReason)));
    else
        KELTO_ASSERTF(bIgnoreError, "Kelto_Lobby_System terminated with %s",
                      Kelto_Network::GetNDRName(static_cast<u32>(iReason)));
    // Stored before the return for a running game below, so that the reason is known even when
    // nothing is torn down yet.
    s.iErrorCode = iReason;
    Kelto_Chat::ClearIncoming();
    // A player's password belongs to one lobby and goes with it. A dedicated server keeps its own,
    // since the lobby it opens next has to ask for the same one.
    if (!s.bHostingDedicatedServer && !Kelto_Network::IsDedicatedServer())
        s.awcPassword[0] = 0;
    // While the match runs and the link is up, the lobby is left standing and just the reason is
    // recorded. If the link is lost, the lobby is torn down even in the middle of a match.
    if (s.eLobbyState == KELTO_LOBBY_STATE_PLAYING_GAME && IsLinkUp())
        return;
    if (s.pxLobby)
    {
        // Has to come before the change of state, because it looks at whether the client is still
        // joining.
        BlacklistJoinedServer(iReason);
        // The state changes before any socket is disconnected, so that a disconnect callback sees
        // the terminating state and does not call Terminate again or begin a migration.
        ChangeState(KELTO_LOBBY_STATE_TERMINATING);
        const u32 uSocketReason = ReasonToSocketReason(iReason);
        if (IsHost() && s.pxHostSocket)
        {
            for (u32 u = 0; u < s.pxLobby->GetNumPlayers(); ++u)
            {
                const Kelto_Lobby_Player* pxPlayer = s.pxLobby->GetPlayer(u);
                // A client ID of 0 marks a player without a connection, such as one that has not
                // come back after a migration, so there is nothing to disconnect.
                if (pxPlayer && pxPlayer->GetClientID() != 0)
                    s.pxHostSocket->Disconnect(Kelto_ReliableSocket_ConnectionID(pxPlayer->GetClientID()), uSocketReason);
            }
        }
        else if (s.pxClientSocket && s.pxClientSocket->IsActive())
            s.pxClientSocket->Disconnect(false, uSocketReason);
        // Last, because the loop above reads the client IDs from this object. The terminating step
        // then runs without a lobby object.
        DestroyLobbyObject();
    }
    else
    {
        // Without a lobby object there are no players to tell, so the platform lobby is dropped
        // and the state goes to invalid at once, skipping the waiting time.
        if (API())
            API()->DestroyLobby();
        if (s.eLobbyState != KELTO_LOBBY_STATE_INVALID)
            ChangeState(KELTO_LOBBY_STATE_INVALID);
    }
    // These flags describe one lobby and must not reach the next. The return for a running game
    // does not come this far, so they keep their values until the game is over.
    s.bJoiningGameInProgress = false;
    s.bConnectedToDedicatedServer = false;
    s.bInvitedToGame = false;
    s.bMigratingGame = false;
    s.bStartNextGameImmediately = false;
    s.bLocalPlayerInGame = false;
}

u32 Kelto_Lobby_System::ReasonToSocketReason(s32 iReason)
{
    for (const ReasonPair& x : s_axReasons)
        if (x.iReason == iReason)
            return x.uSocketReason;
    return KELTO_RSDR_UNKNOWN;
}

s32 Kelto_Lobby_System::SocketReasonToReason(u32 uSocketReason)
{
    // Not an exact inverse of ReasonToSocketReason: a host ending with KELTO_NDR_NOTDISCONNECTED
    // sends KELTO_RSDR_SERVERQUIT, which comes back as KELTO_NDR_SERVERQUIT. Values not known here
    // become KELTO_NDR_UNKNOWN, so a code from the network cannot pass through unchecked.
    switch (uSocketReason)
    {
    case KELTO_RSDR_NONE: return KELTO_NDR_NOTDISCONNECTED;
    case KELTO_RSDR_SERVERQUIT: return KELTO_NDR_SERVERQUIT;
    case KELTO_RSDR_KICKED: return KELTO_NDR_SERVERKICK;
    case KELTO_RSDR_TIMEOUT: return KELTO_NDR_TIMEOUT;
    case KELTO_RSDR_SOCKET_ERROR: return KELTO_NDR_RELIABLESOCKET_ERROR;
    case KELTO_RSDR_SERVERFULL: return KELTO_NDR_SERVERFULL;
    case KELTO_RSDR_VERSION: return KELTO_NDR_VERSION;
    case KELTO_RSDR_MATCHMAKING_SERVERQUIT: return KELTO_NDR_MATCHMAKING_SERVERQUIT;
    case KELTO_RSDR_GAME_IN_PROGRESS: return KELTO_NDR_GAME_IN_PROGRESS;
    case KELTO_RSDR_MISSING_CONTENT: return KELTO_NDR_MISSING_CONTENT;
    case KELTO_RSDR_PASSWORD: return KELTO_NDR_PASSWORD;
    case KELTO_RSDR_USER_BLOCKED: return KELTO_NDR_USER_BLOCKED;
    default: return KELTO_NDR_UNKNOWN;
    }
}

// ---------------------------------------------------------------------------
// Queries

u32 Kelto_Lobby_System::GetState() { return s.eLobbyState; }

const char* Kelto_Lobby_System::GetStateName(const u32* peState)
{
    // A null pointer asks for the name of the current state; a pointer is needed because 0 is a
    // state itself. Any number out of range gives "Unknown" and does not read past the table.
    const u32 eState = peState ? *peState : s.eLobbyState;
    return eState < KELTO_LOBBY_NUM_STATES ? s_aszStateNames[eState] : "Unknown";
}

const char* Kelto_Lobby_System::GetGameStateName(u32 uGameState)
{
    return uGameState < sizeof(s_aszGameStateNames) / sizeof(s_aszGameStateNames[0]) ? s_aszGameStateNames[uGameState]
                                                                                      : "Unknown";
}

s32 Kelto_Lobby_System::GetErrorCode() { return s.iErrorCode; }
Kelto_Lobby* Kelto_Lobby_System::GetLobby() { return s.pxLobby; }
// Just sets the pointer: a lobby already there is not deleted. The one passed in is deleted by
// DestroyLobbyObject later on, so the caller must not delete it as well.
void Kelto_Lobby_System::SetLobby(Kelto_Lobby* pxLobby) { s.pxLobby = pxLobby; }
Kelto_LobbyAPI* Kelto_Lobby_System::GetAPI() { return API(); }

// Being host follows the listening socket, so it begins when CreateHostSocket succeeds and ends
// when that socket closes, whatever the lobby state says. SetHost can force it without a socket,
// so code that sends as host still has to test s.pxHostSocket.
bool Kelto_Lobby_System::IsHost() { return s.bForcedHost || (s.pxHostSocket && s.pxHostSocket->IsActive()); }
void Kelto_Lobby_System::SetHost(bool bHost) { s.bForcedHost = bHost; }
// Writes the state directly: no enter or leave step runs, no timer is set and no event is raised.
// ChangeState is the way to a state that has to work.
void Kelto_Lobby_System::SetLobbyState(u32 uState) { s.eLobbyState = uState; }

bool Kelto_Lobby_System::IsMigrating()
{
    // Covers the three lobby migrations, which stand next to each other in the enumeration. The
    // state called "Migrating Game" comes right after them and is not included; IsMigratingGame
    // reads a flag of its own.
    return s.eLobbyState >= KELTO_LOBBY_STATE_MIGRATING_DEADHOST && s.eLobbyState <= KELTO_LOBBY_STATE_MIGRATING_TEST;
}

bool Kelto_Lobby_System::IsLobbyActive()
{
    // Pre-game stands apart from the rest because the joining states lie between it and the
    // migration states in the enumeration, and a lobby being joined is not active yet.
    return s.eLobbyState == KELTO_LOBBY_STATE_PRE_GAME ||
           (s.eLobbyState >= KELTO_LOBBY_STATE_MIGRATING_DEADHOST && s.eLobbyState <= KELTO_LOBBY_STATE_RETURNING_TO_LOBBY);
}

bool Kelto_Lobby_System::IsCreating() { return s.eLobbyState == KELTO_LOBBY_STATE_CREATING; }

bool Kelto_Lobby_System::IsJoining()
{
    return s.eLobbyState >= KELTO_LOBBY_STATE_WAIT_FOR_PASSWORD && s.eLobbyState <= KELTO_LOBBY_STATE_PLATFORM_LATE_INIT;
}

bool Kelto_Lobby_System::IsWaitingForPassword() { return s.eLobbyState == KELTO_LOBBY_STATE_WAIT_FOR_PASSWORD; }

bool Kelto_Lobby_System::IsStartingGame()
{
    // Includes playing, so this stays true for the whole match and not just until it has started.
    return s.eLobbyState == KELTO_LOBBY_STATE_MIGRATING_PREGAME ||
           (s.eLobbyState >= KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS && s.eLobbyState <= KELTO_LOBBY_STATE_PLAYING_GAME);
}

bool Kelto_Lobby_System::IsEndingGame()
{
    return s.eLobbyState >= KELTO_LOBBY_STATE_ENDING_GAME && s.eLobbyState <= KELTO_LOBBY_STATE_RETURNING_TO_LOBBY;
}

bool Kelto_Lobby_System::IsMigratingGame() { return s.bMigratingGame; }
f32 Kelto_Lobby_System::GetStateTimeout() { return s.fStateTimeout; }
f32 Kelto_Lobby_System::GetTimeInState() { return s.fTimeInState; }
u8 Kelto_Lobby_System::GetGameState() { return s.pxLobby ? s.pxLobby->GetGameState() : 0; }

void Kelto_Lobby_System::SetHostingDedicatedServer(bool bDedicated) { s.bHostingDedicatedServer = bDedicated; }
bool Kelto_Lobby_System::IsHostingDedicatedServer() { return s.bHostingDedicatedServer; }

void Kelto_Lobby_System::SetAttributes(const Kelto_Lobby_Attributes& rxAttributes)
{
    // Attributes belong to the host; a client's copy would be replaced by the next lobby update.
    // The change is not sent at once but goes out when IsAttributesPushDue allows it.
    if (!IsHost() || !s.pxLobby)
    {
        KELTO_ASSERT(false, "Should be host with a lobby");
        return;
    }
    s.pxLobby->SetAttributes(rxAttributes);
}

bool Kelto_Lobby_System::IsAutomatch() { return s.pxLobby && s.pxLobby->IsAutomatch(); }

void Kelto_Lobby_System::SetAutomatch(bool bAutomatch)
{
    if (!s.pxLobby)
    {
        KELTO_ASSERT(false, "must have a lobby object");
        return;
    }
    s.pxLobby->SetAutomatch(bAutomatch);
}

void Kelto_Lobby_System::SetAutomatchOpenSlots(u8 ucSlots)
{
    if (!IsHost())
    {
        KELTO_ASSERT(false, "only valid on host");
        return;
    }
    if (!s.pxLobby)
    {
        KELTO_ASSERT(false, "must have a lobby object");
        return;
    }
    s.pxLobby->SetAutomatchOpenSlots(ucSlots);
}

u8 Kelto_Lobby_System::GetAutomatchOpenSlots() { return s.pxLobby ? s.pxLobby->GetAutomatchOpenSlots() : 0; }

bool Kelto_Lobby_System::IsAttributesPushDue()
{
    // The comparison is strict and the clock starts at the last push, or at the creation of the
    // lobby. A change made half a second after a push therefore waits about one and a half seconds
    // more.
    return s.pxLobby && s.pxLobby->IsAttributesChanged() &&
           Kelto_Timers::GetPerformanceTicksSince(s.pxLobby->GetAttributesPushTime()) > s.uAttributesPushInterval;
}
bool Kelto_Lobby_System::IsConnectedToDedicatedServer() { return s.bConnectedToDedicatedServer; }

bool Kelto_Lobby_System::IsConnectedToHostAt(const Kelto_NetAddress& rxAddress)
{
    Kelto_NetAddress xPeer;
    u16 usPeerPort = 0;
    // Compares the address alone. The port is fetched because the call needs a place for it, and
    // it is then left out of the answer.
    return s.pxClientSocket && s.pxClientSocket->IsConnected() && s.pxClientSocket->GetPeerAddress(xPeer, usPeerPort) &&
           xPeer.m_uAddress == rxAddress.m_uAddress;
}
bool Kelto_Lobby_System::GetHostConnectionSilence(u32& ruMSecs)
{
    // Without a connected socket the tests stop early and ruMSecs is not written, so the caller
    // may use it only when the result is true.
    return s.pxClientSocket && s.pxClientSocket->IsConnected() && s.pxClientSocket->GetSilence(ruMSecs);
}
bool Kelto_Lobby_System::IsJoiningGameInProgress() { return s.bJoiningGameInProgress; }
bool Kelto_Lobby_System::IsInternetGame() { return s.pxLobby && API() && API()->IsInternetSession(); }
bool Kelto_Lobby_System::IsUsingRankedLobbies() { return s.bUseRankedLobbies; }
void Kelto_Lobby_System::SetUsingRankedLobbies(bool bRanked) { s.bUseRankedLobbies = bRanked; }

void Kelto_Lobby_System::SetAllowJoinInProgress(bool bAllow)
{
    // The platform is told just when the value changes. The value is kept even without an API or a
    // lobby, and CreateLobby passes it to the next lobby object.
    if (bAllow != s.bAllowJoinInProgress && API())
        API()->SetAllowJoinInProgress(bAllow);
    s.bAllowJoinInProgress = bAllow;
}

bool Kelto_Lobby_System::GetAllowJoinInProgress()
{
    // With a lobby the answer is the lobby's own value, which on a client is the host's choice
    // from the last update. The local setting counts just while there is no lobby.
    if (!s.pxLobby)
        return s.bAllowJoinInProgress;
    KELTO_ASSERT(!IsHost() || s.bAllowJoinInProgress == s.pxLobby->GetAllowJoinInProgress(),
                 "Probably should match on host");
    return s.pxLobby->GetAllowJoinInProgress();
}
void Kelto_Lobby_System::SetLeaveAfterGame(bool bLeave) { s.bLeaveAfterGame = bLeave; }

// ---------------------------------------------------------------------------
// Searches

void Kelto_Lobby_System::SetSearchState(u32 eNewState)
{
    // Without initialisation or storage for results, any requested state turns into not searching,
    // so the code below cannot write to results that do not exist.
    if (!s.bInitialised || !GetWritableSearchResult(0))
    {
        KELTO_ASSERTF(s.eSearchState == KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING,
                      "Trying to change search state to %d while uninitialised", (int)eNewState);
        eNewState = KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING;
    }
    if (eNewState > KELTO_LOBBY_SEARCHSTATE_SEARCH_COMPLETE)
        KELTO_ASSERT(false, "invalid lobby state");
    else if (eNewState == KELTO_LOBBY_SEARCHSTATE_SEARCHING)
    {
        KELTO_ASSERT(s.bInitialised && GetWritableSearchResult(0), "Should be impossible");
        // The old results are emptied before the platform starts, so that nothing from the last
        // search can be taken for a new find.
        SetNumSearchResults(0);
        for (u32 u = 0; u < KELTO_LOBBY_MAX_SEARCH_RESULTS; ++u)
        {
            Kelto_Lobby_SearchResult* pxResult = GetWritableSearchResult(u);
            if (!pxResult)
                break;
            *pxResult = Kelto_Lobby_SearchResult();
            // The largest 16-bit value, 65535, stands for a ping not yet measured. A default of 0
            // would make an unmeasured server look like the fastest one.
            pxResult->usPing = 0xFFFF;
        }
        if (API())
            API()->StartSearch(s.uLobbyType);
    }
    const u32 eOld = s.eSearchState;
    s.eSearchState = eNewState;
    RaiseProjectEvent(KELTO_LOBBY_EVENT_SEARCH_STATE, &eOld);
}

u32 Kelto_Lobby_System::GetSearchState() { return s.eSearchState; }

void Kelto_Lobby_System::CancelSearch()
{
    if ((s.eSearchState == KELTO_LOBBY_SEARCHSTATE_SEARCHING ||
         s.eSearchState == KELTO_LOBBY_SEARCHSTATE_PROCESSING_RESULTS) &&
        API())
        API()->CancelSearch();
    // Set directly and not through SetSearchState, so the project gets no event for a cancelled
    // search.
    s.eSearchState = KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING;
}

void Kelto_Lobby_System::SetLobbyType(u32 uType)
{
    KELTO_ASSERT(s.eSearchState == KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING,
                 "Lobby system is doing a search, should not be setting type");
    s.uLobbyType = uType;
}

void Kelto_Lobby_System::SetServerBlacklistSize(u32 uSize)
{
    // Accepts 1 to 4999. Any other size is refused and the earlier one stays.
    if (uSize == 0 || uSize >= 5000)
    {
        KELTO_ASSERT(uSize && uSize < 5000, "crazy size for server blacklist");
        return;
    }
    s.uServerBlacklistSize = uSize;
}

u32 Kelto_Lobby_System::GetNumSearchCriteria() { return s.uNumSearchCriteria; }
const Kelto_Lobby_SearchCriterion* Kelto_Lobby_System::GetSearchCriteria() { return s.pxSearchCriteria; }

// ---------------------------------------------------------------------------
// Hosting, searching, joining and leaving

void Kelto_Lobby_System::CreateLobby(u32 uMaxPlayers, u32 uPrivateSlots, u32 uNumTeams,
                                     const Kelto_Lobby_Attributes* pxAttributes)
{
    KELTO_ASSERT(IsLinkUp(), "Kelto_Lobby_System::CreateLobby() called before NetLink was established");
    // A new lobby can be opened just from the invalid state. One that is still terminating has to
    // finish first, because its sockets and platform lobby are still in use.
    if (s.eLobbyState != KELTO_LOBBY_STATE_INVALID)
    {
        KELTO_ASSERT(s.eLobbyState == KELTO_LOBBY_STATE_INVALID, "invalid state");
        return;
    }
    KELTO_ASSERT(!s.bConnectedToDedicatedServer, "Why was this not reset?");
    s.bConnectedToDedicatedServer = false;
    s.iErrorCode = 0;
    s.bLocalPlayerReady = false;
    s.bLocalPlayerRegistered = false;
    s.ucJoinedRound = 0;
    Kelto_Chat::ResetLocalStatus();
    // A value of 4, one past the last team, means that no team is requested.
    s.ucRequestedTeam = KELTO_LOBBY_MAX_TEAMS;
    KELTO_ASSERT(uMaxPlayers <= KELTO_LOBBY_MAX_PLAYERS, "too many players");
    // The lobby has twelve player objects; a larger maximum would advertise slots nobody can take.
    if (uMaxPlayers > KELTO_LOBBY_MAX_PLAYERS)
        uMaxPlayers = KELTO_LOBBY_MAX_PLAYERS;

    DestroyClientSocket();
    // A player who hosts joins the lobby through a client socket like anyone else. A dedicated
    // server has no such player, so its client socket stays null.
    if (!s.bHostingDedicatedServer)
    {
        s.pxClientSocket = Kelto_NetUtilities::CreateReliableSocket(false);
        KELTO_ASSERT(s.pxClientSocket, "Platform did not create a socket for the lobby system");
        if (s.pxClientSocket)
        {
            s.pxClientSocket->SetMessageCallback(&HandleClientMessage);
            s.pxClientSocket->SetDisconnectCallback(&OnHostDisconnected);
        }
    }
    // Listening is tried before the lobby object is made, so a port that cannot be opened leaves
    // no half-built lobby behind. The state is already invalid at this point, so the error code is
    // what tells the caller of the failure.
    if (!CreateHostSocket())
    {
        KELTO_ASSERT(false, "Error creating lobby sockets");
        s.iErrorCode = KELTO_NDR_RELIABLESOCKET_ERROR;
        ChangeState(KELTO_LOBBY_STATE_INVALID);
        return;
    }
    Kelto_Chat::ClearIncoming();
    KELTO_ASSERT(!s.pxLobby, "lobby data wasn't freed - memory leak");
    DestroyLobbyObject();
    // Stands in when the caller gives no attributes, so that the lobby object is built from a
    // complete record and not from a null pointer.
    const Kelto_Lobby_Attributes xNoAttributes;
    s.pxLobby = API() ? API()->CreateLobbyObject(uMaxPlayers, uPrivateSlots, pxAttributes ? pxAttributes : &xNoAttributes,
                                                 s.apxHostScoreItems, s.bAllowJoinInProgress ? 1 : 0)
                      : nullptr;
    if (s.pxLobby)
    {
        s.pxLobby->InitialisePlayers();
        // Cut to 4 before it is narrowed to a byte: 6 becomes 4, and 260 becomes 4 as well, where
        // the narrowing alone would have given a different count for some large values.
        s.pxLobby->SetNumTeams(static_cast<u8>(uNumTeams > KELTO_LOBBY_MAX_TEAMS ? KELTO_LOBBY_MAX_TEAMS : uNumTeams));
        // The values a lobby starts with are no change, so the mark is cleared and the push clock
        // starts now. The first push then waits for a real change and a full interval.
        s.pxLobby->ClearDataChanged();
        s.pxLobby->OnAttributesPushed(Kelto_Timers::GetPerformanceTicks());
        API()->StartLobby(true);
        s.bLeaveAfterGame = false;
        ChangeState(KELTO_LOBBY_STATE_CREATING);
    }
    else
    {
        KELTO_ASSERT(s.pxLobby, "API didn't create a lobby");
        s.iErrorCode = KELTO_NDR_UNKNOWN;
        ChangeState(KELTO_LOBBY_STATE_INVALID);
    }
}

bool Kelto_Lobby_System::CreateHostSocket()
{
    // The host socket outlives a single lobby: it is made and given its callbacks once, and later
    // lobbies just make it listen again. False means that it could not be made or could not
    // listen.
    if (!s.pxHostSocket)
    {
        s.pxHostSocket = Kelto_NetUtilities::CreateReliableSocketListener(false);
        if (s.pxHostSocket)
        {
            s.pxHostSocket->SetMessageCallback(&HandleHostMessage);
            s.pxHostSocket->SetConnectedCallback(&OnClientConnected);
            s.pxHostSocket->SetConnectionCallback(&OnConnectionRequest);
            s.pxHostSocket->SetDisconnectCallback(&OnClientDisconnected);
        }
    }
    if (!s.pxHostSocket)
        return false;
    return s.pxHostSocket->Listen(s.usHostPort);
}

// The port the socket really has, or 0 without a socket. SetHostPort stores the one to ask for at
// the next Listen, so the two can differ.
u16 Kelto_Lobby_System::GetHostPort() { return s.pxHostSocket ? s.pxHostSocket->GetLocalPort() : 0; }
void Kelto_Lobby_System::SetHostPort(u16 usPort) { s.usHostPort = usPort; }

void Kelto_Lobby_System::SearchForLobby(const Kelto_Lobby_SearchCriterion* pxCriteria, u32 uNumCriteria)
{
    KELTO_ASSERT(IsLinkUp(), "Kelto_Lobby_System::SearchForLobby() called before NetLink was established");
    // A search can begin when none is running or when the last one has finished. One in progress
    // has to be cancelled first, since its results are still being written.
    if (s.eSearchState != KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING && s.eSearchState != KELTO_LOBBY_SEARCHSTATE_SEARCH_COMPLETE)
    {
        KELTO_ASSERT(s.eSearchState == KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING ||
                         s.eSearchState == KELTO_LOBBY_SEARCHSTATE_SEARCH_COMPLETE,
                     "invalid state");
        return;
    }
    // With a lobby open, its error code is kept, because a search in the background must not wipe
    // the reason the lobby is ending for.
    if (s.eLobbyState == KELTO_LOBBY_STATE_INVALID)
        s.iErrorCode = 0;
    KELTO_ASSERT(uNumCriteria <= KELTO_LOBBY_MAX_SEARCH_CRITERIA, "too many search criteria");
    if (uNumCriteria > KELTO_LOBBY_MAX_SEARCH_CRITERIA)
        uNumCriteria = KELTO_LOBBY_MAX_SEARCH_CRITERIA;
    s.uNumSearchCriteria = 0;
    // Copies the criteria, so the caller's array is not needed after the call. A null array leaves
    // the count at 0, which searches without criteria.
    for (u32 u = 0; s.pxSearchCriteria && pxCriteria && u < uNumCriteria; ++u)
        s.pxSearchCriteria[s.uNumSearchCriteria++] = pxCriteria[u];
    SetSearchState(KELTO_LOBBY_SEARCHSTATE_SEARCHING);
}

bool Kelto_Lobby_System::JoinLobby(u32 uIndex, bool bApplySortedOrder)
{
    // The result says little about success: false comes just from a sorted index out of range.
    // Later failures call Terminate and still return true, so a caller has to look at the state
    // and the error code.
    if (bApplySortedOrder)
    {
        if (uIndex >= GetNumSearchResults())
        {
            KELTO_ASSERT(uIndex < GetNumSearchResults(), "Sorted search results index out of range");
            return false;
        }
        KELTO_ASSERT(HasSortComparator(), "No sort comparitor, index will be unsorted");
        // Turns the position in the sorted list into the index of the stored result. Without a
        // comparator the index is used as it is.
        if (HasSortComparator())
            GetSortedIndex(uIndex);
    }
    KELTO_ASSERT(IsLinkUp(), "Kelto_Lobby_System::JoinLobby() called before NetLink was established");
    s.eSearchState = KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING;
    s.iErrorCode = 0;
    s.ucJoinedRound = 0;
    if (uIndex >= GetNumSearchResults())
    {
        KELTO_ASSERT(false, "join lobby failed");
        Terminate(KELTO_NDR_UNKNOWN);
        return true;
    }
    // Stored before the password test, because StepJoining starts the join again with it once the
    // password is there, and the later joining steps and the blacklist read it too.
    s.uIndexOfSearchResult = uIndex;
    const Kelto_Lobby_SearchResult* pxResult = GetWritableSearchResult(uIndex);
    // The first call stops here and waits. The second call comes from the waiting state itself and
    // passes, which keeps the two functions from sending each other round in circles. A password
    // already set still goes this way and is picked up on the next step.
    if (pxResult->bPasswordRequired && s.eLobbyState != KELTO_LOBBY_STATE_WAIT_FOR_PASSWORD)
    {
        ChangeState(KELTO_LOBBY_STATE_WAIT_FOR_PASSWORD);
        return true;
    }
    KELTO_ASSERT(s.bUseRankedLobbies == pxResult->m_bIsRanked, "mismatched ranked/unranked");
    s.bLocalPlayerReady = false;
    s.bLocalPlayerRegistered = false;
    Kelto_Chat::ResetLocalStatus();
    s.ucRequestedTeam = KELTO_LOBBY_MAX_TEAMS;
    s.bLeaveAfterGame = false;
    Kelto_Chat::ClearIncoming();
    DestroyLobbyObject();
    // The lobby is built from the search result for now, with joining in progress off. The host's
    // first update brings the real values.
    s.pxLobby = API() ? API()->CreateLobbyObject(pxResult->uMaxPlayers, pxResult->uPrivateSlots, &pxResult->xAttributes,
                                                 s.apxHostScoreItems, 0)
                      : nullptr;
    if (!s.pxLobby)
    {
        KELTO_ASSERT(false, "API didn't allocate lobby, joinlobby failed");
        Terminate(KELTO_NDR_UNKNOWN);
        return true;
    }
    s.pxLobby->InitialisePlayers();
    DestroyClientSocket();
    // A failure is not handled here: StepJoining finds the socket missing on its first step and
    // ends the join with a socket error.
    s.pxClientSocket = Kelto_NetUtilities::CreateReliableSocket(false);
    if (s.pxClientSocket)
    {
        s.pxClientSocket->SetMessageCallback(&HandleClientMessage);
        s.pxClientSocket->SetDisconnectCallback(&OnHostDisconnected);
    }
    // Must be false before the new connection, or the wait for the host's first lobby update would
    // end on a flag left over from an earlier lobby.
    s.bLobbyConnectionEstablished = false;
    ChangeState(KELTO_LOBBY_STATE_PLATFORM_EARLY_INIT);
    return true;
}

bool Kelto_Lobby_System::LeaveLobby(s32 iReason)
{
    KELTO_ASSERT(iReason != KELTO_NDR_NOTDISCONNECTED, "Don't use KELTO_NDR_NOTDISCONNECTED, use KELTO_NDR_CLIENTQUIT");
    Kelto_LobbySystem_Log("LeaveLobby Called (NDR %d)\n", (int)iReason);
    // False means that there was nothing to leave. A lobby already terminating keeps the reason it
    // has.
    if (!s.bInitialised || s.eLobbyState == KELTO_LOBBY_STATE_INVALID || s.eLobbyState == KELTO_LOBBY_STATE_TERMINATING)
        return false;
    Terminate(iReason);
    return true;
}

bool Kelto_Lobby_System::CanInviteFriends()
{
    // Without a lobby the answer is yes. A ranked lobby refuses invitations throughout; any other
    // allows them before the game, and during it just when joining in progress is allowed.
    if (!s.pxLobby)
        return true;
    if (s.bUseRankedLobbies)
        return false;
    return s.pxLobby->GetAllowJoinInProgress() || s.eLobbyState == KELTO_LOBBY_STATE_PRE_GAME;
}

bool Kelto_Lobby_System::InviteFriends()
{
    if (CanInviteFriends() && API())
        return API()->ShowInviteUI();
    KELTO_ASSERT(false, "Not allowed to invite players in this state");
    return false;
}

bool Kelto_Lobby_System::HasPassword() { return s.awcPassword[0] != 0; }
const char16_t* Kelto_Lobby_System::GetPassword() { return s.awcPassword; }

bool Kelto_Lobby_System::SetPassword(const char16_t* pwcPassword)
{
    // Refused while a lobby exists, because the joiners already in it were checked against the
    // current password.
    if (s.pxLobby)
        return false;
    u32 u = 0;
    // Takes at most 31 units and fills the rest with zeros: a text of 40 units keeps its first 31
    // and ends in a zero. The filling matters because the whole array is enciphered and sent, and
    // leftovers of a longer, earlier password would go with it. A null pointer clears the
    // password.
    for (; pwcPassword && u + 1 < KELTO_LOBBY_PASSWORD_LENGTH && pwcPassword[u]; ++u)
        s.awcPassword[u] = pwcPassword[u];
    for (; u < KELTO_LOBBY_PASSWORD_LENGTH; ++u)
        s.awcPassword[u] = 0;
    return true;
}

// ---------------------------------------------------------------------------
// Bans

namespace
{
// The player ID a connect identity starts with (what a ban or a held seat names).
u64 PlayerIDOfIdentity(const u8* pucIdentity)
{
    // Puts the bytes together lowest first: 01 02 followed by six zeros gives 0x0201, or 513.
    // Kelto_Lobby_PlayerData::GetPlayerID does the same, and the two must stay alike, or a ban and
    // a lobby record would name different players.
    u64 uPlayerID = 0;
    for (u32 b = 0; b < KELTO_LOBBY_PLAYER_ID_SIZE; ++b)
        uPlayerID |= static_cast<u64>(pucIdentity[b]) << (8 * b);
    return uPlayerID;
}
} // namespace

// Nothing on a dedicated server's road proves a player to the game server, so its ban
// list is held against the player ID each joiner gives (its first 8 bytes, as the user
// ID the game server bans).
bool Kelto_Lobby_System::IsBannedIdentity(const u8* pucIdentity)
{
    if (!s.bHostingDedicatedServer || !pucIdentity)
        return false;
    return Kelto_PC_SteamworksServer::IsBanned(PlayerIDOfIdentity(pucIdentity));
}

// A ban that arrives while its player is in the lobby or the match removes the player;
// the list is walked again only when a ban was added.
void Kelto_Lobby_System::RemoveBannedPlayers()
{
    const u32 uBansAdded = Kelto_PC_SteamworksServer::GetBansAdded();
    if (uBansAdded == s.uBansSeen)
        return;
    // Returns without storing the counter, so a ban that comes while the lobby migrates or before
    // one exists is not lost: the numbers still differ on a later frame and the list is walked
    // then.
    if (!s.bHostingDedicatedServer || !s.pxLobby || !IsHost() || IsMigrating() ||
        s.eLobbyState == KELTO_LOBBY_STATE_TERMINATING)
        return;
    s.uBansSeen = uBansAdded;
    // Walks from the last player to the first, so that a removal does not make the loop skip the
    // player that moves into the free place. Testing before counting down ends the loop after
    // index 0, where an unsigned index would otherwise wrap round.
    for (u32 u = s.pxLobby->GetNumPlayers(); u-- > 0;)
    {
        const Kelto_Lobby_Player* pxPlayer = s.pxLobby->GetPlayer(u);
        if (!IsBannedIdentity(pxPlayer->GetData().aucConnectIdentity))
            continue;
        Kelto_LobbySystem_Log("Removing banned player with ID %u\n", (unsigned)pxPlayer->GetClientID());
        Kelto_LobbySystem_RemovePlayer(pxPlayer->GetClientID(), KELTO_RSDR_USER_BLOCKED);
    }
}

// ---------------------------------------------------------------------------
// The host socket

namespace
{
// Why a joiner was refused, in the operator's words.
const char* RefusalInWords(u32 uReason)
{
    switch (uReason)
    {
    case KELTO_RSDR_PASSWORD: return "wrong password";
    case KELTO_RSDR_SERVERFULL: return "the server is full";
    case KELTO_RSDR_USER_BLOCKED: return "banned";
    case KELTO_RSDR_GAME_IN_PROGRESS: return "a match is running";
    case KELTO_RSDR_VERSION: return "join data of another version";
    default: return "refused by the lobby";
    }
}
} // namespace

u32 Kelto_Lobby_System::OnConnectionRequest(const Kelto_ReliableSocket_ConnectionID& xID, u16 usSize, const void* pData)
{
    // The decision is made in CheckConnectionRequest; what follows just tells the operator and
    // leaves the answer unchanged.
    const u32 uReason = CheckConnectionRequest(xID, usSize, pData);
    // The operator of a dedicated server sees who was turned away and why (the joiner is told).
    if (uReason != KELTO_RSDR_NONE && s.bHostingDedicatedServer && IsHost())
    {
        // Each UTF-16 unit needs at most three bytes in UTF-8, so 32 * 3 + 1 = 97 bytes hold the
        // longest name with its terminator.
        char acName[KELTO_LOBBY_NAME_LENGTH * 3 + 1] = "";
        // Just a join record carries a name. For a reconnect or data of an unknown size the line
        // shows an empty one.
        if (usSize == Kelto_Lobby_ConnectData::kuSize && pData)
        {
            Kelto_Lobby_ConnectData xConnect;
            xConnect.Read(static_cast<const u8*>(pData));
            xConnect.awcName[KELTO_LOBBY_NAME_LENGTH - 1] = 0;
            Kelto_StringUtil::WideToUTF8(xConnect.awcName, acName, sizeof(acName));
        }
        Kelto_NetAddress xPeer;
        u16 usPeerPort = 0;
        const bool bPeerKnown = s.pxHostSocket && s.pxHostSocket->GetConnectionInfo(xID, xPeer, usPeerPort);
        // A joiner can ask again and again: the line goes through a limiter of its own.
        static Kelto_WindowedReportLimiter s_xRefusalLines;
        u32 uUnwritten = 0;
        // When a line is allowed, uUnwritten has the number of lines held back before it, which
        // goes into the text so that the operator still learns how often it happened. The limiter
        // is static and so shared by all joiners.
        if (s_xRefusalLines.Allow(Kelto_Timers::GetMSecsSinceStart(), &uUnwritten))
        {
            char acMore[64] = "";
            if (uUnwritten)
                Kelto_PrintfToBfr(acMore, " (%u refusals before not shown)", sizeof(acMore), true, uUnwritten);
            Kelto_CommandConsole::Printf("A joiner \"%s\" from %s was refused: %s%s.%s", acName,
                                         bPeerKnown ? Kelto_NetUtilities::GetAddressString(xPeer, usPeerPort)
                                                    : "an unknown address",
                                         RefusalInWords(uReason),
                                         uReason == KELTO_RSDR_SERVERFULL && s.bFullForHeldSeats
                                             ?  " (a seat is held for a player who left)"
                                             : "",
                                         acMore);
        }
    }
    return uReason;
}

u32 Kelto_Lobby_System::CheckConnectionRequest(const Kelto_ReliableSocket_ConnectionID& xID, u16 usSize,
                                               const void* pData)
{
    // Cleared for each request, since the operator's line reads it afterwards and must not explain
    // this refusal with the cause of an earlier one.
    s.bFullForHeldSeats = false;
    if (s.eLobbyState == KELTO_LOBBY_STATE_INVALID || !s.pxLobby)
    {
        KELTO_ASSERT(false, "Can't act on playerjoined event");
        return KELTO_RSDR_KICKED;
    }
    if (!IsHost())
    {
        KELTO_ASSERT(IsHost(), "only expected on host");
        return KELTO_RSDR_KICKED;
    }
    // Ends the wait of a host that is still creating its lobby: a request has come through the
    // listening socket.
    s.bLobbyConnectionEstablished = true;
    Kelto_Lobby_Player* pxPlayer = nullptr;
    // The size alone decides what the data is: 48 bytes are a reconnect, 200 bytes are a join, and
    // anything else is refused as another version. A reconnect gets in just during a migration
    // whose host side is starting; otherwise pxPlayer stays null and the end of the function
    // refuses it.
    if (usSize == Kelto_Lobby_ReconnectData::kuSize && pData)
    {
        if (!IsMigrating())
        {
            KELTO_NET_NOTE("Somone attempting to migrate outside of host's migration state (took too long?) - "
                           "refusing connection\n");
            Kelto_LobbySystem_Log(
                "Player attempting to reconnect to a migrated game after migration has ended, lobby is in %s state\n",
                GetStateName());
        }
        else if (s.eHostMigrationState == KELTO_LOBBY_HOSTMIGRATIONSTATE_STARTING)
        {
            Kelto_Lobby_ReconnectData xReconnect;
            xReconnect.Read(static_cast<const u8*>(pData));
            Kelto_NetAddress xPeer;
            u16 usPeerPort = 0;
            const bool bPeerKnown = s.pxHostSocket && s.pxHostSocket->GetConnectionInfo(xID, xPeer, usPeerPort);
            // A player ID alone is no proof: the player must come back from the address its lobby
            // connection had (this machine's own player from here), and only while it is still
            // missing, so that a connection that is back cannot be taken over.
            for (u32 u = 0; u < s.pxLobby->GetNumPlayers() && !pxPlayer; ++u)
            {
                Kelto_Lobby_Player* pxCandidate = s.pxLobby->GetPlayer(u);
                const u8* pucIdentity = pxCandidate->GetData().aucConnectIdentity;
                // Bytes 12 to 15 of the identity hold the address of the player's lobby
                // connection, lowest byte first. The join branch below writes them in the same
                // order from what the socket reports.
                u32 uIdentityAddress = 0;
                for (u32 b = 0; b < 4; ++b)
                    uIdentityAddress |= static_cast<u32>(pucIdentity[12 + b]) << (8 * b);
                const bool bFromItsAddress =
                    pxCandidate->IsLocal() || (bPeerKnown && xPeer.m_uAddress == uIdentityAddress);
                if (pxCandidate->GetClientID() == 0 && bFromItsAddress &&
                    std::memcmp(pucIdentity, xReconnect.aucPlayerID, 8) == 0)
                    pxPlayer = pxCandidate;
            }
            if (!pxPlayer)
                KELTO_NET_NOTE("Could not find re-connecting player. Refusing connection\n");
            if (pxPlayer)
            {
                // The player keeps its seat, team and data from before the migration. Its in-game
                // mark and connection ID are renewed, and the nonzero ID stops a second request
                // from claiming the same seat.
                pxPlayer->SetInGame(xReconnect.ucInGame);
                pxPlayer->ClearStatusChanged();
                pxPlayer->SetClientID(xID.m_uID);
            }
        }
    }
    else if (usSize == Kelto_Lobby_ConnectData::kuSize && pData)
    {
        Kelto_Lobby_ConnectData xConnect;
        xConnect.Read(static_cast<const u8*>(pData));
        // Comes before the tests for a running game, free slots and the password, so a banned
        // player is told of the ban and of nothing else.
        if (IsBannedIdentity(xConnect.aucConnectIdentity))
            return KELTO_RSDR_USER_BLOCKED;
        // Ranked play overrides the setting: nobody may join a ranked game under way. A game state
        // other than invalid counts as a game in progress.
        const bool bJoinInProgress = s.bAllowJoinInProgress && !s.bUseRankedLobbies;
        if (!bJoinInProgress && s.pxLobby->GetGameState() != KELTO_LOBBY_GAMESTATE_INVALID)
            return KELTO_RSDR_GAME_IN_PROGRESS;
        // Nothing here sends more than one player per machine, so a dedicated server does not
        // let a joiner reserve slots by declaring more.
        const u32 uAdditional = s.bHostingDedicatedServer ? 0 : xConnect.ucAdditionalPlayers;
        // The joiner needs a slot for itself and one for each further player it declares: with 2
        // free slots and 2 further players, 3 are needed and the request is refused.
        if (s.pxLobby->GetNumFreeSlots() < 1 + uAdditional)
            return KELTO_RSDR_SERVERFULL;
        // A seat held for the player who left it is not free for anyone else.
        if (s.bHostingDedicatedServer && s.pfnSeatsHeld &&
            s.pxLobby->GetNumFreeSlots() < 1 + uAdditional + s.pfnSeatsHeld(PlayerIDOfIdentity(xConnect.aucConnectIdentity)))
        {
            s.bFullForHeldSeats = true;
            return KELTO_RSDR_SERVERFULL;
        }
        // The whole party has to fit into one team. The value 4 means that no team had room, and
        // it must not go on into the record as a team.
        const u8 ucTeam = AssignTeam(1 + uAdditional, false);
        if (ucTeam == KELTO_LOBBY_MAX_TEAMS)
            return KELTO_RSDR_SERVERFULL;
        Kelto_Lobby_PlayerData xData;
        std::memcpy(xData.aucConnectIdentity, xConnect.aucConnectIdentity, sizeof(xData.aucConnectIdentity));
        std::memcpy(xData.awcName, xConnect.awcName, sizeof(xData.awcName));
        xData.awcName[KELTO_LOBBY_NAME_LENGTH - 1] = 0;
        xData.cHostScore = xConnect.cHostScore;
        xData.ucReservedSlots = static_cast<u8>(uAdditional);
        xData.xChatStatus = xConnect.xChatStatus;
        std::memcpy(xData.aucProjectClientData, xConnect.aucProjectData, sizeof(xData.aucProjectClientData));
        xData.uConnectValue1 = xConnect.auPlatform[0];
        xData.uConnectValue2 = xConnect.auPlatform[1];
        // From here on the host fills in what a joiner has no say in: connection ID, team, party
        // size and an unregistered GUID.
        xData.uClientID = xID.m_uID;
        xData.ucTeam = ucTeam;
        xData.ucPartySize = static_cast<u8>(1 + uAdditional);
        xData.uGUID = KELTO_GUID_UNREGISTERED;
        bool bPasswordOK = false;
        // Private slots exist just on a lobby that is not dedicated and has such a password. A
        // wrong hash is noted but does not refuse the joiner, who then goes on as an ordinary one
        // with slot type 1.
        if (!s.bHostingDedicatedServer && GetPrivateSlotPassword() != 0)
            bPasswordOK = xConnect.uPassword == GetPrivateSlotPassword();
        if (!(bPasswordOK || xConnect.uPassword == 0))
            KELTO_NET_NOTE("Invalid private slot password supplied\n");
        xData.iSlotType = bPasswordOK ? 0 : 1;
        // A joiner with the right private-slot password is not asked for the lobby password.
        if (!bPasswordOK && HasPassword())
        {
            char16_t awcGiven[KELTO_LOBBY_PASSWORD_LENGTH];
            Kelto_Lobby_DecipherPassword(xConnect.aucEncipheredPassword, awcGiven);
            bool bMatch = true;
            for (u32 u = 0; u < KELTO_LOBBY_PASSWORD_LENGTH && bMatch; ++u)
            {
                // Compares before looking for the end, so that the terminator is compared too. Own
                // password "abc", given "abcd": the first three match, then the d meets the zero
                // and fails. Units after the terminator do not count.
                bMatch = awcGiven[u] == s.awcPassword[u];
                if (!s.awcPassword[u])
                    break;
            }
            std::memset(awcGiven, 0, sizeof(awcGiven));
            if (!bMatch)
                return KELTO_RSDR_PASSWORD;
        }
        // The lobby connection's peer address stands in for whatever the joiner declared, so
        // that nothing (chat datagrams, GUID checks) is sent to or trusted from a
        // self-declared address.
        if (s.pxHostSocket)
        {
            Kelto_NetAddress xPeer;
            u16 usPeerPort = 0;
            if (s.pxHostSocket->GetConnectionInfo(xID, xPeer, usPeerPort))
                for (u32 b = 0; b < 4; ++b)
                    xData.aucConnectIdentity[12 + b] = static_cast<u8>(xPeer.m_uAddress >> (8 * b));
        }
        // The last step, after all checks that can refuse the joiner, so a refused request leaves
        // no player behind in the lobby.
        pxPlayer = s.pxLobby->AddPlayer(xData);
        if (!pxPlayer)
            return KELTO_RSDR_SERVERFULL;
    }
    else
    {
        KELTO_NET_NOTE("Unknown lobby connect data (size %d) - refusing connection\n", (int)usSize);
        return KELTO_RSDR_VERSION;
    }
    // The host's own player came in through the same door. Its connection ID goes into the lobby
    // data, where clients use it to find the host's player if the host disappears, and
    // SendProjectMessage uses it to leave the host out.
    if (pxPlayer && pxPlayer->IsLocal())
        s.pxLobby->SetHostClientID(xID.m_uID);
    // A null player comes just from the reconnect branch, since a join without a player has
    // already returned above.
    return pxPlayer ? KELTO_RSDR_NONE : KELTO_RSDR_KICKED;
}

void Kelto_Lobby_System::OnClientConnected(const Kelto_ReliableSocket_ConnectionID& xID)
{
    if (!IsHost() || !s.pxHostSocket)
    {
        KELTO_ASSERT(IsHost(), "only expected on host");
        return;
    }
    // The new client gets the synced time as soon as it is connected, and the lobby password after
    // it. A client let in by the private-slot password may not have the lobby password, and it
    // needs it to check joiners if it becomes host later. A dedicated server's clients never take
    // over, so they are not sent it.
    Kelto_Lobby_TimerUpdate xTimer;
    xTimer.fSyncedTime = Kelto_Timers::GetSyncedTime();
    u8 aucTimer[Kelto_Lobby_TimerUpdate::kuSize];
    xTimer.Write(aucTimer);
    s.pxHostSocket->SendTo(xID, KELTO_MSG_LOBBY_TIMER_UPDATE, sizeof(aucTimer), aucTimer);
    if (!s.bHostingDedicatedServer && HasPassword())
    {
        u8 aucPassword[Kelto_Lobby_Password::kuSize];
        Kelto_Lobby_EncipherPassword(s.awcPassword, aucPassword);
        s.pxHostSocket->SendTo(xID, KELTO_MSG_LOBBY_PASSWORD, sizeof(aucPassword), aucPassword);
    }
}

void Kelto_Lobby_System::HandleHostMessage(const Kelto_ReliableSocket_ConnectionID& xID, u16 usMsgID, u16 usSize,
                                           const void* pData)
{
    // Dropped without a note, because messages still on the way when a lobby ends or migrates are
    // to be expected.
    if (s.eLobbyState == KELTO_LOBBY_STATE_INVALID || IsMigrating())
        return;
    if (!IsHost() || !s.pxLobby)
    {
        KELTO_NET_REPORT("Server message handler receiving message in inappropriate state");
        return;
    }
    if (usMsgID == KELTO_MSG_LOBBY_CLIENTSTATUS)
    {
        Kelto_Lobby_ClientStatus xStatus;
        if (Kelto_Lobby_ReadPayload(usSize, pData, xStatus))
            OnClientStatus(xID, xStatus);
        return;
    }
    // Offered to the platform first and to the project just if the platform does not take it, so
    // one message is handled at most once. A message that neither knows is dropped and the
    // connection stays.
    bool bHandled = API() && API()->HandleHostMessage(xID, usMsgID, usSize, pData);
    if (!bHandled && s.pfnHostHandler)
        bHandled = s.pfnHostHandler(xID, usMsgID, usSize, pData);
    if (!bHandled)
        KELTO_NET_NOTE("unexpected message recived by lobby host (ID %u, %u bytes); dropped\n", (unsigned)usMsgID,
                       (unsigned)usSize);
}

void Kelto_Lobby_System::HandleClientMessage(u16 usMsgID, u16 usSize, const void* pData)
{
    if (s.eLobbyState == KELTO_LOBBY_STATE_INVALID)
        return;
    if (!s.pxLobby)
    {
        KELTO_NET_REPORT("Client message handler receiving message in inappropriate state");
        return;
    }
    // Noted before the host test and before the data is checked, so the arrival of an update
    // counts during a migration even on a machine that is already host.
    if (usMsgID == KELTO_MSG_LOBBY_UPDATE && IsMigrating())
        s.bMigrationUpdateSeen = true;
    // The host's own client receives the same messages, but the host's lobby object is where they
    // come from, so applying them would only write old values back.
    if (IsHost())
        return;
    switch (usMsgID)
    {
    case KELTO_MSG_LOBBY_UPDATE:
    {
        Kelto_Lobby_Data xData;
        if (!Kelto_Lobby_ReadPayload(usSize, pData, xData))
            return;
        // Tested apart from IsValid so that this case gets a note of its own. Both tests come
        // before the data is applied, since later code indexes players and teams with these
        // values.
        if (xData.m_ucMaxPlayers > KELTO_LOBBY_MAX_PLAYERS)
        {
            KELTO_NET_NOTE("invalid max players, ignoring bad data\n");
            return;
        }
        if (!xData.IsValid())
            return;
        s.pxLobby->ApplyLobbyData(xData);
        // What the host sent is nothing this machine has to send on.
        s.pxLobby->ClearDataChanged();
        // Runs for the first update after connecting, and is what StepJoining waits for in the
        // connection state.
        if (!s.bLobbyConnectionEstablished)
        {
            s.bLobbyConnectionEstablished = true;
            // A dedicated host has no player of its own, so its lobby names no host player;
            // its clients must never try to take its place.
            if (!IsMigrating())
                s.bConnectedToDedicatedServer = xData.uHostClientID == 0;
            const u8 ucGameState = xData.ucGameState;
            // A game is already on, so its round is remembered, and EnterState will find it equal
            // to the lobby's round and mark the client as joining in progress. A client that is
            // moving a running game to a new host already takes part in that round, so it is left
            // out.
            if (!s.bMigratingGame &&
                (ucGameState == KELTO_LOBBY_GAMESTATE_INITIALISING || ucGameState == KELTO_LOBBY_GAMESTATE_STARTING ||
                 ucGameState == KELTO_LOBBY_GAMESTATE_PLAYING))
                s.ucJoinedRound = xData.ucRound;
        }
        break;
    }
    case KELTO_MSG_LOBBY_PLAYER_DATA:
    {
        Kelto_Lobby_PlayerData xData;
        if (!Kelto_Lobby_ReadPayload(usSize, pData, xData) || !xData.IsValid())
            return;
        // During a migration the new host sends its player records again. A player with the same
        // first 8 identity bytes is updated in place, where adding it would put the player in the
        // lobby twice. One not known yet is added below.
        if (IsMigrating())
        {
            for (u32 u = 0; u < s.pxLobby->GetNumPlayers(); ++u)
            {
                Kelto_Lobby_Player* pxKnown = s.pxLobby->GetPlayer(u);
                if (std::memcmp(pxKnown->GetData().aucConnectIdentity, xData.aucConnectIdentity, 8) != 0)
                    continue;
                // The team lists index players by team: a known player keeps its team here.
                xData.ucTeam = pxKnown->GetTeam();
                pxKnown->SetData(&xData);
                return;
            }
        }
        // The host decides who fits; a record beyond the room it gave is its data, dropped.
        if (!s.pxLobby->AddPlayer(xData))
            KELTO_NET_NOTE("Could not add player to lobby: the host's record does not fit; dropped\n");
        break;
    }
    case KELTO_MSG_LOBBY_PLAYER_STATUS:
    {
        Kelto_Lobby_PlayerStatus xStatus;
        // Status and removal messages are ignored during a migration, when connection IDs are
        // being given out anew and an ID could name the wrong player.
        if (IsMigrating() || !Kelto_Lobby_ReadPayload(usSize, pData, xStatus) || !xStatus.IsValid())
            return;
        s.pxLobby->UpdatePlayerStatus(&xStatus);
        break;
    }
    case KELTO_MSG_LOBBY_REMOVE_PLAYER:
    {
        Kelto_Lobby_RemovePlayer xRemove;
        if (IsMigrating() || !Kelto_Lobby_ReadPayload(usSize, pData, xRemove))
            return;
        s.pxLobby->RemovePlayer(xRemove.uClientID, KELTO_RSDR_NONE);
        break;
    }
    case KELTO_MSG_LOBBY_TEAMS_CHANGED:
    {
        Kelto_Lobby_TeamsChanged xTeams;
        if (!Kelto_Lobby_ReadPayload(usSize, pData, xTeams) || !xTeams.IsValid())
            return;
        s.pxLobby->ApplyTeamsChanged(&xTeams);
        Kelto_Lobby_Player* pxLocal = s.pxLobby->FindLocalPlayer();
        KELTO_ASSERT(pxLocal, "Can't find local player to reset requested team with");
        // Any team list from the host counts as the answer to a pending request, whether it was
        // granted or not, so the request is taken back and not sent again.
        if (pxLocal)
            s.ucRequestedTeam = KELTO_LOBBY_MAX_TEAMS;
        break;
    }
    case KELTO_MSG_LOBBY_TIMER_UPDATE:
    {
        Kelto_Lobby_TimerUpdate xTimer;
        if (!Kelto_Lobby_ReadPayload(usSize, pData, xTimer))
            return;
        Kelto_Timers::UpdateSyncedTime(xTimer.fSyncedTime, 0.0f, s.pxLobby->GetNumPlayers() == 0);
        break;
    }
    case KELTO_MSG_LOBBY_PASSWORD:
    {
        // Checks the size alone and does not go through the password record, because the
        // enciphered bytes are deciphered straight into the local array.
        if (!Kelto_Lobby_CheckPayloadSize(usSize, Kelto_Lobby_Password::kuSize, pData))
            return;
        char16_t awcPassword[KELTO_LOBBY_PASSWORD_LENGTH];
        Kelto_Lobby_DecipherPassword(static_cast<const u8*>(pData), awcPassword);
        bool bSame = true;
        for (u32 u = 0; u < KELTO_LOBBY_PASSWORD_LENGTH && bSame; ++u)
        {
            bSame = awcPassword[u] == s.awcPassword[u];
            if (!awcPassword[u])
                break;
        }
        // The host's password replaces the local one in any case; a difference is just reported.
        // If this machine becomes host later, joiners are checked against it.
        KELTO_ASSERT(!HasPassword() || bSame, "Already have a password, and this doesn't match");
        std::memcpy(s.awcPassword, awcPassword, sizeof(s.awcPassword));
        std::memset(awcPassword, 0, sizeof(awcPassword));
        break;
    }
    default:
    {
        // The same order as on the host: platform first, then project, then dropped with a note.
        bool bHandled = API() && API()->HandleClientMessage(usMsgID, usSize, pData);
        if (!bHandled && s.pfnClientHandler)
            bHandled = s.pfnClientHandler(usMsgID, usSize, pData);
        if (!bHandled)
            KELTO_NET_NOTE("unexpected message recived by lobby client (ID %u, %u bytes); dropped\n", (unsigned)usMsgID,
                           (unsigned)usSize);
        break;
    }
    }
}

void Kelto_Lobby_System::OnHostDisconnected(u32 uReason)
{
    Kelto_LobbySystem_Log("Client Disconnected, reason: %i\n", (int)uReason);
    // While the lobby migrates, the migration's own step deals with the client socket: leaving
    // the old host is intended, and losing the new one fails the migration as its state says
    // (a running game then ends normally instead of being dropped).
    const bool bMigrating = IsMigrating() || (s.eNextLobbyState >= KELTO_LOBBY_STATE_MIGRATING_DEADHOST &&
                                              s.eNextLobbyState <= KELTO_LOBBY_STATE_MIGRATING_TEST);
    const bool bLeftByMigration =
        bMigrating && (s.eClientMigrationState == KELTO_LOBBY_CLIENTMIGRATIONSTATE_DISCONNECTING ||
                       s.eClientMigrationState == KELTO_LOBBY_CLIENTMIGRATIONSTATE_CONNECTING);
    // The connection ended on purpose or the lobby is ending already, so nothing more is done than
    // to clear the flag.
    if (!s.bInitialised || s.eLobbyState == KELTO_LOBBY_STATE_TERMINATING || bLeftByMigration)
    {
        s.bLobbyConnectionEstablished = false;
        return;
    }
    bool bMigratable = false;
    s32 iReason = KELTO_NDR_RELIABLESOCKET_ERROR;
    // A migration makes sense just when the host is gone: it quit, went silent or was lost for an
    // unknown cause. After a kick or a refusal the host is still there and has turned this client
    // away, so the lobby ends for it.
    switch (uReason)
    {
    case KELTO_RSDR_SERVERQUIT: iReason = KELTO_NDR_SERVERQUIT; bMigratable = true; break;
    case KELTO_RSDR_KICKED: iReason = KELTO_NDR_SERVERKICK; break;
    case KELTO_RSDR_TIMEOUT: iReason = KELTO_NDR_TIMEOUT; bMigratable = true; break;
    case KELTO_RSDR_SERVERFULL: iReason = KELTO_NDR_SERVERFULL; break;
    case KELTO_RSDR_VERSION: iReason = KELTO_NDR_VERSION; break;
    case KELTO_RSDR_MATCHMAKING_SERVERQUIT: iReason = KELTO_NDR_MATCHMAKING_SERVERQUIT; break;
    case KELTO_RSDR_GAME_IN_PROGRESS: iReason = KELTO_NDR_GAME_IN_PROGRESS; break;
    case KELTO_RSDR_MISSING_CONTENT: iReason = KELTO_NDR_MISSING_CONTENT; break;
    case KELTO_RSDR_PASSWORD: iReason = KELTO_NDR_PASSWORD; break;
    case KELTO_RSDR_USER_BLOCKED: iReason = KELTO_NDR_USER_BLOCKED; break;
    default: bMigratable = true; break;
    }
    // The first case that fits decides: nothing to end, a migration, an end already under way with
    // a reason of its own, a host that lost its own client, a game that is ending and just records
    // the reason, and last an ordinary end.
    if (s.eLobbyState == KELTO_LOBBY_STATE_INVALID)
    {
        // Nothing left to migrate or end.
    }
    else if (!IsHost() && bMigratable && CanMigrate() && !s.bJoiningGameInProgress && s.pxLobby)
    {
        // The host's player is removed by its ID before that ID is set to 0. With 0 stored, the
        // lobby names no host while the migration finds a new one.
        s.pxLobby->RemovePlayer(s.pxLobby->GetHostClientID(), uReason);
        s.pxLobby->SetHostClientID(0);
        ChangeState(KELTO_LOBBY_STATE_MIGRATING_DEADHOST);
    }
    else if (s.iErrorCode != 0 && iReason == KELTO_NDR_RELIABLESOCKET_ERROR)
    {
        // The lobby already ends for a reason of its own.
    }
    else if (IsHost())
        Terminate(KELTO_NDR_CONNECTION_DROPPED);
    else if (s.eLobbyState == KELTO_LOBBY_STATE_ENDING_GAME)
        s.iErrorCode = iReason;
    else
        Terminate(iReason);
    s.bLobbyConnectionEstablished = false;
}

bool Kelto_Lobby_System::SendProjectMessage(s32 iMessageID, const void* pData, u32 uDataSize)
{
    if (!s.pxLobby)
    {
        KELTO_ASSERT(s.pxLobby, "no lobby, can't send message");
        return false;
    }
    // Project messages have the IDs 9 to 3839; the ones below belong to the lobby and the ones
    // from 3840 to the platform.
    if (iMessageID < KELTO_MSG_LOBBY_FIRST_PROJECT_SPECIFIC || iMessageID >= KELTO_MSG_LOBBY_FIRST_PLATFORM_SPECIFIC)
    {
        KELTO_ASSERT(false, "not a project message");
        return false;
    }
    // The size travels in 16 bits, so 65534 is the largest accepted. Without the test, a size of
    // 65536 would be cut to 0 and sent as an empty message.
    if (uDataSize >= 0xFFFF)
    {
        KELTO_ASSERT(uDataSize < 0xFFFF, "message too big");
        return false;
    }
    // The host sends to all but its own player's connection, so the project has to apply the
    // message on the host itself. Chat text below goes to all, the host's own client included.
    if (IsHost())
        return s.pxHostSocket &&
               s.pxHostSocket->SendToAllExcept(static_cast<u16>(iMessageID), static_cast<u16>(uDataSize), pData,
                                               Kelto_ReliableSocket_ConnectionID(s.pxLobby->GetHostClientID()));
    if (!s.pxClientSocket || !s.pxClientSocket->IsActive())
    {
        KELTO_ASSERT(false, "no client socket, can't send message");
        return false;
    }
    return s.pxClientSocket->Send(static_cast<u16>(iMessageID), static_cast<u16>(uDataSize), pData);
}

bool Kelto_Lobby_System::SendChatText(const void* pData, u32 uDataSize)
{
    // With nobody there to read it, the text counts as sent, so true does not prove that anything
    // went out.
    if (!s.pxLobby || s.pxLobby->GetNumPlayers() == 0)
        return true;
    if (uDataSize >= 0xFFFF)
        return false;
    if (IsHost())
        return s.pxHostSocket &&
               s.pxHostSocket->SendToAll(KELTO_MSG_LOBBY_CHAT_TEXT, static_cast<u16>(uDataSize), pData);
    if (!s.pxClientSocket)
        return true;
    return s.pxClientSocket->Send(KELTO_MSG_LOBBY_CHAT_TEXT, static_cast<u16>(uDataSize), pData);
}

const char* Kelto_Lobby_System::GetMessageName(s32 iMessageID)
{
    // Asks the lobby first, then the platform, and makes up a text from the number for the rest.
    if (const char* szOwn = Kelto_Lobby_GetOwnMessageName(iMessageID))
        return szOwn;
    if (API() && iMessageID >= 0)
        if (const char* szPlatform = API()->GetMessageName(static_cast<u32>(iMessageID)))
            return szPlatform;
    // One static buffer for all made-up names: the next such call overwrites it, so the result has
    // to be used or copied before that, and two of them cannot go into one printed line.
    static char s_szMisc[32];
    std::snprintf(s_szMisc, sizeof(s_szMisc), "[misc (%d)]", (int)iMessageID);
    return s_szMisc;
}

void Kelto_Lobby_System::SetProjectMessageHandlers(ProjectClientMessageHandler pfnClient,
                                                   ProjectHostMessageHandler pfnHost)
{
    // Either handler may be null, since the receiving functions test it before they call. A new
    // pair replaces the old one.
    s.pfnClientHandler = pfnClient;
    s.pfnHostHandler = pfnHost;
}

// ---------------------------------------------------------------------------
// Project hooks

void Kelto_Lobby_System::SetProjectEventCallback(ProjectEventCallback pfn) { s.pfnEvent = pfn; }
// Without this callback no seats are held, and just the number of free slots decides.
void Kelto_Lobby_System::SetProjectSeatsHeldCallback(ProjectSeatsHeldCallback pfn) { s.pfnSeatsHeld = pfn; }
Kelto_Lobby_System::ProjectEventCallback Kelto_Lobby_System::GetProjectEventCallback() { return s.pfnEvent; }

void Kelto_Lobby_System::RaiseProjectEvent(int iEvent, const void* pArgument)
{
    // The argument usually points to a local variable of the caller, such as the old state in
    // ChangeState, so a callback must copy what it wants to keep.
    if (s.pfnEvent)
        s.pfnEvent(iEvent, pArgument);
}

void Kelto_Lobby_System::SetProjectTeamRequestCallback(ProjectTeamRequestCallback pfn) { s.pfnTeamRequest = pfn; }
// Without a callback the answer is no for every team, so a project that wants team requests has to
// install one.
bool Kelto_Lobby_System::ProjectAllowsTeam(u8 ucTeam) { return s.pfnTeamRequest && s.pfnTeamRequest(ucTeam); }

Kelto_GameCompletionHistory* Kelto_Lobby_System::GetGameCompletionHistory()
{
    return Kelto_GameCompletionHistory::GetInstance();
}

void Kelto_Lobby_System::ResetState()
{
    // Frees memory without the orderly steps of Shutdown: nothing is disconnected first and the
    // platform API is not told. Unused entries in the item list are null, and deleting those does
    // nothing.
    delete s.pxServerBlacklist;
    delete[] s.pxSearchCriteria;
    delete[] s.pwcWelcomeText;
    for (Kelto_Lobby_HostScoreItem*& pxItem : s.apxHostScoreItems)
        delete pxItem;
    delete s.pxClientSocket;
    delete s.pxHostSocket;
    // Puts all fields back to their defaults, callbacks and settings included, so the project has
    // to install its hooks again. The search results are kept outside this struct, which is why
    // they are freed by a call of their own.
    s = Kelto_LobbySystem_Statics();
    FreeSearchResults();
}
