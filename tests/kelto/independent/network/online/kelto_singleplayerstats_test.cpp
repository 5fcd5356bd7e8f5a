// The single-player game reports: a start queued behind an end, an end that
// aborts a start, and games that are not reported at all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../kelto_network_test_support.h"
#include "kelto/independent/network/online/kelto_lan_apis.h"
#include "kelto/independent/network/online/kelto_singleplayerstats.h"

namespace
{
// A back end whose reports finish when the test says so; it records what it was asked.
class FakeSinglePlayerStats : public Kelto_SinglePlayerStats
{
public:
    u32 GetClassHash() const override { return 0x7E570123u; }
    void PlatformStartGame() override { m_asCalls.push_back("start"); }
    void PlatformEndGame() override { m_asCalls.push_back("end"); }
    // Polled by Update; a report stays out until the test sets the flag.
    bool IsStartGameComplete() override { return m_bStartDone; }
    bool IsEndGameComplete() override { return m_bEndDone; }
    void PlatformUpdate() override {}
    void PlatformAbort() override { m_asCalls.push_back("abort"); }

    // Kept as one list so that the order between different calls can be checked, not just their
    // number.
    std::vector<std::string> m_asCalls;
    bool m_bStartDone = false;
    bool m_bEndDone = false;
};

class SinglePlayerStatsTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // State and queue are static and outlive any back end object, so they are cleared on both
        // sides of a test.
        Kelto_SinglePlayerStats::ResetForTest();
    }
    void TearDown() override
    {
        Kelto_SinglePlayerStats::ResetForTest();
        NetworkFixture::TearDown();
    }
};
} // namespace

TEST_F(SinglePlayerStatsTest, AStartDuringAnEndIsReportedAfterIt)
{
    // False asks for a local game; a networked one would not be reported.
    ASSERT_TRUE(StartServer(false, 1));
    // Constructing the object is enough to make it the current back end.
    FakeSinglePlayerStats xStats;
    ASSERT_TRUE(Kelto_SinglePlayerStats::EndGame());
    EXPECT_EQ(Kelto_SinglePlayerStats::GetState(), (u32)KELTO_SINGLEPLAYERSTATS_STATE_ENDING);
    // False means that nothing was sent now; the start is remembered and still goes out later.
    EXPECT_FALSE(Kelto_SinglePlayerStats::StartGame());
    EXPECT_TRUE(Kelto_SinglePlayerStats::GetStartGameQueued());
    Kelto_SinglePlayerStats::Update();
    EXPECT_EQ(Kelto_SinglePlayerStats::GetState(), (u32)KELTO_SINGLEPLAYERSTATS_STATE_ENDING) << "the end is still out";
    xStats.m_bEndDone = true;
    // One update both closes the end and sends the queued start, so the state goes from ending to
    // starting without a frame of idle.
    Kelto_SinglePlayerStats::Update();
    EXPECT_EQ(Kelto_SinglePlayerStats::GetState(), (u32)KELTO_SINGLEPLAYERSTATS_STATE_STARTING);
    EXPECT_FALSE(Kelto_SinglePlayerStats::GetStartGameQueued());
    xStats.m_bStartDone = true;
    Kelto_SinglePlayerStats::Update();
    EXPECT_EQ(Kelto_SinglePlayerStats::GetState(), (u32)KELTO_SINGLEPLAYERSTATS_STATE_IDLE);
    EXPECT_EQ(xStats.m_asCalls, (std::vector<std::string>{"end", "start"}));
}

TEST_F(SinglePlayerStatsTest, AnEndDuringAStartAbortsItAndRepeatsAreIgnored)
{
    ASSERT_TRUE(StartServer(false, 1));
    FakeSinglePlayerStats xStats;
    ASSERT_TRUE(Kelto_SinglePlayerStats::StartGame());
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(Kelto_SinglePlayerStats::StartGame());
    EXPECT_TRUE(xCapture.Has("StartGame called while already starting game - ignoring"));
    // The start had not completed, so there is no game to end: the back end gets an abort and no
    // end report, and the state is idle at once, without an update.
    EXPECT_FALSE(Kelto_SinglePlayerStats::EndGame());
    EXPECT_EQ(Kelto_SinglePlayerStats::GetState(), (u32)KELTO_SINGLEPLAYERSTATS_STATE_IDLE);
    EXPECT_EQ(xStats.m_asCalls, (std::vector<std::string>{"start", "abort"}));

    // A second end while ending drops a start queued meanwhile.
    ASSERT_TRUE(Kelto_SinglePlayerStats::EndGame());
    EXPECT_FALSE(Kelto_SinglePlayerStats::StartGame());
    // The repeat is ignored as a report but still clears the queue. The update below therefore
    // goes to idle and not to starting.
    EXPECT_FALSE(Kelto_SinglePlayerStats::EndGame());
    EXPECT_TRUE(xCapture.Has("EndGame called while already ending game - ignoring"));
    EXPECT_FALSE(Kelto_SinglePlayerStats::GetStartGameQueued());
    xStats.m_bEndDone = true;
    Kelto_SinglePlayerStats::Update();
    EXPECT_EQ(Kelto_SinglePlayerStats::GetState(), (u32)KELTO_SINGLEPLAYERSTATS_STATE_IDLE);
}

TEST_F(SinglePlayerStatsTest, OnlyALocalGameWithABackEndIsReported)
{
    EXPECT_FALSE(Kelto_SinglePlayerStats::StartGame()) << "no back end";
    {
        // The scope destroys the fake before the local-network back end is made, so the calls at
        // the end reach the latter.
        FakeSinglePlayerStats xStats;
        EXPECT_FALSE(Kelto_SinglePlayerStats::StartGame()) << "no game at all";
        // True starts a networked game. Both calls then return false and the back end hears
        // nothing.
        ASSERT_TRUE(StartServer(true, 1));
        EXPECT_FALSE(Kelto_SinglePlayerStats::StartGame()) << "a networked game";
        EXPECT_FALSE(Kelto_SinglePlayerStats::EndGame());
        EXPECT_EQ(Kelto_SinglePlayerStats::GetState(), (u32)KELTO_SINGLEPLAYERSTATS_STATE_IDLE);
        EXPECT_TRUE(xStats.m_asCalls.empty());
        // Ends the networked game so that the local one below can be started.
        Kelto_Network::Shutdown();
    }

    // The local-network back end finishes every report at the next update.
    ASSERT_TRUE(StartServer(false, 1));
    Kelto_LAN_SinglePlayerStats xLAN;
    // No flag has to be set here: the single update after each call is enough to return to idle.
    ASSERT_TRUE(Kelto_SinglePlayerStats::StartGame());
    Kelto_SinglePlayerStats::Update();
    EXPECT_EQ(Kelto_SinglePlayerStats::GetState(), (u32)KELTO_SINGLEPLAYERSTATS_STATE_IDLE);
    ASSERT_TRUE(Kelto_SinglePlayerStats::EndGame());
    Kelto_SinglePlayerStats::Update();
    EXPECT_EQ(Kelto_SinglePlayerStats::GetState(), (u32)KELTO_SINGLEPLAYERSTATS_STATE_IDLE);
}
