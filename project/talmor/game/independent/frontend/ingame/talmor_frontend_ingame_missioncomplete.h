#ifndef TALMOR_FRONTEND_INGAME_MISSIONCOMPLETE_H
#define TALMOR_FRONTEND_INGAME_MISSIONCOMPLETE_H

// The mission-complete page after a finished level or match: title and subtitle, seven
// statistics shown three at a time in a random order that moves on every 5 s, the players'
// statistics of the game type's three columns and their sums, and the way on to the next level.

#include "kelto/independent/core/kelto_types.h"

class Talmor_FrontEnd_MissionComplete
{
public:
    static constexpr u32 NUM_RANDOM_STATS = 7;
    static constexpr f32 ROTATE_SECONDS = 5.0f;
    static constexpr u32 STAT_TIME = 1022;

    static void RegisterConsoleCommands();
    // The statistic in that display slot (0 outside the slots), and the time until the next turn.
    static u32 GetRandomStat(u32 uSlot);
    static f32 GetRandomStatTimer();
    static void ResetState();
};

#endif
