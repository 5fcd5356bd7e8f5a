/*
 * Exercises a chained hash table: lookup, insertion order, iteration, erasing, copying, and how it
 * behaves without a usable bucket array. Integer keys fall into the bucket given by the key modulo
 * the bucket count, so the tests can state chains and walk order exactly. KeysCollectionHashtable
 * lists the keys as an iterator meets them: buckets in ascending order, and within a bucket the
 * newest entry first. Allocators that count or run short show who owns the nodes and what remains
 * after a failure.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto_collection_testsupport.h"

using ::testing::HasSubstr;

namespace
{
typedef Kelto_Collection_HashTable<u32, int> Table;

std::vector<u32> KeysCollectionHashtable(const Table& x)
{
    std::vector<u32> xOut;
    for (auto it = x.Begin(); it.IsValid(); ++it)
        xOut.push_back(*it.GetKey());
    return xOut;
}
} // namespace

TEST(CollectionHashTable, BucketCountMustBeAPowerOfTwo)
{
    ReportCapture xReports;
    // A refused bucket count leaves an object that can still be called: Insert reports and returns
    // false, Find gives null and a walk ends at once.
    Table x(100);
    EXPECT_THAT(xReports.Take(), HasSubstr("Number of buckets in a hash-table MUST be a power-of-2 (currently 100)."));
    EXPECT_FALSE(x.IsInitialised());
    ReportCapture xInsert;
    EXPECT_FALSE(x.Insert(1, 1));
    EXPECT_THAT(xInsert.Take(), HasSubstr("Cannot insert - hash-table has not been initialised."));
    EXPECT_EQ(x.Find(1), nullptr);
    EXPECT_TRUE(x.Begin().IsDone());
}

TEST(CollectionHashTable, InitialiseRefusesOrEmpties)
{
    Table x(32);
    x.Insert(1, 10);
    x.Insert(2, 20);
    // 48 is not a power of two, so the call must leave the 32 buckets and both entries as they
    // were.
    x.Initialise(48);
    EXPECT_EQ(x.GetBucketCount(), 32u);
    EXPECT_EQ(x.GetSize(), 2u);
    EXPECT_EQ(*x.Find(2), 20);
    // A valid count rebuilds the table and drops its entries, so key 1 can be inserted afresh
    // below.
    x.Initialise(64);
    EXPECT_TRUE(x.IsEmpty());
    EXPECT_EQ(x.GetBucketCount(), 64u);
    EXPECT_TRUE(x.Insert(1, 11));

    // Zero buckets get past the initialisation check, and Insert stops at the bucket range
    // instead: key 3 maps to bucket 3, which a table of none does not have.
    Table xZero(0);
    ReportCapture xReports;
    EXPECT_FALSE(xZero.Insert(3, 3));
    EXPECT_THAT(xReports.Take(), HasSubstr("Unexpected bucket found (3) from hashing the key."));
    EXPECT_FALSE(xZero.Remove(3));
}

TEST(CollectionHashTable, ChainsKeepNewestFirst)
{
    Table x(32);
    EXPECT_TRUE(x.Insert(5, 50));
    EXPECT_TRUE(x.Insert(37, 370)); // same bucket as 5
    // A key already present is refused and keeps its old value; Insert does not overwrite.
    EXPECT_FALSE(x.Insert(5, 99));
    EXPECT_EQ(*x.Find(5), 50);
    EXPECT_EQ(x.GetBucketIndex(37), 5u);
    EXPECT_EQ(KeysCollectionHashtable(x), (std::vector<u32>{37, 5}));
    // 5 is the older entry and sits behind 37 in the chain, so unlinking it must leave 37
    // reachable.
    EXPECT_TRUE(x.Remove(5));
    EXPECT_EQ(*x.Find(37), 370);
    EXPECT_EQ(x.Find(5), nullptr);
    EXPECT_FALSE(x.Remove(5));
    EXPECT_EQ(*x.FindIterator(37).GetData(), 370);
    EXPECT_TRUE(x.FindIterator(6).IsDone());
}

TEST(CollectionHashTable, IterationAcrossBuckets)
{
    Table xEmpty(8);
    EXPECT_TRUE(xEmpty.Begin().IsDone());

    // Key 7 uses the last of eight buckets: Begin has to skip seven empty ones, and the next step
    // has to end the walk.
    Table xLast(8);
    xLast.Insert(7, 70);
    auto it = xLast.Begin();
    EXPECT_EQ(*it.GetKey(), 7u);
    // Post-increment hands back the old position, which must still read key 7 after the iterator
    // itself has moved on.
    auto itOld = it++;
    EXPECT_EQ(*itOld.GetKey(), 7u);
    EXPECT_TRUE(it.IsDone());
    EXPECT_EQ(it, xLast.End());

    Table x(4);
    for (u32 u : {0u, 4u, 1u, 3u, 7u})
        x.Insert(u, static_cast<int>(u));
    // Bucket 0 holds 4 then 0, bucket 1 holds 1, bucket 2 is empty and bucket 3 holds 7 then 3.
    EXPECT_EQ(KeysCollectionHashtable(x), (std::vector<u32>{4, 0, 1, 7, 3}));
}

TEST(CollectionHashTable, EraseDuringIterationEmptiesTheTable)
{
    Table x(4);
    for (u32 u = 0; u < 10; ++u)
        x.Insert(u, 0);
    std::vector<u32> xErased;
    // The loop has no increment because Erase moves the iterator to the next entry; stepping it
    // again would skip one. Ten keys in four buckets cover moves along a chain and on to the next
    // bucket.
    for (auto it = x.Begin(); it.IsValid();)
    {
        xErased.push_back(*it.GetKey());
        EXPECT_TRUE(x.Erase(it));
    }
    EXPECT_EQ(xErased.size(), 10u);
    EXPECT_TRUE(x.IsEmpty());
    auto itDone = x.Begin();
    // An iterator that is already done refers to no entry, so Erase must refuse it.
    EXPECT_FALSE(x.Erase(itDone));
}

TEST(CollectionHashTable, CopiesKeepChainOrderWithNodesOfTheirOwn)
{
    Kelto_Collection_HashTable<u32, std::string> x(16);
    // 1, 17 and 33 share bucket 1 of 16. A copy that simply inserted at the head in walk order
    // would reverse this chain.
    for (u32 u : {1u, 17u, 33u, 2u})
        x.Insert(u, std::string(40, static_cast<char>('a' + u % 26)));
    Kelto_Collection_HashTable<u32, std::string> xCopy(x);
    EXPECT_EQ(xCopy.GetBucketCount(), 16u);
    std::vector<u32> xKeys, xCopyKeys;
    for (auto it = x.Begin(); it.IsValid(); ++it)
        xKeys.push_back(*it.GetKey());
    for (auto it = xCopy.Begin(); it.IsValid(); ++it)
        xCopyKeys.push_back(*it.GetKey());
    EXPECT_EQ(xCopyKeys, xKeys);
    // Different addresses with equal values show that the copy has its own nodes.
    EXPECT_NE(xCopy.Find(17), x.Find(17));
    EXPECT_EQ(*xCopy.Find(17), *x.Find(17));
}

TEST(CollectionHashTable, CopyWithAnotherBucketCountReleasesTheOldNodes)
{
    CountingAllocator xAllocator;
    {
        Table xSource(8);
        xSource.Insert(1, 1);
        xSource.Insert(9, 9);
        Table xTarget(32, &xAllocator);
        for (u32 u = 0; u < 5; ++u)
            xTarget.Insert(u + 100, 0);
        EXPECT_EQ(xAllocator.m_iNodes, 5);
        // The target must give back its five nodes and its array of 32 buckets, then build two
        // nodes and one array of 8, still through its own allocator.
        xTarget = xSource;
        EXPECT_EQ(xTarget.GetBucketCount(), 8u);
        EXPECT_EQ(xTarget.GetSize(), 2u);
        EXPECT_EQ(xAllocator.m_iNodes, 2);
        EXPECT_EQ(xAllocator.m_iArrays, 1);
        EXPECT_EQ(xTarget.Find(100), nullptr);
        EXPECT_EQ(*xTarget.Find(9), 9);
    }
    EXPECT_EQ(xAllocator.m_iNodes, 0);
    EXPECT_EQ(xAllocator.m_iArrays, 0);
}

TEST(CollectionHashTable, KeyFunctors)
{
    Kelto_Collection_HashTable<s32, int, Kelto_Collection_AbsoluteKey> x(8);
    // -3 and 3 hash to the same bucket but remain separate keys, because a lookup compares the key
    // itself and not its hash.
    EXPECT_EQ(x.GetBucketIndex(-3), 3u);
    EXPECT_TRUE(x.Insert(-3, 1));
    EXPECT_TRUE(x.Insert(3, 2));
    EXPECT_EQ(*x.Find(-3), 1);
    // The magnitude of the lowest s32 value does not fit in s32, so the functor has to yield it as
    // unsigned.
    EXPECT_EQ(Kelto_Collection_AbsoluteKey()(static_cast<s32>(0x80000000u), 0), 0x80000000u);

    int iTarget = 0;
    Kelto_Collection_HashTable<int*, int> xPointers(32);
    EXPECT_TRUE(xPointers.Insert(&iTarget, 5));
    EXPECT_EQ(*xPointers.Find(&iTarget), 5);
}

TEST(CollectionHashTable, FailedBucketArrayLeavesATableThatRefusesInserts)
{
    FixedPoolDouble xPool(16, 4);
    PoolAllocator xAllocator(&xPool);
    // The pool cannot supply the bucket array, so every later call has to cope without one, Clear
    // included.
    Table x(16, &xAllocator);
    EXPECT_FALSE(x.IsInitialised());
    EXPECT_EQ(x.Find(1), nullptr);
    EXPECT_FALSE(x.Insert(1, 1));
    EXPECT_FALSE(x.Remove(1));
    x.Clear();
    EXPECT_TRUE(x.Begin().IsDone());
}

TEST(CollectionHashTable, IteratorsOfDifferentTablesNeverCompareEqual)
{
    Table xA(8), xB(8);
    ReportCapture xReports;
    // Both tables are empty with equal bucket counts, so only the owning table tells the ends
    // apart. The comparison is reported and counts as unequal.
    EXPECT_FALSE(xA.End() == xB.End());
    EXPECT_TRUE(xA.End() != xB.End());
    EXPECT_THAT(xReports.Take(), HasSubstr("Comparing two iterators of different containers"));
}

// KeysCollectionHashtable k and k + 256 share a bucket of a 256-bucket table: the later one is
// met first, the end made by GetEnd equals a walk stepped past the last key,
// a bad Initialise leaves the table as it was, and assignment into a table of
// another bucket count keeps every chain's order.
TEST(CollectionHashTable, SharedBucketsEndAndAssignmentAcrossBucketCounts)
{
    struct Case
    {
        u32 uFirst;
        u32 uSecond;
    };
    // Each pair differs by 256 and so shares a bucket. The first two rows swap the insertion
    // order, and the last uses bucket 255, the final one.
    const Case axCases[] = {{1, 257}, {257, 1}, {0, 256}, {255, 511}};
    for (const Case& xCase : axCases)
    {
        Table x(256);
        ASSERT_TRUE(x.Insert(xCase.uFirst, 1));
        ASSERT_TRUE(x.Insert(xCase.uSecond, 2));
        EXPECT_EQ(KeysCollectionHashtable(x), (std::vector<u32>{xCase.uSecond, xCase.uFirst}));

        auto it = x.GetBegin();
        ++it;
        ++it;
        // Ends compare equal even though their bucket numbers differ: stepping off the table stops
        // at 256, while GetEnd is made with 257.
        EXPECT_TRUE(it == x.GetEnd());
        EXPECT_EQ(it.GetBucket(), 256u);
        EXPECT_EQ(x.GetEnd().GetBucket(), 257u);

        {
            ReportCapture xReports;
            x.Initialise(3);
            EXPECT_THAT(xReports.Take(), HasSubstr("Number of buckets in a hash-table MUST be a power-of-2 (currently 3)."));
        }
        EXPECT_EQ(x.GetBucketCount(), 256u);
        EXPECT_EQ(KeysCollectionHashtable(x), (std::vector<u32>{xCase.uSecond, xCase.uFirst}));

        Table xOther(16);
        xOther.Insert(99, 9);
        // The target goes from 16 buckets to 256 and must lose its own key 99.
        xOther = x;
        EXPECT_EQ(xOther.GetBucketCount(), 256u);
        EXPECT_EQ(KeysCollectionHashtable(xOther), KeysCollectionHashtable(x));
        EXPECT_EQ(*xOther.Find(xCase.uSecond), 2);
        EXPECT_EQ(xOther.Find(99), nullptr);
    }
}

// A table made without buckets finds nothing, and takes the bucket count and
// chains of a table assigned to it.
TEST(CollectionHashTable, TableWithoutBucketsTakesThoseOfAnAssignedTable)
{
    Table xSource(16);
    xSource.Insert(1, 10);
    xSource.Insert(17, 170);
    // Without any buckets, lookups and walks must end at once, and begin must equal end.
    Table xEmpty;
    EXPECT_EQ(xEmpty.GetBucketCount(), 0u);
    EXPECT_TRUE(xEmpty.FindIterator(1).IsDone());
    EXPECT_TRUE(xEmpty.GetBegin() == xEmpty.GetEnd());
    // 1 and 17 share bucket 1 of 16, so the walk order of 17 then 1 shows that the chain order was
    // kept.
    xEmpty = xSource;
    EXPECT_EQ(xEmpty.GetBucketCount(), 16u);
    EXPECT_EQ(KeysCollectionHashtable(xEmpty), (std::vector<u32>{17, 1}));
}
