#ifndef TALMOR_MULTIPLAYER_GAME_H
#define TALMOR_MULTIPLAYER_GAME_H

// The co-op match of this machine. For now it keeps only the two teams' player
// lists, which the client player infos fill as players join and change team.

#include "kelto/independent/core/kelto_types.h"

class Talmor_Multiplayer_Team
{
public:
    static const u32 MAX_PLAYERS = 2;

    Talmor_Multiplayer_Team() : m_uNumPlayersInTeam(0), m_auPlayers{} {}

    void AddPlayer(u32 uGuid);
    void RemovePlayer(u32 uGuid);
    u32 GetPlayerGuid(u32 uIndex) const;
    u32 GetNumPlayers() const { return m_uNumPlayersInTeam; }
    void Clear() { m_uNumPlayersInTeam = 0; }

private:
    u32 m_uNumPlayersInTeam;
    u32 m_auPlayers[MAX_PLAYERS];
};

class Talmor_Multiplayer_Game
{
public:
    static const s32 MAX_TEAMS = 2;

    // A team index of 2 or more is reported and does nothing.
    static void AddPlayerToTeam(s32 iTeam, u32 uGuid);
    static void RemovePlayerFromTeam(s32 iTeam, u32 uGuid);
    static u32 GetNumPlayersInTeam(s32 iTeam);
    // 999 when there is no such team or player.
    static u32 GetTeamPlayerGuid(s32 iTeam, u32 uIndex);
    static void ClearTeams();
};

#endif
