#ifndef TALMOR_FRONTEND_INGAME_MP_H
#define TALMOR_FRONTEND_INGAME_MP_H

// The multiplayer side of a running game's menus: the match-end and match-status commands
// ("Frontend.MP.") that the results and HUD pages call, and the operations that open and close
// the in-game multiplayer pages (teams, player status, results, game messages, chat).
// No state of its own: every answer is computed from the game at the moment of the call.

#include "kelto/independent/core/kelto_types.h"

class Talmor_ClientEntity_PlayerInfo;

class Talmor_FrontEnd_MP
{
public:
    static constexpr f32 END_MATCH_COUNTDOWN = 15.0f;
    static constexpr u32 PAGE_PLAYER_STATUS = 0xFEBA0F94u;
    static constexpr u32 PAGE_RESULTS = 0xCAD7D594u;
    static constexpr u32 PAGE_GAME_MESSAGE = 0x881555E2u;
    static constexpr u32 PAGE_CHAT = 0x8AD3AF4Au;

    static f32 GetEndMatchCountdown() { return END_MATCH_COUNTDOWN; }
    // The teams page for the current number of teams (0 outside 1 to 4).
    static u32 GetTeamPageID();
    static bool IsTeamPageOpen();

    static void OpenPlayerStatusPage();
    static void ClosePlayerStatusPage(bool bImmediate);
    static void OpenResultsPage();
    static void OpenGameMessagePage();
    static void CloseGameMessagePage(bool bImmediate);
    static void OpenChatPage(bool bTeamChat);
    static void CloseChatPage();
    static Talmor_ClientEntity_PlayerInfo* FindPlayerInfo(u32 uGuid);

    // The "Frontend.MP." commands.
    static void RegisterConsoleCommands();
};

#endif
