#ifndef TALMOR_FRONTEND_INGAME_MAPANDOBJECTIVES_H
#define TALMOR_FRONTEND_INGAME_MAPANDOBJECTIVES_H

// The map and objectives page of a running game: the level map and the list of active
// objectives, counted from the highest sort key (position 0) down.

#include "kelto/independent/core/kelto_types.h"

class Talmor_FrontEnd_MapAndObjectives
{
public:
    // The mode the page gives the map view.
    static constexpr s32 MAP_MODE = 4;

    // The page's commands, then the map's own.
    static void RegisterConsoleCommands();
};

#endif
