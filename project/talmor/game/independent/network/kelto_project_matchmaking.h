#ifndef KELTO_PROJECT_MATCHMAKING_H
#define KELTO_PROJECT_MATCHMAKING_H

// The game's answers to matchmaking: the automatch search filters and the automatch
// lobby come from the lobby frontend, and a found lobby suits when it has every
// attribute the automatch table wishes for. Main thread.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_Lobby_Attributes;
struct Kelto_Lobby_SearchCriterion;

class Talmor_Matchmaking
{
public:
    static constexpr u32 NUM_AUTOMATCH_ATTRIBUTES = 5;
    static constexpr s32 NO_WISH = -1;

    // Installs the hooks below into the engine's matchmaking.
    static void InstallProjectHooks();

    static void SetAutomatchSearchFilters(u32 uSkillThreshold, Kelto_Lobby_SearchCriterion* pxFilters,
                                          u32& ruNumFilters);
    static void CreateLobbyForAutomatch();
    static int GetLobbyGameType(const Kelto_Lobby_Attributes& rxAttributes);
    static f32 IsLobbySuitable(const Kelto_Lobby_Attributes& rxAttributes);

    // The automatch attribute table, indexed like the lobby attributes; NO_WISH = any value.
    static void SetAutomatchAttribute(u32 uIndex, s32 iValue);
    static s32 GetAutomatchAttribute(u32 uIndex);
    static void ResetState();
};

#endif
