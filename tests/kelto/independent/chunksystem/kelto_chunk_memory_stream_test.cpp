/*
 * Exercises the two in-memory chunk streams directly, without files: one over a block of known
 * size, the other moving a cursor that belongs to the caller. Which constructor is used decides
 * what a stream may do: a const source is read-only, a writable block has a fixed size, and a
 * buffer owned by the stream may grow if allowed. The tests share one pattern: an operation that
 * doesn't fit returns 0 or false, changes nothing and raises a report, which a ChunkTestReports
 * object collects.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_chunkbuffer_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "tests/kelto/independent/chunksystem/chunk_test_reports.h"

TEST(MemoryStream, ReadOnlyBlockRefusesReadsPastItsEndAndWrites)
{
    const u8 aucData[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Kelto_Chunk_Memory_Stream xIn(8, (const void*)aucData);
    u8 aucOut[4] = {9, 9, 9, 9};
    ChunkTestReports xReports;
    EXPECT_EQ(xIn.Read(4, aucOut), 4u);
    EXPECT_EQ(xIn.Read(4, aucOut), 4u);
    // The last read left 5 here, so the marker 0x55 shows whether the refused read still wrote to
    // the output.
    aucOut[0] = 0x55;
    EXPECT_EQ(xIn.Read(1, aucOut), 0u);
    EXPECT_EQ(aucOut[0], 0x55);  // untouched
    // The position may equal the size after reading to the end, although SetPosition refuses that
    // same value.
    EXPECT_EQ(xIn.GetPosition(), 8u);
    EXPECT_EQ(xIn.Skip(1), 0u);
    EXPECT_EQ(xIn.Write(1, aucOut), 0u);
    EXPECT_TRUE(xReports.Has("Not enough data to be read."));
    EXPECT_TRUE(xReports.Has("Not enough data to be skipped."));
    EXPECT_TRUE(xReports.Has("Attempting to write to a read-only stream"));
}

TEST(MemoryStream, OwnBufferGrowsGeometricallyOnlyWhenAllowed)
{
    u8 aucData[40];
    for (u32 u = 0; u < 40; ++u)
        aucData[u] = (u8)u;
    {
        Kelto_Chunk_Memory_Stream xOut(16, true);
        EXPECT_EQ(xOut.Write(40, aucData), 40u);
        // 24 bytes are missing. The increase starts at the current size and doubles until it
        // exceeds that: 16, then 32, so 16 + 32 = 48.
        EXPECT_EQ(xOut.GetMemorySize(), 48u);
        EXPECT_EQ(xOut.GetPosition(), 40u);
        EXPECT_EQ(std::memcmp(xOut.GetBuffer(), aucData, 40), 0);
    }
    {
        Kelto_Chunk_Memory_Stream xOut(16, false);
        ChunkTestReports xReports;
        // Refused as a whole; the 16 bytes that would have fitted are not written either.
        EXPECT_EQ(xOut.Write(40, aucData), 0u);
        EXPECT_EQ(xOut.GetPosition(), 0u);
        EXPECT_TRUE(xReports.Has("Not enough room to write data."));
    }
    struct Case
    {
        // The increase must exceed the missing bytes, not just equal them: with 100 missing, 100
        // is doubled to 200 and the size becomes 300. For 250 it goes 100, 200, 400, giving 500.
        u32 uMissing, uExpected;
    } axCases[] = {{1, 200}, {100, 300}, {150, 300}, {250, 500}};
    for (const Case& xCase : axCases)
    {
        Kelto_Chunk_Memory_Stream xOut(100, true);
        EXPECT_TRUE(xOut.GrowBuffer(xCase.uMissing));
        EXPECT_EQ(xOut.GetMemorySize(), xCase.uExpected) << xCase.uMissing;
    }
    {
        u8 aucFixed[4];
        Kelto_Chunk_Memory_Stream xFixed(4, (void*)aucFixed);
        ChunkTestReports xReports;
        // The block belongs to the caller, so the stream can't replace it with a larger one.
        EXPECT_FALSE(xFixed.GrowBuffer(4));
        EXPECT_TRUE(xReports.Has("Code bug: memory stream shouldn't be trying to change buffer size"));
    }
}

TEST(MemoryStream, PositionedWritePatchesWithoutMoving)
{
    u8 aucBuffer[8] = {};
    Kelto_Chunk_Memory_Stream xOut(8, (void*)aucBuffer);
    xOut << 0x01020304u;
    const u32 uByteCount = xOut.GetByteCount();
    const u16 uPatch = 0xAABB;
    // The third argument is an offset from the start of the block. The bytes 04 03 02 01 become 04
    // BB AA 01, low byte first, while position and byte count stay, so a value can be filled in
    // later without disturbing the writing.
    EXPECT_EQ(xOut.Write(2, &uPatch, 1), 2u);
    EXPECT_EQ(xOut.GetPosition(), 4u);
    EXPECT_EQ(xOut.GetByteCount(), uByteCount);
    EXPECT_EQ(aucBuffer[1], 0xBB);
    EXPECT_EQ(aucBuffer[2], 0xAA);
    ChunkTestReports xReports;
    // Offset 7 plus 2 bytes ends at 9, one past the block.
    EXPECT_EQ(xOut.Write(2, &uPatch, 7), 0u);
    EXPECT_TRUE(xReports.Has("Not enough room to write data."));
}

TEST(MemoryStream, PeekDeliversTheSameWordAgain)
{
    const u8 aucData[8] = {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0};
    Kelto_Chunk_Memory_Stream xIn(8, (const void*)aucData);
    EXPECT_EQ(xIn.PeekInt(), 0x12345678u);
    EXPECT_EQ(xIn.GetPosition(), 0u);
    EXPECT_EQ(xIn.GetByteCount(), 0u);
    u32 uValue = 0;
    xIn >> uValue;
    EXPECT_EQ(uValue, 0x12345678u);
    EXPECT_EQ(xIn.GetPosition(), 4u);
    EXPECT_EQ(xIn.GetByteCount(), 4u);

    ChunkTestReports xReports;
    // This first call finds peeking off, which shows that PeekInt switched it off again. The
    // second EnablePeek raises the other report, and the last call undoes the first EnablePeek.
    xIn.DisablePeek();
    xIn.EnablePeek();
    xIn.EnablePeek();
    xIn.DisablePeek();
    EXPECT_TRUE(xReports.Has("peek was not already enabled"));
    EXPECT_TRUE(xReports.Has("peek already enabled"));
}

TEST(MemoryStream, SetPositionStaysInsideTheBlock)
{
    const u8 aucData[8] = {};
    Kelto_Chunk_Memory_Stream xIn(8, (const void*)aucData);
    xIn.SetPosition(7);
    EXPECT_EQ(xIn.GetPosition(), 7u);
    ChunkTestReports xReports;
    // The size itself is already out of range here, and the refused call leaves the stream at 7.
    xIn.SetPosition(8);
    EXPECT_EQ(xIn.GetPosition(), 7u);
    EXPECT_TRUE(xReports.Has("stream position out of range"));
}

TEST(ChunkBufferStream, AdvancesTheCallersCursor)
{
    u8 aucBuffer[16] = {};
    u8* pucCursor = aucBuffer;
    {
        // The stream gets the address of the cursor and moves it with each plain write: 4 bytes,
        // then 1.
        Kelto_Chunk_ChunkBuffer_Stream xOut(&pucCursor);
        xOut << 0x11223344u << (u8)5;
        EXPECT_EQ(pucCursor, aucBuffer + 5);
        const u8 ucPatch = 0x99;
        // Patching is bounded by what has been written, not by the array's 16 bytes. Offset 4 is
        // the last of the 5 written bytes; offset 5 is refused.
        EXPECT_EQ(xOut.Write(1, &ucPatch, 4), 1u);
        EXPECT_EQ(aucBuffer[4], 0x99);
        ChunkTestReports xReports;
        EXPECT_EQ(xOut.Write(1, &ucPatch, 5), 0u);
        EXPECT_TRUE(xReports.Has("Kelto_Chunk_ChunkBuffer_Stream::Write - attempting to write beyond our buffer"));
    }
    const u8* pucRead = aucBuffer;
    // Passing the address of a const cursor makes the stream read-only, which the refused write at
    // the end relies on.
    Kelto_Chunk_ChunkBuffer_Stream xIn(&pucRead);
    EXPECT_EQ(xIn.PeekInt(), 0x11223344u);
    // A peek must leave the caller's cursor alone; the real read below then moves it by 4.
    EXPECT_EQ(pucRead, aucBuffer);
    u32 uValue = 0;
    xIn >> uValue;
    EXPECT_EQ(uValue, 0x11223344u);
    EXPECT_EQ(xIn.GetPosition(), 4u);
    EXPECT_EQ(pucRead, aucBuffer + 4);
    ChunkTestReports xReports;
    EXPECT_EQ(xIn.Write(1, aucBuffer), 0u);
    EXPECT_TRUE(xReports.Has("Kelto_Chunk_ChunkBuffer_Stream::Write - Attempting to write to a read-only stream"));
}
