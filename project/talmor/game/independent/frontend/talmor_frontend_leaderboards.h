#ifndef TALMOR_FRONTEND_LEADERBOARDS_H
#define TALMOR_FRONTEND_LEADERBOARDS_H

// The leaderboards menu page: one of the game's 31 leaderboards at a time, its title and
// the names of its columns' statistics, stepped through forwards and backwards. The reads
// belong to the engine's leaderboard service, which the page brings up while the net link is
// connected. Menu data drives it through its console items. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Talmor_FrontEnd_Leaderboards
{
public:
    static constexpr u32 PAGE_LEADERBOARDS = 0xA024A773u;

    static void RegisterConsoleVariables();
    static void RegisterConsoleCommands();

    // Set while the page keeps the leaderboard service up; the main menu reads it.
    static bool IsActive();
    static void ResetState();
};

#endif
