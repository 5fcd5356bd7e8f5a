#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"

#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// What a lookup of a missing team or player gives.
const u32 NO_PLAYER = 999;

Talmor_Multiplayer_Team* GetTeam(s32 iTeam)
{
    static Talmor_Multiplayer_Team s_axTeams[Talmor_Multiplayer_Game::MAX_TEAMS] = {Talmor_Multiplayer_Team(),
                                                                                   Talmor_Multiplayer_Team()};
    if (iTeam < 0 || iTeam >= Talmor_Multiplayer_Game::MAX_TEAMS)
    {
        KELTO_ASSERT(false, "Invalid team.");
        return nullptr;
    }
    return &s_axTeams[iTeam];
}
} // namespace

void Talmor_Multiplayer_Team::AddPlayer(u32 uGuid)
{
    if (m_uNumPlayersInTeam >= MAX_PLAYERS)
    {
        KELTO_ASSERT(false, "Too many players on team.");
        return;
    }
    m_auPlayers[m_uNumPlayersInTeam++] = uGuid;
}

void Talmor_Multiplayer_Team::RemovePlayer(u32 uGuid)
{
    for (u32 u = 0; u < m_uNumPlayersInTeam; ++u)
    {
        if (m_auPlayers[u] != uGuid)
            continue;
        for (u32 v = u + 1; v < m_uNumPlayersInTeam; ++v)
            m_auPlayers[v - 1] = m_auPlayers[v];
        --m_uNumPlayersInTeam;
        return;
    }
}

u32 Talmor_Multiplayer_Team::GetPlayerGuid(u32 uIndex) const
{
    if (uIndex >= MAX_PLAYERS)
    {
        KELTO_ASSERT(false, "Invalid team player index.");
        return NO_PLAYER;
    }
    return uIndex < m_uNumPlayersInTeam ? m_auPlayers[uIndex] : NO_PLAYER;
}

void Talmor_Multiplayer_Game::AddPlayerToTeam(s32 iTeam, u32 uGuid)
{
    if (Talmor_Multiplayer_Team* pxTeam = GetTeam(iTeam))
        pxTeam->AddPlayer(uGuid);
}

void Talmor_Multiplayer_Game::RemovePlayerFromTeam(s32 iTeam, u32 uGuid)
{
    if (Talmor_Multiplayer_Team* pxTeam = GetTeam(iTeam))
        pxTeam->RemovePlayer(uGuid);
}

u32 Talmor_Multiplayer_Game::GetNumPlayersInTeam(s32 iTeam)
{
    const Talmor_Multiplayer_Team* pxTeam = GetTeam(iTeam);
    return pxTeam ? pxTeam->GetNumPlayers() : 0;
}

u32 Talmor_Multiplayer_Game::GetTeamPlayerGuid(s32 iTeam, u32 uIndex)
{
    const Talmor_Multiplayer_Team* pxTeam = GetTeam(iTeam);
    return pxTeam ? pxTeam->GetPlayerGuid(uIndex) : NO_PLAYER;
}

void Talmor_Multiplayer_Game::ClearTeams()
{
    for (s32 i = 0; i < MAX_TEAMS; ++i)
        GetTeam(i)->Clear();
}
