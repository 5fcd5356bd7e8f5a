// The chunk-stream built-in tests: the bytes their steps produce, the
// compressed kind read back through zlib itself, and a stream kind that
// stores an aligned 3-vector with its fourth lane.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_chunkbuffer_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_compressedsaveblock.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/core/maths/kelto_halffloat.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "support/kelto_test_unittest.h"

namespace Steps
{
#include "kelto/independent/unittest/kelto_unittest_chunksystem.inl"

// The step operations of the built-in tests, on streams of the test's choosing.
class ChunkSteps : public Kelto_ChunkStreamUnitTest
{
public:
    explicit ChunkSteps(Kelto_UnitTestRegistry& xRegistry) : Kelto_ChunkStreamUnitTest("Steps: Chunk", xRegistry)
    {
        InitialiseCompressedValues();
    }
    void Run() override {}
    using Kelto_ChunkStreamUnitTest::WriteBasicTypes;
    using Kelto_ChunkStreamUnitTest::WriteKeltoTypes;
    using Kelto_ChunkStreamUnitTest::WriteOther;
};
} // namespace Steps

// Stores all four lanes of an aligned 3-vector, as a careless stream kind would.
namespace FourLaneAVector
{
class Kelto_AVector3 : public ::Kelto_AVector3
{
public:
    using ::Kelto_AVector3::Kelto_AVector3;
};
inline ::Kelto_Chunk_Stream& operator<<(::Kelto_Chunk_Stream& xStream, const Kelto_AVector3& xVector)
{
    return xStream << xVector.x << xVector.y << xVector.z << xVector.w;
}
#include "kelto/independent/unittest/kelto_unittest_chunksystem.inl"
} // namespace FourLaneAVector

namespace
{
std::vector<u8> Bytes(const void* pData, u32 uSize)
{
    const u8* puc = static_cast<const u8*>(pData);
    return std::vector<u8>(puc, puc + uSize);
}

// Writes with one step into a fresh memory stream and answers its bytes.
template <class F> std::vector<u8> WrittenBytes(F&& pfStep)
{
    Kelto_UnitTestRegistry xRegistry;
    Steps::ChunkSteps xSteps(xRegistry);
    Kelto_Chunk_Memory_Stream xStream(1024, true);
    pfStep(xSteps, xStream);
    return Bytes(xStream.GetBuffer(), xStream.GetPosition());
}

std::vector<u8> Inflate(const u8* pucData, u32 uSize)
{
    std::vector<u8> auc(4096);
    z_stream xStream = {};
    EXPECT_EQ(inflateInit(&xStream), Z_OK);
    xStream.next_in = const_cast<u8*>(pucData);
    xStream.avail_in = uSize;
    xStream.next_out = auc.data();
    xStream.avail_out = static_cast<uInt>(auc.size());
    EXPECT_EQ(inflate(&xStream, Z_FINISH), Z_STREAM_END);
    auc.resize(xStream.total_out);
    inflateEnd(&xStream);
    return auc;
}
} // namespace

TEST(KeltoUnitTestChunkStream, StepsWriteTheirValuesWithFixedWidths)
{
    const std::vector<u8> aucBasic =
        WrittenBytes([](Steps::ChunkSteps& x, Kelto_Chunk_Stream& xStream) { x.WriteBasicTypes(xStream); });
    EXPECT_EQ(aucBasic.size(), 70u);

    // The aligned vector and matrix take 12 and 36 bytes, the string 25 plus 3 of padding.
    const std::vector<u8> aucKelto =
        WrittenBytes([](Steps::ChunkSteps& x, Kelto_Chunk_Stream& xStream) { x.WriteKeltoTypes(xStream); });
    EXPECT_EQ(aucKelto.size(), 214u);

    const std::vector<u8> aucOther =
        WrittenBytes([](Steps::ChunkSteps& x, Kelto_Chunk_Stream& xStream) { x.WriteOther(xStream); });
    const std::vector<u8> aucExpected = {
        'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'b', 'c', 0, 'w', 0, 0, 0, 'w', 'z', 'x', 'x', //
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F,                     //
        0x25, 0xEF, 0xCD, 0xAB, 0xFF, 0xFF, 0xFF, 0xFF, 'w', 'x', 'y', 0};
    EXPECT_EQ(aucOther, aucExpected);
}

// What the compressed kind stores is a zlib stream of exactly the plain bytes.
TEST(KeltoUnitTestChunkStream, CompressedSaveBlockHoldsADeflatedCopyOfThePlainBytes)
{
    const std::vector<u8> aucPlain =
        WrittenBytes([](Steps::ChunkSteps& x, Kelto_Chunk_Stream& xStream) { x.WriteBasicTypes(xStream); });

    Kelto_UnitTestRegistry xRegistry;
    Steps::ChunkSteps xSteps(xRegistry);
    Kelto_CompressedSaveBlock xSaveBlock(1024, true);
    Kelto_Chunk_SaveBlock_Stream xStreamWriter(&xSaveBlock);
    xSaveBlock.Reset(false);
    xSteps.WriteBasicTypes(xStreamWriter);
    ASSERT_TRUE(xSaveBlock.Finish());
    ASSERT_GT(xSaveBlock.GetCompressedSize(), 0u);

    std::vector<u8> aucInflated = Inflate(xSaveBlock.GetBuffer(), xSaveBlock.GetCompressedSize());
    // Finish closes the block with its end marker of zero bytes.
    ASSERT_EQ(aucInflated.size(), aucPlain.size() + KELTO_SAVEBLOCK_END_MARKER_SIZE);
    EXPECT_EQ(std::vector<u8>(aucInflated.begin(), aucInflated.begin() + 70), aucPlain);
    EXPECT_EQ(std::vector<u8>(aucInflated.begin() + 70, aucInflated.end()),
              std::vector<u8>(KELTO_SAVEBLOCK_END_MARKER_SIZE, 0));
}

TEST(KeltoUnitTestChunkStream, FourthLaneOnTheStreamFailsEveryGetPositionTest)
{
    Kelto_UnitTestRegistry xRegistry;
    FourLaneAVector::Kelto_UnitTest_ChunkStream_MemoryStreamGetPosition xMemory(xRegistry);
    FourLaneAVector::Kelto_UnitTest_ChunkStream_ChunkBufferStreamGetPosition xChunkBuffer(xRegistry);
    FourLaneAVector::Kelto_UnitTest_ChunkStream_SaveBlockStreamGetPosition xSaveBlock(xRegistry);
    FourLaneAVector::Kelto_UnitTest_ChunkStream_CompressedSaveBlockStreamGetPosition xCompressed(xRegistry);
    for (Kelto_UnitTest* pxTest : {static_cast<Kelto_UnitTest*>(&xMemory), static_cast<Kelto_UnitTest*>(&xChunkBuffer),
                                   static_cast<Kelto_UnitTest*>(&xSaveBlock), static_cast<Kelto_UnitTest*>(&xCompressed)})
    {
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(*pxTest);
        // The first position after the vector is off, and so is every one after it.
        EXPECT_TRUE(xRun.Reports("\"xStreamWriter.GetPosition() == 97 + uStartPosition\""))
            << pxTest->GetName().GetString() << ":\n" << xRun.sOutput;
        EXPECT_TRUE(xRun.Reports("\"xStreamWriter.GetPosition() == 193 + uStartPosition\""));
        EXPECT_FALSE(xRun.Reports("== 85 + uStartPosition"));
        EXPECT_EQ(xRun.iFailureCount, 4);
    }
}
