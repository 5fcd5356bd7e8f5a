// The leaderboard browser's paging over a platform read the test answers, the
// one-read-at-a-time rule, its console items and the local-network stubs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../interface/kelto_console_testsupport.h"
#include "kelto/independent/network/online/kelto_lan_apis.h"
#include "kelto/independent/network/online/kelto_leaderboards.h"
#include "support/kelto_test_asserts.h"

namespace
{
// What the platform holds: every entry's position is its rank - 1.
struct Board
{
    // The fake reads this when a read completes, not when it starts, so a test can change it up to
    // then.
    u32 uTotal = 0;
    u32 uUserPosition = uKELTO_LEADERBOARD_INVALID_POSITION;
    // While false, a started read stays in flight, which lets a test look at the state between
    // start and completion.
    bool bComplete = true;
    // Looked at only once bComplete is true; the read then ends in error and delivers no rows.
    bool bFail = false;
};
// Shared by all fake reads, whichever board they belong to. SetUp restores the defaults, so no
// test sees another's values.
Board g_xBoard;
// Counts the reads actually started, which shows when an Update held back or refused to start one.
u32 g_uReads = 0;

// Reads the 100 rows from the window's first row, and finds the user when asked.
class FakeRead : public Kelto_Leaderboard
{
public:
    using Kelto_Leaderboard::Kelto_Leaderboard;
    bool StartRead() override
    {
        ++g_uReads;
        return true;
    }
    // Delivers the whole answer in one call: totals first, then the rows of the window that begins
    // at m_uFirstRow.
    bool IsReadComplete() override
    {
        if (!g_xBoard.bComplete)
            return false;
        if (g_xBoard.bFail)
        {
            // Failure is reported through the error flag while the return value still says the
            // read is over; returning false here would leave it pending.
            m_bError = true;
            return true;
        }
        m_uTotalEntries = g_xBoard.uTotal;
        m_uLoggedInUserPosition = g_xBoard.uUserPosition;
        // The comparison comes first because the subtraction is unsigned and would wrap for a
        // window past the end. With 120 entries and first row 20 this gives 100 rows; with 25
        // entries and first row 0 it gives 25.
        m_uNumRows = m_uFirstRow < g_xBoard.uTotal ? std::min(100u, g_xBoard.uTotal - m_uFirstRow) : 0;
        for (u32 u = 0; u < m_uNumRows; ++u)
        {
            // Each cell encodes its place: row 1, column 2 of a window starting at 0 holds 1 + 0.5
            // = 1.5, under rank 2.
            SetRow(u, "player", m_uFirstRow + u + 1);
            for (u32 c = 0; c < m_uNumColumns; ++c)
                SetColumnValue(u, c, static_cast<f32>(m_uFirstRow + u) + 0.25f * static_cast<f32>(c));
        }
        return true;
    }
};

class FakeLeaderboards : public Kelto_Leaderboards
{
public:
    u32 GetClassHash() const override { return 0x7E570049u; }
    void PlatformInitialise() override {}
    void PlatformShutdown() override {}
    Kelto_Leaderboard* CreateLeaderboard(u32 uLeaderboard, bool bFriendsOnly) override
    {
        return new FakeRead(uLeaderboard, bFriendsOnly);
    }
    void DoPlayerListAction(u32) override {}
};

const u32 kauColumns[] = {3, 14, 12};
// The entries are positional. The first makes 0 to 2 the valid board numbers, the second gives the
// columns of each, the third sets the page of 10 rows that the paging numbers below rest on, and
// "%.f" prints values without decimals.
const Kelto_Leaderboards_ProjectHooks kxHooks = {
    [] { return 3u; },
    [](u32 u) { return u < 3 ? kauColumns[u] : 0u; },
    [] { return 10u; },
    [](u32, u32) { return 0u; },
    [](u32, u32) { return "%.f"; },
    [](u32, u32) { return false; },
};

class LeaderboardsTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        g_xBoard = Board();
        g_uReads = 0;
        Kelto_Leaderboards::ResetForTest();
        Kelto_Leaderboards::SetProjectHooks(kxHooks);
        Kelto_Leaderboards::RegisterCommands();
    }
    // The static state is reset while the platform object still exists, and the hooks are cleared
    // only after both are gone. Deleting a null m_pxPlatform does nothing, so tests that already
    // freed it are fine.
    void TearDown() override
    {
        Kelto_Leaderboards::ResetForTest();
        delete m_pxPlatform;
        Kelto_Leaderboards::SetProjectHooks(Kelto_Leaderboards_ProjectHooks());
        ConsoleTest::TearDown();
    }
    Kelto_Leaderboard* Open(u32 uTotal)
    {
        g_xBoard.uTotal = uTotal;
        m_pxPlatform = new FakeLeaderboards;
        Kelto_Leaderboards::Initialise();
        return Kelto_Leaderboards::GetCurrentLeaderboard();
    }
    // The read a queued window needs, started and completed.
    static void Read(Kelto_Leaderboard* pxBoard)
    {
        // The first call starts the read and the second finds it complete, so this needs bComplete
        // to be true.
        pxBoard->Update();
        pxBoard->Update();
    }
    Kelto_Leaderboards* m_pxPlatform = nullptr;
};
} // namespace

TEST_F(LeaderboardsTest, PagesThroughTheWindowAndReadsOnlyOutsideIt)
{
    struct Step
    {
        const char* szName;
        u32 uTotal;
        u32 uStartTop;      // the window is read with this row first
        int iAction;        // 0 page down, 1 page up, 2 SetView(110, 10)
        bool bRead;         // a new read is queued
        u32 uFirstRow;
        u32 uViewOffset;
    };
    // A window holds 100 rows. Paging down from 90 wants rows 100 to 109, so the new window starts
    // 10 rows above, at 90. Paging up from 150 wants 140 and keeps 80 rows above it: 60.
    // SetView(110, 10) would start at 100, but only 120 entries exist, so the start moves back to
    // 20 and the offset grows to 90.
    const Step axSteps[] = {
        {"page down inside the window", 250, 0, 0, false, 0, 10},
        {"page down past the window from top 90", 250, 90, 0, true, 90, 10},
        {"page up from top 150 keeps 80 rows above", 300, 150, 1, true, 60, 80},
        {"page up from top 10 goes to the top", 300, 10, 1, false, 0, 0},
        {"a view near the end pulls the window back", 120, 0, 2, true, 20, 90},
    };
    for (const Step& rxStep : axSteps)
    {
        SCOPED_TRACE(rxStep.szName);
        Kelto_Leaderboard* pxBoard = Open(rxStep.uTotal);
        ASSERT_NE(pxBoard, nullptr);
        Read(pxBoard);
        ASSERT_TRUE(pxBoard->IsDataValid());
        // The first read covers rows 0 to 99, so a start at 100 or beyond needs a second read
        // before the action under test.
        if (rxStep.uStartTop >= 100)
        {
            pxBoard->SetView(rxStep.uStartTop, 0);
            Read(pxBoard);
        }
        else
            pxBoard->SetView(rxStep.uStartTop, 0);
        ASSERT_EQ(pxBoard->GetTopRow(), rxStep.uStartTop);
        // Nothing may be queued yet, or the check after the action could not tell who queued the
        // read.
        ASSERT_FALSE(pxBoard->IsQueued());
        if (rxStep.iAction == 0)
            pxBoard->PageDown();
        else if (rxStep.iAction == 1)
            pxBoard->PageUp();
        else
            pxBoard->SetView(110, 10);
        EXPECT_EQ(pxBoard->IsQueued(), rxStep.bRead);
        EXPECT_EQ(pxBoard->GetFirstRow(), rxStep.uFirstRow);
        EXPECT_EQ(pxBoard->GetViewOffset(), rxStep.uViewOffset);
        if (rxStep.bRead)
        {
            Read(pxBoard);
            EXPECT_TRUE(pxBoard->IsDataValid());
            // Row arguments count from the top visible row, not from the window's first row, and
            // ranks start at 1.
            EXPECT_EQ(pxBoard->GetRank(0), pxBoard->GetTopRow() + 1) << "the rows of the new window";
            EXPECT_LE(pxBoard->GetFirstRow() + pxBoard->GetNumRows(), rxStep.uTotal);
        }
        Kelto_Leaderboards::Shutdown();
        delete m_pxPlatform;
        // Cleared so that TearDown does not delete the object a second time.
        m_pxPlatform = nullptr;
    }
}

TEST_F(LeaderboardsTest, FindingTheUserCentresThePageOnIt)
{
    Kelto_Leaderboard* pxBoard = Open(250);
    g_xBoard.uUserPosition = 57;
    pxBoard->FindLoggedInUser();
    Read(pxBoard);
    // Half a page above the user: 57 - 5 = 52, which puts the user on visible row 5.
    EXPECT_EQ(pxBoard->GetTopRow(), 52u);
    EXPECT_FALSE(pxBoard->IsQueued()) << "the user's page is inside the window that was read";
    EXPECT_EQ(Run("Network.Leaderboards.LoggedInUserVis 5"), std::vector<std::string>{"1"});
    EXPECT_EQ(Run("Network.Leaderboards.LoggedInUserVis 4"), std::vector<std::string>{"0"});

    // Near the top the page starts at the first entry.
    g_xBoard.uUserPosition = 3;
    pxBoard->FindLoggedInUser();
    Read(pxBoard);
    // 3 - 5 would fall below zero, so the top row stops at 0.
    EXPECT_EQ(pxBoard->GetTopRow(), 0u);
}

TEST_F(LeaderboardsTest, OnlyOneReadRunsAtATimeAndAFailedReadKeepsItsError)
{
    Kelto_Leaderboard* pxFirst = Open(50);
    g_xBoard.bComplete = false;
    pxFirst->Update();
    ASSERT_EQ(Kelto_Leaderboards::GetFetchingLeaderboard(), pxFirst);
    ASSERT_TRUE(Kelto_Leaderboards::SetCurrent(1));
    Kelto_Leaderboard* pxSecond = Kelto_Leaderboards::GetCurrentLeaderboard();
    pxSecond->Update();
    EXPECT_EQ(g_uReads, 1u) << "the second waits for the first";
    EXPECT_TRUE(pxSecond->IsDataPending());
    g_xBoard.bComplete = true;
    // This one call does two things: it finishes the first board's read, then starts the second's
    // own, bringing the count to 2.
    pxSecond->Update();
    EXPECT_TRUE(pxFirst->IsDataValid()) << "the first's read completes from the other's update";
    EXPECT_EQ(Kelto_Leaderboards::GetFetchingLeaderboard(), pxSecond);

    // A failed read shows as the system's error flag until it is reset.
    g_xBoard.bFail = true;
    bool bResult = false;
    Run("Network.Leaderboards.Update", &bResult);
    EXPECT_TRUE(bResult);
    EXPECT_TRUE(pxSecond->HasError());
    EXPECT_TRUE(Kelto_Leaderboards::HasError());
    Run("Network.Leaderboards.Update");
    EXPECT_EQ(g_uReads, 2u) << "an object in error does not read again";
    Run("Network.Leaderboards.ResetErrorFlag", &bResult);
    EXPECT_TRUE(bResult);
    EXPECT_FALSE(Kelto_Leaderboards::HasError());
    EXPECT_FALSE(pxSecond->HasError());
}

TEST_F(LeaderboardsTest, ConsoleItemsPrintTheVisibleRows)
{
    Kelto_Leaderboard* pxBoard = Open(25);
    Run("Network.Leaderboards.Update");
    Run("Network.Leaderboards.Update");
    ASSERT_TRUE(pxBoard->IsDataValid());
    struct Case
    {
        const char* szLine;
        bool bResult;
        std::vector<std::string> asLines;
    };
    const Case axCases[] = {
        {"Network.Leaderboards.NumEntries", true, {"25"}},
        {"Network.Leaderboards.IsDataPending", true, {"0"}},
        {"Network.Leaderboards.Rank 2", true, {"3"}},
        {"Network.Leaderboards.Name 2", true, {"player"}},
        {"Network.Leaderboards.Col2 1", true, {"2"}},  // 1.5 without decimals, rounded to even
        {"Network.Leaderboards.Col3 1", true, {""}},   // the board has 3 columns
        {"Network.Leaderboards.Col0 10", false, {}},   // not a visible row
        {"Network.Leaderboards.Rank", false, {}},
        {"Network.Leaderboards.IsOnFirstPage", true, {"1"}},
        {"Network.Leaderboards.IsOnLastPage", true, {"0"}},
        {"Network.Leaderboards.SetCurrent 0", true, {}},
        {"Network.Leaderboards.SetCurrent 3", false, {}},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szLine);
        // Starts as the opposite of the expected result, so a command that never writes it fails
        // the check.
        bool bResult = !rxCase.bResult;
        EXPECT_EQ(Run(rxCase.szLine, &bResult), rxCase.asLines);
        EXPECT_EQ(bResult, rxCase.bResult);
    }
    // With 25 entries and 10 per page, the top row goes from 0 to 10 to 20, leaving 5 rows.
    Run("Network.Leaderboards.PageDown");
    Run("Network.Leaderboards.PageDown");
    EXPECT_EQ(Run("Network.Leaderboards.IsOnLastPage"), std::vector<std::string>{"1"});
    EXPECT_EQ(pxBoard->GetNumVisibleRows(), 5u) << "the last page holds the rest";

    // The friends-only object of the same board has no data of its own yet.
    bool bResult = false;
    Run("Network.Leaderboards.ToggleFriendsOnly", &bResult);
    EXPECT_TRUE(bResult);
    EXPECT_NE(Kelto_Leaderboards::GetCurrentLeaderboard(), pxBoard);
    EXPECT_EQ(Run("Network.Leaderboards.IsDataPending"), std::vector<std::string>{"1"});
}

TEST_F(LeaderboardsTest, RowAccessOutsideTheDataIsRefused)
{
    Kelto_Leaderboard* pxBoard = Open(5);
    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(pxBoard->GetRank(0), 0u);
    EXPECT_TRUE(xCapture.Has("no valid data, returning 0"));
    Read(pxBoard);
    // Cleared so that the next check cannot match a message from an earlier call.
    xCapture.Clear();
    // Five entries make 0 to 4 the valid offsets, so 5 is the first one refused.
    EXPECT_EQ(pxBoard->GetRank(5), 0u);
    EXPECT_TRUE(xCapture.Has("invalid row offset"));
    EXPECT_EQ(pxBoard->GetColumnValue(0, 3), 0.0f);
    EXPECT_TRUE(xCapture.Has("invalid leaderboard column"));
    xCapture.Clear();
    pxBoard->SetRow(0, "a name of more than thirty-one characters", 9);
    EXPECT_TRUE(xCapture.Has("player name too long"));
    // A name that is too long is cut to 31 characters and still stored, unlike a bad offset.
    EXPECT_EQ(std::u16string(pxBoard->GetName(0)).size(), 31u);
    pxBoard->SetColumnValue(7, 0, 1.0f);
    EXPECT_TRUE(xCapture.Has("invalid row offset"));
}

TEST_F(LeaderboardsTest, TheLocalNetworkSetNeverReadsAndItsStatisticsAreZero)
{
    m_pxPlatform = new Kelto_LAN_Leaderboards;
    Kelto_Leaderboards::Initialise();
    Run("Network.Leaderboards.Update");
    // Two updates would complete a read on the fake platform; here nothing is being fetched and
    // the data stays pending.
    Run("Network.Leaderboards.Update");
    EXPECT_EQ(Kelto_Leaderboards::GetFetchingLeaderboard(), nullptr);
    EXPECT_EQ(Run("Network.Leaderboards.IsDataPending"), std::vector<std::string>{"1"});
    EXPECT_EQ(Kelto_Leaderboards::GetCurrentLeaderboard()->GetNumVisibleRows(), 0u);

    Kelto_LAN_LeaderboardStats xStats;
    EXPECT_EQ(Kelto_LeaderboardStats::GetStatInt(0, 1), 0);
    Kelto_TestAssertCapture xCapture;
    // The value is 0 as for the integer getter, but asking for a float also raises the format
    // assert.
    EXPECT_EQ(Kelto_LeaderboardStats::GetStatFloat(0, 1), 0.0f);
    EXPECT_TRUE(xCapture.Has("incorrect stat format")) << "every column of the game is an integer";
}
