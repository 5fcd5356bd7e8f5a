/*
 * Exercises the static search result table of the lobby system: plain reads, reads through a
 * sorted index table, and replacement of the results by an invitation. The fixture allocates the
 * table before a test and frees it afterwards. Fill stamps each result with its original position,
 * and At reads that stamp back, so a test can tell which entry an index led to. Sorting needs a
 * comparator and an explicit resort; filling the table alone does not reorder it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/network/online/kelto_lobby_searchresults.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
class SearchResults : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_Lobby_System::AllocateSearchResults(); }
    void TearDown() override
    {
        // The comparator is static state, so it is cleared here to keep it from carrying over into
        // a later test.
        Kelto_Lobby_System::SetSortComparator(nullptr);
        Kelto_Lobby_System::FreeSearchResults();
        Kelto_Lobby_System::ResetState();
    }
    static void Fill(const std::vector<u16>& ausPings)
    {
        for (u32 u = 0; u < ausPings.size(); ++u)
        {
            Kelto_Lobby_SearchResult* pxResult = Kelto_Lobby_System::GetWritableSearchResult(u);
            pxResult->usPing = ausPings[u];
            // The player count serves as a tag for the original position and has no other meaning
            // in these tests.
            pxResult->uNumPlayers = u;
        }
        Kelto_Lobby_System::SetNumSearchResults(static_cast<u32>(ausPings.size()));
    }
    static int ByPing(const Kelto_Lobby_SearchResult* pxA, const Kelto_Lobby_SearchResult* pxB)
    {
        // Both pings are 16-bit and widened to int first, so the subtraction can go negative
        // without wrapping. Lower pings sort first.
        return static_cast<int>(pxA->usPing) - static_cast<int>(pxB->usPing);
    }
    static u32 At(u32 uIndex, bool bSorted)
    {
        return Kelto_Lobby_System::GetSearchResult(uIndex, bSorted)->uNumPlayers;
    }
};

TEST_F(SearchResults, UnsortedAndOutOfRangeReadsFallBackToTheFirst)
{
    Fill({30, 10, 20});
    struct Case
    {
        u32 uIndex;
        bool bSorted;
        u32 uResult;
        const char* szReport;
    };
    // The tag of the entry reached is compared, so the second row shows that a sorted read of
    // index 2 without a comparator lands on entry 0. A null report means that nothing may be
    // reported.
    const Case axCases[] = {
        {2, false, 2, nullptr},
        {2, true, 0, "No sort comparitor, index will be unsorted"},
        {5, false, 0, "invalid index"},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(At(c.uIndex, c.bSorted), c.uResult) << c.uIndex;
        if (c.szReport)
        {
            EXPECT_TRUE(xCapture.Has(c.szReport)) << c.uIndex;
        }
        else
        {
            EXPECT_EQ(xCapture.Count(), 0u);
        }
    }
}

TEST_F(SearchResults, AComparatorOrdersTheIndexTableNotTheResults)
{
    Fill({30, 10, 20, 5});
    Kelto_Lobby_System::SetSortComparator(&ByPing);
    Kelto_Lobby_System::ResortSearchResults();
    std::vector<u32> auSorted, auUnsorted;
    for (u32 u = 0; u < 4; ++u)
    {
        auSorted.push_back(At(u, true));
        auUnsorted.push_back(At(u, false));
    }
    // Pings 30, 10, 20, 5 in ascending order come from entries 3, 1, 2, 0.
    EXPECT_EQ(auSorted, (std::vector<u32>{3, 1, 2, 0}));
    EXPECT_EQ(auUnsorted, (std::vector<u32>{0, 1, 2, 3}));

    Kelto_TestAssertCapture xCapture;
    u32 uIndex = 4;
    EXPECT_FALSE(Kelto_Lobby_System::GetSortedIndex(uIndex));
    // A failed lookup must leave the caller's index as it was.
    EXPECT_EQ(uIndex, 4u);
    EXPECT_TRUE(xCapture.Has("Sorted search results index out of range"));
}

TEST_F(SearchResults, ResortingNothingOrWithoutComparatorKeepsTheIdentityOrder)
{
    Fill({});
    Kelto_Lobby_System::SetSortComparator(&ByPing);
    Kelto_Lobby_System::ResortSearchResults();
    // Pings 9, 8, 7 would sort to 2, 1, 0. No resort follows this fill, so the index table must
    // still map each position to itself.
    Fill({9, 8, 7});
    for (u32 u = 0; u < 3; ++u)
    {
        u32 uIndex = u;
        EXPECT_TRUE(Kelto_Lobby_System::GetSortedIndex(uIndex));
        EXPECT_EQ(uIndex, u);
    }
    Kelto_Lobby_System::SetSortComparator(nullptr);
    Kelto_TestAssertCapture xCapture;
    Kelto_Lobby_System::ResortSearchResults();
    EXPECT_TRUE(xCapture.Has("No sort comparitor, can't resort"));
}

TEST_F(SearchResults, AnInvitationBecomesTheOnlyResult)
{
    Fill({1, 2, 3});
    Kelto_Lobby_SearchResult xInvite;
    xInvite.xAddress = Kelto_NetAddress(0x0100007F);
    xInvite.xAddress.SetFromCSteamID(0x1122334455667788ull);
    xInvite.usPort = 3074;
    xInvite.bPasswordRequired = true;
    {
        Kelto_TestAssertCapture xCapture;
        // Before the system is initialised the invitation is refused: the three results stay and
        // nothing becomes pending.
        Kelto_Lobby_System::SetInvitationResult(xInvite);
        EXPECT_TRUE(xCapture.Has("calling code must hang on to the data"));
        EXPECT_EQ(Kelto_Lobby_System::GetNumSearchResults(), 3u);
        EXPECT_FALSE(Kelto_Lobby_System::IsInvitationPending());
    }
    Kelto_Lobby_System::SetInitialised(true);
    Kelto_Lobby_System::SetInvitationResult(xInvite);
    EXPECT_TRUE(Kelto_Lobby_System::IsInvitationPending());
    EXPECT_EQ(Kelto_Lobby_System::GetNumSearchResults(), 1u);
    const Kelto_Lobby_SearchResult* pxResult = Kelto_Lobby_System::GetSearchResult(0, false);
    EXPECT_EQ(pxResult->xAddress.m_uAddress, 0x0100007Fu);
    EXPECT_EQ(pxResult->xAddress.GetAsCSteamID(), 0x1122334455667788ull);
    EXPECT_EQ(pxResult->usPort, 3074);
    EXPECT_TRUE(pxResult->bPasswordRequired);
}
} // namespace
