#ifndef TALMOR_LEVELLIST_H
#define TALMOR_LEVELLIST_H

// The level lists per game type, each sorted by mission name without regard to case
// and holding each name once, built from the level-metadata registry.

#include "kelto/independent/core/kelto_types.h"

class Kelto_String;
class Talmor_Asset_Metadata_Level;

class Talmor_LevelList
{
public:
    static constexpr u32 SOLO_CAMPAIGN_CAPACITY = 15;
    static constexpr u32 ALL_COOP_CAPACITY = 64;
    static constexpr u32 COOP_CAMPAIGN_CAPACITY = 15;
    static constexpr u32 GAMETYPE_CAPACITY = 32;

    static void Rebuild();
    static void Clear();
    static Talmor_Asset_Metadata_Level* FindLevel(u32 uMissionHash);
    // "envs\<Environment>\<Mission>.pc"; false (path untouched) when no level has the hash.
    static bool GetLevelFilePath(u32 uMissionHash, Kelto_String& rxPath, u32* puEnvironmentHash);
    static u32 GetNumCampaignLevels(bool bCoop);
    static int GetCampaignLevelIndex(u32 uMissionHash, bool bCoop);
    static u32 GetCampaignLevelHash(u32 uIndex, bool bCoop);
    static u32 GetNumLevels(int iGameType);
    static int GetLevelIndex(u32 uMissionHash, int iGameType);
    static u32 GetLevelHash(u32 uIndex, int iGameType);
};

#endif
