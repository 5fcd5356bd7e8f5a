/*
 * Checks when stat changes, reads and stores reach the platform, by stepping frames and counting
 * the calls that the double records. The stats are requested in one frame and arrive in the next,
 * so tests that need them run two frames first. Until then reads and writes are refused, while
 * requests to store are remembered and sent as one. Debug output is compared as well, since it
 * shows how each platform answer was taken.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient_testsupport.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksstats.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{

// Used as the game ID in the posted store answers; adding 1 makes an answer that belongs to
// another game.
const u32 STATS_APP_ID = Kelto_SteamworksClientConsoleTest::kuAppID;

typedef Kelto_SteamworksClientConsoleTest SteamworksStatsTest;

TEST_F(SteamworksStatsTest, ChangesMarkedEarlyAreStoredOnceInTheFirstFrameAfterTheStatsArrive)
{
    // With no user-stats interface the request cannot be sent, so the two frames below must leave
    // its count at 0 and try again later.
    m_xDouble.m_xScript.m_xNullAccessors = {"SteamUserStats"};
    Kelto_PC_SteamworksStats::MarkStatsChanged();
    Kelto_PC_SteamworksStats::MarkStatsChanged();
    Kelto_PC_SteamworksStats::ResetAllStats(true); // not received: only marks a store
    Frame();
    Frame();
    EXPECT_EQ(m_xDouble.Count("RequestCurrentStats"), 0u);

    m_xDouble.m_xScript.m_xNullAccessors.clear();
    Frame(); // the request is taken
    EXPECT_EQ(m_xDouble.Count("RequestCurrentStats"), 1u);
    EXPECT_FALSE(Kelto_PC_SteamworksStats::IsStatsReceived());
    EXPECT_EQ(m_xDouble.Count("StoreStats"), 0u);
    Frame(); // the answer arrives, the store follows in the same frame
    EXPECT_TRUE(Kelto_PC_SteamworksStats::IsStatsReceived());
    EXPECT_EQ(m_xDouble.Count("StoreStats"), 1u);
    Frame();
    Frame();
    EXPECT_EQ(m_xDouble.Count("StoreStats"), 1u);
    EXPECT_EQ(m_xDouble.Count("RequestCurrentStats"), 1u);
    // The reset asked for before the stats arrived never reached the platform; it ended in the
    // single store counted above.
    EXPECT_EQ(m_xDouble.Count("ResetAllStats"), 0u);
    EXPECT_NE(m_xAsserts.DebugOutput().find("Steamworks callback : Stats received ok\n"), std::string::npos);
    EXPECT_NE(m_xAsserts.DebugOutput().find("Steamworks callback : Stats stored ok\n"), std::string::npos);

    EXPECT_TRUE(Kelto_PC_SteamworksStats::UpdateAvgRateStat("kills", 3.0f, 60.0f));
    // 3 kills in 60 seconds make a rate of 3 / 60 = 0.05.
    EXPECT_FLOAT_EQ(m_xStandIn.GetAvgRateStat(m_xStandIn.GetLocalUser(), "kills"), 0.05f);
    EXPECT_EQ(Run("Network.Steam.ResetStatsAchievements"), Lines{});
    EXPECT_EQ(m_xDouble.Count("ResetAllStats(1)"), 1u);
    Frame();
    // The console command's reset marks the stats as changed, which brings the second store one
    // frame later.
    EXPECT_EQ(m_xDouble.Count("StoreStats"), 2u);
}

TEST_F(SteamworksStatsTest, StoreAnswersAreReportedForThisGameOnly)
{
    // Result 8 expects two lines, because after a bad-parameter answer the stats are taken as
    // received again. Answers for another game must print nothing, whatever their result.
    const struct
    {
        u64 uGameID;
        s32 iResult;
        std::string sOutput;
    } axCases[] = {
        {STATS_APP_ID, 1, "Steamworks callback : Stats stored ok\n"},
        {STATS_APP_ID, 8, "Steamworks callback : Stats bad param\nSteamworks callback : Stats received ok\n"},
        {STATS_APP_ID, 2, "Steamworks callback : Stats store failed\n"},
        {STATS_APP_ID + 1, 1, ""},
        {STATS_APP_ID + 1, 8, ""},
    };
    Frame();
    Frame();
    ASSERT_TRUE(Kelto_PC_SteamworksStats::IsStatsReceived());
    for (const auto& rx : axCases)
    {
        // The results are below 100, so this number differs for each row and names the failing
        // one.
        SCOPED_TRACE(rx.uGameID * 100 + rx.iResult);
        // The whole output is compared below, so text from the set-up frames or the previous row
        // has to go first.
        m_xAsserts.Clear();
        m_xDouble.Post(false, Kelto_PC_SteamUserStatsStored{rx.uGameID, rx.iResult});
        Frame();
        EXPECT_EQ(m_xAsserts.DebugOutput(), rx.sOutput);
    }
    EXPECT_EQ(Run("Help Network.Steam.ResetStatsAchievements").back(),
              "Resets steamworks stats and achievements for current game and user.");
}

TEST_F(SteamworksStatsTest, ReadsAndWritesOnlyOnceTheStatsHaveArrived)
{
    s32 iValue = 7;
    f32 fValue = 7.0f;
    EXPECT_FALSE(Kelto_PC_SteamworksStats::SetStat("kills", 3));
    EXPECT_FALSE(Kelto_PC_SteamworksStats::GetStat("kills", iValue));
    EXPECT_FALSE(Kelto_PC_SteamworksStats::AddToStat("time", 1.5f));
    EXPECT_EQ(7, iValue);
    EXPECT_EQ(m_xDouble.Count("SetStat"), 0u);
    EXPECT_EQ(m_xDouble.Count("GetStat"), 0u);

    Frame();
    Frame();
    ASSERT_TRUE(Kelto_PC_SteamworksStats::IsStatsReceived());
    EXPECT_TRUE(Kelto_PC_SteamworksStats::SetStat("kills", 3));
    EXPECT_TRUE(Kelto_PC_SteamworksStats::AddToStat("kills", 4));
    EXPECT_TRUE(Kelto_PC_SteamworksStats::GetStat("kills", iValue));
    // 3 set plus 4 added.
    EXPECT_EQ(7, iValue);
    EXPECT_TRUE(Kelto_PC_SteamworksStats::AddToStat("time", 1.5f));
    EXPECT_TRUE(Kelto_PC_SteamworksStats::GetStat("time", fValue));
    EXPECT_EQ(1.5f, fValue);

    // A platform that fails a read: the add writes nothing.
    m_xDouble.m_xScript.m_xNullAccessors = {"SteamUserStats"};
    EXPECT_FALSE(Kelto_PC_SteamworksStats::AddToStat("kills", 1));
    EXPECT_TRUE(m_xAsserts.Has("GetStat() failed - see output stream for more information"));
    m_xDouble.m_xScript.m_xNullAccessors.clear();
    EXPECT_TRUE(Kelto_PC_SteamworksStats::GetStat("kills", iValue));
    // Still 7 and not 8: the failed add left the stored value alone.
    EXPECT_EQ(7, iValue);
}

} // namespace
