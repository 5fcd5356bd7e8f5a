/*
 * Connects the game to the engine's matchmaking and keeps a table of wished lobby attributes.
 * InstallProjectHooks has to run before the engine can reach the four hooks. Two of them hand the
 * work to the lobby frontend and only assert while it is not initialised. The other two read a
 * found lobby's attributes, one of them comparing these with the table that SetAutomatchAttribute
 * fills.
 */
#include "project/talmor/game/independent/network/kelto_project_matchmaking.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/online/kelto_lobbymessages.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_matchmaking.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"

namespace
{
// Each -1 is NO_WISH; an entry left out would start at 0, which is a wish for the value 0.
s32 s_aiAutomatchAttributes[Talmor_Matchmaking::NUM_AUTOMATCH_ATTRIBUTES] = {-1, -1, -1, -1, -1};
} // namespace

void Talmor_Matchmaking::InstallProjectHooks()
{
    // The frontend adds its own output hook; the others are the game's.
    Kelto_Matchmaking_ProjectHooks xHooks = Kelto_Matchmaking_System::GetProjectHooks();
    xHooks.pfnSetAutomatchSearchFilters = &SetAutomatchSearchFilters;
    xHooks.pfnCreateLobbyForAutomatch = &CreateLobbyForAutomatch;
    xHooks.pfnGetLobbySkill = &GetLobbyGameType;
    xHooks.pfnGetFilterMatchQuality = &IsLobbySuitable;
    Kelto_Matchmaking_System::SetProjectHooks(xHooks);
}

void Talmor_Matchmaking::SetAutomatchSearchFilters(u32, Kelto_Lobby_SearchCriterion* pxFilters, u32& ruNumFilters)
{
    // Cleared before the checks, so a refused call reports no filters.
    ruNumFilters = 0;
    if (!Talmor_FrontEnd_Lobby::IsInitialised() || !pxFilters)
    {
        KELTO_ASSERT(false, "Cannot set automatch search filters");
        return;
    }
    ruNumFilters = Talmor_FrontEnd_Lobby::BuildSearchCriteria(pxFilters, KELTO_LOBBY_MAX_SEARCH_CRITERIA);
}

void Talmor_Matchmaking::CreateLobbyForAutomatch()
{
    if (!Talmor_FrontEnd_Lobby::IsInitialised())
    {
        KELTO_ASSERT(false, "Cannot create lobby for automatch");
        return;
    }
    Talmor_FrontEnd_Lobby::CreateLobbyFromHostSettings();
}

int Talmor_Matchmaking::GetLobbyGameType(const Kelto_Lobby_Attributes& rxAttributes)
{
    return static_cast<int>(rxAttributes.auValues[2]);
}

f32 Talmor_Matchmaking::IsLobbySuitable(const Kelto_Lobby_Attributes& rxAttributes)
{
    for (u32 u = 0; u < NUM_AUTOMATCH_ATTRIBUTES; ++u)
    {
        const s32 iWish = s_aiAutomatchAttributes[u];
        // A wish of 3 rejects a lobby whose value is 2, and the first mismatch decides; a table of
        // NO_WISH alone suits every lobby.
        if (iWish != NO_WISH && rxAttributes.auValues[u] != static_cast<u32>(iWish))
            return 0.0f;
    }
    return 1.0f;
}

void Talmor_Matchmaking::SetAutomatchAttribute(u32 uIndex, s32 iValue)
{
    if (uIndex < NUM_AUTOMATCH_ATTRIBUTES)
        s_aiAutomatchAttributes[uIndex] = iValue;
}

s32 Talmor_Matchmaking::GetAutomatchAttribute(u32 uIndex)
{
    return uIndex < NUM_AUTOMATCH_ATTRIBUTES ? s_aiAutomatchAttributes[uIndex] : NO_WISH;
}

void Talmor_Matchmaking::ResetState()
{
    for (s32& riValue : s_aiAutomatchAttributes)
        riValue = NO_WISH;
}
