/*
 * Feeds hand-built chunks to the volume texture reader and the entity payload reader, and checks
 * what they accept, how far the stream moves and what they hand back. Chunk lays out header and
 * payload, and OpenChunk takes a stream past the header so that a reader starts at the payload.
 * Refusal cases include sizes and dimensions that the bytes present cannot satisfy.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/pc/chunksystem/kelto_platform_chunk_loaders.h"
#include "support/kelto_test_asserts.h"

namespace
{

// One chunk: a 16-byte header (24 bytes for "ENTI") and the payload.
std::vector<u8> Chunk(u32 uType, u32 uHeaderBytes, const std::vector<u32>& auWords, u32 uExtraBytes, s32 iSize = -1)
{
    std::vector<u8> aucData(uHeaderBytes + auWords.size() * 4 + uExtraBytes, 0xEE);
    // A negative iSize selects the true total, header included; zero or more is stored as given,
    // even if it disagrees with the data.
    const u32 uSize = iSize >= 0 ? (u32)iSize : (u32)aucData.size();
    const u32 auHeader[6] = {uType, uSize, 0, 0, 0, 0};
    std::memcpy(aucData.data(), auHeader, uHeaderBytes);
    if (!auWords.empty())
        std::memcpy(aucData.data() + uHeaderBytes, auWords.data(), auWords.size() * 4);
    return aucData;
}

const u32 VTEX = KELTO_CHUNK_ID('V', 'T', 'E', 'X');
const u32 ENTI = KELTO_CHUNK_ID('E', 'N', 'T', 'I');

struct OpenChunk
{
    OpenChunk(const std::vector<u8>& rxData, u32 uHeaderBytes)
        : aucData(rxData), xStream((u32)aucData.size(), (const void*)aucData.data())
    {
        alignas(4) u32 auHeader[6];
        bOpen = xStream.GetNewChunkID(auHeader) && xStream.GetNewChunkHeader(auHeader, uHeaderBytes);
        iSize = (s32)auHeader[1];
    }
    // Must stay declared before xStream: members are built in this order, and the stream is
    // constructed over this copy because the vector passed in may be a temporary.
    std::vector<u8> aucData;
    Kelto_Chunk_Memory_Stream xStream;
    bool bOpen;
    s32 iSize;
};

TEST(PlatformChunkLoadersTest, VolumeTexturesAreSkippedWithinTheChunk)
{
    struct Case
    {
        const char* szCase;
        std::vector<u32> auWords;
        u32 uTexelBytes;
        bool bAccepted;
        u32 uEndPosition;
    };
    // An accepted end position is header plus words plus texels: 8 x 8 x 8 texels of 4 bytes make
    // 2048, so 2047 is one byte short. With two textures, the first uses 8 of the extra bytes and
    // the rest is 0xEE filler. The end position is not compared for refused chunks.
    const Case CASES[] = {
        {"no texture", {0}, 0, true, 20},
        {"8 by 8 by 8", {1, 99, 8, 8, 8}, 2048, true, 16 + 20 + 2048},
        {"two textures", {2, 0, 1, 2, 1}, 8 + 20 + 4, false, 0},
        {"past the chunk", {1, 0, 8, 8, 8}, 2047, false, 0},
        // 65536 x 65536 x 1 x 4 is 0 in 32 bits.
        {"size wrapping 32 bits", {1, 0, 65536, 65536, 1}, 16, false, 0},
        {"size wrapping 64 bits", {1, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 16, false, 0},
        {"count beyond the data", {5, 0, 1, 1, 1}, 4, false, 0},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.szCase);
        Kelto_TestAssertCapture xAsserts;
        OpenChunk xChunk(Chunk(VTEX, 16, c.auWords, c.uTexelBytes), 16);
        ASSERT_TRUE(xChunk.bOpen);
        EXPECT_EQ(Platform_ReadVolumeTextureChunk(xChunk.xStream), c.bAccepted);
        if (c.bAccepted)
        {
            EXPECT_EQ(xChunk.xStream.GetPosition(), c.uEndPosition);
            EXPECT_EQ(xAsserts.Count(), 0u);
        }
    }
}

TEST(PlatformChunkLoadersTest, AnEntityChunkPayloadIsReadIntoItsOwnBuffer)
{
    OpenChunk xChunk(Chunk(ENTI, 24, {0x11223344u, 0x55667788u}, 0), 24);
    ASSERT_TRUE(xChunk.bOpen);
    u32 uBytes = 0;
    // The size passed is 32 and counts the 24-byte header, which leaves 8 bytes of payload.
    void* pBuffer = Platform_ReadEntityChunkPayload(xChunk.xStream, xChunk.iSize, &uBytes);
    ASSERT_NE(pBuffer, nullptr);
    EXPECT_EQ(uBytes, 8u);
    const u32 auExpected[2] = {0x11223344u, 0x55667788u};
    EXPECT_EQ(std::memcmp(pBuffer, auExpected, 8), 0);
    Platform_FreeChunkBuffer(pBuffer);
}

TEST(PlatformChunkLoadersTest, AnEntityChunkSmallerThanItsHeaderOrLargerThanTheDataIsRefused)
{
    // 0, 23 and -5 fall below the 24-byte header; 33 asks for 9 payload bytes where only 8 exist.
    for (s32 iSize : {0, 23, -5, 24 + 9})
    {
        SCOPED_TRACE(iSize);
        Kelto_TestAssertCapture xAsserts;
        const std::vector<u8> aucData = Chunk(ENTI, 24, {1, 2}, 0);
        Kelto_Chunk_Memory_Stream xStream((u32)aucData.size(), (const void*)aucData.data());
        xStream.Skip(24);
        // Starts non-zero so that the check for 0 proves a refusal writes the count.
        u32 uBytes = 77;
        EXPECT_EQ(Platform_ReadEntityChunkPayload(xStream, iSize, &uBytes), nullptr);
        EXPECT_EQ(uBytes, 0u);
        EXPECT_EQ(xAsserts.Count(), 1u);
    }
}
} // namespace
