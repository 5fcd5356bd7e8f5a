#ifndef TALMOR_MULTIPLAYER_GAME_H
#define TALMOR_MULTIPLAYER_GAME_H

// The co-op match of this machine: its two team records, where the match is in its
// life, and why it ended. On the server it decides once a frame whether the match is
// over and announces the end once; on every machine it writes the end-of-match
// statistics a second after the end and sends the core back to the dedicated lobby
// fifteen seconds after it.

#include "kelto/independent/core/kelto_types.h"

enum Talmor_MatchEndReason : u32
{
    TALMOR_MATCHEND_TIME_LIMIT = 1,
    TALMOR_MATCHEND_SCORE_LIMIT = 2,
    TALMOR_MATCHEND_NOT_ENOUGH_PLAYERS = 3,
    TALMOR_MATCHEND_FORCED = 4,
    TALMOR_MATCHEND_PLAYER_DOWN = 5,
    TALMOR_MATCHEND_ALL_INCAPACITATED = 6,
    TALMOR_MATCHEND_PLAYER_LEFT = 7,
    TALMOR_MATCHEND_NONE = 8,
};

struct Talmor_Multiplayer_TeamPlayer
{
    u32 uGuid = 0;
    u32 uScore = 0;
    u8 ucInLocalPlayersView = 0;
    u8 ucLookedAtByLocalPlayer = 0;
};

class Talmor_Multiplayer_Team
{
public:
    Talmor_Multiplayer_Team(s32 iTeam, u32 uMaxPlayers);
    ~Talmor_Multiplayer_Team();
    Talmor_Multiplayer_Team(const Talmor_Multiplayer_Team&) = delete;
    Talmor_Multiplayer_Team& operator=(const Talmor_Multiplayer_Team&) = delete;

    void AddPlayer(u32 uGuid);
    void RemovePlayer(u32 uGuid);
    // 999 / null (reported) for an index at or past the player count.
    u32 GetPlayerGuid(u32 uIndex) const;
    Talmor_Multiplayer_TeamPlayer* GetPlayer(u32 uIndex);
    s32 GetScore() const { return m_iScore; }
    void AddScore(s32 iAmount);
    u32 GetColour() const { return m_uColour; }
    u32 GetNumPlayers() const { return m_uNumPlayersInTeam; }
    void MarkChanged() { m_ucChanged = 1; }
    // Re-scores and re-sorts the players after a change; in a team game type, then marks the local
    // player's team mates (UpdateLocalPlayersView).
    void Update();
    // Clears both view flags of every player and, on a machine with a local player on this team, sets
    // them for each live team mate in the current camera's view and moves that slot's ID marker over
    // it. Nothing is set on the dedicated server, which has no local player.
    void UpdateLocalPlayersView();

private:
    u8 m_ucChanged;
    s32 m_eTeam;
    u32 m_uMaxPlayers;
    u32 m_uNumPlayersInTeam;
    s32 m_iScore;
    u32 m_uColour;
    Talmor_Multiplayer_TeamPlayer* m_pxPlayers;
};

class Talmor_Multiplayer_Game
{
public:
    static const s32 MAX_TEAMS = 2;
    static const u32 MAX_PLAYERS_IN_TEAM = 2;
    static constexpr f32 RETURN_TO_LOBBY_DELAY = 15.0f;
    static constexpr f32 END_STATS_DELAY = 1.0f;

    static void Initialise();
    static void Shutdown();
    static bool IsInitialised();
    static void Update();
    static void RegisterConsoleItems();

    static void OnMatchStart();
    static void OnReset();
    static void OnMatchFinish();
    // Server only: true on the frame whose END_LEVEL went out.
    static bool CheckMatchEnd();
    static bool ChooseMatchEndReason();
    static void WriteEndGameStats();

    static u32 GetMatchEndReason();
    static void SetMatchEndReason(u32 uReason);
    static void RequestForcedEnd(bool bRequest);
    static bool IsForcedEndRequested();
    static bool IsMatchInProgress();
    static bool IsMatchEnding();
    // The match's announced result was a win (until the next match starts).
    static bool WasMatchWon();
    static void SetMatchEnding();
    // The console's one line of the match's result, from its end message (the completion
    // byte, the reason, the sender); later calls until the next match start print nothing.
    static void AnnounceMatchResult(bool bCompleted, u32 uReason, u32 uFromGuid);
    static bool AreEndGameStatsCalculated();
    static f32 GetTimeRemaining();
    static f32 GetTimeSinceMatchEnd();
    static bool IsOtherLobbyPlayerInPreGame();
    // A game over the local-network set has no platform that tells of a partner leaving: true when that
    // set is the one in use and the lobby holds fewer players than the game type's minimum.
    static bool IsBelowMinimumPlayers();
    static bool HasPlayerLeftSinceStart();
    static s32 GetKillTallyRevealThreshold();

    // Team operations: a team index of 2 or more is reported and does nothing, as does
    // any call while the match is not initialised.
    static void AddPlayerToTeam(s32 iTeam, u32 uGuid);
    static void RemovePlayerFromTeam(s32 iTeam, u32 uGuid);
    static void AddTeamScore(s32 iTeam, s32 iAmount);
    static s32 GetTeamScore(s32 iTeam);
    // The team with the higher score; WINNER_DRAW when both have the same.
    static constexpr u32 WINNER_DRAW = 4;
    static u32 GetWinningTeam();
    static u32 GetNumPlayersInTeam(s32 iTeam);
    // 999 when there is no such team or player.
    static u32 GetTeamPlayerGuid(s32 iTeam, u32 uIndex);
    static Talmor_Multiplayer_TeamPlayer* GetTeamPlayer(s32 iTeam, u32 uIndex);
    // -1 when there is no such team.
    static u32 GetTeamColour(s32 iTeam);
    static void MarkTeamChanged(s32 iTeam);

    // The "Talmor.MP.Team<N>." scoreboard commands of a team (index 0 or 1).
    static void RegisterTeamCommands(s32 iTeam);
    static void RemoveTeamCommands(s32 iTeam);

    // Back to the values of a process that never ran a match (tests).
    static void ResetState();
};

#endif
