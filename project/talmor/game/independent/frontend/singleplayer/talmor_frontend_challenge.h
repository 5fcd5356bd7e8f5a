#ifndef TALMOR_FRONTEND_CHALLENGE_H
#define TALMOR_FRONTEND_CHALLENGE_H

// The challenge menu page: a level of one of the two challenge game types, chosen by map and
// game type index, which the difficulty page's game start plays when no campaign mission is
// selected. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Talmor_FrontEnd_Challenge
{
public:
    static constexpr u32 NUM_GAMETYPES = 2;
    static constexpr s32 GAMETYPES[NUM_GAMETYPES] = {1, 2};

    static void RegisterConsoleVariables();
    static void RegisterConsoleCommands();

    // The level chosen when the page closed (0: none).
    static u32 GetChallengeLevel();
    static void ClearChallengeLevel();

    static void ResetState();
};

#endif
