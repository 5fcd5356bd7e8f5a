/*
 * Writes corona chunks in the layouts of versions 0 to 5, loads them and checks the records that
 * reach the static corona store. The store is a double that logs allocations, texture conversions
 * and applied coronas, so the tests can see which steps ran for a record and in what order the
 * records came. A wrong record size would show either as shifted values in the next record or as
 * the loader's report about a body read short or long. Counts that do not fit the chunk have to be
 * refused before the store is asked for space.
 */
#include "kelto/independent/chunksystem/kelto_chunk_corona.h"

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"

namespace
{

// The static corona store; texture index i converts to 300 + i.
class CoronaTargetDouble : public Kelto_Chunk_CoronaTarget
{
public:
    // The latest store constructed is the installed one, and destroying any store leaves none
    // installed rather than the one before it.
    CoronaTargetDouble() { Install(this); }
    ~CoronaTargetDouble() override { Install(nullptr); }
    // Returns the index of the first of uCount neighbouring coronas: with 5 in the store, a
    // request for 2 returns 5 and covers 5 and 6. Growing the vector can move the coronas, so
    // pointers from GetCorona last only until the next allocation.
    s32 AllocateCoronas(u32 uCount) override
    {
        m_auAllocations.push_back(uCount);
        const s32 iFirst = (s32)m_axCoronas.size();
        m_axCoronas.resize(m_axCoronas.size() + uCount);
        for (u32 u = 0; u < uCount; ++u)
            m_axCoronas[(size_t)iFirst + u].m_bNotAllocated = false;
        return iFirst;
    }
    Kelto_StaticCorona* GetCorona(s32 iIndex) override
    {
        return iIndex >= 0 && iIndex < (s32)m_axCoronas.size() ? &m_axCoronas[(size_t)iIndex] : nullptr;
    }
    void ApplyCorona(Kelto_StaticCorona& rxCorona) override
    {
        // The index comes from the address, which works only for a reference into m_axCoronas, as
        // GetCorona hands out.
        m_aiApplied.push_back((s32)(&rxCorona - m_axCoronas.data()));
        // 40 is just a recognisable value for a live corona; a corona without a texture gets -1.
        rxCorona.m_iLiveCorona = rxCorona.m_iTexture != -1 ? 40 : -1;
    }
    s32 ConvertOriginalIndex(s32 iTextureIndex) override
    {
        m_aiConverted.push_back(iTextureIndex);
        return 300 + iTextureIndex;
    }

    std::vector<Kelto_StaticCorona> m_axCoronas;
    std::vector<u32> m_auAllocations;
    std::vector<s32> m_aiApplied;
    std::vector<s32> m_aiConverted;
};

const u32 CRNA = KELTO_CHUNK_ID('C', 'R', 'N', 'A');

struct Corona
{
    float fSize;
    s32 iTexture;
    u32 uFlags;
};

// A chunk of version v with the header's count, laid out as the version has it; the
// skipped bytes are filled with a pattern that would show if read as values.
void WriteCoronas(Kelto_Chunk_Stream& s, u32 v, const std::vector<Corona>& axCoronas, u32 uCount)
{
    s.BeginChunk(CRNA, v, 0);
    // The count is written as given and need not match the records that follow, which is how the
    // tests make chunks that claim too much or nothing.
    s << uCount;
    if (v >= 1)
        s << 0xEEEEEEEEu;
    for (const Corona& c : axCoronas)
    {
        if (v >= 1)
            s << 0xDDDDDDDDu << 0xDDDDDDDDu << 0xDDDDDDDDu;
        // The part common to all versions: three colour floats, size, texture, position, direction
        // and flags, 12 + 4 + 4 + 12 + 12 + 4 = 48 bytes.
        s << 0.25f << 0.5f << 0.75f << c.fSize << c.iTexture << Kelto_Vector_3(1.0f, 2.0f, 3.0f)
          << Kelto_Vector_3(0.0f, 0.0f, -1.0f) << c.uFlags;
        if (v >= 2)
            s << Kelto_String("a dropped name");
        if (v >= 3)
            s << 0xCCCCCCCCu;
        if (v >= 4)
            s << 6.5f;
    }
    s.EndChunk();
}
void WriteCoronas(Kelto_Chunk_Stream& s, u32 v, const std::vector<Corona>& axCoronas)
{
    WriteCoronas(s, v, axCoronas, (u32)axCoronas.size());
}

class CoronaChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite) { return LoadWrittenChunkFile(m_xFolder, fnWrite); }
    std::vector<u8> Bytes(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
    {
        return WrittenChunkFileBytes(fnWrite);
    }

    ScratchFolder m_xFolder;
    CoronaTargetDouble m_xStore;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

TEST_F(CoronaChunkTest, EveryVersionsRecordIsReadToItsEnd)
{
    // Record sizes: 48 bytes in version 0; version 4 adds 12 bytes before, the string and 4
    // bytes after, and the value; from version 1 the chunk starts with 4 skipped bytes.
    const std::vector<Corona> axCoronas = {{1.5f, 2, 0x5u}, {2.5f, -1, 0x2u}};
    // 8 bytes before the chunk, 20 for its header and count, two records of 48 and the 4-byte end
    // marker: 128 bytes.
    EXPECT_EQ(Bytes([&](Kelto_Chunk_Stream& s) { WriteCoronas(s, 0, axCoronas); }).size(), 8u + 20 + 2 * 48 + 4);
    EXPECT_EQ(Bytes([&](Kelto_Chunk_Stream& s) { WriteCoronas(s, 4, axCoronas); }).size(),
              8u + 20 + 4 + 2 * (12 + 48 + 16 + 4 + 4) + 4);
    for (const u32 v : {0u, 1u, 2u, 3u, 4u, 5u})
    {
        SCOPED_TRACE(v);
        // A capture for each version, so that the count starts at zero on every pass.
        Kelto_TestAssertCapture xAsserts;
        // The store lives as long as the fixture; without clearing it the second version's coronas
        // would start at index 2.
        m_xStore.m_axCoronas.clear();
        m_xStore.m_auAllocations.clear();
        m_xStore.m_aiApplied.clear();
        m_xStore.m_aiConverted.clear();
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteCoronas(s, v, axCoronas); }));
        // The loader reports a body read short or long; version 5 is read as 4.
        EXPECT_EQ(xAsserts.Count(), v > 4 ? 1u : 0u) << xAsserts.Text();
        if (v > 4)
        {
            EXPECT_TRUE(xAsserts.Has("Unknown chunk version"));
        }
        // Space is requested once for the whole chunk, not once per record.
        EXPECT_EQ(m_xStore.m_auAllocations, std::vector<u32>{2});
        ASSERT_EQ(m_xStore.m_axCoronas.size(), 2u);
        const Kelto_StaticCorona& c = m_xStore.m_axCoronas[0];
        EXPECT_EQ(c.m_afColour[0], 0.25f);
        EXPECT_EQ(c.m_afColour[2], 0.75f);
        EXPECT_EQ(c.m_fSize, 1.5f);
        EXPECT_EQ(c.m_xPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(c.m_xDirection, Kelto_Vector_3(0.0f, 0.0f, -1.0f));
        EXPECT_EQ(c.m_uFlags, 0x5u);
        // The value is stored only from version 4; older records leave it at zero.
        EXPECT_EQ(c.m_fValue, v >= 4 ? 6.5f : 0.0f);
        EXPECT_FALSE(c.m_bNotAllocated);
        // A file texture index is converted; -1 is kept and gets no live corona.
        EXPECT_EQ(c.m_iTexture, 302);
        EXPECT_EQ(c.m_iLiveCorona, 40);
        EXPECT_EQ(m_xStore.m_axCoronas[1].m_iTexture, -1);
        EXPECT_EQ(m_xStore.m_axCoronas[1].m_iLiveCorona, -1);
        // Only the first record's index 2 was converted, to 300 + 2 = 302; the -1 of the second
        // never reached the conversion.
        EXPECT_EQ(m_xStore.m_aiConverted, std::vector<s32>{2});
        EXPECT_EQ(m_xStore.m_aiApplied, (std::vector<s32>{0, 1}));
    }
}

TEST_F(CoronaChunkTest, ACountOfZeroIsRefusedSilentlyAndACountBeyondTheChunkBeforeAllocation)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        // The body does hold a record, but the count says 0. The chunk is dropped without a
        // report, not even one about the bytes left unread.
        WriteCoronas(s, 4, {{1.0f, 3, 0}}, 0);
        // 48 bytes a record at version 0: three records do not fit two.
        WriteCoronas(s, 0, {{1.0f, 3, 0}, {1.0f, 3, 0}}, 3);
        // A valid chunk after the two refused ones shows that the loader goes on at the right
        // place.
        WriteCoronas(s, 0, {{9.0f, -1, 0}});
    }));
    EXPECT_EQ(m_xAsserts.Count(), 1u) << m_xAsserts.Text();
    // Two records at 48 bytes are 96, while three would need 144.
    EXPECT_TRUE(m_xAsserts.Has("Corona chunk: 3 coronas do not fit the 96 bytes left"));
    EXPECT_EQ(m_xStore.m_auAllocations, std::vector<u32>{1});
    ASSERT_EQ(m_xStore.m_axCoronas.size(), 1u);
    EXPECT_EQ(m_xStore.m_axCoronas[0].m_fSize, 9.0f);
}

TEST_F(CoronaChunkTest, AMissingRecordIsReportedAndTheRestReadWithoutAStore)
{
    // A store that cannot allocate: every record is reported missing and read past.
    class FullStore : public CoronaTargetDouble
    {
    public:
        // Allocates nothing, so the corona vector stays empty and GetCorona returns null for any
        // index.
        s32 AllocateCoronas(u32) override { return -1; }
    };
    {
        FullStore xFull;
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteCoronas(s, 3, {{1.0f, 3, 0}, {1.0f, 4, 0}}); }));
        // Two records are missing but one report is counted, since both pass the same report site.
        EXPECT_EQ(m_xAsserts.Count(), 1u) << m_xAsserts.Text();
        EXPECT_TRUE(m_xAsserts.Has("pxCorona"));
        EXPECT_TRUE(xFull.m_aiConverted.empty());
        EXPECT_TRUE(xFull.m_aiApplied.empty());
    }
    Kelto_TestAssertCapture xAsserts;
    Kelto_Chunk_CoronaTarget::Install(nullptr);
    // Having no store at all is no error: the records are read to their end and dropped, and
    // neither the reader nor the loader reports anything.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteCoronas(s, 4, {{1.0f, 3, 0}}); }));
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    Kelto_Chunk_CoronaTarget::Install(&m_xStore);
}
