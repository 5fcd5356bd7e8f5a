#ifndef TALMOR_STATS_H
#define TALMOR_STATS_H

// The player's online statistics (ids 1000 to 1077) with their local values, their
// binding to the game platform's per-user statistics, and the leaderboards built from them.

#include "kelto/independent/core/kelto_types.h"

enum Talmor_StatType : u32
{
    TALMOR_STAT_INT = 0,
    TALMOR_STAT_FLOAT = 1,
    TALMOR_STAT_INVALID = 3,
};

constexpr u32 TALMOR_STATID_MIN = 1000;
constexpr u32 TALMOR_MAX_STATID = 1078;
constexpr u32 TALMOR_NUM_LEADERBOARDS = 31;
constexpr u32 TALMOR_STATS_TEXT_PAGE = 0x33155F;

class Talmor_Stats
{
public:
    static bool IsInitComplete();
    static bool StoreStats();
    static void ResetAllStats(bool bAchievementsToo);
    static void SetStatInt(u32 uStatID, s32 iValue);
    static void SetStatFloat(u32 uStatID, f32 fValue);
    static void AddStatInt(u32 uStatID, s32 iAmount);
    static void AddStatFloat(u32 uStatID, f32 fAmount);
    static s32 GetStatInt(u32 uStatID);
    static f32 GetStatFloat(u32 uStatID);
    static u32 GetStatType(u32 uStatID);
    static const char* GetPlatformName(u32 uStatID);
    static const Kelto_UnicodeChar* GetStatName(u32 uStatID);

    // The local values; an invalid id is reported and ignored (a read gives 0).
    static void SetLocalInt(u32 uStatID, s32 iValue);
    static void SetLocalFloat(u32 uStatID, f32 fValue);
    static s32 GetLocalInt(u32 uStatID);
    static f32 GetLocalFloat(u32 uStatID);

    static void RegisterConsoleCommands();
};

// The game platform's copy of the statistics. Without the platform's client interfaces
// (always so on the dedicated server) reads give the local values and writes do nothing.
class Talmor_PlatformStats
{
public:
    static bool IsInitComplete();
    static bool StoreStats();
    static bool ResetAllStats(bool bAchievementsToo);
    static bool SetStatInt(u32 uStatID, s32 iValue);
    static bool AddStatInt(u32 uStatID, s32 iAmount);
    static bool SetStatFloat(u32 uStatID, f32 fValue);
    static bool AddStatFloat(u32 uStatID, f32 fAmount);
    static s32 GetStatInt(u32 uStatID);
    static f32 GetStatFloat(u32 uStatID);
    static u32 GetStatType(u32 uStatID);
    static const char* GetPlatformName(u32 uStatID);
};

class Talmor_Leaderboards
{
public:
    static u32 GetNumLeaderboards();
    static u32 GetNumLeaderboardColumns(u32 uLeaderboard);
    static u32 GetNumLeaderboardRowsPerPage();
    // 0 (reported) for a leaderboard or column that does not exist.
    static u32 GetColumnStatID(u32 uLeaderboard, u32 uColumn);
    static const Kelto_UnicodeChar* GetLeaderboardName(u32 uLeaderboard);
    // The statistic's value now, from the game's and the profile's player statistics.
    static u32 GetStatValue(u32 uStatID, u32 uPlayer);
    static bool IsAdditiveStat(u32 uStatID);
    static bool IsLeaderboardForCurrentGame(u32 uLeaderboard);
    // Hands the leaderboard layout to the engine's leaderboard service.
    static void InstallProjectHooks();
    // Registers the level list "_Levels" with the downloadable-content system, once.
    static void RegisterLevelList();
};

#endif
