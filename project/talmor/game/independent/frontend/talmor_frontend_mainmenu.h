#ifndef TALMOR_FRONTEND_MAINMENU_H
#define TALMOR_FRONTEND_MAINMENU_H

// The main menu page, the splash screen's exit, the way into the multiplayer menus and the
// commands that bring the network link up. The menu files run these console commands; they
// change pages, move the frontend's 3D scene and drive the net link manager. Static, main
// thread only.

#include "kelto/independent/core/kelto_types.h"

class Talmor_FrontEnd_MainMenu
{
public:
    static constexpr u32 PAGE_LEADERBOARDS = 0xA024A773u;
    static constexpr u32 PAGE_MULTIPLAYER = 0xC0D6DF5Au;
    static constexpr u32 PAGE_MAINMENU = 0x45EB29D6u;

    // The main menu page's commands, at the game's console registration.
    static void RegisterConsoleCommands();
    // The multiplayer entry, invitation and splash commands, at start-up.
    static void RegisterMultiplayerCommands();
    // "Talmor.NetLink.Connect", "Talmor.NetLink.IsConnected", "Talmor.NetLink.IsConnectedFull".
    static void RegisterNetLinkCommands();

    static bool IsWaitingForLeaderboards();
    static bool HasPendingLobbyJoin();

    // Start values, for tests.
    static void ResetState();
};

#endif
