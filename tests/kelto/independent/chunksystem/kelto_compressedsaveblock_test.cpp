/*
 * Writes data into compressed save blocks with both coders and checks that the same bytes come
 * back, also after patches and from a compressed buffer supplied by the caller. A block is used in
 * a fixed order: Reset, writes and patches, Finish, then ResetRead and Read. Plain save blocks and
 * hand-built byte lists give the expected contents. Window bits and memory level are static
 * settings shared by the blocks, so the fixture puts them back after each test.
 */
#include "kelto/independent/chunksystem/kelto_compressedsaveblock.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "support/kelto_test_asserts.h"

namespace
{

// Makes repeatable data that compresses, but not to almost nothing. The same seed gives the same
// bytes, which lets two blocks be filled alike; the u32 arithmetic wraps by design.
std::vector<u8> SkewedData(u32 uSize, u32 uSeed)
{
    std::vector<u8> auc(uSize);
    u32 uState = uSeed;
    for (u32 u = 0; u < uSize; ++u)
    {
        uState = uState * 1664525u + 1013904223u;
        const u32 uPick = uState >> 24;
        // 160 of the 256 possible picks become one of five letters, for example 7 gives 7 % 5 = 2
        // and so 'c'. The others take a different byte of the state and spread over all values.
        auc[u] = uPick < 160 ? (u8)('a' + (uPick % 5)) : (u8)(uState >> 16);
    }
    return auc;
}

// A chunk sequence of about 120 KB with chunk sizes patched after their data.
void WriteLevelState(Kelto_SaveBlockBase& xBlock)
{
    Kelto_Chunk_SaveBlock_Stream xStream(&xBlock);
    for (u32 uChunk = 0; uChunk < 40; ++uChunk)
    {
        xStream.BeginChunk(KELTO_CHUNK_ID('E', 'N', 'T', 'I'), 0, uChunk);
        // Sizes run from 100 to 100 + 39 * 150 = 5950 bytes, so a chunk's size is patched a
        // moderate distance behind the write position.
        const std::vector<u8> aucData = SkewedData(100 + uChunk * 150, uChunk + 1);
        xStream.Write((u32)aucData.size(), aucData.data());
        xStream.WriteAlignmentPadding();
        xStream.EndChunk();
    }
}

std::vector<u8> ReadAll(Kelto_SaveBlockBase& xBlock, u32 uPiece)
{
    xBlock.ResetRead();
    std::vector<u8> auc;
    std::vector<u8> aucPiece(uPiece);
    for (;;)
    {
        const u32 uGot = xBlock.Read(aucPiece.data(), uPiece);
        auc.insert(auc.end(), aucPiece.begin(), aucPiece.begin() + uGot);
        // A short read marks the end. If the length is an exact multiple of uPiece, one more read
        // returning 0 ends the loop.
        if (uGot < uPiece)
            break;
    }
    return auc;
}

class CompressedSaveBlockTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The settings outlive the blocks, so without this a test that changes them would affect
        // the ones that run after it.
        Kelto_CompressedSaveBlock::SetWindowBits(10);
        Kelto_CompressedSaveBlock::SetMemLevel(4);
    }
};

TEST_F(CompressedSaveBlockTest, RoundTripsAChunkSequenceWithEitherCoder)
{
    Kelto_SaveBlock xPlain;
    WriteLevelState(xPlain);
    xPlain.Finish();
    const std::vector<u8> aucExpected(xPlain.GetBuffer(), xPlain.GetBuffer() + xPlain.GetSpaceUsed());
    // Makes sure the data is long enough to pass through the block's internal buffer several
    // times.
    ASSERT_GT(aucExpected.size(), 100000u);

    struct Case
    {
        const char* szName;
        bool bZlib;
        u32 uWindowBits;
    };
    // Window bits 8: deflate writes a window of 9 into the stream, which must still read back.
    const Case axCases[] = {
        {"zlib", true, 10}, {"zlib window 8", true, 8}, {"zlib window 15", true, 15}, {"huffman", false, 10}};
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        // Set before the block is created, so that the whole block is written with this window.
        Kelto_CompressedSaveBlock::SetWindowBits(xCase.uWindowBits);
        Kelto_CompressedSaveBlock xBlock(256 * 1024, xCase.bZlib);
        Kelto_TestAssertCapture xReports;
        ASSERT_TRUE(xBlock.Reset(true));
        WriteLevelState(xBlock);
        EXPECT_TRUE(xBlock.Finish());
        EXPECT_FALSE(xBlock.HasWriteFailed());
        // Counts the bytes before compression, hence the same number as the plain block.
        EXPECT_EQ(xBlock.GetBytesWritten(), aucExpected.size());
        EXPECT_LT(xBlock.GetCompressedSize(), aucExpected.size());
        EXPECT_EQ(ReadAll(xBlock, 1000), aucExpected);
        EXPECT_EQ(xBlock.GetBytesRead(), aucExpected.size());
        // Reading again gives the same; a skip moves over bytes without copying them.
        xBlock.ResetRead();
        EXPECT_EQ(xBlock.Skip(50000), 50000u);
        u8 aucSome[8];
        EXPECT_EQ(xBlock.Read(aucSome, 8), 8u);
        // The skip has to advance by exactly 50000 uncompressed bytes for these 8 to match.
        EXPECT_EQ(0, std::memcmp(aucSome, aucExpected.data() + 50000, 8));
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
}

TEST_F(CompressedSaveBlockTest, BlockWrittenWithWindowEightByDeflateIsReadable)
{
    // Made by zlib directly, as any block written with window bits 8 is.
    const std::vector<u8> aucPlain = SkewedData(40000, 9);
    std::vector<u8> aucStream(compressBound((uLong)aucPlain.size()) + 64);
    z_stream xStream = {};
    ASSERT_EQ(deflateInit2(&xStream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 8, 4, Z_DEFAULT_STRATEGY), Z_OK);
    xStream.next_in = const_cast<Bytef*>(aucPlain.data());
    xStream.avail_in = (uInt)aucPlain.size();
    xStream.next_out = aucStream.data();
    xStream.avail_out = (uInt)aucStream.size();
    // Z_STREAM_END from a single Z_FINISH call proves that all the output fitted into the buffer
    // sized above.
    ASSERT_EQ(deflate(&xStream, Z_FINISH), Z_STREAM_END);
    // Cuts the vector to the bytes produced, since its size is passed on as the length of the
    // compressed data.
    aucStream.resize(xStream.total_out);
    deflateEnd(&xStream);

    Kelto_CompressedSaveBlock xBlock(true);
    xBlock.SetCompressedBuffer(aucStream.data(), (u32)aucStream.size());
    Kelto_TestAssertCapture xReports;
    // The stream was not written by a save block, so the plain data comes back with nothing before
    // or after it.
    EXPECT_EQ(ReadAll(xBlock, 4096), aucPlain);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
}

TEST_F(CompressedSaveBlockTest, CallersCompressedBufferReadsWhatAnotherBlockWrote)
{
    for (bool bZlib : {true, false})
    {
        SCOPED_TRACE(bZlib ? "zlib" : "huffman");
        Kelto_CompressedSaveBlock xWriter(128 * 1024, bZlib);
        xWriter.Reset(true);
        WriteLevelState(xWriter);
        ASSERT_TRUE(xWriter.Finish());
        // A copy of the compressed bytes, so the reader depends on nothing else from the writer.
        std::vector<u8> aucCompressed(xWriter.GetBuffer(), xWriter.GetBuffer() + xWriter.GetCompressedSize());
        const std::vector<u8> aucExpected = ReadAll(xWriter, 7777);

        Kelto_CompressedSaveBlock xReader(bZlib);
        xReader.SetCompressedBuffer(aucCompressed.data(), (u32)aucCompressed.size());
        // Read in pieces of 333 here and 7777 above: the piece size must not change the result.
        EXPECT_EQ(ReadAll(xReader, 333), aucExpected);
        // The reader lets go of the buffer before the vector behind it is cut in half.
        xReader.ClearCompressedBuffer();

        // Damaged data reads as nothing, with a report.
        aucCompressed.resize(aucCompressed.size() / 2);
        Kelto_CompressedSaveBlock xDamaged(bZlib);
        xDamaged.SetCompressedBuffer(aucCompressed.data(), (u32)aucCompressed.size());
        Kelto_TestAssertCapture xReports;
        // Not even the intact first half is handed out.
        EXPECT_TRUE(ReadAll(xDamaged, 333).empty());
        EXPECT_TRUE(xReports.Has("damaged")) << xReports.Text();
    }
}

TEST_F(CompressedSaveBlockTest, PatchesReachTheDoubleBufferButNotCompressedData)
{
    Kelto_CompressedSaveBlock xBlock(128 * 1024, true);
    xBlock.Reset(true);
    std::vector<u8> aucData = SkewedData(40000, 3);
    ASSERT_TRUE(xBlock.Write(aucData.data(), (u32)aucData.size()));
    // 40000 bytes of data plus the 8 that the block puts in front. Offsets given to WriteAt count
    // from the start of the block and so include those 8.
    ASSERT_EQ(xBlock.GetBytesWritten(), 40008u);

    const u32 uNear = 0x11111111;
    const u32 uStraddle = 0xA1B2C3D4;
    {
        Kelto_TestAssertCapture xReports;
        // Offset 20008 lies 20000 bytes behind the write position. That draws a report, but the
        // patch is still made and appears in the result.
        EXPECT_TRUE(xBlock.WriteAt(&uNear, 4, 40008 - 20000));
        EXPECT_TRUE(xReports.Has("more than half of uKELTO_COMPRESSEDSAVEBLOCK_BUFFERSIZE")) << xReports.Text();
    }
    {
        Kelto_TestAssertCapture xReports;
        // Two bytes at the end of the pending half, two at the start of the active half.
        EXPECT_TRUE(xBlock.WriteAt(&uStraddle, 4, 32766));
        // Covers the last four bytes written, 40004 to 40007, and so ends exactly at the write
        // position.
        EXPECT_TRUE(xBlock.WriteAt(&uStraddle, 4, 40004));
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(xBlock.WriteAt(&uNear, 4, 8));
        EXPECT_TRUE(xReports.Has("the destination has already been compressed"));
        // Bytes 40006 to 40009 reach two past the 40008 written, so the whole patch is refused.
        EXPECT_FALSE(xBlock.WriteAt(&uNear, 4, 40006));
        EXPECT_TRUE(xReports.Has("patching data that hasn't been written yet"));
    }
    // Failed patches make the block a failed write.
    EXPECT_TRUE(xBlock.HasWriteFailed());
    // Finish still succeeds, because the refused patches left the data itself intact; the failure
    // shows in HasWriteFailed.
    EXPECT_TRUE(xBlock.Finish());

    // Repeats the three accepted patches on the plain data, with 8 taken off each block offset:
    // 20008 becomes 20000, and 32766 becomes 32758.
    std::memcpy(aucData.data() + 40000 - 20000, &uNear, 4);
    std::memcpy(aucData.data() + 32766 - 8, &uStraddle, 4);
    std::memcpy(aucData.data() + 40004 - 8, &uStraddle, 4);
    std::vector<u8> aucExpected = {'K', 'e', 'l', 't', 'o', ' ', ' ', ' '};
    aucExpected.insert(aucExpected.end(), aucData.begin(), aucData.end());
    // A finished block also ends in 16 zero bytes, which makes 8 + 40000 + 16 = 40024 in all.
    aucExpected.insert(aucExpected.end(), 16, 0);
    // Asking for more than was written gives only what was written.
    EXPECT_EQ(ReadAll(xBlock, 100000), aucExpected);
}

TEST_F(CompressedSaveBlockTest, MisuseAndTooSmallBuffersAreReported)
{
    {
        Kelto_TestAssertCapture xReports;
        Kelto_CompressedSaveBlock::SetWindowBits(20);
        Kelto_CompressedSaveBlock::SetMemLevel(0);
        EXPECT_TRUE(xReports.Has("Window bits out of range"));
        EXPECT_TRUE(xReports.Has("Mem level out of range"));
        // Values out of range are not ignored but moved to the nearest limit: 20 becomes 15, and 0
        // becomes 1.
        EXPECT_EQ(Kelto_CompressedSaveBlock::GetWindowBits(), 15u);
        EXPECT_EQ(Kelto_CompressedSaveBlock::GetMemLevel(), 1u);
    }
    {
        Kelto_CompressedSaveBlock xBlock(4096, true);
        xBlock.Reset(true);
        Kelto_TestAssertCapture xReports;
        // Finish was not called, and that is reported although the test itself wrote no data.
        xBlock.ResetRead();
        EXPECT_TRUE(xReports.Has("data remains in uncompressed buffer - Flush() was not called"));
    }
    for (bool bZlib : {true, false})
    {
        SCOPED_TRACE(bZlib ? "zlib" : "huffman");
        // More than a third of the 50000 bytes are spread over all values, so neither coder can
        // bring them down to 512.
        Kelto_CompressedSaveBlock xBlock(512, bZlib);
        xBlock.Reset(true);
        Kelto_TestAssertCapture xReports;
        const std::vector<u8> aucData = SkewedData(50000, 5);
        bool bWritten = xBlock.Write(aucData.data(), (u32)aucData.size());
        // The failure may show in Write or not until Finish, so both results count. Finish stands
        // on the left so that it runs even when Write has failed.
        bWritten = xBlock.Finish() && bWritten;
        EXPECT_FALSE(bWritten);
        EXPECT_TRUE(xBlock.HasWriteFailed());
        EXPECT_GT(xReports.Count(), 0u);
    }
}

} // namespace
