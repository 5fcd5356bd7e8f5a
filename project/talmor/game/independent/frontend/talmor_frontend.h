#ifndef TALMOR_FRONTEND_H
#define TALMOR_FRONTEND_H

// The game's menus between games: while the core's frontend state is current it hands every
// frame to this class, which loads the menu data through the asynchronous loader, shows the
// start page once per run, opens the main menu or the page that follows a game, and moves
// into the pre-game lobby pages and, when the lobby starts a match, into the game.
// Everything is static (one frontend per process) and runs on the main thread.

#include "kelto/independent/core/kelto_types.h"

enum Talmor_FrontEnd_State : s32
{
    TALMOR_FRONTENDSTATE_START = 0,
    TALMOR_FRONTENDSTATE_LOADING = 1,
    TALMOR_FRONTENDSTATE_STARTPAGE = 3,
    TALMOR_FRONTENDSTATE_MENUS = 4,
    TALMOR_FRONTENDSTATE_PREGAME = 7,
};

class Talmor_FrontEnd
{
public:
    static constexpr u32 PAGE_START = 0x42F0E8A4u;
    static constexpr u32 PAGE_MAINMENU = 0x45EB29D6u;
    static constexpr u32 PAGE_AFTERGAME = 0x77C8197Bu;
    static constexpr u32 PAGE_MULTIPLAYER = 0xC0D6DF5Au;
    static constexpr u32 PAGE_PREGAME = 0xE214AF19u;
    static constexpr u32 PAGE_LOADING = 0x4EEE1B37u;
    static constexpr u32 RESOURCEBANK = 0xB5EC8E12u;
    static constexpr u32 UPDATE_3DMENU_STEP = 0x62A16D37u;
    static constexpr u32 MENU_UPDATE_STEP = 0x607292AAu;
    // Seconds the menus wait for a started match to begin.
    static constexpr f32 GAME_WAIT_LIMIT = 25.0f;

    static void Enter();
    static void Update();
    static void Exit();

    static void SetState(s32 iState);
    static s32 GetState();
    static s32 GetPendingState();
    static bool IsLoading();
    static bool GetHasRequestedIIS();
    static bool HasGameBeenPlayed();
    static bool HasEnteredMainMenu();
    static bool IsWaitingForGame();
    static f32 GetWaitTime();
    // A wait of that many seconds has given up on the match (only past the limit).
    static bool HasGameWaitTimedOut(f32 fWaitTime);

    static void LoadMenus(bool bResetLoader, bool bShowLoadingScreen);
    static const char* GetEnvironmentFileName();
    static void Register3DMenuUpdate(bool bAdd);

    static void SetPregamePageOpened();
    static void ClearPregamePageOpened();
    static bool IsPregamePageOpened();

    static void RegisterConsoleVariables();
    static void RegisterConsoleCommands();

    // Start values, for tests.
    static void ResetState();
};

#endif
