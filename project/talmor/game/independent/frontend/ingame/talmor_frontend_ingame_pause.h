#ifndef TALMOR_FRONTEND_INGAME_PAUSE_H
#define TALMOR_FRONTEND_INGAME_PAUSE_H

// The pause page over a running game, and the local player's pause messages.

#include "kelto/independent/core/kelto_types.h"

class Talmor_FrontEnd_Pause
{
public:
    static constexpr u32 TEXT_BACK_QUESTION = 0xA3560DB8u;

    // The local player, when there is one, asks the server to pause.
    static void PauseLocalPlayer();
    static void RegisterConsoleCommands();
    static void RegisterConsoleVariables();
    static bool IsOtherPlayerPaused();
    static void ResetState();
};

#endif
