#ifndef TALMOR_FRONTEND_CAMPAIGN_H
#define TALMOR_FRONTEND_CAMPAIGN_H

// The campaign menu page: continue the campaign where the profile left it, start it again
// (after a confirmation when there is progress to lose), go to the mission select page, and
// the figures the page shows (bottles found, played time). Menu data drives it through its
// console items. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Talmor_FrontEnd_Campaign
{
public:
    static constexpr u32 PAGE_DIFFICULTY = 0xDD627DF8u;
    static constexpr u32 PAGE_MISSIONSELECT = 0x401567EAu;
    static constexpr u32 TEXT_OVERWRITE_PROGRESS = 0x7F5A2556u;
    static constexpr u32 STAT_PLAYED_TIME = 34;

    static void RegisterConsoleVariables();
    static void RegisterConsoleCommands();

    static bool CanContinue();
    // Closes every page, opens the difficulty page and moves the 3D menu to it; the yes answer
    // of the overwrite-progress confirmation.
    static void OpenDifficultyPage();

    static void ResetState();
};

#endif
