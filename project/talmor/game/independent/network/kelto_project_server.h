#ifndef KELTO_PROJECT_SERVER_H
#define KELTO_PROJECT_SERVER_H

#include "kelto/independent/core/kelto_types.h"

// The game's server variables (GUID 0), read by level logic through the server.
class Talmor_ServerVariables
{
public:
    static constexpr u32 uAI_THREAT_STATE = 0x966A02E1;
    static constexpr u32 uIS_THE_PLAYER_DEAD = 0xF32D60E1;

    // Installs the game's variable read and enumeration with the server.
    static void Install();
};

#endif
