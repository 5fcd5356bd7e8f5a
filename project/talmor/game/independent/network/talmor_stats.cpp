/*
 * Keeps the game's statistics in a table of local values, mirrors writes to Steam when its client
 * is up, and describes the leaderboards built from those statistics. A write changes the local
 * entry first and is then passed to the platform binding; a read asks the platform and uses the
 * local entry only when there is no platform. Leaderboard values take another path: they come
 * straight from the current game's player stats or from the player profile, not from the table.
 * Statistic IDs index the tables by their distance from the lowest ID, and leaderboard numbers
 * fall into fixed ranges, so row order and range starts must stay in step with the code that uses
 * them.
 */
#include "project/talmor/game/independent/network/talmor_stats.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/network/dlc/kelto_dlc_namedobject.h"
#include "kelto/independent/network/online/kelto_leaderboards.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksstats.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"

namespace
{
// The upper bound is exclusive: TALMOR_MAX_STATID itself is not a valid ID, so the difference is
// the exact entry count.
const u32 NUM_STATS = TALMOR_MAX_STATID - TALMOR_STATID_MIN;
// IDs below this one are read from the current game, IDs from here on from the profile's lifetime
// figures, where the index is the ID less 1033: 1034 reads lifetime figure 1.
const u32 FIRST_LIFETIME_STAT = 1033;
const u32 LIFETIME_BOTTLES_STAT = 1068;
const u32 LIFETIME_GOLD_STAT = 1077;

struct StatEntry
{
    u32 uID;
    u32 m_uStatType;
    u32 uNameTextID;
    const char* szPlatformName;
    // Written by the local setters and the reset alone. A value read from the platform is not
    // copied back here, so the two can differ.
    u32 uValue; // s32 or f32 bits, by the type
};

// Where a current value comes from: an integer statistic of the current game (0 and
// up) or one of these.
enum StatSource : s32
{
    // GetStatValue has nothing to read for such a row: it asserts and returns 0.
    SOURCE_NONE = -1,
    SOURCE_ONE = -2,
    SOURCE_FLOAT1_ROUNDED_UP = -3,
    SOURCE_FLOAT0_ROUNDED_UP = -4,
};

// Tells IsAdditiveStat whether a figure is summed or its highest value kept. A row that is not
// listed makes that query assert and answer additive.
enum StatKind : u8
{
    KIND_NOT_LISTED,
    KIND_ACCUMULATES,
    KIND_MAXIMUM,
};

// One row describes one ID, found by position alone: row 4 is statistic 1004. Inserting or moving
// a row therefore changes the meaning of the IDs after it.
struct CurrentGameStat
{
    u32 uNameTextID;
    const char* szPlatformName;
    s32 iSource;
    StatKind eKind;
};

// Statistics 1000 to 1032: the current game's figures.
const CurrentGameStat CURRENT_GAME_STATS[] = {
    {0xB4DF2195, "TALMOR_STAT_PLAYED_TIME", SOURCE_NONE, KIND_NOT_LISTED},
    {0, "TALMOR_STAT_CURRENT_EXP", SOURCE_NONE, KIND_NOT_LISTED},
    {0, "TALMOR_STAT_TOTAL_EXP", SOURCE_NONE, KIND_NOT_LISTED},
    {0, "TALMOR_STAT_RANK", SOURCE_NONE, KIND_NOT_LISTED},
    {0x15D2E572, "TALMOR_STAT_KILLS", 0, KIND_ACCUMULATES},
    {0, "TALMOR_STAT_DEATHS", 30, KIND_NOT_LISTED},
    {0, "TALMOR_STAT_NON_AI_KILLS", SOURCE_NONE, KIND_NOT_LISTED},
    {0, "TALMOR_STAT_NON_AI_DEATHS", SOURCE_NONE, KIND_NOT_LISTED},
    {0, "TALMOR_STAT_DOGTAGS", SOURCE_NONE, KIND_NOT_LISTED},
    {0x7F5E37C0, "TALMOR_STAT_NUM_OF_MATCHES", SOURCE_ONE, KIND_NOT_LISTED},
    {0xC08F5508, "PLACEHOLDER", 41, KIND_MAXIMUM},
    {0x1640F32F, "PLACEHOLDER", 41, KIND_ACCUMULATES},
    {0x32BCC454, "PLACEHOLDER", 6, KIND_MAXIMUM},
    {0xF0772ED0, "PLACEHOLDER", 5, KIND_ACCUMULATES},
    {0x5F280D7F, "PLACEHOLDER", SOURCE_FLOAT1_ROUNDED_UP, KIND_MAXIMUM},
    {0xC4E05EEF, "PLACEHOLDER", SOURCE_FLOAT0_ROUNDED_UP, KIND_ACCUMULATES},
    {0xEA0B7081, "PLACEHOLDER", 28, KIND_ACCUMULATES},
    {0x6038A343, "PLACEHOLDER", SOURCE_NONE, KIND_MAXIMUM},
    {0x0189CBE8, "PLACEHOLDER", 7, KIND_ACCUMULATES},
    {0x70F30A08, "PLACEHOLDER", 32, KIND_ACCUMULATES},
    {0x068480F9, "PLACEHOLDER", 33, KIND_ACCUMULATES},
    {0x31953969, "PLACEHOLDER", 25, KIND_ACCUMULATES},
    {0xAD0D891A, "PLACEHOLDER", 34, KIND_ACCUMULATES},
    {0x27D8D8C8, "PLACEHOLDER", 35, KIND_MAXIMUM},
    {0xE15A69F6, "PLACEHOLDER", 36, KIND_ACCUMULATES},
    {0x2A32E9F4, "PLACEHOLDER", 34, KIND_ACCUMULATES},
    {0x992DFCA8, "PLACEHOLDER", 27, KIND_ACCUMULATES},
    {0xAA771A6D, "PLACEHOLDER", 37, KIND_ACCUMULATES},
    {0, "PLACEHOLDER", 38, KIND_NOT_LISTED},
    {0x5CF3FD43, "PLACEHOLDER", 18, KIND_ACCUMULATES},
    {0xCDC11980, "PLACEHOLDER", 20, KIND_ACCUMULATES},
    {0x23D1A0C4, "PLACEHOLDER", 43, KIND_NOT_LISTED},
    {0xA06E4B7F, "PLACEHOLDER", 1, KIND_NOT_LISTED},
};
const u32 NUM_CURRENT_GAME_STATS = sizeof(CURRENT_GAME_STATS) / sizeof(CURRENT_GAME_STATS[0]);
// Catches a row too many or too few, which would shift later statistics or let a lookup run past
// the end. It can't catch two rows in the wrong order.
static_assert(NUM_CURRENT_GAME_STATS == FIRST_LIFETIME_STAT - TALMOR_STATID_MIN, "one row per current-game statistic");

// The lifetime figures that show under the name of their current-game form. The names
// of the others live in the localised text data alone.
const u32 SHARED_NAMES[][2] = {
    {1034, 1032}, {1038, 1013}, {1040, 1018}, {1058, 1021}, {1065, 1019}, {1067, 1000}, {1070, 1027}, {1076, 1031},
};

// Builds the table on the first call and returns the same storage afterwards, so no separate
// start-up call is needed before statistics are used.
StatEntry* Stats()
{
    static StatEntry s_axStats[NUM_STATS];
    static bool s_bBuilt = false;
    if (!s_bBuilt)
    {
        for (u32 u = 0; u < NUM_STATS; ++u)
        {
            StatEntry& rx = s_axStats[u];
            rx.uID = TALMOR_STATID_MIN + u;
            // Only the lowest ID is a float; the float accessors assert on every other one.
            rx.m_uStatType = rx.uID == TALMOR_STATID_MIN ? TALMOR_STAT_FLOAT : TALMOR_STAT_INT;
            rx.uValue = 0;
            // IDs past the current-game rows begin without a name; the pairs below give some of
            // them one.
            rx.uNameTextID = u < NUM_CURRENT_GAME_STATS ? CURRENT_GAME_STATS[u].uNameTextID : 0;
            rx.szPlatformName = u < NUM_CURRENT_GAME_STATS ? CURRENT_GAME_STATS[u].szPlatformName : "PLACEHOLDER";
        }
        // Copies the second ID's name to the first, so it has to run after the loop has filled the
        // names. For {1034, 1032}, entry 34 takes the text ID of entry 32.
        for (const u32* pu : SHARED_NAMES)
            s_axStats[pu[0] - TALMOR_STATID_MIN].uNameTextID = s_axStats[pu[1] - TALMOR_STATID_MIN].uNameTextID;
        s_bBuilt = true;
    }
    return s_axStats;
}

// The range check that must come before any indexing, as the subtraction of the lowest ID would
// wrap for a smaller one.
bool IsValidStat(u32 uStatID) { return uStatID >= TALMOR_STATID_MIN && uStatID < TALMOR_MAX_STATID; }

// The entry of a local-value access, or null (reported) for an invalid id.
StatEntry* LocalEntry(u32 uStatID, u32 uType)
{
    if (!IsValidStat(uStatID))
    {
        KELTO_ASSERT((uStatID >= TALMOR_STATID_MIN) && (uStatID < TALMOR_MAX_STATID), "Invalid stat ID, ignored");
        return nullptr;
    }
    StatEntry* pxEntry = &Stats()[uStatID - TALMOR_STATID_MIN];
    // A type mismatch is only reported. The entry is still returned, and the caller then reads or
    // writes its bits as the type it asked for.
    if (uType == TALMOR_STAT_INT)
        KELTO_ASSERT(pxEntry->m_uStatType == TALMOR_STAT_INT, "Invalid stat type, incorrect description or data");
    else
        KELTO_ASSERT(pxEntry->m_uStatType == TALMOR_STAT_FLOAT, "Invalid stat type, incorrect description or data");
    return pxEntry;
}

// The entry for the platform binding, or null (reported) for an invalid id.
const StatEntry* PlatformEntry(u32 uStatID)
{
    if (!IsValidStat(uStatID))
    {
        KELTO_ASSERT((uStatID >= TALMOR_STATID_MIN) && (uStatID < TALMOR_MAX_STATID), "Unexpected Stat ID");
        return nullptr;
    }
    return &Stats()[uStatID - TALMOR_STATID_MIN];
}

// Gives null for an invalid ID without reporting it, unlike PlatformEntry.
const char* PlatformKey(u32 uStatID)
{
    return IsValidStat(uStatID) ? Stats()[uStatID - TALMOR_STATID_MIN].szPlatformName : nullptr;
}

// Asked afresh on each access rather than remembered, so statistics move from local to platform
// values as soon as the Steam client is initialised.
bool HasPlatform() { return Kelto_PC_Steamworks::IsClientInitialised(); }

// The platform's value (0 when its read fails), or the local one without the platform.
template <typename T> T PlatformRead(u32 uStatID, T (*pfnLocal)(u32))
{
    if (!HasPlatform())
        return pfnLocal(uStatID);
    // With the platform present, a failed read gives 0 and does not fall back to the local value,
    // even if one was set.
    T xRead = T();
    return Kelto_PC_SteamworksStats::GetStat(PlatformKey(uStatID), xRead) ? xRead : T();
}

bool Command_IsInitComplete(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Return true if stats have been successfully downloaded from steam.");
        return true;
    }
    Kelto_CommandConsole::Printf("%s", Talmor_Stats::IsInitComplete() ? "1" : "0");
    return true;
}

bool Command_ResetAllStats(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Resets players stats stored remotely.");
        return true;
    }
    // Passing false leaves achievements out of the request; the local values are zeroed as well as
    // the remote ones.
    Talmor_Stats::ResetAllStats(false);
    return true;
}

// ---------------------------------------------------------------------------
// Leaderboards.

const u32 OVERALL_COLUMNS[] = {1011, 1010, 1012, 1014, 1015, 1004, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023};
// Used by both campaign groups, leaderboards 1 to 11 and 12 to 21. The order is the column order:
// GetColumnStatID returns the entry at the column's index.
const u32 CAMPAIGN_COLUMNS[] = {1011, 1010, 1012, 1013, 1004, 1016, 1017, 1014, 1015, 1020, 1022, 1023};
const u32 KILL_TALLY_COLUMNS[] = {1011, 1010, 1012, 1013, 1004, 1024, 1027, 1020, 1014, 1015};
const u32 BOMBING_RUN_COLUMNS[] = {1011, 1010, 1012, 1013, 1004, 1024, 1025, 1020, 1014, 1015, 1026};
const u32 OVERWATCH_COLUMNS[] = {1011, 1010, 1012, 1013, 1004, 1016, 1022, 1020, 1021, 1014, 1015, 1030, 1029};

// A run of uCount leaderboards starting at uFirst that share one set of columns.
struct LeaderboardGroup
{
    u32 uFirst;
    u32 uCount;
    const u32* puColumns;
    u32 uNumColumns;
};

// Supplies the pointer and the length together, so the column count follows the array. It needs
// the array itself; with a pointer, sizeof would give the wrong count.
#define TALMOR_COLUMNS(a) a, static_cast<u32>(sizeof(a) / sizeof(a[0]))
// The ranges join without gap or overlap from 0 to 30. The starts 22 and 25 are tested again in
// IsLeaderboardForCurrentGame, and GetLeaderboardNameTextID repeats the range ends, so renumbering
// means changing all three.
const LeaderboardGroup LEADERBOARD_GROUPS[] = {
    {0, 1, TALMOR_COLUMNS(OVERALL_COLUMNS)},      {1, 11, TALMOR_COLUMNS(CAMPAIGN_COLUMNS)},
    {12, 10, TALMOR_COLUMNS(CAMPAIGN_COLUMNS)},   {22, 3, TALMOR_COLUMNS(KILL_TALLY_COLUMNS)},
    {25, 3, TALMOR_COLUMNS(BOMBING_RUN_COLUMNS)}, {28, 3, TALMOR_COLUMNS(OVERWATCH_COLUMNS)},
};
#undef TALMOR_COLUMNS

// Leaderboard 13 is found in the group that starts at 12, since 12 <= 13 < 22. A number beyond the
// last group gives null, which callers must check.
const LeaderboardGroup* FindGroup(u32 uLeaderboard)
{
    for (const LeaderboardGroup& rx : LEADERBOARD_GROUPS)
        if (uLeaderboard >= rx.uFirst && uLeaderboard < rx.uFirst + rx.uCount)
            return &rx;
    return nullptr;
}

// Expects a number already checked by GetLeaderboardName, because anything above 27 ends at the
// last text ID.
u32 GetLeaderboardNameTextID(u32 uLeaderboard)
{
    if (uLeaderboard == 0)
        return 0x550CB7DB;
    if (uLeaderboard <= 9)
        return 0x61E04E22 + (uLeaderboard - 1);
    if (uLeaderboard <= 11)
        return 0xDA29764E + (uLeaderboard - 10);
    // Leaderboards 12 to 21 reuse the names of 2 to 11: 12 becomes 2 and gives 0x61E04E23, 20
    // becomes 10 and gives 0xDA29764E. The call goes only one level deep.
    if (uLeaderboard <= 21)
        return GetLeaderboardNameTextID(uLeaderboard - 10);
    // The three leaderboards of this group share one name, as do those of the two groups after it,
    // so the name alone does not tell them apart.
    if (uLeaderboard <= 24)
        return 0x41EE22A1;
    if (uLeaderboard <= 27)
        return 0x23AE6118;
    return 0xE973BFEE;
}

u32 Hook_GetNumLeaderboards() { return Talmor_Leaderboards::GetNumLeaderboards(); }
u32 Hook_GetNumLeaderboardColumns(u32 uLeaderboard) { return Talmor_Leaderboards::GetNumLeaderboardColumns(uLeaderboard); }
u32 Hook_GetNumLeaderboardRowsPerPage() { return Talmor_Leaderboards::GetNumLeaderboardRowsPerPage(); }

// The content system's unload of the level list: the lists point into the registry.
void UnloadLevels()
{
    // The lists are emptied before the levels are destroyed, so that no list is left pointing at a
    // destroyed level.
    Talmor_LevelList::Clear();
    Talmor_Asset_Metadata_Level::DestroyAll();
}
} // namespace

// ---------------------------------------------------------------------------
// Statistics.

bool Talmor_Stats::IsInitComplete() { return Talmor_PlatformStats::IsInitComplete(); }
bool Talmor_Stats::StoreStats() { return Talmor_PlatformStats::StoreStats(); }

void Talmor_Stats::ResetAllStats(bool bAchievementsToo)
{
    // All-zero bits are 0 for an integer and 0.0 for a float, so one assignment serves both types.
    // The local values are cleared even when there is no platform to reset.
    for (u32 u = 0; u < NUM_STATS; ++u)
        Stats()[u].uValue = 0;
    Talmor_PlatformStats::ResetAllStats(bAchievementsToo);
}

void Talmor_Stats::SetStatInt(u32 uStatID, s32 iValue)
{
    SetLocalInt(uStatID, iValue);
    Talmor_PlatformStats::SetStatInt(uStatID, iValue);
}

void Talmor_Stats::SetStatFloat(u32 uStatID, f32 fValue)
{
    SetLocalFloat(uStatID, fValue);
    Talmor_PlatformStats::SetStatFloat(uStatID, fValue);
}

// The platform is given the amount, not the new local total, so each side adds to its own value.
// With 5 held locally, adding 3 stores 8 here and sends 3. An invalid ID is reported by both the
// local read and the local write.
void Talmor_Stats::AddStatInt(u32 uStatID, s32 iAmount)
{
    SetLocalInt(uStatID, GetLocalInt(uStatID) + iAmount);
    Talmor_PlatformStats::AddStatInt(uStatID, iAmount);
}

void Talmor_Stats::AddStatFloat(u32 uStatID, f32 fAmount)
{
    SetLocalFloat(uStatID, GetLocalFloat(uStatID) + fAmount);
    Talmor_PlatformStats::AddStatFloat(uStatID, fAmount);
}

// Reads go through the platform binding, so this can differ from GetLocalInt for the same ID while
// Steam is up.
s32 Talmor_Stats::GetStatInt(u32 uStatID) { return Talmor_PlatformStats::GetStatInt(uStatID); }
f32 Talmor_Stats::GetStatFloat(u32 uStatID) { return Talmor_PlatformStats::GetStatFloat(uStatID); }
u32 Talmor_Stats::GetStatType(u32 uStatID) { return Talmor_PlatformStats::GetStatType(uStatID); }
const char* Talmor_Stats::GetPlatformName(u32 uStatID) { return Talmor_PlatformStats::GetPlatformName(uStatID); }

// Null means an invalid ID, a statistic without a text ID or a text that is not loaded, so callers
// need a fallback.
const Kelto_UnicodeChar* Talmor_Stats::GetStatName(u32 uStatID)
{
    const StatEntry* pxEntry = PlatformEntry(uStatID);
    // A name whose text is not loaded (the server loads no menu texts) is no name.
    if (!pxEntry || !pxEntry->uNameTextID ||
        !Kelto_HashedLocalisedText::HasString(TALMOR_STATS_TEXT_PAGE, pxEntry->uNameTextID))
        return nullptr;
    return Kelto_HashedLocalisedText::GetString(TALMOR_STATS_TEXT_PAGE, pxEntry->uNameTextID);
}

void Talmor_Stats::SetLocalInt(u32 uStatID, s32 iValue)
{
    // Copies the bits instead of converting the value, so negative integers and floats come back
    // unchanged from the shared u32.
    if (StatEntry* pxEntry = LocalEntry(uStatID, TALMOR_STAT_INT))
        std::memcpy(&pxEntry->uValue, &iValue, sizeof(iValue));
}

void Talmor_Stats::SetLocalFloat(u32 uStatID, f32 fValue)
{
    if (StatEntry* pxEntry = LocalEntry(uStatID, TALMOR_STAT_FLOAT))
        std::memcpy(&pxEntry->uValue, &fValue, sizeof(fValue));
}

// Returns 0 for an invalid ID, after LocalEntry has reported it.
s32 Talmor_Stats::GetLocalInt(u32 uStatID)
{
    s32 iValue = 0;
    if (const StatEntry* pxEntry = LocalEntry(uStatID, TALMOR_STAT_INT))
        std::memcpy(&iValue, &pxEntry->uValue, sizeof(iValue));
    return iValue;
}

f32 Talmor_Stats::GetLocalFloat(u32 uStatID)
{
    f32 fValue = 0.0f;
    if (const StatEntry* pxEntry = LocalEntry(uStatID, TALMOR_STAT_FLOAT))
        std::memcpy(&fValue, &pxEntry->uValue, sizeof(fValue));
    return fValue;
}

void Talmor_Stats::RegisterConsoleCommands()
{
    // Lives until the end of the function, so both commands are registered while this scope is in
    // force.
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Stats.IsInitComplete", &Command_IsInitComplete);
    Kelto_CommandConsole::AddCmd_Void(u"Talmor.Stats.ResetAllStats", &Command_ResetAllStats);
}

// ---------------------------------------------------------------------------
// The platform binding.

bool Talmor_PlatformStats::IsInitComplete() { return HasPlatform() ? Kelto_PC_SteamworksStats::IsStatsReceived() : true; }

// True means that the change was marked, not that the statistics have been stored.
bool Talmor_PlatformStats::StoreStats()
{
    if (!HasPlatform())
        return false;
    Kelto_PC_SteamworksStats::MarkStatsChanged();
    return true;
}

bool Talmor_PlatformStats::ResetAllStats(bool bAchievementsToo)
{
    if (!HasPlatform())
        return false;
    Kelto_PC_SteamworksStats::ResetAllStats(bAchievementsToo);
    return true;
}

// Without the platform the result is false and the key is not looked up. Talmor_Stats ignores the
// result, as its local write has already been made.
bool Talmor_PlatformStats::SetStatInt(u32 uStatID, s32 iValue)
{
    return HasPlatform() && Kelto_PC_SteamworksStats::SetStat(PlatformKey(uStatID), iValue);
}

bool Talmor_PlatformStats::AddStatInt(u32 uStatID, s32 iAmount)
{
    return HasPlatform() && Kelto_PC_SteamworksStats::AddToStat(PlatformKey(uStatID), iAmount);
}

bool Talmor_PlatformStats::SetStatFloat(u32 uStatID, f32 fValue)
{
    return HasPlatform() && Kelto_PC_SteamworksStats::SetStat(PlatformKey(uStatID), fValue);
}

bool Talmor_PlatformStats::AddStatFloat(u32 uStatID, f32 fAmount)
{
    return HasPlatform() && Kelto_PC_SteamworksStats::AddToStat(PlatformKey(uStatID), fAmount);
}

// The fallback has to be the local getter. Talmor_Stats::GetStatInt calls this function, so
// passing that one would recurse without end when there is no platform.
s32 Talmor_PlatformStats::GetStatInt(u32 uStatID) { return PlatformRead(uStatID, &Talmor_Stats::GetLocalInt); }
f32 Talmor_PlatformStats::GetStatFloat(u32 uStatID) { return PlatformRead(uStatID, &Talmor_Stats::GetLocalFloat); }

u32 Talmor_PlatformStats::GetStatType(u32 uStatID)
{
    const StatEntry* pxEntry = PlatformEntry(uStatID);
    return pxEntry ? pxEntry->m_uStatType : TALMOR_STAT_INVALID;
}

const char* Talmor_PlatformStats::GetPlatformName(u32 uStatID)
{
    const StatEntry* pxEntry = PlatformEntry(uStatID);
    return pxEntry ? pxEntry->szPlatformName : nullptr;
}

// ---------------------------------------------------------------------------
// Leaderboards.

u32 Talmor_Leaderboards::GetNumLeaderboards() { return TALMOR_NUM_LEADERBOARDS; }

// An unknown leaderboard has 0 columns, so a loop over the columns does nothing.
u32 Talmor_Leaderboards::GetNumLeaderboardColumns(u32 uLeaderboard)
{
    const LeaderboardGroup* pxGroup = FindGroup(uLeaderboard);
    if (!pxGroup)
    {
        KELTO_ASSERT(uLeaderboard < TALMOR_NUM_LEADERBOARDS, "invalid leaderboard");
        return 0;
    }
    return pxGroup->uNumColumns;
}

u32 Talmor_Leaderboards::GetNumLeaderboardRowsPerPage() { return 10; }

// Column 3 of leaderboard 12 is CAMPAIGN_COLUMNS[3], statistic 1013. The 0 returned on failure
// lies below the valid IDs, and GetStatValue would assert on it.
u32 Talmor_Leaderboards::GetColumnStatID(u32 uLeaderboard, u32 uColumn)
{
    const LeaderboardGroup* pxGroup = FindGroup(uLeaderboard);
    if (!pxGroup || uColumn >= pxGroup->uNumColumns)
    {
        KELTO_ASSERT(false, "invalid leaderboard or column");
        return 0;
    }
    return pxGroup->puColumns[uColumn];
}

const Kelto_UnicodeChar* Talmor_Leaderboards::GetLeaderboardName(u32 uLeaderboard)
{
    // Checked here because the text ID lookup gives the last group's name to any number too large.
    if (uLeaderboard >= TALMOR_NUM_LEADERBOARDS)
    {
        KELTO_ASSERT(uLeaderboard < TALMOR_NUM_LEADERBOARDS, "invalid leaderboard");
        return nullptr;
    }
    return Kelto_HashedLocalisedText::GetString(TALMOR_STATS_TEXT_PAGE, GetLeaderboardNameTextID(uLeaderboard));
}

// Finds a figure by its ID range and returns it as u32. The player argument has no effect: the
// figures are those of the game stats and the profile held here.
u32 Talmor_Leaderboards::GetStatValue(u32 uStatID, u32 uPlayer)
{
    (void)uPlayer;
    const Talmor_PlayerStats_Table& rxGame = Talmor_PlayerStats::GetGameStats();
    if (uStatID >= TALMOR_STATID_MIN && uStatID < FIRST_LIFETIME_STAT)
    {
        const s32 iSource = CURRENT_GAME_STATS[uStatID - TALMOR_STATID_MIN].iSource;
        switch (iSource)
        {
        case SOURCE_NONE:
            // Leaves the switch for the assert and the 0 at the end of the function.
            break;
        case SOURCE_ONE:
            return 1;
        case SOURCE_FLOAT1_ROUNDED_UP:
            // Rounds up so that a started unit counts in full: 12.2 gives 13.
            return static_cast<u32>(std::ceil(rxGame.GetFloatStat(1)));
        case SOURCE_FLOAT0_ROUNDED_UP:
            return static_cast<u32>(std::ceil(rxGame.GetFloatStat(0)));
        default:
            // A source of 0 or more is the index of an integer figure: statistic 1005 has source
            // 30 and returns GetStat(30).
            return static_cast<u32>(rxGame.GetStat(static_cast<u32>(iSource)));
        }
    }
    else if (uStatID >= FIRST_LIFETIME_STAT && uStatID < TALMOR_MAX_STATID)
    {
        // These two are counted from what the profile's general settings record as found, so they
        // are picked out before the general lifetime lookup.
        if (uStatID == LIFETIME_BOTTLES_STAT)
            return g_xPlayerProfile.GetGeneralGameSettings().GetNumBottlesFound();
        if (uStatID == LIFETIME_GOLD_STAT)
            return g_xPlayerProfile.GetGeneralGameSettings().GetNumGoldFound();
        return static_cast<u32>(g_xPlayerProfile.GetLifetimeStats().GetStat(uStatID - FIRST_LIFETIME_STAT));
    }
    KELTO_ASSERT(false, "stat ID not found");
    return 0;
}

// Statistic 1011 accumulates and gives true; 1010 keeps a maximum and gives false. The statistics
// in the leaderboard column tables all have a listed kind, while lifetime IDs reach the assert.
bool Talmor_Leaderboards::IsAdditiveStat(u32 uStatID)
{
    if (uStatID >= TALMOR_STATID_MIN && uStatID < FIRST_LIFETIME_STAT)
    {
        const StatKind eKind = CURRENT_GAME_STATS[uStatID - TALMOR_STATID_MIN].eKind;
        if (eKind != KIND_NOT_LISTED)
            return eKind == KIND_ACCUMULATES;
    }
    KELTO_ASSERT(false, "Unexpected stat being checked, defaulting to additive stat");
    return true;
}

// Works out which number the current level has in the leaderboard's range and compares it with the
// one asked about. Leaderboard 0 matches any game; the others also need the right mode.
bool Talmor_Leaderboards::IsLeaderboardForCurrentGame(u32 uLeaderboard)
{
    if (uLeaderboard == 0)
        return true;
    const Talmor_Asset_Metadata_Level* pxLevel = Talmor_Settings::FindLevelByID(Talmor_Settings::GetLevelID());
    // Without a level the lookups below are made with hash 0.
    const u32 uLevel = pxLevel ? pxLevel->GetMissionHash() : 0;
    const u32 uGameType = Talmor_Settings::GetGameType();
    // The first level in the single-player order, index 0, belongs to leaderboard 1 and index 10
    // to leaderboard 11. The comparison is signed, so an index of -1 would give 0, which this
    // branch never holds.
    if (uLeaderboard <= 11)
        return Talmor_Settings::IsSinglePlayer() &&
               static_cast<s32>(uLeaderboard) == 1 + Talmor_LevelList::GetCampaignLevelIndex(uLevel, false);
    if (!Talmor_Settings::IsCoopGame())
        return false;
    // Co-op campaign play is accepted under game type 0 or NUM_GAMETYPES. Level index 0 in the
    // co-op order belongs to leaderboard 12.
    if (uLeaderboard <= 21)
        return (uGameType == 0 || uGameType == Talmor_Settings::NUM_GAMETYPES) &&
               static_cast<s32>(uLeaderboard) == 12 + Talmor_LevelList::GetCampaignLevelIndex(uLevel, true);
    const LeaderboardGroup* pxGroup = FindGroup(uLeaderboard);
    if (!pxGroup)
        return false;
    // Numbers up to 21 have been dealt with, so only the groups starting at 22, 25 and 28 remain;
    // they stand for game types 1, 2 and 3. With game type 2 and level index 1, the match is
    // leaderboard 26.
    const u32 uGroupType = pxGroup->uFirst == 22 ? 1 : pxGroup->uFirst == 25 ? 2 : 3;
    return uGameType == uGroupType &&
           static_cast<s32>(uLeaderboard) ==
               static_cast<s32>(pxGroup->uFirst) + Talmor_LevelList::GetLevelIndex(uLevel, static_cast<int>(uGroupType));
}

void Talmor_Leaderboards::InstallProjectHooks()
{
    // Zeroed first, so a hook that is not set below is null rather than an undefined pointer.
    Kelto_Leaderboards_ProjectHooks xHooks = {};
    xHooks.pfnGetNumLeaderboards = &Hook_GetNumLeaderboards;
    xHooks.pfnGetNumLeaderboardColumns = &Hook_GetNumLeaderboardColumns;
    xHooks.pfnGetLeaderboardPageSize = &Hook_GetNumLeaderboardRowsPerPage;
    Kelto_Leaderboards::SetProjectHooks(xHooks);
}

// The registration is a function-local static: the first call makes it and later calls do nothing.
// It hands over UnloadLevels as the callback that empties the lists and destroys the levels.
void Talmor_Leaderboards::RegisterLevelList()
{
    // Destroyed at program exit with the other statics.
    static Kelto_DLC_NamedObjectRegistration s_xLevels("_Levels", &UnloadLevels);
}
