#ifndef TALMOR_FRONTEND_PAGES_H
#define TALMOR_FRONTEND_PAGES_H

// The frontend's small pages whose logic is a handful of console commands that the menu data
// runs when a page opens, every frame while it is open, when it closes and from its buttons.
// Each class registers its page's commands at the game's console registration. Static, main
// thread only; none keeps state of its own.

#include "kelto/independent/core/kelto_types.h"

class Talmor_FrontEnd_Start
{
public:
    static void RegisterConsoleCommands();
};

class Talmor_FrontEnd_NetworkError
{
public:
    static constexpr u32 PAGE_START = 0x42F0E8A4u;
    static constexpr u32 PAGE_MULTIPLAYER = 0xC0D6DF5Au;
    static void RegisterConsoleCommands();
};

class Talmor_FrontEnd_Preferences
{
public:
    static void RegisterConsoleCommands();
};

class Talmor_FrontEnd_Results
{
public:
    static void RegisterConsoleCommands();
};

class Talmor_FrontEnd_SearchingGame
{
public:
    static void RegisterConsoleCommands();
};

class Talmor_FrontEnd_CareerStats
{
public:
    static constexpr u32 NUM_COLUMNS = 39;
    // The statistic of each column of the career statistics list.
    static const u32 COLUMN_STAT_IDS[NUM_COLUMNS];
    static void RegisterConsoleCommands();
};

class Talmor_FrontEnd_Coop
{
public:
    static constexpr u32 PAGE_PREGAME = 0xE214AF19u;
    static constexpr u32 PAGE_MULTIPLAYER = 0xC0D6DF5Au;
    static void RegisterConsoleCommands();
};

class Talmor_FrontEnd_CreatingGame
{
public:
    static constexpr u32 PAGE_PREGAME = 0xE214AF19u;
    static constexpr u32 PAGE_NETWORKERROR = 0x5991EC74u;
    static void RegisterConsoleCommands();
};

#endif
