#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

// Readers bound stored counts by the bytes the current chunk (and the memory
// block) still holds.
TEST(ChunkBytesLeft, ChunkEndAndBlockEndBoundTheBytesLeft)
{
    Kelto_TestBytes xBody;
    xBody.U32(1).U32(2).U32(3);
    const std::vector<u8> au = xBody.AsChunk(KELTO_CHUNK_ID('T', 'E', 'S', 'T'), 0, 0);
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    // Outside a chunk the block's end is the bound.
    EXPECT_EQ(xStream.GetBytesLeft(), static_cast<u32>(au.size()));
    alignas(4) u32 auHeader[4] = {};
    ASSERT_TRUE(xStream.GetNewChunkID(auHeader));
    ASSERT_TRUE(xStream.GetNewChunkHeader(auHeader, 16));
    EXPECT_EQ(xStream.GetBytesLeft(), 12u);
    u32 u = 0;
    xStream >> u;
    EXPECT_EQ(xStream.GetBytesLeft(), 8u);
    EXPECT_TRUE(xStream.EndChunkRead(false));
    // Only the end marker is left.
    EXPECT_EQ(xStream.GetBytesLeft(), 4u);

    // A chunk that claims more than the block holds is bounded by the block
    // (the stream is dropped mid-chunk, which it reports).
    Kelto_TestAssertCapture xAsserts;
    Kelto_TestBytes xLying;
    xLying.U32(KELTO_CHUNK_ID('T', 'E', 'S', 'T')).U32(1000).U32(0).U32(0).U32(7);
    Kelto_Chunk_Memory_Stream xShort(xLying.Size(), static_cast<const void*>(xLying.Get().data()));
    ASSERT_TRUE(xShort.GetNewChunkID(auHeader));
    ASSERT_TRUE(xShort.GetNewChunkHeader(auHeader, 16));
    EXPECT_EQ(xShort.GetBytesLeft(), 4u);
    xShort >> u;
    EXPECT_EQ(xShort.GetBytesLeft(), 0u);
}
