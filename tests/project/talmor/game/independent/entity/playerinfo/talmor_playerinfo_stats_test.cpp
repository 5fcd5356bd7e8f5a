/*
 * Checks the record kept for each player in a match: kill scores, slot, team, name, chunk data and
 * the list of all records. A kill first goes into a ring of 32 entries keyed by shot, where kills
 * of the same shot merge, and only the change in the entry's scaled score is passed on to the game
 * statistics. Statistics, team lists and the record list are static, so the fixture resets them
 * around each test. Reports that a test expects are caught by a capture object that lives only in
 * the scope concerned.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
class PlayerInfoStatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Talmor_PlayerStats::GetGameStats().Clear();
        Talmor_PlayerStats::GetLifetimeStats().Clear();
        Talmor_Multiplayer_Game::Initialise();
    }
    void TearDown() override
    {
        Talmor_PlayerInfo_Stats::DestroyAll();
        Talmor_Multiplayer_Game::Shutdown();
    }
    // The tests read the statistics in pairs: 41 of the game goes with 42 of the lifetime, and 5
    // with 6 for flagged kills.
    static s32 Game(u32 uStat) { return Talmor_PlayerStats::GetGameStats().GetStat(uStat); }
    static s32 Best(u32 uStat) { return Talmor_PlayerStats::GetLifetimeStats().GetStat(uStat); }
};

TEST_F(PlayerInfoStatsTest, KillsOfOneShotMergeAndScaleBeforeTheStatisticsGetThem)
{
    Talmor_PlayerInfo_Stats xStats(1001);
    // The tracker is created by the first kill, so before that the getter returns null.
    EXPECT_EQ(xStats.GetShotScoreTracker(), nullptr);
    xStats.AddKillScore(7, 100.0f, 1, 0);
    EXPECT_EQ(Game(41), 100);
    xStats.AddKillScore(7, 100.0f, 1, 0);
    const Talmor_ShotScoreTracker_Entry* pxEntry = xStats.GetShotScoreTracker()->GetRecentEntry(0);
    ASSERT_NE(pxEntry, nullptr);
    EXPECT_EQ(pxEntry->m_uCount, 2u);
    // Two kills of 100 by one shot are worth 300 and not 200, because the merged score is scaled
    // by the number of kills.
    EXPECT_FLOAT_EQ(pxEntry->m_fScore, 300.0f);
    // The second kill adds 300 - 100.
    EXPECT_EQ(Game(41), 300);
    EXPECT_EQ(Best(42), 300);
    EXPECT_EQ(Game(5), 0);
    EXPECT_EQ(xStats.GetShotScoreTracker()->GetRecentEntry(1), nullptr);
}

TEST_F(PlayerInfoStatsTest, ScoresAreSteppedWithHalvesToEvenAndFlagsFeedTheirOwnStatistics)
{
    struct Case
    {
        u32 uKey;
        f32 fScore;
        u8 ucFlag;
        s32 iAdded;
        s32 iFlagged;
    };
    // The expected value is the score rounded to a multiple of 5, with R rounding halves to the
    // even number: 12.5 / 5 = 2.5 gives 2 and so 10, while 17.5 / 5 = 3.5 gives 4 and so 20. A
    // score of 2 gives R(0.4) = 0 and adds nothing.
    const Case axCases[] = {
        {1, 12.0f, 0, 10, 0},  // R(2.4) = 2
        {2, 12.5f, 0, 10, 0},  // R(2.5) = 2
        {3, 17.5f, 0, 20, 0},  // R(3.5) = 4
        {4, 2.0f, 0, 0, 0},
        {0, 12.0f, 1, 10, 10}, // key 0: credited, never stored
        {5, 30.0f, 1, 30, 30},
    };
    for (const Case& x : axCases)
    {
        // Called by hand because the statistics are static and would otherwise add up from case to
        // case.
        SetUp();
        Talmor_PlayerInfo_Stats xStats(1001);
        xStats.AddKillScore(x.uKey, x.fScore, 1, x.ucFlag);
        EXPECT_EQ(Game(41), x.iAdded) << x.fScore;
        EXPECT_EQ(Best(42), x.iAdded) << x.fScore;
        EXPECT_EQ(Game(5), x.iFlagged) << x.fScore;
        EXPECT_EQ(Best(6), x.iFlagged) << x.fScore;
        // Key 0 still creates the tracker, so the pointer can be used here; only the entry is
        // missing.
        EXPECT_EQ(xStats.GetShotScoreTracker()->GetRecentEntry(0) != nullptr, x.uKey != 0) << x.fScore;
    }
    // A flag set by an earlier kill of the shot stays with the entry.
    SetUp();
    Talmor_PlayerInfo_Stats xStats(1001);
    xStats.AddKillScore(9, 10.0f, 1, 1);
    xStats.AddKillScore(9, 10.0f, 1, 0);
    // The first kill adds 10. The second carries no flag, yet the remaining 20 of the merged 30
    // still count as flagged.
    EXPECT_EQ(Game(5), 30);
    EXPECT_EQ(Best(6), 30);
}

TEST_F(PlayerInfoStatsTest, TheThirtyThirdKeyOverwritesTheOldest)
{
    Talmor_PlayerInfo_Stats xStats(1001);
    for (u32 uKey = 1; uKey <= 33; ++uKey)
        xStats.AddKillScore(uKey, 10.0f, 1, 0);
    const Talmor_ShotScoreTracker* pxTracker = xStats.GetShotScoreTracker();
    // The ring has 32 places, so the 33rd key wraps to place 0 and the next write goes to 33 - 32
    // = 1. Key 1 is lost and key 2 is now the oldest.
    EXPECT_EQ(pxTracker->GetWriteIndex(), 1u);
    EXPECT_EQ(pxTracker->GetRecentEntry(0)->m_uKey, 33u);
    EXPECT_EQ(pxTracker->GetRecentEntry(31)->m_uKey, 2u);
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(pxTracker->GetRecentEntry(32), nullptr);
        EXPECT_TRUE(xAsserts.Has("node index out of range"));
    }
    // Key 1 is gone: a new kill with it starts a new entry instead of merging.
    const s32 iBefore = Game(41);
    xStats.AddKillScore(1, 10.0f, 1, 0);
    EXPECT_EQ(pxTracker->GetRecentEntry(0)->m_uCount, 1u);
    EXPECT_EQ(Game(41) - iBefore, 10);
    // Key 2 was overwritten by it; key 3 is still there and merges.
    xStats.AddKillScore(3, 10.0f, 1, 0);
    // Merging changes an entry where it stands. Key 3 gets its second kill but remains the oldest
    // entry, and key 1 remains the newest.
    EXPECT_EQ(pxTracker->GetRecentEntry(0)->m_uKey, 1u);
    EXPECT_EQ(pxTracker->GetRecentEntry(31)->m_uKey, 3u);
    EXPECT_EQ(pxTracker->GetRecentEntry(31)->m_uCount, 2u);
}

TEST_F(PlayerInfoStatsTest, SlotsAndTeams)
{
    Talmor_PlayerInfo_Stats xStats(1001);
    // A new record has neither slot nor team: 2 stands for no slot and 4 for no team.
    EXPECT_EQ(xStats.GetPlayerSlot(), 2);
    EXPECT_EQ(xStats.GetTeam(), 4);
    struct SlotCase
    {
        s32 iSlot;
        s32 iStored;
        bool bReported;
    };
    // Only 0 and 1 are real slots. Everything else is stored as 2 and reported, even when 2 itself
    // is passed in.
    const SlotCase axSlots[] = {{1, 1, false}, {0, 0, false}, {2, 2, true}, {7, 2, true}, {-1, 2, true}};
    for (const SlotCase& x : axSlots)
    {
        Kelto_TestAssertCapture xAsserts;
        xStats.SetPlayerSlot(x.iSlot);
        EXPECT_EQ(xStats.GetPlayerSlot(), x.iStored) << x.iSlot;
        EXPECT_EQ(xAsserts.Has("Invalid player slot"), x.bReported) << x.iSlot;
    }

    xStats.SetTeam(1);
    EXPECT_EQ(Talmor_Multiplayer_Game::GetNumPlayersInTeam(1), 1u);
    // The same team again touches no list: a second entry would show here.
    xStats.SetTeam(1);
    EXPECT_EQ(Talmor_Multiplayer_Game::GetNumPlayersInTeam(1), 1u);
    // Changing teams must take the player off the old list as well as put them on the new one, so
    // both lists are checked.
    xStats.SetTeam(0);
    EXPECT_EQ(Talmor_Multiplayer_Game::GetNumPlayersInTeam(1), 0u);
    EXPECT_EQ(Talmor_Multiplayer_Game::GetTeamPlayerGuid(0, 0), 1001u);
    // "None" leaves the list and joins none, without a report.
    Kelto_TestAssertCapture xAsserts;
    xStats.SetTeam(4);
    EXPECT_EQ(Talmor_Multiplayer_Game::GetNumPlayersInTeam(0), 0u);
    EXPECT_EQ(xAsserts.Count(), 0u);
}

TEST_F(PlayerInfoStatsTest, NamesAreCutToFitAndTerminated)
{
    Talmor_PlayerInfo_Stats xStats(1001);
    std::u16string sLong(80, u'x');
    xStats.SetPlayerName(sLong.c_str());
    // Of 80 characters 63 remain, followed by the terminator.
    EXPECT_EQ(std::u16string(xStats.GetPlayerName()), std::u16string(63, u'x'));
    xStats.SetPlayerName(nullptr);
    // A null name is ignored and the earlier name stays.
    EXPECT_EQ(std::u16string(xStats.GetPlayerName()), std::u16string(63, u'x'));
    xStats.SetPlayerName(u"Ann");
    // The short name replaces a longer one, so its terminator must hide what is left of the old
    // text.
    EXPECT_EQ(std::u16string(xStats.GetPlayerName()), u"Ann");
}

TEST_F(PlayerInfoStatsTest, ChunkVersions)
{
    Talmor_PlayerInfo_Stats xStats(1001);
    EXPECT_EQ(Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { xStats.WriteToChunkStream(s); }),
              Kelto_TestBytes().U32(2).Get());
    struct Case
    {
        std::vector<u8> auData;
        u32 uConsumed;
        bool bReported;
    };
    // The word 0xBBBB at the end of each case must stay unread. Version 1 has one extra word that
    // is consumed, which makes 8 bytes; version 2 is the version word alone; the unknown version 3
    // is reported and nothing after its version word is read.
    const Case axCases[] = {
        {Kelto_TestBytes().U32(1).U32(0xAAAA).U32(0xBBBB).Get(), 8, false},
        {Kelto_TestBytes().U32(2).U32(0xBBBB).Get(), 4, false},
        {Kelto_TestBytes().U32(3).U32(0xBBBB).Get(), 4, true},
    };
    for (const Case& x : axCases)
    {
        Kelto_Chunk_Memory_Stream xStream((u32)x.auData.size(), (const void*)x.auData.data());
        Kelto_TestAssertCapture xAsserts;
        xStats.ReadFromChunkStream(xStream);
        EXPECT_EQ(xStream.GetPosition(), x.uConsumed);
        EXPECT_EQ(xAsserts.Has("Invalid player info chunk version."), x.bReported);
    }
}

TEST_F(PlayerInfoStatsTest, TheListHoldsOneRecordPerPlayer)
{
    Talmor_PlayerInfo_Stats* pxA = Talmor_PlayerInfo_Stats::FindOrCreate(1001);
    ASSERT_NE(pxA, nullptr);
    EXPECT_EQ(Talmor_PlayerInfo_Stats::FindOrCreate(1001), pxA);
    // A refused GUID gives null and adds no record, so the count below is still one.
    EXPECT_EQ(Talmor_PlayerInfo_Stats::FindOrCreate(999), nullptr);
    EXPECT_EQ(Talmor_PlayerInfo_Stats::GetList().GetNumEntries(), 1u);
    // The record behind pxA is destroyed here, so the check that follows looks it up by GUID and
    // does not touch the pointer.
    Talmor_PlayerInfo_Stats::DestroyAll();
    EXPECT_EQ(Talmor_PlayerInfo_Stats::Find(1001), nullptr);
}
} // namespace
