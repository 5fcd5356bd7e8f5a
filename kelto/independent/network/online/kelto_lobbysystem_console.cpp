/*
 * Exposes the lobby system to the command console and draws its on-screen debug text.
 * RegisterConsoleCommands walks static tables of names and function pointers and binds the address
 * of a table entry to a shared runner, so one runner serves a whole family of commands. Answers
 * leave as printed text, while the returned bool tells the console whether the command was
 * accepted. Variables are registered as pointers into the shared lobby statics, which is also
 * where PrintDebug reads most of its values. Because handlers hold pointers to table entries and
 * bindings, those must stay in static storage.
 */
#include <cstdio>
#include <cstring>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_callback.h"
#include "kelto/independent/interface/kelto_commandconsole_cmd.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_friendslist.h"
#include "kelto/independent/network/online/kelto_gamecompletionhistory.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbyapi.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_matchmaking.h"
#include "kelto/independent/network/online/kelto_lobbysystem_internal.h"
#include "kelto/pc/core/kelto_platform_multithread.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"

namespace
{
Kelto_LobbySystem_Statics& S() { return Kelto_LobbySystem_GetStatics(); }

void PrintBool(bool b) { Kelto_CommandConsole::Printf("%s", b ? "1" : "0"); }

// A query without a parameter: prints "1" or "0".
struct Query
{
    // Serves as the registration name as well, so renaming an entry renames the console command.
    const char16_t* pwcName;
    // A plain function pointer, so a table lambda must not capture anything.
    bool (*pfnTest)();
};

// Help is accepted with true but prints nothing, and the test is not run. pxQuery comes from the
// bound functor and is dereferenced without a check, so a binding must always point at a live
// Query.
bool RunQuery(bool bHelp, const Query* pxQuery)
{
    if (!bHelp)
        PrintBool(pxQuery->pfnTest());
    return true;
}

// Registered handlers keep the addresses of these entries, so the array has to outlive the
// commands. Order has no meaning here, unlike in s_axPlayerCommands.
const Query s_axQueries[] = {
    {u"Network.Lobby.IsStartingGame", [] { return Kelto_Lobby_System::IsStartingGame(); }},
    {u"Network.Lobby.IsEndingGame", [] { return Kelto_Lobby_System::IsEndingGame(); }},
    {u"Network.Lobby.IsReturningToLobby", [] { return Kelto_Lobby_System::IsReturningToLobbyAfterGame(); }},
    {u"Network.Lobby.IsCreating", [] { return Kelto_Lobby_System::IsCreating(); }},
    {u"Network.Lobby.IsJoining", [] { return Kelto_Lobby_System::IsJoining(); }},
    {u"Network.Lobby.IsPreGame", [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_PRE_GAME; }},
    {u"Network.Lobby.IsSearchComplete",
     [] { return Kelto_Lobby_System::GetSearchState() == KELTO_LOBBY_SEARCHSTATE_SEARCH_COMPLETE; }},
    {u"Network.Lobby.IsMigrating", [] { return Kelto_Lobby_System::IsMigrating(); }},
    {u"Network.Lobby.IsError", [] { return Kelto_Lobby_System::GetErrorCode() != 0; }},
    {u"Network.Lobby.IsTerminating", [] { return Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_TERMINATING; }},
    {u"Network.Lobby.IsNull", [] { return Kelto_Lobby_System::GetLobby() == nullptr; }},
    {u"Network.Lobby.IsHost", [] { return Kelto_Lobby_System::IsHost(); }},
    {u"Network.Lobby.IsJoiningGameInProgress", [] { return Kelto_Lobby_System::IsJoiningGameInProgress(); }},
};
// Kept outside s_axQueries and registered on its own, after Network.Lobby.InviteFriends, through
// the same RunQuery.
const Query s_xCanInviteFriends = {u"Network.Lobby.CanInviteFriends",
                                   [] { return Kelto_Lobby_System::CanInviteFriends(); }};

// A per-player command: the lobby player at the index, or nothing printed.
typedef void (*PlayerAction)(Kelto_Lobby_Player* pxPlayer, u32 uIndex);

// Binds a command name to the action that RunPlayerCommand calls once it has found the player. An
// action may therefore rely on a non-null player.
struct PlayerCommand
{
    const char16_t* pwcName;
    PlayerAction pfnAction;
};

// The index is the command's parameter and counts over the whole lobby. Help, a missing parameter
// and an index for which GetPlayer gives no player all return false with nothing printed, so a
// menu can tell an empty slot from an answer of "0".
bool RunPlayerCommand(unsigned uIndex, bool bNoParameter, bool bHelp, const PlayerCommand* pxCommand)
{
    if (bHelp || bNoParameter)
        return false;
    Kelto_Lobby_Player* pxPlayer = Kelto_Lobby_System::GetPlayer(uIndex);
    if (!pxPlayer)
        return false;
    pxCommand->pfnAction(pxPlayer, uIndex);
    return true;
}

// Chat looks players up by net ID, so the first 8 bytes of the connect identity are copied into
// the ID's words. The memcpy avoids reading a byte array through a pointer to another type.
// Without a chat instance the answer is false.
bool IsTalking(const Kelto_Lobby_Player* pxPlayer)
{
    Kelto_NetPlayerID xID;
    std::memcpy(&xID.m_auWords[0], pxPlayer->GetData().aucConnectIdentity, 8);
    return Kelto_Chat::GetInstance() && Kelto_Chat::GetInstance()->IsPlayerTalking(xID);
}

// Position matters: s_axTeamCommands picks actions from here by number (0 to 4, 7, 9 and 10).
// Inserting or reordering entries would silently give team commands the wrong action, so add new
// ones at the end. Entry 7, for example, is IsPlayerTalking and backs IsPlayerTalkingTeam.
const PlayerCommand s_axPlayerCommands[] = {
    {u"Network.Lobby.GetPlayerName", [](Kelto_Lobby_Player* p, u32) { Kelto_CommandConsole::Printf_Wide(u"%s", p->GetName()); }},
    {u"Network.Lobby.IsPlayerReady", [](Kelto_Lobby_Player* p, u32) { PrintBool(p->IsReady()); }},
    {u"Network.Lobby.IsPlayerInGame", [](Kelto_Lobby_Player* p, u32) { PrintBool(p->GetData().ucInGame != 0); }},
    {u"Network.Lobby.IsPlayerNotReady", [](Kelto_Lobby_Player* p, u32) { PrintBool(!p->IsReady()); }},
    {u"Network.Lobby.IsPlayerAFriend", [](Kelto_Lobby_Player* p, u32) { PrintBool(Kelto_FriendsList::IsPlayerAFriend(p)); }},
    {u"Network.Lobby.IsPlayerBlocked", [](Kelto_Lobby_Player* p, u32) { PrintBool(Kelto_FriendsList::IsPlayerBlocked(p)); }},
    {u"Network.Lobby.IsPlayerMuted", [](Kelto_Lobby_Player* p, u32) { PrintBool(p->IsMuted()); }},
    {u"Network.Lobby.IsPlayerTalking", [](Kelto_Lobby_Player* p, u32) { PrintBool(IsTalking(p)); }},
    {u"Network.Lobby.IsPlayerHost",
     [](Kelto_Lobby_Player* p, u32) { PrintBool(p->GetClientID() == p->GetLobby()->GetHostClientID()); }},
    {u"Network.Lobby.DoPlayerListAction",
     [](Kelto_Lobby_Player*, u32 u) {
         // With no lobby API instance the action does nothing, yet RunPlayerCommand still returns
         // true because the player was found.
         if (Kelto_LobbyAPI::GetInstance())
             Kelto_LobbyAPI::GetInstance()->DoPlayerListAction(u);
     }},
    {u"Network.Lobby.IsPlayerMicAttached",
     [](Kelto_Lobby_Player* p, u32) { PrintBool(p->GetData().xChatStatus.ucMicrophoneAttached != 0); }},
};

// The per-team commands: the i-th member of team t.
struct TeamCommand
{
    // A narrow-character prefix, not the full command name: RegisterTeamCommands appends the team
    // number and widens the result.
    const char* szName;
    PlayerAction pfnAction;
};

// Must stay below s_axPlayerCommands, because its initialisers read that array's entries. Reusing
// those actions keeps the team form and the plain form of a command giving the same answer for the
// same player.
const TeamCommand s_axTeamCommands[] = {
    {"Network.Lobby.GetPlayerNameTeam", s_axPlayerCommands[0].pfnAction},
    {"Network.Lobby.IsPlayerReadyTeam", s_axPlayerCommands[1].pfnAction},
    {"Network.Lobby.IsPlayerInGameTeam", s_axPlayerCommands[2].pfnAction},
    {"Network.Lobby.IsPlayerNotReadyTeam", s_axPlayerCommands[3].pfnAction},
    {"Network.Lobby.IsPlayerAFriendTeam", s_axPlayerCommands[4].pfnAction},
    {"Network.Lobby.IsPlayerTalkingTeam", s_axPlayerCommands[7].pfnAction},
    {"Network.Lobby.IsPlayerMutedTeam",
     [](Kelto_Lobby_Player* p, u32) {
         // Differs from the plain IsPlayerMuted, which asks the lobby player: this one asks chat
         // whether the net ID is muted locally. The ID is built from the connect identity in the
         // same way as in IsTalking.
         Kelto_NetPlayerID xID;
         std::memcpy(&xID.m_auWords[0], p->GetData().aucConnectIdentity, 8);
         PrintBool(Kelto_Chat::IsPlayerLocallyMuted(xID));
     }},
    {"Network.Lobby.IsMicAttachedTeam", s_axPlayerCommands[10].pfnAction},
    {"Network.Lobby.DoPlayerListActionTeam", s_axPlayerCommands[9].pfnAction},
};
// Doubles as the command number of the team name, one past the last valid index of
// s_axTeamCommands. With the 9 entries above, 0 to 8 are player commands and 9 is GetTeamName.
constexpr u32 NUM_TEAM_COMMANDS = sizeof(s_axTeamCommands) / sizeof(s_axTeamCommands[0]);

// The bound functor carries a single pointer, so the team and the command travel together in one
// of these.
struct TeamBinding
{
    u32 uTeam;
    u32 uCommand; // NUM_TEAM_COMMANDS: the team name
};
// Static because each registered handler keeps a pointer to its element. The extra column holds
// the binding for the team name.
TeamBinding s_axTeamBindings[KELTO_LOBBY_MAX_TEAMS][NUM_TEAM_COMMANDS + 1];

// Turns a member index within a team into a lobby player and runs the chosen action on it. Help, a
// missing parameter, no lobby, or a team or member that does not exist return false. The team
// comes from the binding, so the user types just the member index.
bool RunTeamCommand(unsigned uIndex, bool bNoParameter, bool bHelp, const TeamBinding* pxBinding)
{
    if (bHelp || bNoParameter)
        return false;
    Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    if (!pxLobby)
        return false;
    // RegisterTeamCommands keeps uTeam below KELTO_LOBBY_MAX_TEAMS.
    const u8 ucTeam = static_cast<u8>(pxBinding->uTeam);
    // Must be tested before s_axTeamCommands is indexed below, since this value lies one past that
    // array's end. The team name is also answered before the check on the number of teams.
    if (pxBinding->uCommand == NUM_TEAM_COMMANDS)
    {
        // A team without a name has nothing to print.
        const char16_t* pwcName = pxLobby->GetTeamName(ucTeam);
        // The name belongs to the team, not to a member, so the parameter is still required but 0
        // is the one index accepted.
        if (uIndex != 0 || !pwcName)
            return false;
        Kelto_CommandConsole::Printf_Wide(u"%s", pwcName);
        return true;
    }
    // Commands are registered for the maximum number of teams, while the current lobby may have
    // fewer. The team is tested first so that the member count is not asked for a team the lobby
    // lacks. With 2 teams, a command for team 2 stops here.
    if (pxLobby->GetNumTeams() <= ucTeam || uIndex >= pxLobby->GetNumPlayersForTeam(ucTeam))
        return false;
    Kelto_Lobby_Player* pxPlayer = pxLobby->GetTeamPlayer(ucTeam, uIndex);
    if (!pxPlayer)
        return false;
    // The action expects a lobby-wide index, as RunPlayerCommand passes, so the team-relative
    // uIndex is converted. DoPlayerListAction would otherwise act on a different player: member 0
    // of team 1 need not be lobby player 0.
    s_axTeamCommands[pxBinding->uCommand].pfnAction(pxPlayer, pxLobby->GetTeamPlayerIndex(ucTeam, uIndex));
    return true;
}

// ---------------------------------------------------------------------------
// Action commands

bool Cmd_RequestStartGame(bool bHelp)
{
    // True means that the request was made, not that the game will start: RequestStartGame returns
    // nothing, and turns the call down outside the pre-game state.
    if (!bHelp)
        Kelto_Lobby_System::RequestStartGame();
    return !bHelp;
}

bool Cmd_CanStartGame(bool bHelp)
{
    if (!bHelp)
        PrintBool(Kelto_Lobby_System::CanStartGame());
    return true;
}

bool Cmd_TestMigration(bool bHelp)
{
    // The short circuit keeps a help request from starting a migration; help therefore returns
    // false here.
    return !bHelp && Kelto_Lobby_System::StartTestMigration();
}

bool Cmd_ToggleReady(bool bHelp)
{
    if (!bHelp)
        Kelto_Lobby_System::ToggleReady();
    return true;
}

bool Cmd_LeaveLobby(bool bHelp)
{
    // Leaves with the client-quit reason, on a host as well as on a client. Asking for help must
    // not leave the lobby, hence the test comes first.
    return !bHelp && Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT);
}

bool Cmd_InviteFriends(bool bHelp) { return !bHelp && Kelto_Lobby_System::InviteFriends(); }

bool Cmd_OpenFriendsList(bool bHelp)
{
    if (!bHelp)
        Kelto_FriendsList::ShowFriendsGUI();
    return true;
}

// Without a parameter it prints the current setting, with one it changes it. SetUseRankedLobbies
// refuses a change while a lobby or a running search exists, and this command still returns true
// then, so query the value to see whether it took.
bool Cmd_UseRankedMatch(bool bValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        return true;
    if (bNoParameter)
        PrintBool(Kelto_Lobby_System::IsUsingRankedLobbies());
    else
        Kelto_Lobby_System::SetUseRankedLobbies(bValue);
    return true;
}

// Same pattern as Cmd_UseRankedMatch: no parameter reads the setting, a parameter writes it.
bool Cmd_AllowJoinInProgress(bool bValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        return true;
    if (bNoParameter)
        PrintBool(Kelto_Lobby_System::GetAllowJoinInProgress());
    else
        Kelto_Lobby_System::SetAllowJoinInProgress(bValue);
    return true;
}

// Flips the mute flag held by the lobby player, the one that IsPlayerMuted reports. Takes the
// lobby-wide index, not an index within a team.
bool Cmd_TogglePlayerMuted(unsigned uIndex, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
        return false;
    Kelto_Lobby_Player* pxPlayer = Kelto_Lobby_System::GetPlayer(uIndex);
    if (!pxPlayer)
        return false;
    pxPlayer->SetMuted(!pxPlayer->IsMuted());
    return true;
}

// Blocks the calling thread until the history write is complete, polling every 0.1 seconds.
bool Cmd_CompletionReset(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "DVS-build-only command to clear your completion stats. Blocking write to server.");
        return true;
    }
    Kelto_GameCompletionHistory* pxHistory = Kelto_GameCompletionHistory::GetInstance();
    KELTO_ASSERT(pxHistory, "GameCompletionHistory API not created yet");
    // Stands behind the assertion so that a missing instance ends in false rather than a null
    // dereference where assertions do not stop the program.
    if (!pxHistory)
        return false;
    // The reset has to come before StartWrite, so that the write is started with the counters
    // already cleared.
    pxHistory->Reset();
    pxHistory->StartWrite();
    while (!pxHistory->IsWriteComplete())
        Kelto_Thread_System::Sleep(0.1f, false);
    return true;
}

// A missing name is treated as a request for help and returns true. From then on false means the
// lobby system is not initialised, there is no lobby API, or the API turned the join down.
bool Cmd_JoinLobby(const char16_t* pwcText, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("%s", "joins the lobby specified as the argument to this command.");
        return true;
    }
    if (!Kelto_Lobby_System::IsInitialised())
    {
        Kelto_CommandConsole::Printf("%s", "Lobby system not initialised.");
        return false;
    }
    return Kelto_LobbyAPI::GetInstance() && Kelto_LobbyAPI::GetInstance()->JoinLobbyByName(pwcText);
}

// Accepts types 0 to 3; 4 and above are rejected before the local player is looked up. Help also
// returns false and prints nothing.
bool Cmd_SetLocalNATType(unsigned uType, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter || uType >= 4)
        return false;
    Kelto_Lobby_Player* pxLocal = Kelto_Lobby_System::GetLocalPlayer();
    if (!pxLocal)
        return false;
    pxLocal->SetNATType(uType);
    return true;
}

// A dedicated server's game server tells the server list whether joiners need a password
// (it keeps the flag only while it runs, so between lobbies this is what changes it).
void PublishPasswordState()
{
    // Call it after a successful SetPassword, because it publishes what HasPassword says at that
    // moment. On anything but a dedicated server host it does nothing.
    if (Kelto_Lobby_System::IsHostingDedicatedServer())
        Kelto_PC_SteamworksServer::SetPasswordProtected(Kelto_Lobby_System::HasPassword());
}

// Every path returns true; the outcome is told in the printed text alone. The server list is
// updated just when SetPassword accepted the change.
bool Cmd_ClearPassword(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Clear the password required for clients to connect");
        return true;
    }
    // Tested first so that a console without a password gets its own message instead of a report
    // of a password being cleared.
    if (!Kelto_Lobby_System::HasPassword())
    {
        Kelto_CommandConsole::Printf("%s", "no password to clear");
        return true;
    }
    if (Kelto_Lobby_System::SetPassword(u""))
    {
        Kelto_CommandConsole::Printf("%s", "password cleared");
        PublishPasswordState();
    }
    else
        Kelto_CommandConsole::Printf("%s", "You cannot clear the password while connected to a game");
    return true;
}

// Reading it back tells whether a password is set but not what it is. Messages depend on the role,
// since a dedicated server demands the password from joiners while other machines send theirs when
// connecting. As in Cmd_ClearPassword, refusals are printed and the return value stays true.
bool Cmd_Password(const char16_t* pwcText, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", Kelto_Lobby_System::IsHostingDedicatedServer()
                                               ? "Set the password required to join this server"
                                               : "Set the password to use when connecting to servers");
        return true;
    }
    // A null text is handled like a missing parameter, so SetPassword is not given a null pointer.
    if (bNoParameter || !pwcText)
    {
        Kelto_CommandConsole::Printf("%s", Kelto_Lobby_System::HasPassword() ? "A password is set (not shown)"
                                                                             : "No password is set");
        return true;
    }
    if (Kelto_Lobby_System::SetPassword(pwcText))
    {
        Kelto_CommandConsole::Printf("%s", "Password set");
        PublishPasswordState();
    }
    else
        Kelto_CommandConsole::Printf("%s", Kelto_Lobby_System::IsHostingDedicatedServer()
                                               ? "You cannot set a password after hosting"
                                               : "You cannot set a password while connected to a game");
    return true;
}

// Lets the result of an AddVar call be passed straight in, a null included. The mark is for the
// console side: lobby code goes on writing the statics behind the variable.
void AddReadOnly(Kelto_CommandConsole::Var* pxVar)
{
    if (pxVar)
        pxVar->SetReadOnly();
}
} // namespace

// Safe to call again: the early return on one known command stands for the whole set. IsEndingGame
// comes from s_axQueries, so dropping it from that table would make each later call register
// everything anew.
void Kelto_Lobby_System::RegisterConsoleCommands()
{
    if (Kelto_CommandConsole::CmdExists(u"Network.Lobby.IsEndingGame"))
        return;
    Kelto_LobbySystem_Statics& s = S();
    // Has its own existence test because the variable may already be there when the commands are
    // not.
    if (!Kelto_CommandConsole::VarExists(u"Network.Lobby.NumTeams"))
        AddReadOnly(Kelto_CommandConsole::AddVar_UInt(u"Network.Lobby.NumTeams", &s.uConsoleNumTeams, 0, 2147483647u));
    Kelto_Chat::RegisterCommands();
    Kelto_Matchmaking_System::RegisterConsoleCommands();
    // The reference matters: &rxQuery must be the address of the static table entry. A loop
    // variable held by value would leave the handler pointing at a dead local.
    for (const Query& rxQuery : s_axQueries)
    {
        const Kelto_CommandConsole_BoundFunctor<const Query*, bool> xRun(&RunQuery, &rxQuery);
        Kelto_CommandConsole::AddCmd_Void(rxQuery.pwcName, Kelto_CommandConsole_Handler_Void(xRun));
    }
    Kelto_CommandConsole::AddCmd_Void(u"Network.Lobby.RequestStartGame", &Cmd_RequestStartGame);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Lobby.CanStartGame", &Cmd_CanStartGame);
    Kelto_CommandConsole::AddCmd_Void(u"Network.TestMigration", &Cmd_TestMigration);
    for (const PlayerCommand& rxCommand : s_axPlayerCommands)
    {
        const Kelto_CommandConsole_BoundFunctor<const PlayerCommand*, unsigned, bool, bool> xRun(&RunPlayerCommand,
                                                                                                &rxCommand);
        // The command object is created here and handed to AddCmd; nothing in this function keeps
        // or deletes it. The lifetime and access scopes current at this moment go with it, so the
        // caller's scopes decide both.
        Kelto_CommandConsole::AddCmd(rxCommand.pwcName,
                                     new Kelto_CommandConsole_Cmd_UInt(rxCommand.pwcName, Kelto_CommandConsole_Handler_UInt(xRun)),
                                     Kelto_CommandConsole_LifetimeScope::GetCurrent(),
                                     Kelto_CommandConsole_AccessScope::GetCurrent());
    }
    // Covers all possible teams up front, as the number of teams in a later lobby is not known
    // here. RunTeamCommand rejects the surplus ones.
    for (u32 uTeam = 0; uTeam < KELTO_LOBBY_MAX_TEAMS; ++uTeam)
        RegisterTeamCommands(uTeam);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Lobby.ToggleReady", &Cmd_ToggleReady);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Lobby.LeaveLobby", &Cmd_LeaveLobby);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Lobby.InviteFriends", &Cmd_InviteFriends);
    {
        const Kelto_CommandConsole_BoundFunctor<const Query*, bool> xRun(&RunQuery, &s_xCanInviteFriends);
        Kelto_CommandConsole::AddCmd_Void(s_xCanInviteFriends.pwcName, Kelto_CommandConsole_Handler_Void(xRun));
    }
    Kelto_CommandConsole::AddCmd_Void(u"Network.Lobby.OpenFriendsList", &Cmd_OpenFriendsList);
    Kelto_CommandConsole::AddCmd_Bool(u"Network.Lobby.UseRankedMatch", &Cmd_UseRankedMatch);
    Kelto_CommandConsole::AddCmd_Bool(u"Network.Lobby.AllowJoinInProgress", &Cmd_AllowJoinInProgress);
    Kelto_CommandConsole::AddCmd_UInt(u"Network.Lobby.TogglePlayerMuted", &Cmd_TogglePlayerMuted);
    Kelto_LobbySystem_RegisterSearchConsoleItems();
    AddReadOnly(Kelto_CommandConsole::AddVar_Int(u"Network.Lobby.ErrorCode", &s.iErrorCode, -1, 28));
    AddReadOnly(Kelto_CommandConsole::AddVar_Bool(u"Network.Lobby.InvitedToGame", &s.bInvitedToGame));
    AddReadOnly(Kelto_CommandConsole::AddVar_Bool(u"Network.Lobby.JoiningGameInProgress", &s.bJoiningGameInProgress));
    AddReadOnly(Kelto_CommandConsole::AddVar_Bool(u"Network.Lobby.IsConnectedToDedServer", &s.bConnectedToDedicatedServer));
    // Writable, unlike its neighbours: this is the switch that IsShowingDebug and PrintDebug read.
    Kelto_CommandConsole::AddVar_Bool(u"Network.Lobby.ShowDebug", &s.bShowDebug);
    // Also writable, within 0 to 16. The help text is attached only if the variable was created.
    if (Kelto_CommandConsole::Var* pxSkill = Kelto_CommandConsole::AddVar_Int(u"Network.Lobby.Merit.Skill", &s.iMeritSkill, 0, 16))
        pxSkill->SetHelpText("Used to filter matchmaking search results. Derived from TrueSkill value, but does not affect it.");
    // AddVar_UInt below is given the addresses of the auCompletion elements, so the two types must
    // have the same size.
    static_assert(sizeof(unsigned) == sizeof(u32), "the completion mirrors are unsigned");
    // The indices are fixed: 0 is hosted, 1 started and 2 completed.
    AddReadOnly(Kelto_CommandConsole::AddVar_UInt(u"Network.Lobby.Completion.Hosted", &s.auCompletion[0], 0, 2147483647u));
    AddReadOnly(Kelto_CommandConsole::AddVar_UInt(u"Network.Lobby.Completion.Started", &s.auCompletion[1], 0, 2147483647u));
    AddReadOnly(Kelto_CommandConsole::AddVar_UInt(u"Network.Lobby.Completion.Completed", &s.auCompletion[2], 0, 2147483647u));
    AddReadOnly(Kelto_CommandConsole::AddVar_Float(u"Network.Lobby.Completion.Ratio", &s.fCompletionRatio, 0.0f, 3.4e38f));
    Kelto_CommandConsole::AddCmd_Void(u"Network.Lobby.Completion.Reset", &Cmd_CompletionReset);
    Kelto_CommandConsole::AddCmd_WString(u"Network.Lobby.JoinLobby", &Cmd_JoinLobby);
    Kelto_CommandConsole::AddCmd_UInt(u"Network.Lobby.SetLocalNATType", &Cmd_SetLocalNATType);
    {
        // Only the console itself may run these, never a menu script or the variable system.
        Kelto_CommandConsole_AccessScope xConsoleOnly(KELTO_CONSOLE_ACCESS_CONSOLE);
        // Both commands have to be added inside this block, while xConsoleOnly is alive. Moved
        // past the closing brace, they would be registered under the caller's access scope.
        Kelto_CommandConsole::AddCmd_Void(u"ClearPassword", &Cmd_ClearPassword);
        Kelto_CommandConsole::AddCmd_WString(u"Password", &Cmd_Password);
    }
}

// Adds one command per s_axTeamCommands entry plus GetTeamName, with the team number at the end of
// the name. Team 2 gets Network.Lobby.GetPlayerNameTeam2 and ends with Network.Lobby.GetTeamName2.
void Kelto_Lobby_System::RegisterTeamCommands(u32 uTeam)
{
    // uTeam indexes s_axTeamBindings below, so a number out of range must not get past this point.
    if (uTeam >= KELTO_LOBBY_MAX_TEAMS)
        return;
    char szName[256];
    std::snprintf(szName, sizeof(szName), "%s%d", "Network.Lobby.GetPlayerNameTeam", (int)uTeam);
    char16_t awcName[256];
    // Copies szName into awcName one character at a time, which holds for plain ASCII names like
    // these. It stops after 255 characters at most, leaving room for the terminator. Both buffers
    // are captured by reference, so call it after each change of szName.
    auto Widen = [&]() {
        u32 u = 0;
        for (; szName[u] && u + 1 < 256; ++u)
            awcName[u] = static_cast<char16_t>(szName[u]);
        awcName[u] = 0;
    };
    Widen();
    // The first command of a team stands for its whole set, so a repeated call adds nothing.
    if (Kelto_CommandConsole::CmdExists(awcName))
        return;
    // The bound is inclusive on purpose: the last pass, with uCommand equal to NUM_TEAM_COMMANDS,
    // registers the team name.
    for (u32 uCommand = 0; uCommand <= NUM_TEAM_COMMANDS; ++uCommand)
    {
        // Filled in before its address is bound below, so that the handler finds valid numbers
        // whenever it runs.
        s_axTeamBindings[uTeam][uCommand] = {uTeam, uCommand};
        std::snprintf(szName, sizeof(szName), "%s%d",
                      uCommand < NUM_TEAM_COMMANDS ? s_axTeamCommands[uCommand].szName : "Network.Lobby.GetTeamName",
                      (int)uTeam);
        Widen();
        const Kelto_CommandConsole_BoundFunctor<const TeamBinding*, unsigned, bool, bool> xRun(
            &RunTeamCommand, &s_axTeamBindings[uTeam][uCommand]);
        Kelto_CommandConsole::AddCmd(awcName,
                                     new Kelto_CommandConsole_Cmd_UInt(awcName, Kelto_CommandConsole_Handler_UInt(xRun)),
                                     Kelto_CommandConsole_LifetimeScope::GetCurrent(),
                                     Kelto_CommandConsole_AccessScope::GetCurrent());
    }
}

bool Kelto_Lobby_System::IsShowingDebug() { return S().bShowDebug; }

// Draws nothing unless the system is initialised and ShowDebug is on. iLine is the running text
// row, starting at 18; a line printed here takes the current row and moves it on, and a bare
// increment leaves a blank row.
void Kelto_Lobby_System::PrintDebug()
{
    Kelto_LobbySystem_Statics& s = S();
    if (!s.bInitialised || !s.bShowDebug)
        return;
    const u32 WHITE = 0xFFFFFFFF;
    const s32 iX = 5;
    s32 iLine = 18;
    Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "State: %s (%.2fs)", GetStateName(), (double)s.fTimeInState);
    if (Kelto_Lobby* pxLobby = s.pxLobby)
    {
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Game State: %s", GetGameStateName(pxLobby->GetGameState()));
        // These are the two round numbers that decide whether the host is back from a game: a
        // difference counts while the game state is Ending.
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Round: Server %d, Local %d", (int)pxLobby->GetRound(),
                               (int)s.ucJoinedRound);
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Total Slots (All/Private): %d/%d", (int)pxLobby->GetMaxPlayers(),
                               (int)pxLobby->GetPrivateSlots());
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Private slot password: 0x%08x", GetPrivateSlotPassword());
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "LocalPlayer: InGame-%s", s.bLocalPlayerInGame ? "Yes" : "No");
        for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
            pxLobby->GetPlayer(u)->Print(iX, iLine);
        if (IsMigrating())
        {
            ++iLine;
            Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Host Migration State: %s",
                                   GetHostMigrationStateName(s.eHostMigrationState));
            Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Client Migration State: %s",
                                   GetClientMigrationStateName(s.eClientMigrationState));
        }
        ++iLine;
        // The port and connection count are shown only on a host that has its socket; the pointer
        // test guards GetNumConnections.
        if (IsHost() && s.pxHostSocket)
            Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Host socket (listen port %d) active : %d connections",
                                   (int)GetHostPort(), (int)s.pxHostSocket->GetNumConnections());
        if (s.pxClientSocket && s.pxClientSocket->IsActive())
            Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Client socket %s",
                                   s.pxClientSocket->IsConnected() ? "connected" : "active");
        ++iLine;
        if (Kelto_LobbyAPI::GetInstance())
            Kelto_LobbyAPI::GetInstance()->PrintDebug(iX, iLine);
        // The host score is used for choosing a new host, so it is listed only if one of the two
        // migration settings is on.
        if (s.bMigrateOnDeadHost || s.bMigrateOnGameStart)
        {
            ++iLine;
            pxLobby->GetHostScoreCalculator().PrintDebug(iX, iLine);
        }
    }
    // From here on the lines are printed without a lobby too, so pxLobby must not be assumed.
    Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "CanMigrateGame: %s, IsMigratingGame: %s",
                           CanMigrateGame() ? "Yes" : "No",
                           s.bMigratingGame ? "Yes" : "No");
    // The join-in-progress setting comes from the lobby if there is one and from the local setting
    // otherwise. The last word tells whether this machine itself is joining a running game.
    Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Password: %s, Join-In-Progress: %s %s",
                           HasPassword() ? "[Set]" : "[None]",
                           (s.pxLobby ? s.pxLobby->GetAllowJoinInProgress() : s.bAllowJoinInProgress) ? "Allowed"
                                                                                                     : "Not Allowed",
                           s.bJoiningGameInProgress ? "Active" : "Inactive");
    if (s.eSearchState != KELTO_LOBBY_SEARCHSTATE_NOT_SEARCHING)
    {
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Search State: %d", (int)s.eSearchState);
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Num Search Results: %d", (int)GetNumSearchResults());
    }
}
