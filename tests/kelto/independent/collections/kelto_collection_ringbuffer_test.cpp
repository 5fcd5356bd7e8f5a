/*
 * Exercises the ring buffer and the fixed-size array wrapper. For the ring buffer the point is the
 * difference between a logical position, counted from the front, and a physical slot in the block:
 * contents are compared in logical order through Contents, and GetFrontSlot and GetBackSlot show
 * where the window lies. Full buffers either refuse a push or drop the element at the opposite
 * end, and Reserve lays a wrapped window out from slot 0 again. The wrapper tests cover indexing,
 * copies between sizes, the byte form written to a chunk stream, and iterator construction.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/collections/kelto_collection_arraywrapper.h"
#include "kelto/independent/collections/kelto_collection_ringbuffer.h"
#include "kelto/independent/collections/kelto_collectionhelper_serialisation.h"
#include "kelto_collection_testsupport.h"

using ::testing::HasSubstr;

namespace
{
// Reads from front to back in logical order, so the result does not depend on where the window
// starts or whether it wraps.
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
    // Overwriting at the back drops the front: 1, 2, 3 becomes 2, 3, 4. Overwriting at the front
    // with 9 then drops the back element, 4, which gives 9, 2, 3.
    x.PushBackOverwrite(4);
    EXPECT_EQ(Contents(x), (std::vector<int>{2, 3, 4}));
    x.PushFrontOverwrite(9);
    EXPECT_EQ(Contents(x), (std::vector<int>{9, 2, 3}));
}

TEST(CollectionRingBuffer, PushFrontWrapsToTheLastSlot)
{
    Kelto_Collection_RingBuffer<int> x(3);
    EXPECT_TRUE(x.PushFront(1));
    // The first push into an empty buffer uses the current slot, 0, without moving. The second
    // steps one slot back from 0 and so wraps to slot 2, the last of three.
    EXPECT_EQ(x.GetFrontSlot(), 0u);
    EXPECT_TRUE(x.PushFront(2));
    EXPECT_EQ(x.GetFrontSlot(), 2u);
    // The index counts from the front, so x[0] is the element in slot 2.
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
        // Fills the buffer until it refuses. iNext goes up only after an accepted push, so the
        // refused number is tried again in the next round and the model stays in step.
        while (x.PushBack(iNext))
            xModel.push_back(iNext++);
        // Two pops a round move the front by two slots: ten rounds make 20 slots, or five times
        // round the block of 4.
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
    // With one element left, front and back are the same slot. Popping it must not step the back
    // away, or the next push would start a slot further on.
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
    // PopFront freed slot 0 and the 4 goes there, so the front is in slot 1 and the back in slot
    // 0.
    x.PushBack(4); // wrapped: 2, 3 | 4
    // A raw copy of the block would split the sequence. Reserve moves the elements in logical
    // order, so the front lands in slot 0 and the back in slot 2.
    EXPECT_TRUE(x.Reserve(5));
    EXPECT_EQ(x.GetFrontSlot(), 0u);
    EXPECT_EQ(x.GetBackSlot(), 2u);
    EXPECT_EQ(Contents(x), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(x.GetCapacity(), 5u);

    // This allocator returns null for arrays, so Reserve has to report the failure and return
    // false. The size of 4 in the message is that of an int.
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
        // Five pushes into two places leave 3 and 4. Pushing 9 at the front then drops the 4, so
        // the buffer holds 9, 3.
        for (int i = 0; i < 5; ++i)
            x.PushBackOverwrite(Counted(i));
        x.PushFrontOverwrite(Counted(9));
        // A dropped element that was not destroyed would raise this count above 2, and one
        // destroyed twice would lower it.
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
        // The addresses are compared, so this shows that the index past the end yields the first
        // element itself and not a copy of it.
        EXPECT_EQ(&x[4], &x[0]);
        EXPECT_THAT(xReports.Take(), HasSubstr("ArrayWrapper index out of range, returning first element"));
    }
    // A larger wrapper takes the four values and has zero in the places left over.
    Kelto_Collection_ArrayWrapper<int, 6> xLarger(x);
    EXPECT_EQ(xLarger[3], 4);
    EXPECT_EQ(xLarger[4], 0);
    Kelto_Collection_ArrayWrapper<int, 2> xSmaller;
    ReportCapture xReports;
    // Four elements do not fit into two. The assignment is refused as a whole and reported, so
    // element 0 keeps its zero and is not overwritten with 1.
    xSmaller = x;
    EXPECT_THAT(xReports.Take(), HasSubstr("Cant copy this array wrapper over, its too large."));
    EXPECT_EQ(xSmaller[0], 0);
    EXPECT_EQ(x.GetSize(), 4u);
    EXPECT_EQ(x.GetEnd() - x.GetBegin(), 4);
}

TEST(CollectionRingBuffer, FullAndEmptyBuffers)
{
    typedef Kelto_Collection_RingBuffer<int> Buffer;
    const std::vector<int> xFull = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Each row gives the starting contents, one operation, its expected result and the contents
    // afterwards. The lambdas capture nothing, which lets them convert to the plain function
    // pointer.
    const struct
    {
        const char* szWhat;
        std::vector<int> xStart;
        bool (*pfOperation)(Buffer&);
        bool bResult;
        std::vector<int> xAfter;
    } axCases[] = {
        {"full PushBack", xFull, [](Buffer& x) { return x.PushBack(11); }, false, xFull},
        {"full PushFront", xFull, [](Buffer& x) { return x.PushFront(11); }, false, xFull},
        {"full PushBackOverwrite", xFull,
         [](Buffer& x) {
             // The overwriting pushes have no result to check here, so the lambda returns true and
             // the row is judged by its contents.
             x.PushBackOverwrite(11);
             return true;
         },
         true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}},
        {"full PushFrontOverwrite", xFull,
         [](Buffer& x) {
             x.PushFrontOverwrite(11);
             return true;
         },
         true, {11, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"empty PopFront", {}, [](Buffer& x) { return x.PopFront(); }, false, {}},
        {"empty PopBack", {}, [](Buffer& x) { return x.PopBack(); }, false, {}},
        {"empty GetFront", {}, [](Buffer& x) { return x.GetFront() == nullptr; }, true, {}},
        {"empty GetBack", {}, [](Buffer& x) { return x.GetBack() == nullptr; }, true, {}},
    };
    for (const auto& c : axCases)
    {
        // A new buffer for each row, so no operation sees what an earlier one left behind.
        Buffer x(10);
        for (int i : c.xStart)
            x.PushBack(i);
        EXPECT_EQ(c.pfOperation(x), c.bResult) << c.szWhat;
        EXPECT_EQ(Contents(x), c.xAfter) << c.szWhat;
        EXPECT_EQ(x.GetSize(), c.xAfter.size()) << c.szWhat;
    }
}

TEST(CollectionRingBuffer, WindowOfFourGoesTwiceRoundTenSlots)
{
    Kelto_Collection_RingBuffer<int> x(10);
    for (int i = 0; i < 4; ++i)
        x.PushBack(i);
    std::vector<u32> xFrontSlots;
    for (int i = 4; i < 25; ++i)
    {
        // Pushing before popping lets the window grow to five and shrink to four again, so the
        // front moves one slot per step.
        EXPECT_TRUE(x.PushBack(i));
        EXPECT_EQ(*x.GetFront(), i - 4);
        EXPECT_TRUE(x.PopFront());
        EXPECT_EQ(Contents(x), (std::vector<int>{i - 3, i - 2, i - 1, i}));
        // After step i the front is in slot (i - 3) % 10: slot 1 for i = 4, slot 0 for i = 13 and
        // i = 23, and slot 1 again for the last step, 24.
        xFrontSlots.push_back(x.GetFrontSlot());
    }
    // The front went from slot 9 back to 0 twice.
    EXPECT_EQ(std::count(xFrontSlots.begin(), xFrontSlots.end(), 0u), 2);
    EXPECT_EQ(x.GetFrontSlot(), 1u);
}

TEST(CollectionRingBuffer, EndTakenAtTenStillEndsAWalkAfterOverwriting)
{
    Kelto_Collection_RingBuffer<int> x(10);
    for (int i = 0; i < 100; ++i)
        x.PushBackOverwrite(i);
    // The end iterator holds a logical position, 10, and not a slot. The later pushes move the
    // front but leave the size at 10, so an end taken earlier still stops the walk.
    const Kelto_Collection_RingBuffer<int>::Iterator xEnd = x.GetEnd();
    EXPECT_EQ(xEnd.GetPosition(), 10u);
    // Each push at the front drops one at the back, so after a hundred of them the ten newest
    // remain, newest first: 299 down to 290.
    for (int i = 200; i < 300; ++i)
        x.PushFrontOverwrite(i);
    std::vector<int> xWalk;
    for (auto it = x.GetBegin(); it != xEnd; ++it)
        xWalk.push_back(*it.GetData());
    EXPECT_EQ(xWalk, (std::vector<int>{299, 298, 297, 296, 295, 294, 293, 292, 291, 290}));

    // A read-only buffer walks the same way.
    const Kelto_Collection_RingBuffer<int>& xConst = x;
    std::vector<int> xConstWalk;
    for (auto it = xConst.GetBegin(); it != xConst.GetEnd(); ++it)
        xConstWalk.push_back(*it.GetData());
    EXPECT_EQ(xConstWalk, xWalk);
}

TEST(CollectionArrayWrapper, StoredFormAndItsCount)
{
    Kelto_Collection_ArrayWrapper<int, 4> xWrapper;
    xWrapper[0] = 10;
    xWrapper[1] = 16;
    xWrapper[2] = 32;
    xWrapper[3] = 64;
    u8 aucBuffer[1024] = {};
    {
        Kelto_Chunk_Memory_Stream xStream(sizeof(aucBuffer), static_cast<void*>(aucBuffer));
        Kelto_CollectionHelper::StreamFunctor<int> xWriter(xStream);
        EXPECT_TRUE(Kelto_CollectionHelper::WriteToChunkStream(xWrapper, xWriter));
        // Two words of four bytes come before the elements, and four ints follow: 8 + 16 = 24
        // bytes.
        EXPECT_EQ(xStream.GetPosition(), 24u);
    }
    // Little-endian words: the 1 comes first, then the element count 4 at offset 4, then the
    // values in index order.
    const u8 aucExpected[24] = {1, 0, 0, 0, 4, 0, 0, 0, 10, 0, 0, 0, 16, 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0};
    EXPECT_EQ(std::vector<u8>(aucBuffer, aucBuffer + 24), std::vector<u8>(aucExpected, aucExpected + 24));

    for (u8 ucCount : {3, 5, 0})
    {
        // Patches the low byte of the stored count; its other three bytes stay zero. The wrapper
        // holds exactly 4, so a smaller count is refused just like a larger one.
        aucBuffer[4] = ucCount;
        Kelto_Collection_ArrayWrapper<int, 4> xRead;
        Kelto_Chunk_Memory_Stream xStream(sizeof(aucBuffer), static_cast<void*>(aucBuffer));
        Kelto_CollectionHelper::StreamFunctor<int> xReader(xStream);
        ReportCapture xReports;
        EXPECT_FALSE(Kelto_CollectionHelper::ReadFromChunkStream(xRead, xReader));
        EXPECT_THAT(xReports.Take(), HasSubstr("Mismatch between capacity and number of elements when reading an "
                                               "\"Kelto_Collection_ArrayWrapper\" - all data will be lost!"));
        EXPECT_EQ(xRead[0], 0) << "nothing is read";
    }
    // With the right count restored the same bytes read back, which shows that the refused reads
    // did not change the buffer.
    aucBuffer[4] = 4;
    Kelto_Collection_ArrayWrapper<int, 4> xRead;
    Kelto_Chunk_Memory_Stream xStream(sizeof(aucBuffer), static_cast<void*>(aucBuffer));
    Kelto_CollectionHelper::StreamFunctor<int> xReader(xStream);
    EXPECT_TRUE(Kelto_CollectionHelper::ReadFromChunkStream(xRead, xReader));
    EXPECT_EQ(xRead[3], 64);
}

TEST(CollectionArrayWrapper, IteratorsByFlagAndByElement)
{
    typedef Kelto_Collection_ArrayWrapper<int, 4> Wrapper;
    Wrapper x;
    EXPECT_EQ(x.GetBegin().GetIndex(), 0u);
    EXPECT_EQ(x.GetEnd().GetIndex(), 4u);
    // The cast selects the constructor that takes an element pointer, as opposed to the one with a
    // bool. A null element means End, an element's address gives its index, and the flag chooses
    // between begin (true) and end (false).
    EXPECT_TRUE(Wrapper::Iterator(x, static_cast<const int*>(nullptr)) == x.GetEnd());
    EXPECT_EQ(Wrapper::Iterator(x, &x[2]).GetIndex(), 2u);
    EXPECT_TRUE(Wrapper::Iterator(x, true) == x.GetBegin());
    EXPECT_TRUE(Wrapper::Iterator(x, false) == x.GetEnd());
    EXPECT_TRUE(x.GetEnd().IsDone());
}
