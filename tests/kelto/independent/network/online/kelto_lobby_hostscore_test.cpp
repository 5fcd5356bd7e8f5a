/*
 * Checks how a host score is built from separate items, and how a fixed-size server blacklist
 * behaves. Items reach the calculator as a null-terminated pointer table; it blends their scores
 * into one value from 0 to 1 and a band from 0 to 10, and Update answers by band, not by raw
 * score. The bandwidth, completion and NAT items are also tested alone. Upload speed and the
 * current lobby are static state, so tests that set them restore or reset them.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobby_hostscore.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
class FixedItem : public Kelto_Lobby_HostScoreItem
{
public:
    // In the initialiser, the name outside the parentheses is the member and the one inside is the
    // parameter.
    explicit FixedItem(f32 fScore) : fScore(fScore) {}
    f32 GetScore() override { return fScore; }
    bool HasChanged() override { return bChanged; }
    f32 fScore;
    // HasChanged does not clear this flag, so a test that raises it must lower it again.
    bool bChanged = false;
};

TEST(HostScore, BandsFromTheMeanAndTheMinimum)
{
    struct Case
    {
        f32 afScores[3];
        f32 fOverall;
        s8 cBand;
        bool bReported;
    };
    // The expected scores fit (mean + 2 x minimum) / 3, and the band is ten times that, rounded
    // up. For 0, 1, 1 the mean is 2/3 and the minimum 0, giving 2/9 and band 3. For 1.5, 1, 1 the
    // mean is again 2/3 but the minimum is 1, giving 8/9 and band 9.
    const Case axCases[] = {
        {{1.0f, 1.0f, 1.0f}, 1.0f, 10, false},
        {{0.0f, 1.0f, 1.0f}, 2.0f / 9.0f, 3, false},
        {{1.5f, 1.0f, 1.0f}, (2.0f / 3.0f + 2.0f) / 3.0f, 9, true}, // left out, but counted in the divisor
        {{-0.5f, 2.0f, 7.0f}, 0.0f, 0, true},                        // nothing valid: the worst host
    };
    for (const Case& c : axCases)
    {
        FixedItem xA(c.afScores[0]), xB(c.afScores[1]), xC(c.afScores[2]);
        Kelto_Lobby_HostScoreItem* apxItems[] = {&xA, &xB, &xC, nullptr};
        Kelto_TestAssertCapture xCapture;
        Kelto_Lobby_HostScoreCalculator xCalculator(apxItems);
        EXPECT_NEAR(xCalculator.GetScore(), c.fOverall, 1e-5f) << c.afScores[0];
        EXPECT_EQ(xCalculator.GetBand(), c.cBand) << c.afScores[0];
        EXPECT_EQ(xCapture.Has("Calc ignoring invalid Host Score"), c.bReported);
    }
}

TEST(HostScore, UpdateAsksItemsAndAnswersWhetherTheBandMoved)
{
    FixedItem xA(1.0f), xB(1.0f), xC(1.0f), xD(1.0f);
    Kelto_Lobby_HostScoreItem* apxItems[] = {&xA, &xB, &xC, &xD, nullptr};
    Kelto_TestAssertCapture xCapture;
    Kelto_Lobby_HostScoreCalculator xCalculator(apxItems);
    EXPECT_TRUE(xCapture.Has("Host score calculator full (3 entries)"));
    EXPECT_EQ(xCalculator.GetNumItems(), 3);
    EXPECT_FALSE(xCalculator.Update());

    xB.fScore = 0.99f; // same band
    xB.bChanged = true;
    // B at 0.99 gives a score of about 0.992, and ten times that still rounds up to 10.
    EXPECT_FALSE(xCalculator.Update());
    EXPECT_LT(xCalculator.GetScore(), 1.0f);
    xB.fScore = 0.0f;
    EXPECT_TRUE(xCalculator.Update());
    EXPECT_EQ(xCalculator.GetBand(), 3);
    xD.fScore = 0.0f; // the fourth was never taken
    xB.bChanged = false;
    EXPECT_FALSE(xCalculator.Update());

    Kelto_Lobby_HostScoreCalculator xEmpty(nullptr);
    EXPECT_EQ(xEmpty.GetNumItems(), 0);
}

TEST(HostScore, QoSIsThePositionOfTheBandwidthInTheBuckets)
{
    struct Case
    {
        u32 uBitsPerSecond;
        f32 fScore;
    };
    // The score is a position in eighths, linear within a bucket: 200 x 1024 lies 40/96 of the way
    // through bucket 4, so it scores 4.4167 / 8. Speeds beyond the last bucket stop at 1.
    const Case axCases[] = {
        {160 * 1024, 0.5f},
        {200 * 1024, (4.0f + 40.0f / 96.0f) / 8.0f},
        {0, 3.5f / 8.0f}, // not measured: the default 131072
        {1024 * 1024, 7.0f / 8.0f},
        {5000 * 1024, 1.0f},
        {1, 1.0f / (32.0f * 1024.0f) / 8.0f},
    };
    Kelto_Lobby_HostScoreItem_QoS xItem;
    for (const Case& c : axCases)
        EXPECT_NEAR(xItem.ScoreBandwidth(c.uBitsPerSecond), c.fScore, 1e-6f) << c.uBitsPerSecond;
}

TEST(HostScore, QoSFollowsTheMeasuredUploadSpeed)
{
    const u32 uSaved = Kelto_NetLinkManager::GetUploadSpeed();
    Kelto_NetLinkManager::SetUploadSpeed(160 * 1024);
    Kelto_Lobby_HostScoreItem_QoS xItem;
    EXPECT_TRUE(xItem.HasChanged());
    EXPECT_FLOAT_EQ(xItem.GetScore(), 0.5f);
    EXPECT_FALSE(xItem.HasChanged());
    char szLine[128];
    xItem.FormatDebug(szLine, sizeof(szLine));
    EXPECT_STREQ(szLine, "QoS - Raw: 163840bps Score: 0.5000");
    Kelto_NetLinkManager::SetUploadSpeed(uSaved);
}

TEST(HostScore, CompletionClampsTheRatioAndRefusesBadLimits)
{
    Kelto_Lobby_HostScoreItem_Completion xItem;
    EXPECT_FLOAT_EQ(xItem.GetScore(), 0.5f);
    xItem.SetCompletionRatio(true, 0.6f);
    EXPECT_NEAR(xItem.GetScore(), 0.5f, 1e-6f);
    xItem.SetCompletionRatio(true, 0.1f);
    EXPECT_FLOAT_EQ(xItem.GetScore(), 0.0f);

    Kelto_TestAssertCapture xCapture;
    Kelto_Lobby_HostScoreItem_Completion xBad(0.8f, 0.4f, 0.5f);
    EXPECT_TRUE(xCapture.Has("Invalid combination"));
}

class NATPlayer : public Kelto_Lobby_Player
{
};
class NATLobby : public Kelto_Lobby
{
public:
    NATLobby() : Kelto_Lobby(6, 0, Kelto_Lobby_Attributes(), 0) {}
    // PreDestruction runs here because virtual calls made from a base destructor would no longer
    // reach this class's overrides.
    ~NATLobby() override { PreDestruction(); }
    Kelto_Lobby_Player* CreatePlayer() override { return new NATPlayer; }
    bool AcceptPlayer(Kelto_Lobby_Player*) override { return true; }
    void OnPlayerRemoved(Kelto_Lobby_Player*, u32) override {}
    void OnLobbyCreated() override {}
    void PushAttributes() override {}
};

TEST(HostScore, NATScoreNeedsALobby)
{
    Kelto_Lobby_System::ResetState();
    Kelto_Lobby_HostScoreItem_NAT xItem;
    EXPECT_EQ(xItem.GetScore(), 0.0f);
    NATLobby xLobby;
    xLobby.InitialisePlayers();
    Kelto_Lobby_System::SetLobby(&xLobby);
    EXPECT_EQ(xItem.GetScore(), 0.0f); // no local player: unknown
    char szLine[128];
    xItem.FormatDebug(szLine, sizeof(szLine));
    EXPECT_STREQ(szLine, "NAT - My NAT: [Unknown] Score: 0.0000");
    // The system was given the address of a stack object, so it is reset while xLobby still
    // exists.
    Kelto_Lobby_System::ResetState();
}

TEST(ServerBlacklist, ARingOfThreeKeepsTheNewest)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_Lobby_ServerBlacklist xList(3);
    for (u64 uID : {0xAull, 0xBull, 0xCull, 0xDull})
        xList.Add(uID);
    EXPECT_FALSE(xList.Contains(0xA));
    EXPECT_TRUE(xList.Contains(0xB));
    EXPECT_TRUE(xList.Contains(0xD));
    EXPECT_EQ(xList.GetCount(), 3u);
    EXPECT_TRUE(xCapture.Has("Overwriting server 0x000000000000000a on blacklist"));
    xList.Add(0xD);
    EXPECT_TRUE(xCapture.Has("Blacklisted server is already on this list"));
    EXPECT_EQ(xList.GetCount(), 3u);

    xCapture.Clear();
    xList.Print();
    // Entries print newest first, and the highest number belongs to the latest addition. The
    // earlier Clear keeps the reports from Add out of this text.
    EXPECT_EQ(xCapture.DebugOutput(), "Blacklist contains 3 server(s)\n"
                                      "Server 2: 0x000000000000000d\n"
                                      "Server 1: 0x000000000000000c\n"
                                      "Server 0: 0x000000000000000b\n");

    Kelto_Lobby_ServerBlacklist xZero(0);
    EXPECT_TRUE(xCapture.Has("invalid value"));
    // A list built with size 0 still keeps one entry, so adding 2 pushes out 1.
    xZero.Add(1);
    xZero.Add(2);
    EXPECT_TRUE(xZero.Contains(2));
    EXPECT_FALSE(xZero.Contains(1));
}
} // namespace
