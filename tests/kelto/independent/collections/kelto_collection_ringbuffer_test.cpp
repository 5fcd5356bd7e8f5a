#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <vector>

#include "kelto/independent/collections/kelto_collection_arraywrapper.h"
#include "kelto/independent/collections/kelto_collection_ringbuffer.h"
#include "kelto_collection_testsupport.h"

using ::testing::HasSubstr;

namespace
{
std::vector<int> Contents(Kelto_Collection_RingBuffer<int>& x)
{
    std::vector<int> xOut;
    for (auto it = x.GetBegin(); it.IsValid(); ++it)
        xOut.push_back(*it.GetData());
    return xOut;
}
} // namespace

TEST(CollectionRingBuffer, FullBufferRefusesOrOverwritesTheOtherEnd)
{
    Kelto_Collection_RingBuffer<int> x(3);
    for (int i : {1, 2, 3})
        EXPECT_TRUE(x.PushBack(i));
    EXPECT_EQ(*x.GetFront(), 1);
    EXPECT_EQ(*x.GetBack(), 3);
    EXPECT_FALSE(x.PushBack(4));
    EXPECT_FALSE(x.PushFront(4));
    x.PushBackOverwrite(4);
    EXPECT_EQ(Contents(x), (std::vector<int>{2, 3, 4}));
    x.PushFrontOverwrite(9);
    EXPECT_EQ(Contents(x), (std::vector<int>{9, 2, 3}));
}

TEST(CollectionRingBuffer, PushFrontWrapsToTheLastSlot)
{
    Kelto_Collection_RingBuffer<int> x(3);
    EXPECT_TRUE(x.PushFront(1));
    EXPECT_EQ(x.GetFrontSlot(), 0u);
    EXPECT_TRUE(x.PushFront(2));
    EXPECT_EQ(x.GetFrontSlot(), 2u);
    EXPECT_EQ(x[0], 2);
    EXPECT_EQ(Contents(x), (std::vector<int>{2, 1}));
}

TEST(CollectionRingBuffer, WrapAroundKeepsLogicalOrder)
{
    Kelto_Collection_RingBuffer<int> x(4);
    std::vector<int> xModel;
    int iNext = 0;
    // Walk the window round the block several times.
    for (int iRound = 0; iRound < 10; ++iRound)
    {
        while (x.PushBack(iNext))
            xModel.push_back(iNext++);
        EXPECT_TRUE(x.PopFront());
        xModel.erase(xModel.begin());
        EXPECT_TRUE(x.PopFront());
        xModel.erase(xModel.begin());
        EXPECT_EQ(Contents(x), xModel) << iRound;
    }
    // The last element popped leaves front and back on its slot, and the next push reuses it.
    while (x.GetSize() > 1)
        x.PopBack();
    const u32 uSlot = x.GetFrontSlot();
    EXPECT_EQ(x.GetBackSlot(), uSlot);
    EXPECT_TRUE(x.PopBack());
    EXPECT_EQ(x.GetBackSlot(), uSlot);
    EXPECT_TRUE(x.PushBack(42));
    EXPECT_EQ(x.GetFrontSlot(), uSlot);
}

TEST(CollectionRingBuffer, ReserveLinearisesWrappedContents)
{
    Kelto_Collection_RingBuffer<int> x(3);
    for (int i : {1, 2, 3})
        x.PushBack(i);
    x.PopFront();
    x.PushBack(4); // wrapped: 2, 3 | 4
    EXPECT_TRUE(x.Reserve(5));
    EXPECT_EQ(x.GetFrontSlot(), 0u);
    EXPECT_EQ(x.GetBackSlot(), 2u);
    EXPECT_EQ(Contents(x), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(x.GetCapacity(), 5u);

    CountingAllocator xFailing;
    xFailing.m_bFailArrays = true;
    Kelto_Collection_RingBuffer<int> xNone(0, &xFailing);
    ReportCapture xReports;
    EXPECT_FALSE(xNone.Reserve(2));
    EXPECT_THAT(xReports.Take(), HasSubstr("Kelto_Collection_RingBuffer::Reserve failed to reserve 2 objects of size 4"));
}

TEST(CollectionRingBuffer, EmptyBufferAndCopies)
{
    Kelto_Collection_RingBuffer<int> x(3);
    EXPECT_FALSE(x.PopBack());
    EXPECT_FALSE(x.PopFront());
    EXPECT_EQ(x.GetFront(), nullptr);
    EXPECT_EQ(x.GetBack(), nullptr);
    x.PushBack(1);
    x.PushFront(0);
    Kelto_Collection_RingBuffer<int> xCopy(x);
    EXPECT_EQ(Contents(xCopy), (std::vector<int>{0, 1}));
    EXPECT_EQ(xCopy.GetCapacity(), 3u);
    ReportCapture xReports;
    (void)x[2];
    EXPECT_THAT(xReports.Take(), HasSubstr("Index out of range"));
}

TEST(CollectionRingBuffer, OverwriteDestroysWhatItDrops)
{
    Counted::s_iLive = 0;
    {
        Kelto_Collection_RingBuffer<Counted> x(2);
        for (int i = 0; i < 5; ++i)
            x.PushBackOverwrite(Counted(i));
        x.PushFrontOverwrite(Counted(9));
        EXPECT_EQ(Counted::s_iLive, 2);
        EXPECT_EQ(x[0].m_iValue, 9);
        EXPECT_EQ(x[1].m_iValue, 3);
    }
    EXPECT_EQ(Counted::s_iLive, 0);
}

TEST(CollectionArrayWrapper, ForgivingIndexAndSizedCopies)
{
    Kelto_Collection_ArrayWrapper<int, 4> x;
    for (u32 u = 0; u < 4; ++u)
        x[u] = static_cast<int>(u) + 1;
    {
        ReportCapture xReports;
        EXPECT_EQ(&x[4], &x[0]);
        EXPECT_THAT(xReports.Take(), HasSubstr("ArrayWrapper index out of range, returning first element"));
    }
    Kelto_Collection_ArrayWrapper<int, 6> xLarger(x);
    EXPECT_EQ(xLarger[3], 4);
    EXPECT_EQ(xLarger[4], 0);
    Kelto_Collection_ArrayWrapper<int, 2> xSmaller;
    ReportCapture xReports;
    xSmaller = x;
    EXPECT_THAT(xReports.Take(), HasSubstr("Cant copy this array wrapper over, its too large."));
    EXPECT_EQ(xSmaller[0], 0);
    EXPECT_EQ(x.GetSize(), 4u);
    EXPECT_EQ(x.GetEnd() - x.GetBegin(), 4);
}
