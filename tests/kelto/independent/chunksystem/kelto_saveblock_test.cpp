/*
 * Drives save blocks, byte buffers that begin with 8 magic bytes, and the chunk streams that write
 * to and read from them. Blocks are filled, patched, read, reset, finished and truncated close to
 * the limits of their space. A refused write leaves the used size unchanged and sets a failure
 * flag that lasts until the block is reset. The stream tests write through one stream class and
 * read back through another over the same block. A capture object is created before the calls that
 * are meant to fail, and their report is then looked up in it.
 */
#include "kelto/independent/chunksystem/kelto_saveblock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"

namespace
{

std::string Magic(const Kelto_SaveBlockBase& xBlock)
{
    return std::string(reinterpret_cast<const char*>(xBlock.GetBuffer()), 8);
}

TEST(SaveBlockTest, GrowableBlockStartsWithTheMagicAndGrowsByPowersOfTwo)
{
    Kelto_SaveBlock xBlock;
    EXPECT_EQ(xBlock.GetSpaceUsed(), 8u);
    EXPECT_EQ(xBlock.GetCapacity(), 131072u);
    EXPECT_EQ(Magic(xBlock), "Kelto   ");

    // With the 8 magic bytes this makes 131073 bytes, one more than the first capacity of 2^17, so
    // the block has to double to 262144 and carry the magic over.
    const std::vector<u8> aucData = CountingBytes(131073 - 8, 3);
    EXPECT_TRUE(xBlock.Write(aucData.data(), (u32)aucData.size()));
    EXPECT_EQ(xBlock.GetCapacity(), 262144u);
    EXPECT_EQ(xBlock.GetSpaceUsed(), 131073u);
    EXPECT_EQ(xBlock.GetFreeSpace(), 262144u - 131073u);
    EXPECT_EQ(Magic(xBlock), "Kelto   ");
    EXPECT_EQ(0, std::memcmp(xBlock.GetBuffer() + 8, aucData.data(), aucData.size()));
    EXPECT_FALSE(xBlock.HasWriteFailed());

    Kelto_SaveBlock xSmall(100);
    EXPECT_EQ(xSmall.GetCapacity(), 128u);

    // Sizes that do not fit the block's 32-bit signed reservations are refused before any copy.
    Kelto_TestAssertCapture xReports;
    // aucData holds far fewer than 0x80000000 bytes, so the refusal has to come before the source
    // is read.
    EXPECT_FALSE(xSmall.Write(aucData.data(), 0x80000000u));
    EXPECT_EQ(xSmall.Reserve(-1), nullptr);
    EXPECT_TRUE(xReports.Has("Invalid data size."));
    EXPECT_TRUE(xSmall.HasWriteFailed());
    EXPECT_EQ(xSmall.GetSpaceUsed(), 8u);
    EXPECT_EQ(xSmall.GetCapacity(), 128u);
}

// Every kind with a bounded buffer takes what fits and refuses, whole, what does not.
TEST(SaveBlockTest, BoundedKindsRefuseToOverflow)
{
    std::vector<u8> aucCaller(16, 0xAB);
    struct Case
    {
        const char* szName;
        // A factory rather than a block, so that the block is built inside the loop and starts
        // fresh.
        std::function<std::unique_ptr<Kelto_UncompressedSaveBlock>()> fnMake;
    };
    const Case axCases[] = {
        {"fixed", [] { return std::make_unique<Kelto_FixedSaveBlock>(16); }},
        {"caller's buffer",
         [&] { return std::make_unique<Kelto_ExternalSaveBlock>(aucCaller.data(), (s32)aucCaller.size(), 0); }},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        std::unique_ptr<Kelto_UncompressedSaveBlock> pxBlock = xCase.fnMake();
        EXPECT_EQ(Magic(*pxBlock), "Kelto   ");
        // The 8 magic bytes and these 8 fill the 16-byte buffer exactly, so one more byte must be
        // turned down.
        const std::vector<u8> aucEight = CountingBytes(8, 1);
        EXPECT_TRUE(pxBlock->Write(aucEight.data(), 8));
        const u8 ucMore = 0x77;
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(pxBlock->Write(&ucMore, 1));
        EXPECT_EQ(pxBlock->Reserve(1), nullptr);
        EXPECT_TRUE(xReports.Has("No more free space in save block!"));
        EXPECT_TRUE(pxBlock->HasWriteFailed());
        EXPECT_EQ(pxBlock->GetSpaceUsed(), 16u);
        EXPECT_EQ(std::vector<u8>(pxBlock->GetBuffer() + 8, pxBlock->GetBuffer() + 16), aucEight);
        // A full block has no room for the end marker either.
        EXPECT_FALSE(pxBlock->Finish());
        EXPECT_EQ(pxBlock->GetSpaceUsed(), 16u);
        // Reset clears the failure.
        EXPECT_TRUE(pxBlock->Reset(true));
        EXPECT_FALSE(pxBlock->HasWriteFailed());
    }
    // The caller's buffer was written in place and is still the caller's.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(aucCaller.data()), 8), "Kelto   ");
}

TEST(SaveBlockTest, PatchingReadingResettingAndFinishing)
{
    Kelto_FixedSaveBlock xBlock(64);
    const u32 uWord = 0x11223344;
    xBlock.Write(&uWord, 4);
    ASSERT_EQ(xBlock.GetSpaceUsed(), 12u);
    const u32 uPatch = 0xCAFEF00D;
    // A patch may end exactly where the written data ends: 8 + 4 = 12. From 9 it would end at 13,
    // past the used space though well inside the 64-byte capacity. 0xFFFFFFFE + 4 wraps to 2 in 32
    // bits, so a plain sum compared with the used size would let it through.
    EXPECT_TRUE(xBlock.WriteAt(&uPatch, 4, 8));
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(xBlock.WriteAt(&uPatch, 4, 9));
        EXPECT_FALSE(xBlock.WriteAt(&uPatch, 4, 0xFFFFFFFEu));
        EXPECT_TRUE(xReports.Has("Cannot insert here as it will over-run the buffer"));
        EXPECT_TRUE(xBlock.HasWriteFailed());
    }
    u32 uRead = 0;
    std::memcpy(&uRead, xBlock.GetBuffer() + 8, 4);
    EXPECT_EQ(uRead, uPatch);

    {
        Kelto_TestAssertCapture xReports;
        u8 auc[4];
        EXPECT_EQ(xBlock.Read(auc, 4), 0u);
        EXPECT_TRUE(xReports.Has("didn't set read pos in save block"));
    }
    // Reading needs ResetRead first and stops at the used space: 8 bytes, 2 skipped, then 2 of the
    // 4 asked for, 12 in total. The earlier write failure does not prevent it.
    xBlock.ResetRead();
    char acMagic[8];
    EXPECT_EQ(xBlock.Read(acMagic, 8), 8u);
    EXPECT_EQ(xBlock.Skip(2), 2u);
    EXPECT_EQ(xBlock.Read(&uRead, 4), 2u);
    EXPECT_EQ(xBlock.GetBytesRead(), 12u);

    // Reset(false) leaves the block empty, without the magic, and returns false. Reset(true)
    // writes the magic again.
    EXPECT_FALSE(xBlock.Reset(false));
    EXPECT_EQ(xBlock.GetSpaceUsed(), 0u);
    EXPECT_TRUE(xBlock.Reset(true));
    EXPECT_EQ(xBlock.GetSpaceUsed(), 8u);
    // The end marker is 16 zero bytes, as long as a chunk header, so the used size goes from 8 to
    // 24.
    EXPECT_TRUE(xBlock.Finish());
    EXPECT_EQ(xBlock.GetSpaceUsed(), 24u);
    EXPECT_EQ(std::vector<u8>(xBlock.GetBuffer() + 8, xBlock.GetBuffer() + 24), std::vector<u8>(16, 0));

    Kelto_TestAssertCapture xReports;
    xBlock.Truncate(30);
    EXPECT_TRUE(xReports.Has("Can't truncate to larger size."));
    xBlock.Truncate(8);
    EXPECT_EQ(xBlock.GetSpaceUsed(), 8u);
    EXPECT_EQ(xBlock.GetFreeSpace(), 56u);
}

TEST(SaveBlockTest, CallersBufferWithDataIsReadAndExtendedAndBadBuffersAreRefused)
{
    std::vector<u8> aucBuffer = ChunkFileBuilder().End().Bytes();
    const u32 uUsed = (u32)aucBuffer.size();
    // Resizing may move the vector's storage, so it comes before data() is handed to the block.
    // The block's third argument says how many bytes are already in use, and new data is appended
    // behind them.
    aucBuffer.resize(40, 0xEE);
    Kelto_ExternalSaveBlock xBlock(aucBuffer.data(), 40, (s32)uUsed);
    EXPECT_EQ(xBlock.GetSpaceUsed(), uUsed);
    xBlock.ResetRead();
    char acMagic[8];
    EXPECT_EQ(xBlock.Read(acMagic, 8), 8u);
    EXPECT_EQ(std::string(acMagic, 8), "Kelto   ");
    const u32 uWord = 5;
    EXPECT_TRUE(xBlock.Write(&uWord, 4));
    EXPECT_EQ(aucBuffer[uUsed], 5);

    Kelto_TestAssertCapture xReports;
    Kelto_ExternalSaveBlock xNone(nullptr, 10, 0);
    // 8 bytes used in a buffer of 4, or a used size of -1, cannot be true. Such a block takes no
    // buffer, so GetBuffer() returns null.
    Kelto_ExternalSaveBlock xTooFull(aucBuffer.data(), 4, 8);
    Kelto_ExternalSaveBlock xNegative(aucBuffer.data(), 4, -1);
    EXPECT_TRUE(xReports.Has("Invalid buffer, size or space used"));
    EXPECT_EQ(xTooFull.GetBuffer(), nullptr);
    EXPECT_EQ(xNegative.GetBuffer(), nullptr);
    EXPECT_FALSE(xNone.Write(&uWord, 4));
}

// Plays a destination that can run short. The limit holds per call, not in total, and the returned
// count is what reveals a short write to WriteContentTo.
class CountingOutput : public Kelto_SaveBlockOutput
{
public:
    explicit CountingOutput(u32 uLimit) : m_uLimit(uLimit) {}
    u32 WriteBytes(const void* pData, u32 uSize) override
    {
        const u32 uTaken = uSize < m_uLimit ? uSize : m_uLimit;
        m_auc.insert(m_auc.end(), static_cast<const u8*>(pData), static_cast<const u8*>(pData) + uTaken);
        return uTaken;
    }
    std::vector<u8> m_auc;
    u32 m_uLimit;
};

TEST(SaveBlockTest, ContentAfterTheMagicGoesToAnOutput)
{
    Kelto_SaveBlock xBlock;
    xBlock.Finish();
    CountingOutput xAll(1000);
    EXPECT_TRUE(xBlock.WriteContentTo(xAll));
    EXPECT_EQ(xAll.m_auc, std::vector<u8>(16, 0));
    CountingOutput xShort(3);
    Kelto_TestAssertCapture xReports;
    EXPECT_FALSE(xBlock.WriteContentTo(xShort));
    EXPECT_TRUE(xReports.Has("Wrote incorrect number of bytes."));
}

TEST(SaveBlockStreamTest, ChunksAreWrittenWithPatchedSizesAndReadBackFromTheMagic)
{
    Kelto_SaveBlock xBlock;
    {
        Kelto_Chunk_SaveBlock_Stream xWriter(&xBlock);
        xWriter.BeginChunk(KELTO_CHUNK_ID('t', 'e', 's', 't'), 3, 0);
        xWriter << 0x01020304u << (u16)7;
        xWriter.EndChunk();
        EXPECT_FALSE(xWriter.HasWriteFailed());
        // The chunk is 22 bytes, a 16-byte header and 4 + 2 bytes of data, behind the 8 of magic.
        EXPECT_EQ(xWriter.GetPosition(), 8u + 22u);

        Kelto_TestAssertCapture xReports;
        const u64 uEight = 0;
        // The chunk starts at byte 8 with its id, so its size word is at 12. This 8-byte patch is
        // cut to 4 bytes and sets that size to zero, which is why 22 is put back before reading.
        EXPECT_EQ(xWriter.Write(8, &uEight, 12), 4u);
        EXPECT_TRUE(xReports.Has("can only patch a 4-byte chunk size"));
        EXPECT_EQ(xWriter.Read(4, nullptr), 0u);
        EXPECT_EQ(xWriter.Skip(4), 0u);
        EXPECT_TRUE(
            xReports.Has("reading from saveblock stream not supported - use Kelto_Chunk_SaveBlockReader_Stream"));
        EXPECT_EQ(xWriter.PeekInt(), 0u);
        EXPECT_TRUE(xReports.Has("Peeking not allowed on SaveBlock Streams"));
        // Put the size back.
        const u32 uSize = 22;
        EXPECT_EQ(xWriter.Write(4, &uSize, 12), 4u);
    }
    xBlock.Finish();

    Kelto_Chunk_SaveBlockReader_Stream xReader(&xBlock);
    EXPECT_EQ(xReader.GetPosition(), 0u);
    char acMagic[8];
    EXPECT_EQ(xReader.Read(8, acMagic), 8u);
    EXPECT_EQ(std::string(acMagic, 8), "Kelto   ");
    EXPECT_EQ(xReader.PeekInt(), KELTO_CHUNK_ID('t', 'e', 's', 't'));
    EXPECT_EQ(xReader.GetPosition(), 8u);
    u32 auHeader[4];
    // The id is taken first and the rest of the header after it, into the same array. PeekInt did
    // not move the position, so the id is still there to read.
    ASSERT_TRUE(xReader.GetNewChunkID(auHeader));
    ASSERT_TRUE(xReader.GetNewChunkHeader(auHeader, 16));
    EXPECT_EQ(auHeader[1], 22u);
    EXPECT_EQ(auHeader[2], 3u);
    u32 uValue = 0;
    u16 usValue = 0;
    xReader >> uValue >> usValue;
    EXPECT_EQ(uValue, 0x01020304u);
    EXPECT_EQ(usValue, 7);
    EXPECT_TRUE(xReader.EndChunkRead(true));
    // The 16 zeros from Finish stand where another chunk could start, and they end the stream.
    EXPECT_FALSE(xReader.GetNewChunkID(auHeader));
    EXPECT_EQ(xReader.GetState(), STREAM_FINISHED);

    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(xReader.Write(4, &uValue), 0u);
    EXPECT_EQ(xReader.Write(4, &uValue, 0), 0u);
    EXPECT_TRUE(xReports.Has("writing to saveblock reader stream not supported - use Kelto_Chunk_SaveBlock_Stream"));
}

TEST(SaveBlockStreamTest, FailedWritesAreCountedAsNothingAndRemembered)
{
    Kelto_FixedSaveBlock xBlock(12);
    Kelto_Chunk_SaveBlock_Stream xWriter(&xBlock);
    Kelto_TestAssertCapture xReports;
    // Just 4 of the 12 bytes are free behind the magic. The header is refused whole, so they stay
    // free: the first word below still fits and the second gives 0. The success in between does
    // not clear the failure.
    xWriter.BeginChunk(KELTO_CHUNK_ID('f', 'u', 'l', 'l'), 0, 0); // the 16-byte header does not fit
    EXPECT_TRUE(xWriter.HasWriteFailed());
    const u32 uWord = 1;
    EXPECT_EQ(xWriter.Write(4, &uWord), 4u);
    EXPECT_EQ(xWriter.Write(4, &uWord), 0u);
    xWriter.EndChunk();
    EXPECT_TRUE(xWriter.HasWriteFailed());
    EXPECT_TRUE(xBlock.HasWriteFailed());

    Kelto_Chunk_SaveBlock_Stream xNoBlock(nullptr);
    EXPECT_EQ(xNoBlock.Write(4, &uWord), 0u);
    EXPECT_TRUE(xNoBlock.HasWriteFailed());
    EXPECT_TRUE(xReports.Has("No save block"));
}

} // namespace
