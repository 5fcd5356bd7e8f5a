#ifndef TALMOR_FRONTEND_MISSIONSELECT_H
#define TALMOR_FRONTEND_MISSIONSELECT_H

// The mission select page: the selected campaign mission (or -1 for the challenge page's
// level) and the read-only figures the page shows of it (collectibles, highest score,
// completed on hard). Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Talmor_FrontEnd_MissionSelect
{
public:
    static constexpr u32 NUM_MISSIONS = 11;

    static void RegisterConsoleVariables();
    static void RegisterConsoleCommands();

    static s32 GetMissionIndex();
    // -1 plays the challenge page's level.
    static void SetMissionIndex(s32 iIndex);
    // Stores the index, then fills the page's figures of that mission (an index past the
    // missions is reported and leaves them).
    static void SelectMission(s32 iIndex);
    // Where the page's figures come from: the collectible flags of a mission.
    struct Collectibles
    {
        u32 uNumBottles;
        u32 uFirstBottle;
        u32 uNumGold;
        u32 uFirstGold;
    };
    static const Collectibles& GetCollectibles(u32 uMission);
    // The furthest mission reached, which the page's init reads again (the profile hands it
    // over when a level is reached).
    static void SetLatestMissionIndex(int iIndex);

    static void ResetState();
};

#endif
