// The lobby's game cycle: from the host's request to start through
// registration, initialisation, play, the end of the game and the post-game
// back to "Pre Game". The host drives it and publishes each step as the lobby
// game state; clients follow that game state.

#include <cstdio>
#include <cstring>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_gamecompletionhistory.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbyapi.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_lobbysystem_internal.h"

namespace
{
Kelto_LobbySystem_Statics& S() { return Kelto_LobbySystem_GetStatics(); }
// May be null, as may the result of History(); the steps below test both before use.
Kelto_LobbyAPI* API() { return Kelto_LobbyAPI::GetInstance(); }
Kelto_GameCompletionHistory* History() { return Kelto_GameCompletionHistory::GetInstance(); }

// One-time log lines of the post-game step.
enum : u8
{
    // Bits of ucPostGameLogged, which is cleared on entering the post-game, so each message can
    // appear once per game. A host that waited for clients and then reached the project flag ends
    // with 1 | 4 = 5.
    POSTGAME_LOGGED_HOST_WAITING = 1 << 0,
    POSTGAME_LOGGED_CLIENT_WAITING = 1 << 1,
    POSTGAME_LOGGED_PROJECT_FLAG = 1 << 2,
};

// Does nothing on a client or without a lobby, which lets code shared by both roles call it
// freely.
void SetGameStateOnHost(u8 ucState)
{
    if (Kelto_Lobby_System::IsHost() && S().pxLobby)
        S().pxLobby->SetGameState(ucState);
}

// Whether a remote member's lobby connection has been silent long enough to call it stalled.
bool IsMemberStalled(u32 uClientID)
{
    // The client ID doubles as the connection ID. No host socket, or no silence reading for that
    // ID, counts as not stalled, so the host keeps waiting for such a member.
    u32 uSilentMSecs = 0;
    return S().pxHostSocket &&
           S().pxHostSocket->GetConnectionSilence(Kelto_ReliableSocket_ConnectionID(uClientID), uSilentMSecs) &&
           uSilentMSecs >= KELTO_LOBBY_STALLED_MEMBER_MSECS;
}

// Without a history there is nothing to wait for, and the answer is true; otherwise starting and
// ending a game would run into their time-outs.
bool IsHistoryWriteComplete()
{
    Kelto_GameCompletionHistory* pxHistory = History();
    return !pxHistory || pxHistory->IsWriteComplete();
}

// Only begins the write. StepStartingGame and StepEndingGame hold the cycle until
// IsHistoryWriteComplete says that it is done.
void WriteHistory()
{
    if (Kelto_GameCompletionHistory* pxHistory = History())
        pxHistory->StartWrite();
}

// The host has left the game it ran when its lobby shows a game state other
// than Ending, or the round this machine joined.
bool IsHostBack()
{
    // With a joined round of 3, Ending in round 4 gives false; any other game state, or Ending in
    // round 3, gives true. A missing lobby counts as back, so nobody waits for a host that cannot
    // be seen.
    const Kelto_Lobby* pxLobby = S().pxLobby;
    if (!pxLobby)
        return true;
    return !(pxLobby->GetGameState() == KELTO_LOBBY_GAMESTATE_ENDING && pxLobby->GetRound() != S().ucJoinedRound);
}

// All conditions must hold. An error code, which StepEndingGame sets on a time-out, rules the
// return out, as do ranked lobbies. A last disconnect is tolerated if it has no reason or is the
// server quitting.
bool CanReturnToLobby()
{
    const Kelto_LobbySystem_Statics& s = S();
    const u32 uLastReason = Kelto_Network::GetLastDisconnectReason();
    return s.pxLobby && !s.bLeaveAfterGame && s.bReturnToLobbyAfterGame && !s.bUseRankedLobbies && s.iErrorCode == 0 &&
           (uLastReason == 0 || uLastReason == static_cast<u32>(KELTO_NDR_SERVERQUIT));
}

// Holds the host for up to 10 seconds while a member has reserved slots, then goes on with whoever
// is there: here the time-out leads forward instead of terminating.
void StepWaitingForPlayers(f32 fFrameTime)
{
    Kelto_LobbySystem_Statics& s = S();
    s.fStateTimeout -= fFrameTime;
    if (Kelto_Lobby_System::IsHost())
    {
        // Party members announced by a joiner still have a moment to arrive.
        bool bReserved = false;
        // The lobby pointer is part of the loop condition, so without a lobby nothing counts as
        // reserved.
        for (u32 u = 0; s.pxLobby && u < s.pxLobby->GetNumPlayers(); ++u)
            bReserved = bReserved || s.pxLobby->GetPlayer(u)->GetData().ucReservedSlots > 0;
        if (bReserved && s.fStateTimeout > 0.0f)
            return;
        // Order decides: migration at game start comes before ranked registration, which an
        // ordinary game skips.
        if (s.bMigrateOnGameStart)
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_MIGRATING_PREGAME);
        else if (s.bUseRankedLobbies)
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_REGISTERING);
        else
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_INITIALISING_GAME);
    }
    else if (s.bJoiningGameInProgress)
    {
        // Ranked games cannot be joined while running, so the join ends here with the kick reason.
        if (s.bUseRankedLobbies)
            Kelto_Lobby_System::Terminate(KELTO_NDR_SERVERKICK);
        else
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_INITIALISING_GAME);
    }
    else
        KELTO_ASSERT(false, "Unhandled logic for starting game");
}

// The host first waits for its remote members, then completes its own registration. A client
// registers itself and follows the host's game state. Both share the 20 seconds set on entry.
void StepRegistering(f32 fFrameTime)
{
    Kelto_LobbySystem_Statics& s = S();
    if (!s.pxLobby)
    {
        KELTO_ASSERT(s.pxLobby, "no lobby");
        return;
    }
    if (Kelto_Lobby_System::IsHost())
    {
        // IDs are collected first and removed afterwards, so the player list does not change while
        // it is being walked.
        u32 auUnregistered[KELTO_LOBBY_MAX_PLAYERS];
        u32 uNumUnregistered = 0;
        for (u32 u = 0; u < s.pxLobby->GetNumPlayers() && uNumUnregistered < KELTO_LOBBY_MAX_PLAYERS; ++u)
        {
            const Kelto_Lobby_Player* pxPlayer = s.pxLobby->GetPlayer(u);
            if (!pxPlayer->IsLocal() && !pxPlayer->GetData().ucRegistered)
                auUnregistered[uNumUnregistered++] = pxPlayer->GetClientID();
        }
        KELTO_ASSERT(uNumUnregistered < KELTO_LOBBY_MAX_PLAYERS, "lobby has more players than max");
        if (uNumUnregistered > 0)
        {
            s.fStateTimeout -= fFrameTime;
            // The time-out starts at 20, so members have about 10 seconds to register before they
            // are kicked. The remaining 10 are left for the host's own registration.
            if (s.fStateTimeout > 10.0f)
                return;
            for (u32 u = 0; u < uNumUnregistered; ++u)
                Kelto_LobbySystem_RemovePlayer(auUnregistered[u], KELTO_RSDR_KICKED);
            return;
        }
        if (API())
            API()->UpdateRegistration();
        // The host goes by this flag, set through SetLocalPlayerRegistered, and not by the result
        // of UpdateRegistration. The return keeps the time-out code at the end from running after
        // the state change.
        if (s.bLocalPlayerRegistered)
        {
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_INITIALISING_GAME);
            return;
        }
    }
    else
    {
        // A true result ends the attempt, for better or worse: without the registered flag the
        // client leaves. On success its status is marked dirty so that the host can learn of it.
        if (API() && API()->UpdateRegistration())
        {
            if (!s.bLocalPlayerRegistered)
            {
                Kelto_Lobby_System::Terminate(KELTO_NDR_TIMEOUT);
                return;
            }
            s.bClientStatusDirty = true;
        }
        // The host's game state moves the client on, even if its own registration has not reported
        // back.
        if (s.pxLobby->GetGameState() == KELTO_LOBBY_GAMESTATE_INITIALISING)
        {
            Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_INITIALISING_GAME);
            return;
        }
    }
    s.fStateTimeout -= fFrameTime;
    if (s.fStateTimeout <= 0.0f)
        Kelto_Lobby_System::Terminate(KELTO_NDR_TIMEOUT);
}

// Both roles need the game address to be ready. The host also waits for every player to have a
// GUID assigned, apart from stalled ones, and a client waits for the host to publish Starting or
// Playing.
void StepInitialisingGame(f32 fFrameTime)
{
    Kelto_LobbySystem_Statics& s = S();
    s.fStateTimeout -= fFrameTime;
    const bool bExpired = s.fStateTimeout <= 0.0f;
    // Once ready, it stays so until the state is entered again, and the API is not asked any more.
    if (!s.bGameAddressReady && API())
        s.bGameAddressReady = API()->IsGameAddressReady();
    // A migrated game is already under way, so it goes straight to playing and skips the starting
    // state with its counters.
    if (s.bMigratingGame)
        s.eStateAfterInitialising = KELTO_LOBBY_STATE_PLAYING_GAME;
    if (!s.pxLobby)
        return;
    if (Kelto_Lobby_System::IsHost())
    {
        // Entering the state cleared the address. Only a client is expected to have one filled in.
        KELTO_ASSERT(s.acGameAddress[0] == 0, "Platform code has set the game address on host");
        u32 auMissing[KELTO_LOBBY_MAX_PLAYERS];
        u32 uNumMissing = 0;
        u32 uNumStalled = 0;
        for (u32 u = 0; u < s.pxLobby->GetNumPlayers() && uNumMissing < KELTO_LOBBY_MAX_PLAYERS; ++u)
        {
            const Kelto_Lobby_Player* pxPlayer = s.pxLobby->GetPlayer(u);
            if (pxPlayer->GetData().ucGUIDAssigned)
                continue;
            auMissing[uNumMissing++] = pxPlayer->GetClientID();
            uNumStalled += IsMemberStalled(pxPlayer->GetClientID()) ? 1u : 0u;
        }
        // Waits while at least one missing player is still responsive. With 3 missing and 1
        // stalled the host waits; with 2 missing and both stalled it goes on. Expiry ends the wait
        // in either case.
        if (uNumMissing > 0 && !bExpired && uNumStalled < uNumMissing)
            return;
        if (s.bGameAddressReady && !bExpired && uNumMissing > 0)
        {
            // Only stalled members are missing: the start goes on, and each has the join time of a
            // member who joins the running game; its lobby connection's time-out ends it if it stays away.
            for (u32 u = 0; u < uNumMissing; ++u)
            {
                Kelto_LobbySystem_Log("Not waiting for player with ID %i: its lobby connection is silent (stalled); "
                                      "it may join the running game\n",
                                      (int)auMissing[u]);
                // Looked up again by ID, and the result may be null. The timer set here is counted
                // down by StepPlayingGame, which removes the player when it runs out.
                if (Kelto_Lobby_Player* pxPlayer = s.pxLobby->FindPlayerByClientID(auMissing[u]))
                    pxPlayer->SetJoinTimer(KELTO_LOBBY_JOIN_TIMER_SECONDS);
            }
            Kelto_Lobby_System::ChangeState(s.eStateAfterInitialising);
        }
        else if (s.bGameAddressReady)
        {
            for (u32 u = 0; u < uNumMissing; ++u)
            {
                Kelto_LobbySystem_Log(
                    "Disconnecting player with ID %i due to not connecting during the initialization state\n",
                    (int)auMissing[u]);
                Kelto_LobbySystem_RemovePlayer(auMissing[u], KELTO_RSDR_TIMEOUT);
            }
            Kelto_Lobby_System::ChangeState(s.eStateAfterInitialising);
        }
        else if (bExpired)
            Kelto_Lobby_System::Terminate(KELTO_NDR_TIMEOUT);
        return;
    }
    // A client moves on only at the host's word, since its own address may be ready earlier.
    const u8 ucGameState = s.pxLobby->GetGameState();
    if (s.bGameAddressReady &&
        (ucGameState == KELTO_LOBBY_GAMESTATE_STARTING || ucGameState == KELTO_LOBBY_GAMESTATE_PLAYING))
    {
        KELTO_ASSERT(!(ucGameState == KELTO_LOBBY_GAMESTATE_STARTING &&
                       s.eStateAfterInitialising == KELTO_LOBBY_STATE_PLAYING_GAME),
                     "Host requesting start but client attempting to skip (expecting in-game migration?)");
        Kelto_Lobby_System::ChangeState(s.eStateAfterInitialising);
    }
    else if (s.bJoiningGameInProgress && bExpired)
        Kelto_Lobby_System::Terminate(KELTO_NDR_TIMEOUT);
}

// Waits for the history write begun on entry and for the API to report the game started. Without
// an API neither can succeed, so the 30-second time-out ends the attempt.
void StepStartingGame(f32 fFrameTime)
{
    Kelto_LobbySystem_Statics& s = S();
    s.fStateTimeout -= fFrameTime;
    if (IsHistoryWriteComplete() && API() && API()->IsGameStarted())
        Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PLAYING_GAME);
    else if (s.fStateTimeout <= 0.0f)
        Kelto_Lobby_System::Terminate(KELTO_NDR_TIMEOUT);
}

// Only the host has work here. It counts down the join time of players without an assigned GUID
// and removes those who run out. Collecting the IDs first keeps the list stable during the walk.
void StepPlayingGame(f32 fFrameTime)
{
    Kelto_LobbySystem_Statics& s = S();
    if (!Kelto_Lobby_System::IsHost() || !s.pxLobby)
        return;
    // Players who joined a running game have their join time to reach it.
    u32 auLate[KELTO_LOBBY_MAX_PLAYERS];
    u32 uNumLate = 0;
    for (u32 u = 0; u < s.pxLobby->GetNumPlayers(); ++u)
    {
        Kelto_Lobby_Player* pxPlayer = s.pxLobby->GetPlayer(u);
        if (pxPlayer->GetData().ucGUIDAssigned)
            continue;
        pxPlayer->SetJoinTimer(pxPlayer->GetJoinTimer() - fFrameTime);
        // Strictly below zero: 0.05 seconds left and a step of 0.1 gives -0.05 and the player is
        // late, while exactly 0 lasts one more step.
        if (pxPlayer->GetJoinTimer() < 0.0f)
            auLate[uNumLate++] = pxPlayer->GetClientID();
    }
    for (u32 u = 0; u < uNumLate; ++u)
        Kelto_LobbySystem_RemovePlayer(auLate[u], KELTO_RSDR_KICKED);
}

// Leaves for the post-game in any case, at the latest after 60 seconds. A time-out differs only in
// the error code it leaves behind, which later makes CanReturnToLobby fail.
void StepEndingGame(f32 fFrameTime)
{
    Kelto_LobbySystem_Statics& s = S();
    s.fStateTimeout -= fFrameTime;
    bool bEnded = IsHistoryWriteComplete() && API() && API()->IsGameEnded();
    if (!bEnded && s.fStateTimeout <= 0.0f)
    {
        // The game is over either way; the error code keeps this lobby from returning.
        s.iErrorCode = KELTO_NDR_TIMEOUT;
        bEnded = true;
    }
    if (bEnded)
    {
        // Reset for the next game, so from the post-game on GetGameCompletionStatus no longer
        // tells how this one ended.
        s.iGameCompletionStatus = KELTO_LOBBY_GAME_COMPLETION_UNSET;
        Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_POST_GAME);
    }
}

// Passes through two gates in order: first the other side must be out of the game, then the
// project must have called LeavePostGameState. The outcome is a return to the lobby or
// termination.
void StepPostGame(f32 fFrameTime)
{
    Kelto_LobbySystem_Statics& s = S();
    // Happens once per game. Marking the status dirty is what lets the host see that this player
    // is out, and the host waits for just that.
    if (s.bLocalPlayerInGame)
    {
        s.bLocalPlayerInGame = false;
        s.bClientStatusDirty = true;
    }
    // The time-out runs only once the project has released the post-game.
    if (s.bFinishedPostGameState)
        s.fStateTimeout -= fFrameTime;
    const bool bTimedOut = s.bFinishedPostGameState && s.fStateTimeout <= 0.0f;
    const bool bHost = Kelto_Lobby_System::IsHost();
    if (bHost)
    {
        bool bPlayersInGame = false;
        for (u32 u = 0; s.pxLobby && u < s.pxLobby->GetNumPlayers(); ++u)
            bPlayersInGame = bPlayersInGame || s.pxLobby->GetPlayer(u)->GetData().ucInGame;
        if (bPlayersInGame && !bTimedOut)
        {
            if (!(s.ucPostGameLogged & POSTGAME_LOGGED_HOST_WAITING))
                Kelto_LobbySystem_Log("Post Game: Host Waiting for Clients...\n");
            s.ucPostGameLogged |= POSTGAME_LOGGED_HOST_WAITING;
            return;
        }
        // Still true here means the time-out let the host through. It goes on without the late
        // clients.
        if (bPlayersInGame)
        {
            Kelto_LobbySystem_Log("Post Game: Host timed out waiting for Client(s)\n");
            KELTO_ASSERT(false, "Post Game: Host timed out waiting for Client(s)");
        }
    }
    else
    {
        if (!IsHostBack() && !bTimedOut)
        {
            if (!(s.ucPostGameLogged & POSTGAME_LOGGED_CLIENT_WAITING))
                Kelto_LobbySystem_Log("Post Game: Client Waiting for Host...\n");
            s.ucPostGameLogged |= POSTGAME_LOGGED_CLIENT_WAITING;
            return;
        }
        if (!IsHostBack())
        {
            Kelto_LobbySystem_Log("Post Game: Client timed out waiting for Host\n");
            KELTO_ASSERT(false, "Post Game: Client timed out waiting for Host");
        }
    }
    const bool bReturn = CanReturnToLobby();
    if (!(s.ucPostGameLogged & POSTGAME_LOGGED_PROJECT_FLAG))
        Kelto_LobbySystem_Log("Post Game: waiting for project flag\n");
    s.ucPostGameLogged |= POSTGAME_LOGGED_PROJECT_FLAG;
    // Publishing Invalid is what makes IsHostBack true for the clients. It comes after the wait
    // for players, but before the project flag, so clients need not wait for the host's project
    // code.
    if (Kelto_Lobby_System::GetGameState() != KELTO_LOBBY_GAMESTATE_INVALID)
        SetGameStateOnHost(KELTO_LOBBY_GAMESTATE_INVALID);
    if (!s.bFinishedPostGameState)
        return;
    Kelto_LobbySystem_Log("Postgame finished (As %s)\n", bHost ? "Host" : "Client");
    // CanReturnToLobby can also fail without an error, for instance in ranked play; the code
    // passed on is then 0.
    if (bReturn)
        Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_RETURNING_TO_LOBBY);
    else
        Kelto_Lobby_System::Terminate(s.iErrorCode);
}

// Needs both the host to be back and the API to have finished returning, within 10 seconds. The
// host publishes Invalid before it enters the pre-game state.
void StepReturningToLobby(f32 fFrameTime)
{
    Kelto_LobbySystem_Statics& s = S();
    s.fStateTimeout -= fFrameTime;
    if (IsHostBack() && API() && API()->IsReturnedToLobby())
    {
        SetGameStateOnHost(KELTO_LOBBY_GAMESTATE_INVALID);
        Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PRE_GAME);
    }
    else if (s.fStateTimeout <= 0.0f)
        Kelto_Lobby_System::Terminate(KELTO_NDR_TIMEOUT);
}
} // namespace

// Drops a member from the lobby, tells the others and closes its connection. Returns false, with
// nothing sent, if there is no lobby or the lobby did not remove the ID. Without a host socket
// just the lobby entry goes.
bool Kelto_LobbySystem_RemovePlayer(u32 uClientID, u32 uSocketReason)
{
    Kelto_LobbySystem_Statics& s = S();
    if (!s.pxLobby || !s.pxLobby->RemovePlayer(uClientID, uSocketReason))
        return false;
    if (s.pxHostSocket)
    {
        Kelto_Lobby_RemovePlayer xRemove;
        xRemove.uClientID = uClientID;
        u8 aucData[Kelto_Lobby_RemovePlayer::kuSize];
        xRemove.Write(aucData);
        const Kelto_ReliableSocket_ConnectionID xID(uClientID);
        // The removed member is left out of the message; it learns of the removal from the
        // disconnect and its reason.
        s.pxHostSocket->SendToAllExcept(KELTO_MSG_LOBBY_REMOVE_PLAYER, sizeof(aucData), aucData, xID);
        s.pxHostSocket->Disconnect(xID, uSocketReason);
    }
    return true;
}

// Prepares time-outs and flags for the state being entered, and the host publishes the matching
// game state. The step functions count on these values, so a new timed state needs its
// fStateTimeout set here.
void Kelto_LobbySystem_EnterGameCycleState(u32 eState)
{
    Kelto_LobbySystem_Statics& s = S();
    const bool bHost = Kelto_Lobby_System::IsHost();
    switch (eState)
    {
    case KELTO_LOBBY_STATE_MIGRATING_GAME:
        KELTO_ASSERT(Kelto_Lobby_System::GetGameState() == KELTO_LOBBY_GAMESTATE_MIGRATING_GAME,
                     "ExecuteHostMigrationState_Starting should have set this for everyone");
        KELTO_ASSERT(s.bMigratingGame, "s_bMigratingGame");
        break;
    case KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS:
        KELTO_ASSERT(bHost || s.bJoiningGameInProgress, "Only host should be in this state");
        s.fStateTimeout = 10.0f;
        break;
    case KELTO_LOBBY_STATE_REGISTERING:
        s.fStateTimeout = 20.0f;
        SetGameStateOnHost(KELTO_LOBBY_GAMESTATE_REGISTERING);
        break;
    case KELTO_LOBBY_STATE_INITIALISING_GAME:
        // The host always waits for every player's game connection.
        s.bGameAddressReady = false;
        s.fStateTimeout = 30.0f;
        // Drops the address of an earlier game; the host's step asserts that it stays empty.
        s.acGameAddress[0] = 0;
        if (!s.pxLobby)
        {
            KELTO_ASSERT(s.pxLobby, "s_pxLobby");
            break;
        }
        // Clears the marks that the host's step waits on. A client joining a running game keeps
        // them as they are. The argument is true only on a host that is not migrating a game.
        if (bHost || !s.bJoiningGameInProgress)
            s.pxLobby->ResetGUIDAssigned(bHost && !s.bMigratingGame);
        SetGameStateOnHost(KELTO_LOBBY_GAMESTATE_INITIALISING);
        break;
    case KELTO_LOBBY_STATE_STARTING_GAME:
        s.fStateTimeout = 30.0f;
        SetGameStateOnHost(KELTO_LOBBY_GAMESTATE_STARTING);
        s.iGameCompletionStatus = KELTO_LOBBY_GAME_COMPLETION_UNSET;
        // A hosted game is counted as started too, which keeps hosted at or below started, as
        // CompletedGame asserts.
        if (Kelto_GameCompletionHistory* pxHistory = History())
        {
            if (bHost)
                pxHistory->IncrementGamesHosted();
            pxHistory->IncrementGamesStarted();
        }
        WriteHistory();
        break;
    case KELTO_LOBBY_STATE_PLAYING_GAME:
        s.fClientStatusTimer = 0.0f;
        SetGameStateOnHost(KELTO_LOBBY_GAMESTATE_PLAYING);
        // Reads both flags before the lines below clear them, so the order matters. Clearing
        // bFinishedPostGameState arms the next post-game, which then waits for a new
        // LeavePostGameState call.
        KELTO_ASSERT(s.bFinishedPostGameState || s.bMigratingGame, "LeavePostGameState() was not called");
        s.bFinishedPostGameState = false;
        s.bMigratingGame = false;
        s.bLocalPlayerReady = false;
        s.bLocalPlayerInGame = true;
        s.bClientStatusDirty = true;
        break;
    case KELTO_LOBBY_STATE_ENDING_GAME:
        s.bMigratingGame = false;
        // The state being left is still in eLobbyState at this point, so that field must be
        // updated after this function has run. After a dead host the status is filled in here,
        // because the assertion below demands one.
        if (s.eLobbyState == KELTO_LOBBY_STATE_MIGRATING_DEADHOST)
            s.iGameCompletionStatus = KELTO_LOBBY_GAME_COMPLETION_COMPLETED;
        KELTO_ASSERT(s.iGameCompletionStatus != KELTO_LOBBY_GAME_COMPLETION_UNSET,
                     "Project code needs to call Kelto_Lobby_System::CompletedGame() before calling "
                     "Kelto_Lobby_System::EndGame()");
        if (bHost && s.pxLobby)
        {
            // The round goes up before Ending is published, so the two are seen together. If round
            // 3 becomes 4, a machine that joined in round 3 finds a mismatch and knows that the
            // host is still ending.
            s.pxLobby->IncrementRound();
            s.pxLobby->SetGameState(KELTO_LOBBY_GAMESTATE_ENDING);
        }
        s.fStateTimeout = 60.0f;
        if (API())
            API()->EndGame();
        WriteHistory();
        s.bGameAddressReady = false;
        break;
    case KELTO_LOBBY_STATE_POST_GAME:
        // Set now but not counted down until the project releases the post-game, so a long results
        // screen does not use it up.
        s.fStateTimeout = 15.0f;
        s.ucPostGameLogged = 0;
        break;
    case KELTO_LOBBY_STATE_RETURNING_TO_LOBBY:
        s.fStateTimeout = 10.0f;
        s.bLocalPlayerReady = false;
        // Back in the lobby, this machine is an ordinary member, and the next start must not be
        // taken for a join in progress.
        s.bJoiningGameInProgress = false;
        s.bClientStatusDirty = true;
        break;
    default: break;
    }
}

// Runs the one step that belongs to the current state; a change of state made there takes effect
// on the next call. States outside the game cycle are ignored.
void Kelto_LobbySystem_StepGameCycle(f32 fFrameTime)
{
    switch (S().eLobbyState)
    {
    case KELTO_LOBBY_STATE_MIGRATING_GAME: Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_INITIALISING_GAME); break;
    case KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS: StepWaitingForPlayers(fFrameTime); break;
    case KELTO_LOBBY_STATE_REGISTERING: StepRegistering(fFrameTime); break;
    case KELTO_LOBBY_STATE_INITIALISING_GAME: StepInitialisingGame(fFrameTime); break;
    case KELTO_LOBBY_STATE_STARTING_GAME: StepStartingGame(fFrameTime); break;
    case KELTO_LOBBY_STATE_PLAYING_GAME: StepPlayingGame(fFrameTime); break;
    case KELTO_LOBBY_STATE_ENDING_GAME: StepEndingGame(fFrameTime); break;
    case KELTO_LOBBY_STATE_POST_GAME: StepPostGame(fFrameTime); break;
    case KELTO_LOBBY_STATE_RETURNING_TO_LOBBY: StepReturningToLobby(fFrameTime); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// What the project calls

bool Kelto_Lobby_System::CanStartGame()
{
    const Kelto_LobbySystem_Statics& s = S();
    // A lobby without teams cannot start, and neither can one outside the pre-game state.
    if (!s.pxLobby || s.pxLobby->GetNumTeams() == 0 || s.eLobbyState != KELTO_LOBBY_STATE_PRE_GAME)
        return false;
    if (!IsHost())
        return s.bJoiningGameInProgress;
    // A dedicated server may start with empty teams, so it skips the check below.
    if (s.bHostingDedicatedServer)
        return true;
    // Every team needs at least one player: with 4 in team 0 and none in team 1 the answer is
    // false.
    for (u8 uc = 0; uc < s.pxLobby->GetNumTeams(); ++uc)
        if (s.pxLobby->GetNumPlayersForTeam(uc) == 0)
            return false;
    return true;
}

void Kelto_Lobby_System::RequestStartGame()
{
    const Kelto_LobbySystem_Statics& s = S();
    if (!((IsHost() || s.bJoiningGameInProgress) && s.eLobbyState == KELTO_LOBBY_STATE_PRE_GAME))
    {
        KELTO_ASSERT(false, "only valid on host or client joining game in progress from pre-game state");
        return;
    }
    KELTO_ASSERT(CanStartGame(), "starting team game with an empty team. This should be prevented by project code. "
                                 "Non-debug builds will fail to start.");
    ChangeState(KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS);
}

// Takes effect only while playing. During a dead-host migration the call is ignored, and the
// ending state follows after the migration. CompletedGame has to be called first, or entering the
// ending state asserts.
void Kelto_Lobby_System::EndGame()
{
    const Kelto_LobbySystem_Statics& s = S();
    Kelto_LobbySystem_Log("EndGame Called\n");
    if (!s.pxLobby)
    {
        KELTO_ASSERT(s.eLobbyState == KELTO_LOBBY_STATE_INVALID, "unexpected state");
        return;
    }
    if (s.eLobbyState == KELTO_LOBBY_STATE_MIGRATING_DEADHOST)
    {
        Kelto_LobbySystem_Log("Already migrating so ignoring EndGame call (OK).\n");
        Kelto_LobbySystem_Log(
            "Already Migrating - Ignoring EndGame call (EndGame state should occur after migration)\n");
        return;
    }
    if (s.eLobbyState == KELTO_LOBBY_STATE_PLAYING_GAME)
    {
        ChangeState(KELTO_LOBBY_STATE_ENDING_GAME);
        return;
    }
    KELTO_ASSERTF(false, "unexpected state %d", (int)s.eLobbyState);
}

// Opens the gate that StepPostGame waits at and lets its time-out run. The wish to start the next
// game at once is kept on the host and dropped on a client.
void Kelto_Lobby_System::LeavePostGameState(bool bStartNextGameImmediately)
{
    Kelto_LobbySystem_Statics& s = S();
    s.bFinishedPostGameState = true;
    s.bStartNextGameImmediately = bStartNextGameImmediately && IsHost();
}

// Call it before EndGame: the counter raised here goes out with the history write made on entering
// the ending state. False records the status but counts nothing.
void Kelto_Lobby_System::CompletedGame(bool bCompleted)
{
    Kelto_LobbySystem_Statics& s = S();
    if (!s.bInitialised)
        return;
    if (bCompleted)
    {
        if (Kelto_GameCompletionHistory* pxHistory = History())
        {
            pxHistory->IncrementGamesCompleted();
            KELTO_ASSERT(pxHistory->GetNumGamesCompleted() <= pxHistory->GetNumGamesStarted(),
                         "Invalid number of games completed/started");
            KELTO_ASSERT(pxHistory->GetNumGamesHosted() <= pxHistory->GetNumGamesStarted(),
                         "Invalid number of games hosted/started");
        }
    }
    s.iGameCompletionStatus = bCompleted ? KELTO_LOBBY_GAME_COMPLETION_COMPLETED : KELTO_LOBBY_GAME_COMPLETION_NOT_COMPLETED;
}

s32 Kelto_Lobby_System::GetGameCompletionStatus() { return S().iGameCompletionStatus; }

// Counts a game as started earlier than IsGameRunning does: during initialisation it is already
// true once the game address is ready.
bool Kelto_Lobby_System::HasGameStarted()
{
    switch (S().eLobbyState)
    {
    case KELTO_LOBBY_STATE_INITIALISING_GAME: return S().bGameAddressReady;
    case KELTO_LOBBY_STATE_STARTING_GAME:
    case KELTO_LOBBY_STATE_PLAYING_GAME: return true;
    default: return false;
    }
}

bool Kelto_Lobby_System::IsGameRunning()
{
    return S().eLobbyState == KELTO_LOBBY_STATE_STARTING_GAME || S().eLobbyState == KELTO_LOBBY_STATE_PLAYING_GAME;
}

// Looks at the game state published by the host, not at the local state, so it can be true for a
// client that is still in the pre-game.
bool Kelto_Lobby_System::IsGameInProgress() { return S().pxLobby && S().pxLobby->GetGameState() != 0; }

// Checks the given state, or the current one if the pointer is null. Settled means no lobby,
// pre-game or playing; the steps in between are transitions.
bool Kelto_Lobby_System::IsSettledState(const u32* peState)
{
    const u32 eState = peState ? *peState : S().eLobbyState;
    return eState == KELTO_LOBBY_STATE_INVALID || eState == KELTO_LOBBY_STATE_PRE_GAME ||
           eState == KELTO_LOBBY_STATE_PLAYING_GAME;
}

bool Kelto_Lobby_System::IsPostGameFinished() { return S().bFinishedPostGameState; }

// Changes are accepted only with no lobby, or one that is terminating, and with no search under
// way. Registration and the return to the lobby both depend on the flag, so it must not change in
// mid-cycle.
void Kelto_Lobby_System::SetUseRankedLobbies(bool bRanked)
{
    Kelto_LobbySystem_Statics& s = S();
    if (!((s.eLobbyState == KELTO_LOBBY_STATE_INVALID || s.eLobbyState == KELTO_LOBBY_STATE_TERMINATING) &&
          (s.eSearchState == KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING ||
           s.eSearchState == KELTO_LOBBY_SEARCHSTATE_SEARCH_COMPLETE)))
    {
        KELTO_ASSERT(false, "must choose ranked/unranked before doing anything else");
        return;
    }
    s.bUseRankedLobbies = bRanked;
}

// Refused until the lobby is gone, because the post-game still reads the code to choose between
// returning and terminating.
void Kelto_Lobby_System::ClearError()
{
    Kelto_LobbySystem_Statics& s = S();
    if (s.eLobbyState != KELTO_LOBBY_STATE_INVALID)
    {
        KELTO_ASSERT(false, "Should only call this to clear error after the lobby has terminated");
        return;
    }
    s.iErrorCode = 0;
}

void Kelto_Lobby_System::SetReturnToLobbyAfterGame(bool bReturn) { S().bReturnToLobbyAfterGame = bReturn; }

// States the intention only. CanReturnToLobby also looks at errors, the last disconnect and
// whether a lobby exists, so the return may still fail.
bool Kelto_Lobby_System::IsReturningToLobbyAfterGame()
{
    return S().bReturnToLobbyAfterGame && !S().bUseRankedLobbies && !S().bLeaveAfterGame;
}

void Kelto_Lobby_System::SetLocalPlayerRegistered(bool bRegistered) { S().bLocalPlayerRegistered = bRegistered; }
bool Kelto_Lobby_System::IsLocalPlayerInGame() { return S().bLocalPlayerInGame; }

// A null address is stored as an empty one, and a long one is cut to fit, always terminated. It
// does not touch bGameAddressReady, which follows the API.
void Kelto_Lobby_System::SetGameAddress(const char* szAddress)
{
    std::snprintf(S().acGameAddress, sizeof(S().acGameAddress), "%s", szAddress ? szAddress : "");
}

const char* Kelto_Lobby_System::GetGameAddress() { return S().acGameAddress; }
bool Kelto_Lobby_System::IsGameAddressReady() { return S().bGameAddressReady; }
