/*
 * Tests the sorted vector, which places each inserted element by its ordering and finds elements
 * through that same ordering. Small record types with their own comparison functors show that the
 * ordering alone decides both position and equality. ContentsSortedVector copies a vector out by
 * its iterator so that whole sequences can be compared. Capacity is fixed at construction in most
 * tests, and a full vector refuses an insert without disturbing its elements.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <strings.h>
#include <vector>

#include "kelto/independent/collections/kelto_collection_sortedvector.h"
#include "kelto_collection_testsupport.h"

using ::testing::HasSubstr;

namespace
{
template <class T, class C>
std::vector<T> ContentsSortedVector(Kelto_Collection_SortedVector<T, C>& x)
{
    std::vector<T> xOut;
    for (auto it = x.GetBegin(); it.IsValid(); ++it)
        xOut.push_back(*it.GetData());
    return xOut;
}

// Holds just the pointer to the name, so the text has to outlive the record. The string literals
// used below do.
struct NamedRecord
{
    const char* szName;
    int iValue;
};
struct NameLess
{
    bool operator()(const NamedRecord& a, const NamedRecord& b) const { return strcasecmp(a.szName, b.szName) < 0; }
};

struct Pair
{
    u32 uFirst;
    u32 uSecond;
    bool operator==(const Pair& x) const { return uFirst == x.uFirst && uSecond == x.uSecond; }
};
// The second number decides only when the first ones are equal, so {1, 3} comes before {1, 9} and
// both before {2, 1}.
struct PairLess
{
    bool operator()(const Pair& a, const Pair& b) const
    {
        return a.uFirst != b.uFirst ? a.uFirst < b.uFirst : a.uSecond < b.uSecond;
    }
};

// Tags each element so that the position of equal ones is visible.
struct Tagged
{
    int iKey;
    char cTag;
};
// Leaves the tag out, so elements with the same key count as equal although they can be told
// apart.
struct TaggedLess
{
    bool operator()(const Tagged& a, const Tagged& b) const { return a.iKey < b.iKey; }
};
} // namespace

TEST(CollectionSortedVector, InsertsInOrder)
{
    Kelto_Collection_SortedVector<int> x(8, nullptr);
    for (int i : {5, 1, 3})
        EXPECT_TRUE(x.Insert(i));
    EXPECT_EQ(ContentsSortedVector(x), (std::vector<int>{1, 3, 5}));
}

TEST(CollectionSortedVector, EqualElementGoesInFrontOfItsEquals)
{
    Kelto_Collection_SortedVector<Tagged, TaggedLess> x(8, nullptr);
    for (Tagged t : {Tagged{1, 'a'}, Tagged{3, 'b'}, Tagged{5, 'c'}, Tagged{3, 'd'}, Tagged{3, 'e'}, Tagged{1, 'f'}})
        EXPECT_TRUE(x.Insert(t));
    std::string sTags;
    for (auto it = x.GetBegin(); it.IsValid(); ++it)
        sTags += it.GetData()->cTag;
    // The order grows as a, ab, abc, adbc, aedbc, faedbc: each newcomer goes in front of those
    // with its key.
    EXPECT_EQ(sTags, "faedbc");
    // Find gives the first of the three elements with key 3, the one tagged 'e'. The tag searched
    // for plays no part.
    EXPECT_EQ(x.Find(Tagged{3, '?'}).GetIndex(), 2u);
}

TEST(CollectionSortedVector, FindAndContains)
{
    Kelto_Collection_SortedVector<int> xEmpty(4, nullptr);
    EXPECT_EQ(xEmpty.Find(1), xEmpty.GetEnd());
    EXPECT_FALSE(xEmpty.Contains(1));
    // Built without a capacity; a search must still answer, with false.
    Kelto_Collection_SortedVector<int> xNoStorage;
    EXPECT_FALSE(xNoStorage.Contains(1));

    Kelto_Collection_SortedVector<int> x(4, nullptr);
    for (int i : {1, 3, 5})
        x.Insert(i);
    EXPECT_FALSE(x.Contains(4));
    // 4 would belong between 3 and 5. The search has to end at End and not on the neighbour where
    // it stopped.
    EXPECT_EQ(x.Find(4), x.GetEnd());
    EXPECT_EQ(x.Find(5).GetIndex(), 2u);
    EXPECT_EQ(x.Find(1).GetIndex(), 0u);
}

TEST(CollectionSortedVector, FullVectorRefusesAndKeepsItsElements)
{
    Kelto_Collection_SortedVector<int> x(2, nullptr);
    x.Insert(4);
    x.Insert(2);
    ReportCapture xReports;
    // 3 belongs between 2 and 4, so an insert that shifted elements before checking for room would
    // damage the contents.
    EXPECT_FALSE(x.Insert(3));
    EXPECT_THAT(xReports.Take(), HasSubstr("Array size has reached capacity"));
    EXPECT_EQ(ContentsSortedVector(x), (std::vector<int>{2, 4}));
}

TEST(CollectionSortedVector, CustomOrderings)
{
    Kelto_Collection_SortedVector<NamedRecord, NameLess> xRecords(4, nullptr);
    for (const char* sz : {"beta", "Alpha", "gamma"})
        xRecords.Insert(NamedRecord{sz, 0}, NamedRecord{sz, 0});
    std::vector<std::string> xNames;
    for (auto it = xRecords.GetBegin(); it.IsValid(); ++it)
        xNames.push_back(it.GetData()->szName);
    EXPECT_EQ(xNames, (std::vector<std::string>{"Alpha", "beta", "gamma"}));

    Kelto_Collection_SortedVector<Pair, PairLess> xPairs(4, nullptr);
    for (Pair p : {Pair{2, 1}, Pair{1, 9}, Pair{1, 3}})
        xPairs.Insert(p);
    EXPECT_EQ(ContentsSortedVector(xPairs), (std::vector<Pair>{{1, 3}, {1, 9}, {2, 1}}));
}

TEST(CollectionSortedVector, EraseAndClear)
{
    Kelto_Collection_SortedVector<int> x(4, nullptr);
    for (int i : {1, 2, 3})
        x.Insert(i);
    auto it = x.Find(3);
    EXPECT_TRUE(x.Erase(it));
    // The last element was erased, so nothing moves into its place and the iterator becomes
    // invalid. Erasing the first of 1, 2 below leaves the iterator on the 2 that moved up.
    EXPECT_FALSE(it.IsValid());
    EXPECT_EQ(ContentsSortedVector(x), (std::vector<int>{1, 2}));
    auto itFirst = x.GetBegin();
    EXPECT_TRUE(x.Erase(itFirst));
    EXPECT_EQ(*itFirst.GetData(), 2);

    Kelto_Collection_SortedVector<int> xCopy(1, nullptr);
    // The target has room for one, which is the size of x at this point, though x has a capacity
    // of 4.
    xCopy = x;
    EXPECT_EQ(ContentsSortedVector(xCopy), (std::vector<int>{2}));
    x.Clear();
    EXPECT_TRUE(x.IsEmpty());
    EXPECT_EQ(x.GetCapacity(), 4u);
}
