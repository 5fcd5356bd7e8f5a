/*
 * Compares the collections' own sort with std::sort on random, ascending and descending words, and
 * checks it on strings. The words pass through a Kelto_Collection_Vector, so its iterators are
 * exercised too, while one case calls the inner IntroSort on plain pointers to choose the budget
 * itself. The random inputs come from fixed seeds, so a failing case can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/collections/kelto_collectionhelper_algorithms.h"
#include "kelto/independent/core/kelto_string.h"

namespace
{
// The range must not be 0, since it is the divisor. A range of 1 makes all words 0, and a small
// range gives many duplicates.
std::vector<u32> RandomWords(u32 uCount, u32 uRange, u32 uSeed)
{
    std::mt19937 xRandom(uSeed);
    std::vector<u32> xOut(uCount);
    for (u32& u : xOut)
        u = xRandom() % uRange;
    return xOut;
}

std::vector<u32> SortedThroughVector(const std::vector<u32>& xInput)
{
    Kelto_Collection_Vector<u32> xVector(static_cast<u32>(xInput.size()), nullptr);
    for (u32 u : xInput)
        xVector.PushBack(u);
    Kelto_CollectionHelper_Algorithms::Sort(xVector.GetBegin(), xVector.GetEnd());
    return std::vector<u32>(xVector.GetArray(), xVector.GetArray() + xVector.GetSize());
}
} // namespace

// Sizes either side of the insertion-sort limit and the nine-candidate pivot
// threshold, value ranges from all-equal to mostly distinct, and already
// ordered inputs, each against std::sort.
TEST(CollectionSort, MatchesStdSort)
{
    struct Case
    {
        u32 uCount;
        u32 uRange;
    };
    const Case axCases[] = {{0, 1},  {1, 1},   {2, 2},    {32, 8},   {33, 5},     {41, 7},
                            {42, 3}, {1000, 1}, {1000, 20}, {1000, 997}, {1000, 1u << 30}};
    for (const Case& xCase : axCases)
    {
        for (u32 uSeed = 1; uSeed <= 3; ++uSeed)
        {
            std::vector<u32> xInput = RandomWords(xCase.uCount, xCase.uRange, uSeed);
            std::vector<u32> xExpected = xInput;
            std::sort(xExpected.begin(), xExpected.end());
            EXPECT_EQ(SortedThroughVector(xInput), xExpected) << xCase.uCount << " words below " << xCase.uRange;

            std::vector<u32> xAscending = xExpected;
            EXPECT_EQ(SortedThroughVector(xAscending), xExpected);
            // Built from the expected result read backwards, so with duplicates it holds runs of
            // equal words and is not strictly falling.
            std::vector<u32> xDescending(xExpected.rbegin(), xExpected.rend());
            EXPECT_EQ(SortedThroughVector(xDescending), xExpected);
        }
    }
}

// With no budget a long range goes straight to heap sort.
TEST(CollectionSort, SpentBudgetFallsBackToHeapSort)
{
    std::vector<u32> xWords = RandomWords(500, 50, 9);
    std::vector<u32> xExpected = xWords;
    std::sort(xExpected.begin(), xExpected.end());
    // The third argument is the budget. 500 words are too many for insertion sort to take the
    // whole range, so a budget of 0 reaches the heap sort at once.
    Kelto_CollectionHelper_Algorithms::Detail::IntroSort(xWords.data(), xWords.data() + xWords.size(), 0u,
                                                         Kelto_CollectionHelper_Algorithms::Less());
    EXPECT_EQ(xWords, xExpected);
}

TEST(CollectionSort, TextsSortWithoutRegardToCaseAndSurviveTheSwaps)
{
    const char* apcWords[] = {"pear", "Apple", "fig", "", "APPLE", "banana", "Fig", "cherry", "date"};
    Kelto_Collection_Vector<Kelto_String> xTexts(200, nullptr);
    // 20 rounds of 9 words give the 180 entries checked below, within the capacity of 200.
    for (u32 uRound = 0; uRound < 20; ++uRound)
        for (const char* pc : apcWords)
            xTexts.PushBack(Kelto_String(pc));
    Kelto_CollectionHelper_Algorithms::Sort(xTexts.GetBegin(), xTexts.GetEnd());

    ASSERT_EQ(xTexts.GetSize(), 180u);
    // Asks only that no entry is less than the one before it, because equal neighbours are
    // expected: each word occurs 20 times.
    for (u32 u = 1; u < xTexts.GetSize(); ++u)
        EXPECT_FALSE(xTexts[u] < xTexts[u - 1]) << u;
    EXPECT_STREQ(xTexts[0].GetString(), "");
    // The 20 empty texts take places 0 to 19. "Apple" and "APPLE" compare equal and share places
    // 20 to 59 in no fixed order, so the comparison with "apple" relies on equality ignoring case
    // as well.
    EXPECT_EQ(xTexts[20], Kelto_String("apple"));
    EXPECT_EQ(xTexts[179], Kelto_String("PEAR"));
}
