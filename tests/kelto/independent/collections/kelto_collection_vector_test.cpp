/*
 * Checks a fixed-capacity vector of the Kelto collections through its public calls, along with the
 * allocators that feed it and the routine that shifts its elements. Pushing and inserting do not
 * grow the storage, so a test sets the capacity first, through the constructor or Reserve, and
 * then fills the vector. Refused requests are checked from several sides: the return value, the
 * unchanged contents and often the report text, which a ReportCapture created before the call
 * collects. Later tests use elements that track their own address or count live instances to show
 * how elements are moved, and allocators that count or refuse arrays to show where storage comes
 * from.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <vector>

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto_collection_testsupport.h"

using ::testing::HasSubstr;

namespace
{
// Copies the elements out by walking until the iterator turns invalid, so a comparison on the
// result covers order and size as well as iteration itself.
std::vector<int> ContentsCollectionVector(Kelto_Collection_Vector<int>& x)
{
    std::vector<int> xOut;
    for (auto it = x.GetBegin(); it.IsValid(); ++it)
        xOut.push_back(*it.GetData());
    return xOut;
}

// Needs enough capacity beforehand, because PushBack fails on a full vector. A failed ASSERT_TRUE
// returns from this helper alone and the calling test carries on; the macro also requires the void
// return type.
void Fill(Kelto_Collection_Vector<int>& x, std::initializer_list<int> xValues)
{
    for (int i : xValues)
        ASSERT_TRUE(x.PushBack(i));
}
} // namespace

// Without storage, size and capacity are both 0, so the vector counts as empty and full at once.
// The push is therefore refused for lack of capacity, with no allocation made on demand.
TEST(CollectionVector, NewVectorIsEmptyAndFullAndRefusesPushBack)
{
    Kelto_Collection_Vector<int> x;
    EXPECT_EQ(x.GetSize(), 0u);
    EXPECT_EQ(x.GetCapacity(), 0u);
    EXPECT_TRUE(x.IsEmpty());
    EXPECT_TRUE(x.IsFull());
    ReportCapture xReports;
    EXPECT_FALSE(x.PushBack(1));
    EXPECT_THAT(xReports.Take(), HasSubstr("Array size has reached capacity"));
    EXPECT_EQ(x.GetSize(), 0u);
}

// Reserve takes the wanted total capacity, not an increment: 5 gives 5, a later 3 leaves it at 5,
// and 8 gives exactly 8 while the three elements keep their values and order.
TEST(CollectionVector, ReserveGrowsExactlyAndNeverShrinks)
{
    Kelto_Collection_Vector<int> x;
    EXPECT_TRUE(x.Reserve(5));
    EXPECT_EQ(x.GetCapacity(), 5u);
    EXPECT_TRUE(x.Reserve(3));
    EXPECT_EQ(x.GetCapacity(), 5u);
    Fill(x, {1, 2, 3});
    EXPECT_TRUE(x.Reserve(8));
    EXPECT_EQ(x.GetCapacity(), 8u);
    EXPECT_EQ(ContentsCollectionVector(x), (std::vector<int>{1, 2, 3}));
    // Destroy gives up the capacity along with the elements. The following Reserve(2) thus starts
    // from 0 and yields 2, where it would have been ignored against the earlier 8.
    x.Destroy();
    EXPECT_EQ(x.GetCapacity(), 0u);
    EXPECT_TRUE(x.Reserve(2));
    EXPECT_EQ(x.GetCapacity(), 2u);
}

TEST(CollectionVector, FullVectorRefusesSixthElementUnchanged)
{
    Kelto_Collection_Vector<int> x(5, nullptr);
    Fill(x, {1, 2, 3, 4, 5});
    EXPECT_TRUE(x.IsFull());
    EXPECT_FALSE(x.PushBack(6));
    // Index 0 is a valid position, so the null result comes from the lack of room alone.
    EXPECT_EQ(x.Insert(0, 6), nullptr);
    EXPECT_EQ(ContentsCollectionVector(x), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(CollectionVector, InsertAtIndex)
{
    struct Case
    {
        u32 uIndex;
        bool bAccepted;
        std::vector<int> xExpected;
    };
    // Each case starts from {1, 2} with capacity 4. Index 2 equals the size and appends; index 3
    // is refused although a slot is free, because an insertion may not leave a gap.
    const Case axCases[] = {
        {0, true, {9, 1, 2}},
        {1, true, {1, 9, 2}},
        {2, true, {1, 2, 9}},
        {3, false, {1, 2}},
    };
    for (const Case& c : axCases)
    {
        Kelto_Collection_Vector<int> x(4, nullptr);
        Fill(x, {1, 2});
        ReportCapture xReports;
        int* piNew = x.Insert(c.uIndex, 9);
        // The text is taken right after the insertion and examined further down only when no
        // element came back.
        const std::string sReports = xReports.Take();
        EXPECT_EQ(piNew != nullptr, c.bAccepted) << c.uIndex;
        if (piNew)
            EXPECT_EQ(*piNew, 9);
        else
            EXPECT_THAT(sReports, HasSubstr("Unexpected index for insertion."));
        EXPECT_EQ(ContentsCollectionVector(x), c.xExpected) << c.uIndex;
    }
}

// InsertAt changes the iterator it is given: on success it refers to the new element, on failure
// it becomes invalid. A caller that wants to keep its position after a refusal has to save it
// first.
TEST(CollectionVector, InsertAtIteratorRepointsIt)
{
    Kelto_Collection_Vector<int> x(3, nullptr);
    Fill(x, {1, 3});
    auto it = x.GetBegin();
    ++it;
    EXPECT_TRUE(x.InsertAt(it, 2));
    EXPECT_EQ(it.GetIndex(), 1u);
    EXPECT_EQ(*it.GetData(), 2);
    EXPECT_FALSE(x.InsertAt(it, 7)); // full
    EXPECT_FALSE(it.IsValid());
    EXPECT_EQ(ContentsCollectionVector(x), (std::vector<int>{1, 2, 3}));
}

TEST(CollectionVector, EraseByIndexAndIterator)
{
    Kelto_Collection_Vector<int> x(4, nullptr);
    Fill(x, {1, 2, 3});
    EXPECT_TRUE(x.Erase(0u));
    EXPECT_EQ(ContentsCollectionVector(x), (std::vector<int>{2, 3}));
    // An index at or past the size leaves the vector as it was.
    EXPECT_FALSE(x.Erase(2u));
    EXPECT_FALSE(x.Erase(7u));
    EXPECT_EQ(ContentsCollectionVector(x), (std::vector<int>{2, 3}));

    auto it = x.GetBegin();
    ++it;
    // The erase leaves one element, so index 2 is even beyond the new end at 1. Loops should
    // therefore test IsValid() after an erase; a second erase through the same iterator is
    // refused.
    EXPECT_TRUE(x.Erase(it)); // the last element: the iterator ends past the end
    EXPECT_FALSE(it.IsValid());
    EXPECT_EQ(it.GetIndex(), 2u); // the size before the erase
    EXPECT_FALSE(x.Erase(it));
    EXPECT_EQ(ContentsCollectionVector(x), (std::vector<int>{2}));

    Kelto_Collection_Vector<int> xNoStorage;
    EXPECT_FALSE(xNoStorage.Erase(0u));
}

// Assign adds to the existing contents instead of replacing them, and it is all or nothing. With
// one element in a capacity of 4 there is room for three copies; a count of 4 adds none, not the
// three that would fit.
TEST(CollectionVector, AssignAppendsCopies)
{
    struct Case
    {
        u32 uCount;
        bool bAdded;
        std::vector<int> xExpected;
    };
    const Case axCases[] = {
        {3, true, {1, 5, 5, 5}},
        {4, false, {1}},
        {0, false, {1}},
    };
    for (const Case& c : axCases)
    {
        Kelto_Collection_Vector<int> x(4, nullptr);
        Fill(x, {1});
        auto it = x.Assign(c.uCount, 5);
        EXPECT_EQ(it.IsValid(), c.bAdded) << c.uCount;
        // On success the iterator marks the first added copy, index 1 here, right behind the
        // element already present. A refused count and a count of 0 both give the end iterator, so
        // the two can't be told apart by it.
        if (c.bAdded)
            EXPECT_EQ(it.GetIndex(), 1u);
        else
            EXPECT_EQ(it, x.GetEnd());
        EXPECT_EQ(ContentsCollectionVector(x), c.xExpected) << c.uCount;
    }
}

TEST(CollectionVector, IndexAccessAndFind)
{
    Kelto_Collection_Vector<int> x(4, nullptr);
    Fill(x, {4, 5, 4});
    EXPECT_EQ(x[1], 5);
    x[1] = 6;
    EXPECT_EQ(x[1], 6);
    // The value 77 is a marker: a successful search overwrites it with the first match, 0 for the
    // repeated 4, while a failed one must leave it alone.
    u32 uIndex = 77;
    EXPECT_TRUE(x.FindIndex(4, uIndex));
    EXPECT_EQ(uIndex, 0u);
    uIndex = 77;
    EXPECT_FALSE(x.FindIndex(9, uIndex));
    EXPECT_EQ(uIndex, 77u);
    // Index 3 lies within the capacity of 4 but equals the size, so the report shows that the
    // range check goes by size.
    ReportCapture xReports;
    (void)x[3];
    EXPECT_THAT(xReports.Take(), HasSubstr("Index out of range"));
}

TEST(CollectionVector, IteratorArithmeticAndAddresses)
{
    Kelto_Collection_Vector<int> xEmpty(2, nullptr);
    EXPECT_EQ(xEmpty.GetBegin(), xEmpty.GetEnd());
    EXPECT_FALSE(xEmpty.GetBegin().IsValid());

    Kelto_Collection_Vector<int> x(6, nullptr);
    Fill(x, {1, 2, 3, 4});
    const int* aiOutside = x.GetArray() - 1; // only compared, never read
    EXPECT_EQ(x.GetEnd() - x.GetBegin(), 4);
    EXPECT_EQ(*(x.GetBegin() + 2).GetData(), 3);
    auto it = x.GetEnd();
    // The end iterator holds index 4, the size, so stepping back by 4 reaches index 0 and compares
    // equal to the beginning.
    it -= 4;
    EXPECT_EQ(it, x.GetBegin());
    --it; // below 0 wraps and is no longer valid
    EXPECT_FALSE(it.IsValid());

    // Four elements sit in a capacity of 6. The address one past the last element maps to the end,
    // and so does null; the address at offset 5 is still inside the storage but beyond the end, so
    // it is reported.
    EXPECT_EQ(x.GetIterator(x.GetArray() + 4), x.GetEnd());
    EXPECT_EQ(x.GetIterator(x.GetArray() + 1).GetIndex(), 1u);
    EXPECT_EQ(x.GetIterator(nullptr), x.GetEnd());
    ReportCapture xReports;
    EXPECT_EQ(x.GetIterator(x.GetArray() + 5), x.GetEnd());
    EXPECT_THAT(xReports.Take(), HasSubstr("Iterator position out of bounds"));
    // A fresh capture ties the second report to the address before the array rather than to the
    // call above.
    ReportCapture xBefore;
    EXPECT_EQ(x.GetIterator(aiOutside), x.GetEnd());
    EXPECT_THAT(xBefore.Take(), HasSubstr("Iterator position out of bounds"));
}

// The arguments after the pointer are the array length, the first index, the index one past the
// last, and the distance. Shifting 0 to 3 by 2 moves three values to slots 2 to 4, the furthest
// they can go in a length of 5.
TEST(CollectionVector, ShiftElementsChecksItsRange)
{
    int aiData[5] = {1, 2, 3, 0, 0};
    int* piData = aiData;
    // An empty range moved by 0 counts as success, so callers need no special case for it.
    EXPECT_TRUE(Kelto_CollectionHelper_Algorithms::ShiftElements(piData, 5, 2, 2, 0));
    EXPECT_TRUE(Kelto_CollectionHelper_Algorithms::ShiftElements(piData, 5, 0, 3, 2));
    EXPECT_EQ(aiData[2], 1);
    EXPECT_EQ(aiData[4], 3);
    {
        ReportCapture xReports;
        EXPECT_FALSE(Kelto_CollectionHelper_Algorithms::ShiftElements(piData, 5, 3, 2, 1));
        EXPECT_THAT(xReports.Take(), HasSubstr("Invalid range specified"));
    }
    {
        ReportCapture xReports;
        // Both ranges are well formed, but their targets are not: 5 + 1 ends beyond the length of
        // 5, and 1 - 2 begins below 0.
        EXPECT_FALSE(Kelto_CollectionHelper_Algorithms::ShiftElements(piData, 5, 2, 5, 1));
        EXPECT_FALSE(Kelto_CollectionHelper_Algorithms::ShiftElements(piData, 5, 1, 3, -2));
        EXPECT_THAT(xReports.Take(), HasSubstr("Shift value outside of array-bounds."));
    }
    EXPECT_EQ(aiData[4], 3);
}

// Elements that hold their own address stay sound through insertions and
// erasures anywhere, including out-of-range requests that must change nothing.
TEST(CollectionVector, ElementsThatKnowTheirAddressSurviveShifts)
{
    // A bytewise move would carry the old address along, and the destructor would then find a
    // mismatch. The vector passes only if it constructs, assigns and destroys elements properly at
    // each position.
    struct SelfAware
    {
        const SelfAware* m_pxSelf;
        int m_iValue;
        SelfAware(int i) : m_pxSelf(this), m_iValue(i) {}
        SelfAware(const SelfAware& x) : m_pxSelf(this), m_iValue(x.m_iValue) {}
        // Leaves m_pxSelf alone, since the target stays where it is and only its value changes.
        SelfAware& operator=(const SelfAware& x)
        {
            m_iValue = x.m_iValue;
            return *this;
        }
        ~SelfAware() { EXPECT_EQ(m_pxSelf, this) << m_iValue; }
    };
    Kelto_Collection_Vector<SelfAware> x(5, nullptr);
    for (int i : {1, 3, 5})
        ASSERT_TRUE(x.PushBack(SelfAware(i)));
    // The contents go from 1, 3, 5 to 1, 2, 3, 5 and then 0, 1, 2, 3, 5, which fills the capacity
    // of 5. The erases further down remove the 2 and then the 0, giving 1, 3, 5 again.
    ASSERT_NE(x.Insert(1, SelfAware(2)), nullptr);
    ASSERT_NE(x.Insert(0, SelfAware(0)), nullptr);
    {
        ReportCapture xReports;
        EXPECT_EQ(x.Insert(3, SelfAware(9)), nullptr); // full
        EXPECT_THAT(xReports.Take(), HasSubstr("Array size has reached capacity"));
    }
    EXPECT_TRUE(x.Erase(2u));
    EXPECT_TRUE(x.Erase(0u));
    {
        ReportCapture xReports;
        // Three of five slots are used at this point, so the refusal is due to the index, one past
        // the allowed append position.
        EXPECT_EQ(x.Insert(x.GetSize() + 1, SelfAware(9)), nullptr);
        EXPECT_THAT(xReports.Take(), HasSubstr("Unexpected index for insertion."));
    }
    std::vector<int> xValues;
    for (u32 u = 0; u < x.GetSize(); ++u)
    {
        EXPECT_EQ(x[u].m_pxSelf, &x[u]);
        xValues.push_back(x[u].m_iValue);
    }
    EXPECT_EQ(xValues, (std::vector<int>{1, 3, 5}));
}

// A copy takes over the source's allocator and capacity but gets storage of its own; assignment
// takes the elements and keeps the target's allocator.
TEST(CollectionVector, CopyAndAssignment)
{
    CountingAllocator xA;
    CountingAllocator xB;
    Kelto_Collection_Vector<int> x(5, &xA);
    Fill(x, {1, 2, 3});
    Kelto_Collection_Vector<int> xCopy(x);
    EXPECT_EQ(xCopy.GetAllocator(), &xA);
    EXPECT_EQ(xCopy.GetCapacity(), 5u);
    EXPECT_EQ(ContentsCollectionVector(xCopy), ContentsCollectionVector(x));
    EXPECT_NE(xCopy.GetArray(), x.GetArray());

    // Assignment keeps the target's allocator: its storage stays with B.
    Kelto_Collection_Vector<int> xOther(2, &xB);
    xOther = x;
    EXPECT_EQ(xOther.GetAllocator(), &xB);
    EXPECT_EQ(ContentsCollectionVector(xOther), (std::vector<int>{1, 2, 3}));
    // The target began with room for 2 and had to take 3 elements, so its array was replaced. A
    // count of 1 shows that the first array went back to the allocator.
    EXPECT_EQ(xB.m_iArrays, 1);

    // Assigning the vector to itself through a reference must not destroy the elements before they
    // are copied.
    const auto& rxSame = xOther;
    xOther = rxSame;
    EXPECT_EQ(ContentsCollectionVector(xOther), (std::vector<int>{1, 2, 3}));
}

TEST(CollectionVector, ElementsAreConstructedAndDestroyedOnce)
{
    // The counter is static and shared, so it is reset before use. The temporaries passed in die
    // at the end of each statement, which leaves the elements inside the vector as the live ones.
    Counted::s_iLive = 0;
    {
        Kelto_Collection_Vector<Counted> x(3, nullptr);
        x.PushBack(Counted(1));
        x.Insert(0, Counted(0));
        x.PushBack(Counted(2));
        EXPECT_EQ(Counted::s_iLive, 3);
        x.Reserve(6);
        EXPECT_EQ(Counted::s_iLive, 3);
        x.Erase(1u);
        EXPECT_EQ(Counted::s_iLive, 2);
        EXPECT_EQ(x[1].m_iValue, 2);
        x.Assign(2, Counted(7));
        EXPECT_EQ(Counted::s_iLive, 4);
        x.Clear();
        EXPECT_EQ(Counted::s_iLive, 0);
        // Leaves one element behind so that the vector's destructor has something to destroy.
        x.PushBack(Counted(5));
    }
    EXPECT_EQ(Counted::s_iLive, 0);
}

// An allocator can be cleared with null and then set anew, but replacing one that is set is
// reported and leaves the first in place.
TEST(CollectionMemoryPolicy, SetAllocatorOnceOrClear)
{
    CountingAllocator xA;
    CountingAllocator xB;
    Kelto_Collection_Vector<int> x(&xA);
    x.SetAllocator(nullptr);
    EXPECT_EQ(x.GetAllocator(), nullptr);
    x.SetAllocator(&xA);
    ReportCapture xReports;
    x.SetAllocator(&xB);
    EXPECT_THAT(xReports.Take(), HasSubstr("Trying to set a collection allocator a second time"));
    EXPECT_EQ(x.GetAllocator(), &xA);
}

TEST(CollectionMemoryPolicy, VectorStorageComesFromItsAllocator)
{
    CountingAllocator xA;
    {
        Kelto_Collection_Vector<int> x(7, &xA);
        EXPECT_EQ(xA.m_iArrays, 1);
        EXPECT_EQ(xA.m_uLastElementSize, sizeof(int));
        EXPECT_EQ(xA.m_uLastCount, 7u);
        // Growing takes a second array and gives the first one back, so the count of outstanding
        // arrays is 1 again.
        x.Reserve(9);
        EXPECT_EQ(xA.m_iArrays, 1);
    }
    EXPECT_EQ(xA.m_iArrays, 0);

    xA.m_bFailArrays = true;
    Kelto_Collection_Vector<int> xFail(&xA);
    EXPECT_FALSE(xFail.Reserve(3));
    EXPECT_EQ(xFail.GetCapacity(), 0u);
}

TEST(CollectionMemoryPolicy, ArrayByteCountThatDoesNotFitIsRefused)
{
    struct Big
    {
        u8 aucBytes[1024];
    };
    Kelto_Collection_Vector<Big> x;
    // The true product is 2^32 + 1024 bytes, which in 32 bits would read as 1024. Without the
    // check, a tiny block would pass for room for over four million elements.
    EXPECT_FALSE(x.Reserve(0x00400001u)); // 1024 x 2^22+1 bytes wraps 32 bits
    EXPECT_EQ(x.GetCapacity(), 0u);
}

// The pool hands out blocks of 16 bytes, 20 at most: request 21 gets null until a block is
// returned. A different size or an array is refused with a report, which also rules the pool out
// as vector storage.
TEST(CollectionMemPoolAllocator, ServesPoolElementsOfItsSizeOnly)
{
    FixedPoolDouble xPool(16, 20);
    PoolAllocator xAllocator(&xPool);
    std::vector<void*> xBlocks;
    for (int i = 0; i < 20; ++i)
    {
        xBlocks.push_back(xAllocator.Allocate(16));
        ASSERT_NE(xBlocks.back(), nullptr);
    }
    EXPECT_EQ(xAllocator.Allocate(16), nullptr);
    xAllocator.Deallocate(xBlocks.back());
    EXPECT_NE(xAllocator.Allocate(16), nullptr);
    {
        ReportCapture xReports;
        EXPECT_EQ(xAllocator.Allocate(8), nullptr);
        EXPECT_THAT(xReports.Take(), HasSubstr("Cannot allocate 8 bytes on this mempool, size expected is 16 bytes."));
    }
    {
        ReportCapture xReports;
        EXPECT_EQ(xAllocator.AllocateArray(16, 2), nullptr);
        EXPECT_THAT(xReports.Take(), HasSubstr("Cannot allocate arrays using a mempool."));
    }
    // A vector on a pool allocator can never reserve.
    Kelto_Collection_Vector<int> x(&xAllocator);
    EXPECT_FALSE(x.Reserve(1));
    EXPECT_TRUE(x.IsEmpty());
}
