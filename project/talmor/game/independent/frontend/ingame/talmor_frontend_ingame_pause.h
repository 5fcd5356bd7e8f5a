#ifndef TALMOR_FRONTEND_INGAME_PAUSE_H
#define TALMOR_FRONTEND_INGAME_PAUSE_H

// The pause page over a running game, and the local player's pause message.

#include "kelto/independent/core/kelto_types.h"

class Talmor_FrontEnd_Pause
{
public:
    // The local player, when there is one, asks the server to pause.
    static void PauseLocalPlayer();
};

#endif
