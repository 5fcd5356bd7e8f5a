/*
 * Tests a byte ring buffer with a fixed capacity, mostly from a state in which the stored bytes
 * run over the end of the storage. Write and Read answer how many bytes they moved, and the last
 * argument of Write says whether it may carry on at the start of the storage.
 */
#include "kelto/independent/collections/deprecated/kelto_ringbuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/kelto_test_asserts.h"

namespace
{
// A ring of capacity 8 holding 6 bytes (10 to 15) from read offset 5.
void FillAcrossTheEnd(Kelto_RingBuffer& xRing)
{
    // Five bytes in and out move both offsets to 5. The next six then take positions 5, 6, 7, 0, 1
    // and 2, which leaves the write offset at 3.
    const u8 aucFirst[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(xRing.Write(aucFirst, 5, true), 5u);
    u8 aucOut[5];
    ASSERT_EQ(xRing.Read(aucOut, 5), 5u);
    const u8 aucSecond[6] = {10, 11, 12, 13, 14, 15};
    ASSERT_EQ(xRing.Write(aucSecond, 6, true), 6u);
    ASSERT_EQ(xRing.GetReadOffset(), 5u);
    ASSERT_EQ(xRing.GetUsedSpace(), 6u);
}
} // namespace

TEST(KeltoRingBuffer, WritesOnlyWhatFitsAndWrapsAtTheEnd)
{
    Kelto_RingBuffer xRing(8, 8);
    FillAcrossTheEnd(xRing);
    EXPECT_EQ(xRing.GetWriteOffset(), 3u);

    const u8 aucThree[3] = {20, 21, 22};
    // Only two bytes are free, so nothing at all is written, not the first two of three.
    EXPECT_EQ(xRing.Write(aucThree, 3, true), 0u);
    EXPECT_EQ(xRing.GetUsedSpace(), 6u);

    const u8 aucTwo[2] = {30, 31};
    EXPECT_EQ(xRing.Write(aucTwo, 2, true), 2u);
    EXPECT_TRUE(xRing.IsFull());
    EXPECT_EQ(xRing.GetFreeSpace(), 0u);
    EXPECT_EQ(xRing.BeginAlloc(), nullptr);
    // Storage positions 3 and 4 are the 7th and 8th bytes from the read offset.
    ASSERT_NE(xRing.Peek(6), nullptr);
    EXPECT_EQ(*xRing.Peek(6), 30);
    EXPECT_EQ(*xRing.Peek(7), 31);
    // Byte 7 sits at position (5 + 7) % 8 = 4, directly below the read offset.
    EXPECT_EQ(xRing.Peek(7), xRing.Peek(0) - 1);

    // Reading crosses the end of the storage and keeps the order.
    u8 aucOut[8] = {};
    EXPECT_EQ(xRing.Read(aucOut, 100), 8u);
    EXPECT_EQ(std::vector<u8>(aucOut, aucOut + 8), (std::vector<u8>{10, 11, 12, 13, 14, 15, 30, 31}));
    EXPECT_TRUE(xRing.IsEmpty());
    // Eight bytes are one full turn, so the offset is back at 5.
    EXPECT_EQ(xRing.GetReadOffset(), 5u);
    EXPECT_EQ(xRing.Read(aucOut, 1), 0u);
}

TEST(KeltoRingBuffer, WithoutWrapOnlyThePartUpToTheEndIsWritten)
{
    Kelto_RingBuffer xRing(8, 8);
    const u8 aucSix[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(xRing.Write(aucSix, 6, false), 6u);
    u8 aucOut[6];
    ASSERT_EQ(xRing.Read(aucOut, 6), 6u);
    const u8 aucFour[4] = {7, 8, 9, 10};
    // From offset 6 two positions remain before the end: 7 and 8 are stored, and the write offset
    // turns to 0.
    EXPECT_EQ(xRing.Write(aucFour, 4, false), 2u);
    EXPECT_EQ(xRing.GetUsedSpace(), 2u);
    EXPECT_EQ(xRing.GetWriteOffset(), 0u);
}

TEST(KeltoRingBuffer, PeekDropAndClear)
{
    Kelto_RingBuffer xRing(8, 8);
    FillAcrossTheEnd(xRing);
    EXPECT_EQ(*xRing.Peek(0), 10);
    EXPECT_EQ(*xRing.Peek(5), 15);
    EXPECT_EQ(xRing.Peek(6), nullptr);

    xRing.Drop(4);
    // 5 + 4 = 9 wraps to 1, and 14 and 15 are left.
    EXPECT_EQ(xRing.GetReadOffset(), 1u);
    EXPECT_EQ(*xRing.Peek(0), 14);
    // More than is stored drops what there is.
    xRing.Drop(7);
    EXPECT_TRUE(xRing.IsEmpty());
    // The offset moved by the two bytes that were stored, not by seven.
    EXPECT_EQ(xRing.GetReadOffset(), 3u);

    const u8 aucThree[3] = {1, 2, 3};
    ASSERT_EQ(xRing.Write(aucThree, 3, true), 3u);
    // Emptying by Drop leaves the offsets where they are; Clear also sets them back to 0 and keeps
    // the storage.
    xRing.Clear();
    EXPECT_TRUE(xRing.IsEmpty());
    EXPECT_EQ(xRing.GetReadOffset(), 0u);
    EXPECT_EQ(xRing.GetWriteOffset(), 0u);
    EXPECT_EQ(xRing.GetCapacity(), 8u);
}

TEST(KeltoRingBuffer, CreateOnlyOnceUntilDestroyed)
{
    Kelto_RingBuffer xRing;
    EXPECT_EQ(xRing.GetCapacity(), 0u);
    ASSERT_TRUE(xRing.Create(16, 8));
    {
        // A second Create keeps the first storage rather than leaking it.
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(xRing.Create(32, 8));
        ASSERT_EQ(xCapture.Count(), 1u);
        EXPECT_EQ(xCapture.Reports()[0].sMessage, "Create called twice without destroy called inbetween");
    }
    EXPECT_EQ(xRing.GetCapacity(), 16u);
    xRing.Destroy();
    EXPECT_TRUE(xRing.Create(32, 8));
    EXPECT_EQ(xRing.GetCapacity(), 32u);
}
