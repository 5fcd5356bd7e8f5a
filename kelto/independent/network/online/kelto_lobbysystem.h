#ifndef KELTO_LOBBYSYSTEM_H
#define KELTO_LOBBYSYSTEM_H

// The lobby system's state that the lobby object and its players read, and
// the team operations. The system's own life (creating, joining and leaving
// lobbies, the message handlers) drives these values.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Lobby;
class Kelto_Lobby_Player;
struct Kelto_Lobby_SearchResult;
typedef int (*Kelto_Lobby_SearchSortComparator)(const Kelto_Lobby_SearchResult* pxA,
                                                const Kelto_Lobby_SearchResult* pxB);

enum
{
    KELTO_LOBBY_STATE_NONE = 0,
    KELTO_LOBBY_STATE_CREATING = 1,
    KELTO_LOBBY_STATE_PRE_GAME = 2,
    KELTO_LOBBY_STATE_STARTING_GAME = 14,
    KELTO_LOBBY_STATE_PLAYING_GAME = 15,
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

class Kelto_Lobby_System
{
public:
    typedef void (*ProjectEventCallback)(int iEvent, const void* pArgument);
    // Whether the project lets a player pick a team.
    typedef bool (*ProjectTeamRequestCallback)(u8 ucTeam);

    static Kelto_Lobby* GetLobby();
    static void SetLobby(Kelto_Lobby* pxLobby);

    static bool IsHost();
    static void SetHost(bool bHost);
    // This machine hosts a dedicated server (it has no local player).
    static bool IsDedicatedHost();
    static void SetDedicatedHost(bool bDedicated);
    static bool IsUsingRankedLobbies();
    static void SetUsingRankedLobbies(bool bRanked);
    static u32 GetLobbyState();
    static void SetLobbyState(u32 uState);
    static u32 GetRankedMinTeamSize();
    static void SetRankedMinTeamSize(u32 uSize);

    static bool IsLocalReady();
    static void SetLocalReady(bool bReady);
    static u8 GetRequestedTeam();
    static void ResetRequestedTeam();

    static void SetProjectEventCallback(ProjectEventCallback pfn);
    static ProjectEventCallback GetProjectEventCallback();
    static void RaiseProjectEvent(int iEvent, const void* pArgument);
    static void SetProjectTeamRequestCallback(ProjectTeamRequestCallback pfn);
    static bool ProjectAllowsTeam(u8 ucTeam);

    // The team for a joining player (host); 4 when none can take it.
    static u8 AssignTeam(u32 uPartySize, bool bPartyFlag);
    // Team balancing; the switch for "Pre Game" and the one for every other state.
    static void SetAutoBalance(bool bPreGame, bool bOn);
    static void BalanceTeams();

    static bool IsInitialised();
    static void SetInitialised(bool bInitialised);

    // Search results. Initialisation and shutdown make and free the arrays.
    static void AllocateSearchResults();
    static void FreeSearchResults();
    static u32 GetNumSearchResults();
    static void SetNumSearchResults(u32 uNum);
    // The record a search writes into.
    static Kelto_Lobby_SearchResult* GetWritableSearchResult(u32 uIndex);
    static const Kelto_Lobby_SearchResult* GetSearchResult(u32 uIndex, bool bSorted);
    static bool GetSortedIndex(u32& uIndex);
    static void SetSortComparator(Kelto_Lobby_SearchSortComparator pfn);
    static void ResetSortOrder();
    static void ResortSearchResults();
    // Makes one result the only one, for an accepted invitation.
    static void SetInvitationResult(const Kelto_Lobby_SearchResult& xResult);
    static bool IsInvitationPending();

    // Back to the values of a process that never had a lobby.
    static void ResetState();
};

#endif
