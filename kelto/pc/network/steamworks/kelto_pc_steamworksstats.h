#ifndef KELTO_PC_STEAMWORKSSTATS_H
#define KELTO_PC_STEAMWORKSSTATS_H

// The local user's game-platform statistics in client mode: asked for once
// (retried each frame until the platform takes the request), stored at most once
// a frame after the game marks them changed, and only once they have arrived.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks_sdk.h"

class Kelto_PC_SteamworksStats
{
public:
    static void Initialise();
    static void Update();
    static void Shutdown();

    static bool IsStatsReceived();
    static void MarkStatsChanged();
    static void ResetAllStats(bool bAchievementsToo);
    // Each only once the statistics have arrived; false (reported) when the platform fails.
    static bool SetStat(const char* szName, s32 iValue);
    static bool SetStat(const char* szName, f32 fValue);
    static bool GetStat(const char* szName, s32& riValue);
    static bool GetStat(const char* szName, f32& rfValue);
    static bool AddToStat(const char* szName, s32 iAmount);
    static bool AddToStat(const char* szName, f32 fAmount);
    static bool UpdateAvgRateStat(const char* szName, f32 fCountThisSession, f32 fSessionLength);
    // This game's ID: the application kind, the application ID's low 24 bits, no modification.
    static u64 GetGameID();

    static void OnUserStatsReceived(Kelto_PC_SteamUserStatsReceived* pxNotice);
    static void OnUserStatsStored(Kelto_PC_SteamUserStatsStored* pxNotice);
};

#endif
