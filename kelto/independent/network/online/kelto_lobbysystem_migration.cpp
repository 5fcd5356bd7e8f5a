// Host migration: when a player-hosted lobby loses its host, or hands the host
// role over before a game, the player with the best host-score band becomes
// the host and every other machine reconnects to it. Every machine picks the
// same new host from the same player records. A dedicated server and its
// clients never migrate.

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbyapi.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_lobbysystem_internal.h"

namespace
{
Kelto_LobbySystem_Statics& S() { return Kelto_LobbySystem_GetStatics(); }
Kelto_LobbyAPI* API() { return Kelto_LobbyAPI::GetInstance(); }

// GetHostMigrationStateName and GetClientMigrationStateName index these two arrays directly with
// the state value, so their order must match the state constants, and the bounds 3 and 4 in those
// getters must follow their lengths.
const char* const s_aszHostMigrationStateNames[] = {"None", "Starting", "Stopping"};
const char* const s_aszClientMigrationStateNames[] = {"None", "Disconnecting", "FindHost", "Connecting"};

// The lobby data to every client, after the players: at the end of a migration
// every player's record, from which the clients learn the new client IDs; as
// it begins, the changed player statuses (the bands every machine chooses the
// new host by), since the regular exchange pauses while migrating.
void SendLobbyStateNow(bool bPlayers)
{
    Kelto_LobbySystem_Statics& s = S();
    // Sending needs both the lobby and the host socket. On a machine that has no host socket the
    // call does nothing, and the changed marks stay set.
    if (!s.pxLobby || !s.pxHostSocket)
        return;
    for (u32 u = 0; u < s.pxLobby->GetNumPlayers(); ++u)
    {
        Kelto_Lobby_Player* pxPlayer = s.pxLobby->GetPlayer(u);
        if (bPlayers)
        {
            u8 aucData[Kelto_Lobby_PlayerData::kuSize];
            pxPlayer->GetData().Write(aucData);
            s.pxHostSocket->SendToAll(KELTO_MSG_LOBBY_PLAYER_DATA, sizeof(aucData), aucData);
        }
        else if (pxPlayer->IsStatusChanged())
        {
            Kelto_Lobby_PlayerStatus xStatus;
            pxPlayer->BuildPlayerStatus(&xStatus);
            u8 aucStatus[Kelto_Lobby_PlayerStatus::kuSize];
            xStatus.Write(aucStatus);
            s.pxHostSocket->SendToAll(KELTO_MSG_LOBBY_PLAYER_STATUS, sizeof(aucStatus), aucStatus);
            // The mark is dropped once the status has gone out, so the same change does not count
            // as unsent when the regular exchange resumes.
            pxPlayer->ClearStatusChanged();
        }
    }
    // The lobby data goes out whether or not a player record was sent, because it carries the game
    // state that tells clients which kind of migration runs or how it ended.
    u8 aucLobby[Kelto_Lobby_Data::kuSize];
    s.pxLobby->GetData().Write(aucLobby);
    s.pxHostSocket->SendToAll(KELTO_MSG_LOBBY_UPDATE, sizeof(aucLobby), aucLobby);
    s.pxLobby->ClearDataChanged();
}

// Gives up a migration that began because the host was lost, choosing the way out by what the
// lobby was doing beforehand. Reached from FailMigrationOnTimeout when the time runs out and from
// StepClientMigration when the connection to the new host fails.
void FailDeadMigration()
{
    Kelto_LobbySystem_Statics& s = S();
    Kelto_LobbySystem_Log("Pre-Migration-State at DeadMigrationFail - %s",
                          Kelto_Lobby_System::GetStateName(&s.ePreMigrationState));
    switch (s.ePreMigrationState)
    {
    case KELTO_LOBBY_STATE_PRE_GAME:
    case KELTO_LOBBY_STATE_POST_GAME: Kelto_Lobby_System::Terminate(KELTO_NDR_SERVERQUIT); break;
    case KELTO_LOBBY_STATE_PLAYING_GAME:
        // The game ends normally from here instead of being dropped.
        KELTO_ASSERT(s.bLocalPlayerInGame, "s_bLocalPlayerInGame");
        // The error code is stored before the state change because the enter action runs inside
        // ChangeState. Unlike the other cases this one does not call Terminate, so the code has to
        // be set by hand.
        s.iErrorCode = KELTO_NDR_SERVERQUIT;
        Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_ENDING_GAME);
        break;
    default:
        KELTO_ASSERTF(false, "Unexpected state %s when failing dead migration",
                      Kelto_Lobby_System::GetStateName(&s.ePreMigrationState));
        Kelto_Lobby_System::Terminate(KELTO_NDR_SERVERQUIT);
        break;
    }
}

// Called by StepMigration once the 30 second limit is used up. A lost host is handled according to
// the earlier state; a planned handover or a test migration ends the lobby with a timeout.
void FailMigrationOnTimeout()
{
    Kelto_LobbySystem_Statics& s = S();
    if (s.eLobbyState == KELTO_LOBBY_STATE_MIGRATING_DEADHOST)
    {
        FailDeadMigration();
        return;
    }
    KELTO_ASSERTF(s.eLobbyState == KELTO_LOBBY_STATE_MIGRATING_PREGAME ||
                      s.eLobbyState == KELTO_LOBBY_STATE_MIGRATING_TEST,
                  "Unexpected state for migration timeout (%d)", (int)s.eLobbyState);
    Kelto_Lobby_System::Terminate(KELTO_NDR_TIMEOUT);
}

// The state that follows a finished migration on the new host.
void EndMigrationOnHost()
{
    Kelto_LobbySystem_Statics& s = S();
    const u8 ucGameState = Kelto_Lobby_System::GetGameState();
    // A migration before a game does not go back to where it came from. It carries on with the
    // start: ranked lobbies register first, the others go straight to initialising the game.
    if (s.eLobbyState == KELTO_LOBBY_STATE_MIGRATING_PREGAME)
    {
        Kelto_Lobby_System::ChangeState(s.bUseRankedLobbies ? KELTO_LOBBY_STATE_REGISTERING
                                                             : KELTO_LOBBY_STATE_INITIALISING_GAME);
        return;
    }
    // The remaining migrations resume the state saved by Kelto_LobbySystem_EnterMigrationState. A
    // test migration started in the pre-game state therefore returns to pre-game, also when the
    // host turned out to be the best choice and kept its role.
    switch (s.ePreMigrationState)
    {
    case KELTO_LOBBY_STATE_PRE_GAME:
        KELTO_ASSERT(!s.bLocalPlayerInGame, "!s_bLocalPlayerInGame");
        Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PRE_GAME);
        break;
    case KELTO_LOBBY_STATE_PLAYING_GAME:
        // ExecuteHostMigrationState_Starting sets this game state when the running game moves
        // along with the lobby. With any other value the game cannot continue, so it is ended in
        // the normal way.
        if (ucGameState == KELTO_LOBBY_GAMESTATE_MIGRATING_GAME)
        {
            KELTO_ASSERT(s.bMigrateGame || s.bMigratingGame, "s_bMigrateGame || s_bMigratingGame");
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_MIGRATING_GAME);
        }
        else
        {
            KELTO_ASSERT(s.bLocalPlayerInGame, "s_bLocalPlayerInGame");
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_ENDING_GAME);
        }
        break;
    case KELTO_LOBBY_STATE_POST_GAME:
        KELTO_ASSERT(!s.bLocalPlayerInGame, "!s_bLocalPlayerInGame");
        Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_POST_GAME);
        break;
    default:
        KELTO_ASSERTF(false, "Unhandled premigrationstate (%s) during lobby migration on the new host",
                      Kelto_Lobby_System::GetStateName(&s.ePreMigrationState));
        Kelto_Lobby_System::Terminate(KELTO_NDR_UNKNOWN);
        break;
    }
}

// The client's counterpart to EndMigrationOnHost. It follows the game state of the lobby instead
// of deciding for itself, which is why StepClientMigration first waits for bMigrationUpdateSeen:
// with an old game state it could enter a different state from the new host's.
void EndMigrationOnClient()
{
    Kelto_LobbySystem_Statics& s = S();
    const u8 ucGameState = Kelto_Lobby_System::GetGameState();
    switch (s.ePreMigrationState)
    {
    case KELTO_LOBBY_STATE_PRE_GAME:
        if (s.eLobbyState != KELTO_LOBBY_STATE_MIGRATING_PREGAME)
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PRE_GAME);
        else if (ucGameState == KELTO_LOBBY_GAMESTATE_REGISTERING)
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_REGISTERING);
        else if (ucGameState == KELTO_LOBBY_GAMESTATE_INITIALISING)
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_INITIALISING_GAME);
        else
            KELTO_ASSERTF(false, "Unhandled gamestate (%d) during lobby migration on a client", (int)ucGameState);
        break;
    case KELTO_LOBBY_STATE_PLAYING_GAME:
        Kelto_Lobby_System::ChangeState(ucGameState == KELTO_LOBBY_GAMESTATE_MIGRATING_GAME
                                            ? KELTO_LOBBY_STATE_MIGRATING_GAME
                                            : KELTO_LOBBY_STATE_ENDING_GAME);
        break;
    case KELTO_LOBBY_STATE_POST_GAME: Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_POST_GAME); break;
    default:
        KELTO_ASSERTF(false, "Unhandled premigrationstate (%s) during lobby migration on a client",
                      Kelto_Lobby_System::GetStateName(&s.ePreMigrationState));
        break;
    }
}

// Moves this machine's own lobby connection over to the new host: Disconnecting, FindHost,
// Connecting, then None. The switch runs once per call, so a frame advances by one stage at most.
// The new host passes through the same stages, as it is also a client of its own lobby.
void StepClientMigration()
{
    Kelto_LobbySystem_Statics& s = S();
    switch (s.eClientMigrationState)
    {
    case KELTO_LOBBY_CLIENTMIGRATIONSTATE_DISCONNECTING:
        // Waits until the socket is inactive, not merely disconnected, because the same socket
        // object is used again for the new connection. A missing socket counts as finished.
        if (!s.pxClientSocket || !s.pxClientSocket->IsActive())
            Kelto_Lobby_System::SetClientMigrationState(KELTO_LOBBY_CLIENTMIGRATIONSTATE_FINDHOST);
        break;
    case KELTO_LOBBY_CLIENTMIGRATIONSTATE_FINDHOST:
    {
        // The old host may still answer IsHost() while it shuts its role down, so stopping is
        // tested separately. Otherwise it would connect to the lobby it is about to close.
        const bool bStopping = s.eHostMigrationState == KELTO_LOBBY_HOSTMIGRATIONSTATE_STOPPING;
        if ((Kelto_Lobby_System::IsHost() && !bStopping) ||
            s.eHostMigrationState == KELTO_LOBBY_HOSTMIGRATIONSTATE_STARTING)
        {
            // Cleared before connecting, so that an update left from an earlier connection cannot
            // complete this migration.
            s.bMigrationUpdateSeen = false;
            Kelto_Lobby_System::ConnectLocalClient();
            Kelto_Lobby_System::SetClientMigrationState(KELTO_LOBBY_CLIENTMIGRATIONSTATE_CONNECTING);
            break;
        }
        // The old host looks for its successor only after its host role has reached None, when its
        // own host socket has been closed.
        if (bStopping)
            break;
        Kelto_NetAddress xAddress;
        u16 usPort = 0;
        // Asked again each frame until an address is available. There is no separate limit here;
        // the overall timeout in StepMigration ends the wait.
        if (!API() || !API()->GetNewHostAddress(xAddress, usPort) || !s.pxLobby || !s.pxClientSocket)
            break;
        // The old host's client IDs mean nothing to the new one. Clearing them also lets the
        // Connecting stage recognise players who did not make it across: they still have no ID
        // after the new host's records have arrived.
        s.pxLobby->ClearClientIDs();
        u8 aucData[Kelto_Lobby_ReconnectData::kuSize];
        // bMigratingGame becomes the in-game byte of the reconnect record, so the new host can
        // tell that this machine comes with a running game.
        Kelto_LobbySystem_WriteReconnectData(s.bMigratingGame, aucData);
        s.bMigrationUpdateSeen = false;
        s.pxClientSocket->Connect(xAddress, usPort, aucData, sizeof(aucData));
        Kelto_Lobby_System::SetClientMigrationState(KELTO_LOBBY_CLIENTMIGRATIONSTATE_CONNECTING);
        break;
    }
    case KELTO_LOBBY_CLIENTMIGRATIONSTATE_CONNECTING:
        if (!s.pxClientSocket)
            break;
        if (s.pxClientSocket->IsConnected())
        {
            // An open connection alone is not enough. The platform side must be finished and the
            // new host's update must have arrived, since the player clean-up and the choice of the
            // next state both depend on them.
            if (API() && API()->IsClientMigrationComplete() && s.bMigrationUpdateSeen)
            {
                KELTO_ASSERT(s.pxLobby, "s_pxLobby");
                // While this machine is still starting as host, other players may be on their way
                // and have no ID yet. Removing them here would cut their time short;
                // ExecuteHostMigrationState_Starting removes them once its own time is up.
                if (s.pxLobby && s.eHostMigrationState != KELTO_LOBBY_HOSTMIGRATIONSTATE_STARTING)
                    s.pxLobby->RemovePlayersWithoutClientID();
                Kelto_Lobby_System::SetClientMigrationState(KELTO_LOBBY_CLIENTMIGRATIONSTATE_NONE);
            }
        }
        else if (!s.pxClientSocket->IsActive())
        {
            // The socket is neither connected nor active, so the attempt has failed and waiting
            // longer would not help. An attempt still in progress is active and reaches neither
            // branch.
            if (s.eLobbyState == KELTO_LOBBY_STATE_MIGRATING_DEADHOST)
                FailDeadMigration();
            else
                Kelto_Lobby_System::Terminate(KELTO_NDR_TIMEOUT);
        }
        break;
    default: break;
    }
}
} // namespace

void Kelto_LobbySystem_EnterMigrationState(u32 eState)
{
    Kelto_LobbySystem_Statics& s = S();
    // Seconds for the whole migration. The host's own limits, 20 for starting and 5 for stopping,
    // run inside this one.
    s.fStateTimeout = 30.0f;
    // This runs before the new state is stored, so eLobbyState still holds the state being left.
    // The end and failure functions choose their follow-up from it.
    s.ePreMigrationState = s.eLobbyState;
    KELTO_ASSERT(!s.bMigratingGame, "!s_bMigratingGame");
    // Must be read before SetGameState below overwrites the game state, otherwise a running game
    // would no longer be recognised as playing.
    s.bMigratingGame = s.bMigrateGame && Kelto_Lobby_System::GetGameState() == KELTO_LOBBY_GAMESTATE_PLAYING;
    if (!s.pxLobby)
    {
        KELTO_ASSERT(s.pxLobby, "s_pxLobby");
        return;
    }
    const u32 eNewClientState = KELTO_LOBBY_CLIENTMIGRATIONSTATE_DISCONNECTING;
    u32 eNewHostState = KELTO_LOBBY_HOSTMIGRATIONSTATE_NONE;
    if (Kelto_Lobby_System::IsHost())
    {
        KELTO_ASSERT(s.pxLobby->GetHostClientID() != 0, "Dead migration started for a host?");
        const Kelto_Lobby_Player* pxLocal = s.pxLobby->FindLocalPlayer();
        KELTO_ASSERT(pxLocal, "pxLocalPlayer");
        // A host that is already the best choice keeps hosting; the next frame ends the migration.
        if (!pxLocal || pxLocal->HasBestHostScore())
            return;
        s.pxLobby->SetGameState(eState == KELTO_LOBBY_STATE_MIGRATING_TEST ? KELTO_LOBBY_GAMESTATE_MIGRATION_TEST
                                                                            : KELTO_LOBBY_GAMESTATE_MIGRATION);
        eNewHostState = KELTO_LOBBY_HOSTMIGRATIONSTATE_STOPPING;
        // Has to follow SetGameState and come before the host starts stopping: clients need the
        // new game state and the latest host scores while they are still connected.
        SendLobbyStateNow(false);
    }
    else
    {
        // Without a host each machine works out the successor locally and only the one that finds
        // itself takes the role. If there is no candidate, this machine goes on as a client and
        // waits for an address.
        const Kelto_Lobby_Player* pxBest = s.pxLobby->GetBestHostCandidate();
        if (pxBest && pxBest->IsLocal())
            eNewHostState = KELTO_LOBBY_HOSTMIGRATIONSTATE_STARTING;
    }
    // The host state is set first, so that StepClientMigration already sees Starting or Stopping
    // when it decides between connecting locally and searching for a host.
    Kelto_Lobby_System::SetHostMigrationState(eNewHostState);
    Kelto_Lobby_System::SetClientMigrationState(eNewClientState);
}

void Kelto_LobbySystem_StepMigration(f32 fFrameTime)
{
    Kelto_LobbySystem_Statics& s = S();
    // Remembered because both steps below can end the migration through ChangeState or Terminate.
    // If the lobby state has changed afterwards, the rest of the frame must not run timeouts or
    // end a migration that is already over.
    const u32 eState = s.eLobbyState;
    if (s.eHostMigrationState == KELTO_LOBBY_HOSTMIGRATIONSTATE_STARTING)
        Kelto_Lobby_System::ExecuteHostMigrationState_Starting(fFrameTime);
    else if (s.eHostMigrationState == KELTO_LOBBY_HOSTMIGRATIONSTATE_STOPPING)
        Kelto_Lobby_System::ExecuteHostMigrationState_Stopping(fFrameTime);
    if (s.eLobbyState != eState)
        return;
    StepClientMigration();
    if (s.eLobbyState != eState)
        return;
    // The migration is finished when both the host and the client side are back at None. Until
    // then the frame time is taken off the limit, and at zero or below the migration fails.
    if (s.eHostMigrationState != KELTO_LOBBY_HOSTMIGRATIONSTATE_NONE ||
        s.eClientMigrationState != KELTO_LOBBY_CLIENTMIGRATIONSTATE_NONE)
    {
        s.fStateTimeout -= fFrameTime;
        if (s.fStateTimeout <= 0.0f)
            FailMigrationOnTimeout();
        return;
    }
    Kelto_LobbySystem_Log("End-of-migration: Gamestate is %s, Pre-Migration-State is %s\n",
                          Kelto_Lobby_System::GetGameStateName(Kelto_Lobby_System::GetGameState()),
                          Kelto_Lobby_System::GetStateName(&s.ePreMigrationState));
    if (Kelto_Lobby_System::IsHost())
        EndMigrationOnHost();
    else
        EndMigrationOnClient();
}

// ---------------------------------------------------------------------------

void Kelto_Lobby_System::InitialiseHostMigration(Kelto_Lobby_HostScoreItem* const* ppxItems)
{
    Kelto_LobbySystem_Statics& s = S();
    // Only the first slot is tested: one score item is enough. The items are not stored here, and
    // without one the flag stays off, so SetHostMigrationSettings refuses to change anything.
    if (!ppxItems || !ppxItems[0])
    {
        KELTO_ASSERT(false, "Host migration initialised with no host calculator items, shutting down host migration");
        s.bMigrationInitialised = false;
        return;
    }
    s.bMigrationInitialised = true;
    s.bMigrateOnDeadHost = true;
    s.bMigrateOnGameStart = true;
}

void Kelto_Lobby_System::SetHostMigrationSettings(bool bDeadHost, bool bDeadHostInGame, bool bGameStart, bool bGame)
{
    Kelto_LobbySystem_Statics& s = S();
    if (!s.bMigrationInitialised)
    {
        KELTO_ASSERT(false, "Trying to setup host migration when host migration hasnt been initialised.");
        return;
    }
    // The settings build on each other: moving the game needs in-game migration, which needs
    // dead-host migration. For example true, true, false, true passes the checks below, while
    // true, false, false, true trips the last one. The values are stored before they are checked.
    s.bMigrateOnDeadHost = bDeadHost;
    s.bMigrateOnDeadHostInGame = bDeadHostInGame;
    s.bMigrateOnGameStart = bGameStart;
    s.bMigrateGame = bGame;
    KELTO_ASSERT(!s.bMigrateOnGameStart, "Not currently supported");
    KELTO_ASSERT(!s.bMigrateOnDeadHostInGame || s.bMigrateOnDeadHost,
                 "Must define s_bMigrateOnDeadHost with s_bMigrateOnDeadHostInGame");
    KELTO_ASSERT(!s.bMigrateGame || s.bMigrateOnDeadHostInGame,
                 "Must define s_bMigrateOnDeadHostInGame with s_bMigrateGame");
}

bool Kelto_Lobby_System::CanMigrate()
{
    const Kelto_LobbySystem_Statics& s = S();
    // Tells whether a migration may begin in the current lobby state. Besides pre-game, playing
    // and post-game the answer is false, which includes the migration states themselves, so it
    // cannot be used to ask about a migration already under way.
    if (s.bConnectedToDedicatedServer || s.bHostingDedicatedServer)
        return false;
    // A player still joining a running game is excluded, although its lobby state is pre-game.
    if (s.eLobbyState == KELTO_LOBBY_STATE_PRE_GAME)
        return s.bMigrateOnDeadHost && !s.bJoiningGameInProgress;
    if (s.eLobbyState == KELTO_LOBBY_STATE_PLAYING_GAME || s.eLobbyState == KELTO_LOBBY_STATE_POST_GAME)
        return s.bMigrateOnDeadHostInGame;
    return false;
}

// Does not look at the lobby state, unlike CanMigrate, so it also gives a useful answer during the
// migration, where ExecuteHostMigrationState_Starting needs it.
bool Kelto_Lobby_System::CanMigrateGame() { return S().bMigrateGame && !S().bConnectedToDedicatedServer; }
bool Kelto_Lobby_System::IsMigrateOnGameStart() { return S().bMigrateOnGameStart; }

// The new host starts its game server while the migrated game initialises,
// after the host role itself has moved.
bool Kelto_Lobby_System::IsHostMigrating() { return IsHost() && S().bMigratingGame; }

void Kelto_Lobby_System::SetHostMigrationState(u32 eNewState)
{
    Kelto_LobbySystem_Statics& s = S();
    Kelto_LobbySystem_Log("Changing to host migration state %s\n", GetHostMigrationStateName(eNewState));
    // Asking for the current state again only logs. In particular it does not restart the timeout
    // or create a second host socket.
    if (eNewState == s.eHostMigrationState)
        return;
    switch (eNewState)
    {
    case KELTO_LOBBY_HOSTMIGRATIONSTATE_NONE: break;
    case KELTO_LOBBY_HOSTMIGRATIONSTATE_STARTING:
        s.fHostMigrationTimeout = 20.0f;
        if (API())
            API()->SetMigrationHost(true);
        if (!CreateHostSocket())
        {
            KELTO_ASSERT(false, "Error creating lobby sockets");
            s.iErrorCode = KELTO_NDR_RELIABLESOCKET_ERROR;
            // None is stored directly and the function returns, so Starting is never recorded
            // without a host socket. The error code is set before ChangeState, whose enter action
            // runs during the call.
            s.eHostMigrationState = KELTO_LOBBY_HOSTMIGRATIONSTATE_NONE;
            ChangeState(KELTO_LOBBY_STATE_INVALID);
            return;
        }
        // Every player must reconnect to this host and earns a new client ID doing so.
        if (s.pxLobby)
            s.pxLobby->ClearClientIDs();
        break;
    case KELTO_LOBBY_HOSTMIGRATIONSTATE_STOPPING:
        // Seconds the old host gives its clients to leave by themselves before
        // ExecuteHostMigrationState_Stopping closes the socket.
        s.fHostMigrationTimeout = 5.0f;
        if (API())
            API()->SetMigrationHost(false);
        break;
    default: KELTO_ASSERT(false, "invalid lobby host migration state"); return;
    }
    // Stored after the work above, the reverse of SetClientMigrationState, because creating the
    // socket can fail and must then not leave the new state behind.
    s.eHostMigrationState = eNewState;
}

void Kelto_Lobby_System::SetClientMigrationState(u32 eNewState)
{
    Kelto_LobbySystem_Statics& s = S();
    Kelto_LobbySystem_Log("Changing to client migration state %s\n", GetClientMigrationStateName(eNewState));
    if (eNewState == s.eClientMigrationState)
        return;
    if (eNewState > KELTO_LOBBY_CLIENTMIGRATIONSTATE_CONNECTING)
    {
        KELTO_ASSERT(false, "invalid lobby host migration state");
        return;
    }
    // Stored first: the disconnection below must find this machine leaving on purpose.
    s.eClientMigrationState = eNewState;
    // When the old host is already gone there is usually no connection left to close, and
    // StepClientMigration moves on as soon as the socket is inactive.
    if (eNewState == KELTO_LOBBY_CLIENTMIGRATIONSTATE_DISCONNECTING && s.pxClientSocket &&
        s.pxClientSocket->IsConnected())
        s.pxClientSocket->Disconnect(false, KELTO_RSDR_SERVERQUIT);
}

u32 Kelto_Lobby_System::GetHostMigrationState() { return S().eHostMigrationState; }
u32 Kelto_Lobby_System::GetClientMigrationState() { return S().eClientMigrationState; }
u32 Kelto_Lobby_System::GetPreMigrationState() { return S().ePreMigrationState; }

const char* Kelto_Lobby_System::GetHostMigrationStateName(u32 eState)
{
    // The range check matters because SetHostMigrationState logs the name before it validates the
    // value: 2 gives "Stopping", 3 gives "Unknown".
    return eState < 3 ? s_aszHostMigrationStateNames[eState] : "Unknown";
}

const char* Kelto_Lobby_System::GetClientMigrationStateName(u32 eState)
{
    return eState < 4 ? s_aszClientMigrationStateNames[eState] : "Unknown";
}

void Kelto_Lobby_System::ExecuteHostMigrationState_Starting(f32 fFrameTime)
{
    Kelto_LobbySystem_Statics& s = S();
    // Waits until every player has a client ID or the 20 seconds are over. With four players of
    // whom one never returns, the function leaves early each frame until the limit, then removes
    // that player and goes on with three.
    s.fHostMigrationTimeout -= fFrameTime;
    bool bMissing = false;
    for (u32 u = 0; s.pxLobby && u < s.pxLobby->GetNumPlayers(); ++u)
        bMissing = bMissing || s.pxLobby->GetPlayer(u)->GetClientID() == 0;
    const bool bExpired = s.fHostMigrationTimeout <= 0.0f;
    if (!bExpired && bMissing)
        return;
    // Missing players get here only after the limit has expired, since the return above covers the
    // time before.
    if (bMissing && s.pxLobby)
        s.pxLobby->RemovePlayersWithoutClientID();
    // If everyone is back but the platform side is not finished, neither branch runs and the next
    // frame tries again. Once the limit has expired, the same situation ends the lobby with a
    // timeout.
    if (API() && API()->IsHostMigrationComplete())
    {
        // Set before the lobby data is sent, because clients take from it in EndMigrationOnClient
        // whether to continue the game or end it.
        if (CanMigrateGame() && s.bMigratingGame && s.pxLobby)
            s.pxLobby->SetGameState(KELTO_LOBBY_GAMESTATE_MIGRATING_GAME);
        SendLobbyStateNow(true);
        SetHostMigrationState(KELTO_LOBBY_HOSTMIGRATIONSTATE_NONE);
    }
    else if (bExpired)
        Terminate(KELTO_NDR_TIMEOUT);
}

void Kelto_Lobby_System::ExecuteHostMigrationState_Stopping(f32 fFrameTime)
{
    Kelto_LobbySystem_Statics& s = S();
    s.fHostMigrationTimeout -= fFrameTime;
    // Clients leave when they enter their own Disconnecting stage. The old host waits for the last
    // connection to go, and after 5 seconds it closes the socket on whoever remains.
    if (s.fHostMigrationTimeout > 0.0f && s.pxHostSocket && s.pxHostSocket->GetNumConnections() > 0)
        return;
    if (s.pxHostSocket && s.pxHostSocket->IsActive())
        s.pxHostSocket->Close();
    // StepMigration runs this before the client step, so the old host can begin looking for the
    // new one in the same frame.
    SetHostMigrationState(KELTO_LOBBY_HOSTMIGRATIONSTATE_NONE);
}

bool Kelto_Lobby_System::StartTestMigration()
{
    Kelto_LobbySystem_Statics& s = S();
    if (!IsHost() || GetNumPlayers() < 2 || !CanMigrate() || !s.pxLobby)
        return false;
    // The first two players get 1 and the local one is then set to 0. The order matters because
    // the local player may be one of the two: if it is player 0, the scores end as 0 and 1, and
    // another player still has the higher one.
    s.pxLobby->GetPlayer(0)->SetHostScore(1);
    s.pxLobby->GetPlayer(1)->SetHostScore(1);
    if (Kelto_Lobby_Player* pxLocal = s.pxLobby->FindLocalPlayer())
        pxLocal->SetHostScore(0);
    // The scores must be in place by now: the enter action compares them during this call and
    // sends the changed statuses to the clients.
    ChangeState(KELTO_LOBBY_STATE_MIGRATING_TEST);
    // True means the migration has been started, not that it has finished; the per-frame steps
    // carry it through.
    return true;
}
