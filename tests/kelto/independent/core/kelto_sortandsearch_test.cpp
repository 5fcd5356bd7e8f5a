/*
 * Checks the sort comparators on small arrays, and a search that steps through 0 to n - 1 by a
 * stride modulo a prime. The fixture replaces the search's random source with a script, so a test
 * can fix the coefficients a, b, c and the start, then work out the visit by hand. A script has to
 * be loaded before the search is constructed or reset, because both take four draws. Script and
 * draw function are static state, so the fixture reloads them before a test and uninstalls the
 * function after it.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <strings.h>
#include <set>
#include <vector>

#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/pc/core/kelto_platformmaths.h"

using ::testing::ElementsAre;

namespace
{
// Scripted draws: the values are taken in order, each clamped to its range.
std::vector<int> s_xDraws;
size_t s_uNextDraw = 0;
int ScriptedDraw(int iMinimum, int iMaximum)
{
    // A script that has run out yields the minimum, so an empty script means a = b = c = 1 and
    // start 0.
    int i = s_uNextDraw < s_xDraws.size() ? s_xDraws[s_uNextDraw++] : iMinimum;
    return i < iMinimum ? iMinimum : (i > iMaximum ? iMaximum : i);
}

class PrimeSearchTest : public ::testing::Test
{
protected:
    // Starts from an empty script, so draws left over from an earlier test cannot leak into this
    // one.
    void SetUp() override { Script({}); }
    void TearDown() override { Kelto_PrimeSearch::SetRandomFunction(nullptr); }
    static void Script(std::vector<int> xDraws)
    {
        s_xDraws = std::move(xDraws);
        // Rewinds together with the new list; a stale index would skip the first draws of the new
        // script.
        s_uNextDraw = 0;
        Kelto_PrimeSearch::SetRandomFunction(&ScriptedDraw);
    }
    static std::vector<int> Visit(Kelto_PrimeSearch& x)
    {
        std::vector<int> xOut;
        // -1 can end the loop because indices start at 0. The search is left done, so a second
        // visit needs Reset.
        for (int i = x.GetNext(); i != -1; i = x.GetNext())
            xOut.push_back(i);
        return xOut;
    }
    static void ExpectEveryIndexOnce(const std::vector<int>& xVisit, int iCount)
    {
        // The size is asserted first because the set's ends are dereferenced below; iCount must
        // therefore be at least 1. A failure leaves this helper but not the calling test.
        ASSERT_EQ(static_cast<int>(xVisit.size()), iCount);
        std::set<int> xSeen(xVisit.begin(), xVisit.end());
        // No duplicates among iCount values, with smallest 0 and largest iCount - 1, leaves no
        // room for a missing index.
        EXPECT_EQ(static_cast<int>(xSeen.size()), iCount);
        EXPECT_EQ(*xSeen.begin(), 0);
        EXPECT_EQ(*xSeen.rbegin(), iCount - 1);
    }
};
} // namespace

TEST(SortAndSearch, NumericComparisons)
{
    int aiValues[] = {4, 9, -5, -2, 4, 8, -3, 0};
    Kelto_SortAndSearch::Quicksort(aiValues, 8, Kelto_SortAndSearch::CompareInt_Ascending);
    EXPECT_THAT(aiValues, ElementsAre(-5, -3, -2, 0, 4, 4, 8, 9));
    // Sorts the array just put in ascending order, so this run starts from fully reversed input.
    // The two 4s cover equal keys.
    Kelto_SortAndSearch::Quicksort(aiValues, 8, Kelto_SortAndSearch::CompareInt_Descending);
    EXPECT_THAT(aiValues, ElementsAre(9, 8, 4, 4, 0, -2, -3, -5));

    float afValues[] = {4, 9, -5, -2, 0.5f, 0.25f, -3, 0};
    Kelto_SortAndSearch::Quicksort(afValues, 8, Kelto_SortAndSearch::CompareFloat_Ascending);
    EXPECT_THAT(afValues, ElementsAre(-5.f, -3.f, -2.f, 0.f, 0.25f, 0.5f, 4.f, 9.f));
    Kelto_SortAndSearch::Quicksort(afValues, 8, Kelto_SortAndSearch::CompareFloat_Descending);
    EXPECT_EQ(afValues[0], 9.f);
    EXPECT_EQ(afValues[7], -5.f);

    // Values on both sides of the sign bit: compared as signed integers, 0x80000000 and 0xFFFFFFFF
    // would sort below 0.
    unsigned int auValues[] = {0x80000000u, 3, 0x7FFFFFFFu, 0xFFFFFFFFu, 0};
    Kelto_SortAndSearch::Quicksort(auValues, 5, Kelto_SortAndSearch::CompareUnsigned_Ascending);
    EXPECT_THAT(auValues, ElementsAre(0u, 3u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu));
    Kelto_SortAndSearch::Quicksort(auValues, 5, Kelto_SortAndSearch::CompareUnsigned_Descending);
    EXPECT_THAT(auValues, ElementsAre(0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 3u, 0u));

    const int iA = 1, iB = 2;
    EXPECT_EQ(Kelto_SortAndSearch::CompareInt_Ascending(&iA, &iB), -1);
    EXPECT_EQ(Kelto_SortAndSearch::CompareInt_Ascending(&iB, &iA), 1);
    EXPECT_EQ(Kelto_SortAndSearch::CompareInt_Ascending(&iA, &iA), 0);
}

TEST(SortAndSearch, HashIDRecordPointers)
{
    // 0x90000000 has its top bit set and would come first in a signed comparison; it is expected
    // last. The sort moves the pointers and leaves the records in place.
    Kelto_SortAndSearch::HashIDRecord axRecords[] = {Kelto_SortAndSearch::HashIDRecord(0x90000000u),
                                                     Kelto_SortAndSearch::HashIDRecord(5),
                                                     Kelto_SortAndSearch::HashIDRecord(7)};
    const Kelto_SortAndSearch::HashIDRecord* apxRecords[] = {&axRecords[0], &axRecords[1], &axRecords[2]};
    Kelto_SortAndSearch::Quicksort(apxRecords, 3, Kelto_SortAndSearch::CompareHashIDPointers);
    EXPECT_EQ(apxRecords[0]->GetHashID(), 5u);
    EXPECT_EQ(apxRecords[1]->GetHashID(), 7u);
    EXPECT_EQ(apxRecords[2]->GetHashID(), 0x90000000u);
}

TEST(SortAndSearch, Strings)
{
    const char* aszStrings1[] = {"banana", "Pear", "Banana", "apple"};
    const char* aszStrings2[] = {"apple", "Banana", "Pear", "banana"};
    Kelto_SortAndSearch::Quicksort(aszStrings1, 4, Kelto_SortAndSearch::CompareStrings);
    // Case-sensitive order goes by character code, so the capitals B and P come before the
    // lower-case a and b.
    const char* aszSorted1[] = {"Banana", "Pear", "apple", "banana"};
    for (int u = 0; u < 4; ++u)
        EXPECT_STREQ(aszStrings1[u], aszSorted1[u]);
    Kelto_SortAndSearch::Quicksort(aszStrings2, 4, Kelto_SortAndSearch::CompareStrings_CaseInsensitive);
    // "Banana" and "banana" tie when case is ignored and may end up in either order, hence the
    // strcasecmp check below instead of an exact match.
    const char* aszSorted2[] = {"apple", "banana", "banana", "Pear"};
    for (int u = 0; u < 4; ++u)
        EXPECT_EQ(strcasecmp(aszStrings2[u], aszSorted2[u]), 0) << u;
}

TEST_F(PrimeSearchTest, SingleElement)
{
    // With the minimum draws, step = (1*1 + 1)*1 + 1 = 3 and the stride is 3 mod 2 = 1. From start
    // 0 the walk reaches 1, which is skipped as outside n = 1, and then 0.
    Kelto_PrimeSearch x(1);
    EXPECT_EQ(x.GetPrime(), 2);
    EXPECT_EQ(x.GetNext(), 0);
    EXPECT_EQ(x.GetNext(), -1);
    EXPECT_TRUE(x.IsDone());
}

TEST_F(PrimeSearchTest, VisitingOrderFollowsTheStride)
{
    // a = 1, b = 1, c = 1, start 2: step = (1*5 + 1)*5 + 1 = 31; prime 5, stride 31 mod 5 = 1.
    Script({1, 1, 1, 2});
    Kelto_PrimeSearch x(5);
    EXPECT_EQ(x.GetPrime(), 5);
    EXPECT_EQ(x.GetStep(), 31);
    EXPECT_THAT(Visit(x), ElementsAre(3, 4, 0, 1, 2)); // the start comes last

    // n = 6 pads to the prime 7 and skips index 6: a = 2, b = 1, c = 3, start 0:
    // step = (2*6 + 1)*6 + 3 = 81, stride 81 mod 7 = 4.
    Script({2, 1, 3, 0});
    Kelto_PrimeSearch xPadded(6);
    EXPECT_EQ(xPadded.GetPrime(), 7);
    // From 0 by 4 modulo 7: 4, 1, 5, 2, 6, 3, 0. The 6 is dropped because it is not below n.
    EXPECT_THAT(Visit(xPadded), ElementsAre(4, 1, 5, 2, 3, 0));
}

TEST_F(PrimeSearchTest, StepThatIsAMultipleOfThePrimeIsMovedOn)
{
    // a = 1, b = 2, c = 5 with n = 5: step = (5 + 2)*5 + 5 = 40, a multiple of 5: becomes 41.
    Script({1, 2, 5, 0});
    Kelto_PrimeSearch x(5);
    // A stride of 40 mod 5 = 0 would stay on the start for good; 41 mod 5 = 1 moves through the
    // whole range.
    EXPECT_EQ(x.GetStep(), 41);
    ExpectEveryIndexOnce(Visit(x), 5);
}

TEST_F(PrimeSearchTest, EveryIndexOnceAcrossTheTable)
{
    const struct
    {
        int iCount;
        int iPrime;
    } axCases[] = {{2, 2}, {13, 13}, {251, 251}, {252, 509}, {5000, 5003}, {12851, 13001}, {12852, 13001}, {13000, 13001}, {13001, 13001}};
    for (const auto& c : axCases)
    {
        // The largest draws: 64-bit step arithmetic keeps a large n from overflowing.
        Script({13, 7, 5, c.iCount / 2});
        Kelto_PrimeSearch x(c.iCount);
        EXPECT_EQ(x.GetPrime(), c.iPrime) << c.iCount;
        EXPECT_GT(x.GetStep(), 0) << c.iCount;
        // For n = 13001 the sum is 2197429025, above the largest 32-bit int, and the mask brings
        // it down to 49945377. The mask also keeps the step positive.
        const s64 iExpectedStep = ((13LL * c.iCount + 7) * c.iCount + 5) & 0x3FFFFFFF;
        // The second value allows for a masked step that is a multiple of the prime and is moved
        // on by one.
        EXPECT_TRUE(x.GetStep() == iExpectedStep || x.GetStep() == iExpectedStep + 1) << c.iCount;
        ExpectEveryIndexOnce(Visit(x), c.iCount);
        EXPECT_TRUE(x.IsDone());
        EXPECT_EQ(x.GetNext(), -1);
    }
}

TEST_F(PrimeSearchTest, ResetStartsANewVisit)
{
    // Two sets of four draws, one for the constructor and one for Reset. The steps are 31 and 86,
    // both stride 1 modulo 5, so the visits differ by their starts, 0 and 4.
    Script({1, 1, 1, 0, 3, 2, 1, 4});
    Kelto_PrimeSearch x(5);
    const std::vector<int> xFirst = Visit(x);
    x.Reset();
    EXPECT_FALSE(x.IsDone());
    const std::vector<int> xSecond = Visit(x);
    EXPECT_NE(xFirst, xSecond);
    ExpectEveryIndexOnce(xSecond, 5);
    EXPECT_EQ(xSecond.back(), 4);
}

TEST_F(PrimeSearchTest, CountsOutsideTheTableAreRefused)
{
    for (int iCount : {0, -3, 13002, 1000000})
    {
        Kelto_PrimeSearch x(iCount);
        EXPECT_EQ(x.GetNext(), -1) << iCount;
        EXPECT_TRUE(x.IsDone()) << iCount;
        // Reset must not bring a refused count to life.
        x.Reset();
        EXPECT_EQ(x.GetNext(), -1) << iCount;
    }
    EXPECT_EQ(Kelto_PrimeSearch::GetLargestCount(), 13001);
}

// Without a test draw the search takes its four draws from the global
// generator: the same seed gives the same visit, and the generator moves on
// by exactly those draws.
TEST_F(PrimeSearchTest, DefaultDrawsComeFromTheGlobalGenerator)
{
    // SetUp has installed the scripted draw; it has to go before the search is constructed.
    Kelto_PrimeSearch::SetRandomFunction(nullptr);
    int iLow, iHigh;
    // The global generator is shared with other tests, so its state is saved here and put back at
    // the end.
    Kelto_Random::GetState(iLow, iHigh);
    const int iCount = 50;

    Kelto_Random::Seed(4321);
    Kelto_PrimeSearch xFirst(iCount);
    const std::vector<int> xFirstVisit = Visit(xFirst);
    Kelto_RandomGenerator xReference(4321);
    // Repeats the search's draws on a separate generator with the same seed. Order and ranges must
    // match those of the search: a, b, c, then the start.
    xReference.GetInt(1, 13);
    xReference.GetInt(1, 7);
    xReference.GetInt(1, 5);
    const int iStart = xReference.GetInt(0, iCount - 1);
    int iRefLow, iRefHigh, iGlobalLow, iGlobalHigh;
    xReference.GetState(iRefLow, iRefHigh);
    Kelto_Random::GetState(iGlobalLow, iGlobalHigh);
    // The global state is read after the whole visit, so equality also shows that GetNext draws
    // nothing.
    EXPECT_EQ(iGlobalLow, iRefLow);
    EXPECT_EQ(iGlobalHigh, iRefHigh);
    ExpectEveryIndexOnce(xFirstVisit, iCount);
    EXPECT_EQ(xFirstVisit.back(), iStart); // the start comes last

    Kelto_Random::Seed(4321);
    Kelto_PrimeSearch xSecond(iCount);
    EXPECT_EQ(Visit(xSecond), xFirstVisit);
    Kelto_Random::SetState(iLow, iHigh);
}
