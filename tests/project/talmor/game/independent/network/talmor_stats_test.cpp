/*
 * Exercises the stat table that is addressed by ID, the platform layer that falls back on its
 * local values, and the leaderboard code that picks stat IDs as columns and works out their
 * current values. The tests write to shared state (the game's stats, the profile's lifetime stats,
 * the settings) and read it back through static calls, so the fixture resets that state around
 * them. Captured reports are checked along with the answers, because a refused ID gives 0 or null
 * and a report instead of stopping the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_leveldata_fixture.h"
#include "project/talmor/game/independent/network/talmor_stats.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
typedef std::vector<std::string> Lines;

// The base fixture is set up first and torn down last, so the resets here run while it is still in
// place.
class StatsTest : public LevelDataTest
{
protected:
    void SetUp() override
    {
        LevelDataTest::SetUp();
        Talmor_Settings::ResetState();
        Talmor_PlayerStats::GetGameStats().Clear();
        Talmor_Stats::ResetAllStats(false);
    }
    void TearDown() override
    {
        Talmor_Stats::ResetAllStats(false);
        Talmor_PlayerStats::GetGameStats().Clear();
        // SetUp above does not clear the lifetime stats, so this keeps the 40 and 12 written by
        // the current-values test out of later tests.
        g_xPlayerProfile.GetLifetimeStats().Clear();
        Talmor_Settings::ResetState();
        LevelDataTest::TearDown();
    }
};

TEST_F(StatsTest, InvalidIdsAndTypeMismatchesAreReported)
{
    struct Case
    {
        u32 uID;
        u32 uType;
        bool bHasPlatformName;
    };
    // 1000 and 1077 are the two ends of the valid range; 999 and 1078 are the neighbours just
    // outside it.
    const Case CASES[] = {
        {999, TALMOR_STAT_INVALID, false},
        {1000, TALMOR_STAT_FLOAT, true},
        {1077, TALMOR_STAT_INT, true},
        {1078, TALMOR_STAT_INVALID, false},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.uID);
        // Made anew for each case, so a report caused by one ID cannot satisfy the check for the
        // next.
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(c.uType, Talmor_Stats::GetStatType(c.uID));
        EXPECT_EQ(c.bHasPlatformName, Talmor_Stats::GetPlatformName(c.uID) != nullptr);
        EXPECT_EQ(!c.bHasPlatformName, xCapture.Has("Unexpected Stat ID"));
    }
    EXPECT_STREQ("TALMOR_STAT_PLAYED_TIME", Talmor_Stats::GetPlatformName(1000));
    EXPECT_STREQ("TALMOR_STAT_KILLS", Talmor_Stats::GetPlatformName(1004));

    Kelto_TestAssertCapture xInvalid;
    Talmor_Stats::SetStatInt(1078, 5);
    EXPECT_EQ(0, Talmor_Stats::GetLocalInt(1078));
    EXPECT_TRUE(xInvalid.Has("Invalid stat ID, ignored"));
    // The refused write to 1078 must not land in the last valid entry, which still holds 0.
    EXPECT_EQ(0, Talmor_Stats::GetLocalInt(1077));

    // A mismatched access is reported and then works on the entry's 32 bits.
    Kelto_TestAssertCapture xType;
    Talmor_Stats::SetLocalFloat(1004, 1.0f);
    EXPECT_TRUE(xType.Has("Invalid stat type, incorrect description or data"));
    // 0x3F800000 is the bit pattern of 1.0f: the float is stored as it is, not converted to the
    // integer 1.
    EXPECT_EQ(0x3F800000, Talmor_Stats::GetLocalInt(1004));

    Talmor_Stats::SetStatFloat(1000, 2.5f);
    Talmor_Stats::AddStatFloat(1000, 0.25f);
    Talmor_Stats::AddStatInt(1010, 4);
    Talmor_Stats::AddStatInt(1010, 3);
    // 2.5, 0.25 and their sum 2.75 are exact in binary, so plain equality is enough.
    EXPECT_EQ(2.75f, Talmor_Stats::GetStatFloat(1000));
    EXPECT_EQ(7, Talmor_Stats::GetStatInt(1010));
    Talmor_Stats::ResetAllStats(false);
    EXPECT_EQ(0.0f, Talmor_Stats::GetStatFloat(1000));
    EXPECT_EQ(0, Talmor_Stats::GetStatInt(1010));
    // This entry held 0x3F800000 from the mismatched write, so the reset is seen to clear that
    // too.
    EXPECT_EQ(0, Talmor_Stats::GetStatInt(1004));
}

// Without a platform the layer still counts as initialised, while the store, reset, set and add
// calls answer false. A read falls through to the local table: the 9 written there comes back from
// the platform's getter.
TEST_F(StatsTest, WithoutThePlatformTheLocalValuesAnswer)
{
    EXPECT_TRUE(Talmor_PlatformStats::IsInitComplete());
    EXPECT_FALSE(Talmor_PlatformStats::StoreStats());
    EXPECT_FALSE(Talmor_PlatformStats::ResetAllStats(true));
    EXPECT_FALSE(Talmor_PlatformStats::SetStatInt(1010, 3));
    EXPECT_FALSE(Talmor_PlatformStats::AddStatInt(1010, 3));
    EXPECT_FALSE(Talmor_PlatformStats::SetStatFloat(1000, 3.0f));
    EXPECT_FALSE(Talmor_PlatformStats::AddStatFloat(1000, 3.0f));
    Talmor_Stats::SetLocalInt(1010, 9);
    EXPECT_EQ(9, Talmor_PlatformStats::GetStatInt(1010));

    Talmor_Stats::RegisterConsoleCommands();
    EXPECT_EQ(Lines({"1"}), Run("Talmor.Stats.IsInitComplete"));
    EXPECT_EQ("1", Type("Talmor.Stats.IsInitComplete").back());
    // Starts false, so the check below proves that the command itself reported success.
    bool bResult = false;
    EXPECT_EQ(Lines(), Run("Talmor.Stats.ResetAllStats", &bResult));
    EXPECT_TRUE(bResult);
    EXPECT_EQ(0, Talmor_Stats::GetStatInt(1010));
}

TEST_F(StatsTest, CurrentValuesComeFromTheGameAndTheProfile)
{
    Talmor_PlayerStats_Table& rxGame = Talmor_PlayerStats::GetGameStats();
    // One game stat can answer for two IDs: this 6 is expected for both 1010 and 1011.
    rxGame.SetStat(41, 6);
    rxGame.SetStat(30, 2);
    rxGame.SetFloatStat(1, 2.2f);
    rxGame.SetFloatStat(0, 3.0f);
    g_xPlayerProfile.GetLifetimeStats().SetStat(0, 40);
    // Lifetime stats 0 and 43 are read as IDs 1033 and 1076, an offset of 1033 in both cases.
    g_xPlayerProfile.GetLifetimeStats().SetStat(43, 12);
    struct Case
    {
        u32 uID;
        u32 uValue;
        bool bReported;
    };
    // 1000 has a type and a platform name, yet it is reported here like 999 and 1078: having an
    // entry in the stat table does not mean having a current value. 1009 answers 1 although
    // nothing above sets it.
    const Case CASES[] = {
        {1014, 3, false}, // rounded up
        {1015, 3, false}, // a whole number stays
        {1009, 1, false},
        {1010, 6, false},
        {1011, 6, false},
        {1005, 2, false},
        {1017, 0, true},
        {1000, 0, true},
        {1033, 40, false},
        {1076, 12, false},
        {1068, g_xPlayerProfile.GetGeneralGameSettings().GetNumBottlesFound(), false},
        {999, 0, true},
        {1078, 0, true},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.uID);
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(c.uValue, Talmor_Leaderboards::GetStatValue(c.uID, 0));
        EXPECT_EQ(c.bReported, xCapture.Has("stat ID not found"));
    }

    Kelto_TestAssertCapture xKinds;
    EXPECT_FALSE(Talmor_Leaderboards::IsAdditiveStat(1014));
    EXPECT_FALSE(Talmor_Leaderboards::IsAdditiveStat(1017));
    EXPECT_TRUE(Talmor_Leaderboards::IsAdditiveStat(1011));
    // Counted before 1009 is asked, since that ID is answered by the default and adds a report.
    EXPECT_EQ(0u, xKinds.Count());
    EXPECT_TRUE(Talmor_Leaderboards::IsAdditiveStat(1009));
    EXPECT_TRUE(xKinds.Has("Unexpected stat being checked, defaulting to additive stat"));
}

TEST_F(StatsTest, LeaderboardColumns)
{
    struct Case
    {
        u32 uLeaderboard;
        u32 uColumns;
        u32 uFirst;
        u32 uLast;
    };
    // The last column is read at index uColumns - 1: leaderboard 22 has ten columns, so index 9
    // gives 1015, and index 10 is the first one refused below.
    const Case CASES[] = {
        {0, 14, 1011, 1023}, {1, 12, 1011, 1023}, {11, 12, 1011, 1023}, {12, 12, 1011, 1023},
        {21, 12, 1011, 1023}, {22, 10, 1011, 1015}, {25, 11, 1011, 1026}, {30, 13, 1011, 1029},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.uLeaderboard);
        EXPECT_EQ(c.uColumns, Talmor_Leaderboards::GetNumLeaderboardColumns(c.uLeaderboard));
        EXPECT_EQ(c.uFirst, Talmor_Leaderboards::GetColumnStatID(c.uLeaderboard, 0));
        EXPECT_EQ(c.uLast, Talmor_Leaderboards::GetColumnStatID(c.uLeaderboard, c.uColumns - 1));
    }
    EXPECT_EQ(31u, Talmor_Leaderboards::GetNumLeaderboards());
    EXPECT_EQ(10u, Talmor_Leaderboards::GetNumLeaderboardRowsPerPage());

    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(0u, Talmor_Leaderboards::GetColumnStatID(22, 10));
    EXPECT_TRUE(xCapture.Has("invalid leaderboard or column"));
    // With 31 leaderboards the valid numbers are 0 to 30, which makes 31 the first one outside.
    EXPECT_EQ(0u, Talmor_Leaderboards::GetNumLeaderboardColumns(31));
    EXPECT_TRUE(xCapture.Has("invalid leaderboard"));
    EXPECT_EQ(nullptr, Talmor_Leaderboards::GetLeaderboardName(31));
}

TEST_F(StatsTest, LeaderboardsOfTheCurrentGame)
{
    LoadLevels({TestLevel("A", 4), TestLevel("B", 4), TestLevel("C", 4), TestLevel("D", 4), TestLevel("E", 4),
                TestLevel("Coop", 0), TestLevel("Tally", 1)});
    struct Case
    {
        const char* szLevel;
        bool bSinglePlayer;
        // Holds one number at most, because the loop below compares with the first element alone.
        std::vector<u32> auTrue; // besides 0
    };
    const Case CASES[] = {
        {"envs\\EnvE\\E.pc", true, {5}},
        {"envs\\EnvE\\E.pc", false, {}},
        {"envs\\EnvA\\A.pc", true, {1}},
        {"envs\\EnvCoop\\Coop.pc", false, {12}},
        {"envs\\EnvTally\\Tally.pc", false, {22}},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(std::string(c.szLevel) + (c.bSinglePlayer ? " single player" : " co-op"));
        Talmor_Settings::SetIsSinglePlayer(c.bSinglePlayer);
        Talmor_Settings::SetLevel(c.szLevel);
        for (u32 u = 0; u < TALMOR_NUM_LEADERBOARDS; ++u)
        {
            // For level E in single player this is true for 0 and 5 and false for the rest; in
            // co-op the list is empty and only 0 remains.
            const bool bExpected = u == 0 || (!c.auTrue.empty() && c.auTrue[0] == u);
            EXPECT_EQ(bExpected, Talmor_Leaderboards::IsLeaderboardForCurrentGame(u)) << u;
        }
    }
}
} // namespace
