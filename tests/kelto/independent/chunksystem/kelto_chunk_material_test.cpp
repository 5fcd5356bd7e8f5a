/*
 * Writes material chunks of different versions to a scratch folder, loads them back and compares
 * the resulting slots with the records written. The loader reaches the material system through an
 * installed pointer, which here leads to a double that hands out slots, maps original indices to
 * material IDs and logs the calls made to it. Whichever double was installed last receives the
 * chunk, so tests that need other slot counts or clean logs install a local one. Captured reports
 * show the refusals, because loading the file still returns true when a single chunk is turned
 * down.
 */
#include "kelto/independent/chunksystem/kelto_chunk_material.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_navigation_materials.h"

namespace
{

// The material system with a few slots; texture original index i converts to 500 + i.
class MaterialSystemDouble : public Kelto_Chunk_MaterialSystem
{
public:
    explicit MaterialSystemDouble(u32 uSlots = 8) : m_axSlots(uSlots), m_abUsed(uSlots, false) {}
    // The size is logged before it is acted on, so zero and negative sizes show up in m_aiSizes
    // too. A positive size refills the list with -1, which drops the previous chunk's numbering
    // but leaves its materials in their slots.
    void SetConversionListSize(s32 iLength) override
    {
        m_aiSizes.push_back(iLength);
        // Zero or less leaves the old list standing, so Of(0) still answers after an empty chunk
        // has followed a filled one. A negative length cast to size_t would ask for an enormous
        // vector.
        if (iLength > 0)
            m_aiConversion.assign((size_t)iLength, -1);
    }
    u32 GetFreeMaterialCount() override { return (u32)m_abUsed.size() - GetUsedMaterialCount(); }
    u32 GetUsedMaterialCount() override
    {
        u32 u = 0;
        for (bool b : m_abUsed)
            u += b ? 1 : 0;
        return u;
    }
    // Takes the lowest free slot, resets it to default values and files its ID, 1000 plus the
    // slot, under the original index: with slots 0 and 1 used, index 0 gets ID 1002. Without a
    // free slot it returns -1 and leaves the list alone. The index must lie inside the list sized
    // beforehand, as at() throws otherwise.
    s32 CreateMaterialForOriginalIndex(s32 iOriginalIndex) override
    {
        for (size_t i = 0; i < m_abUsed.size(); ++i)
            if (!m_abUsed[i])
            {
                m_abUsed[i] = true;
                m_axSlots[i] = Kelto_Material();
                m_aiConversion.at((size_t)iOriginalIndex) = (s32)(1000 + i);
                return (s32)(1000 + i);
            }
        return -1;
    }
    Kelto_Material* GetMaterial(s32 iMaterialID) override
    {
        // A failed ID of -1 becomes -1001 here and yields null, as does the ID of an unused slot.
        const s32 i = iMaterialID - 1000;
        return (i >= 0 && i < (s32)m_axSlots.size() && m_abUsed[(size_t)i]) ? &m_axSlots[(size_t)i] : nullptr;
    }
    s32 GetMaterialIDForOriginalIndex(s32 iOriginalIndex) override
    {
        return iOriginalIndex >= 0 && iOriginalIndex < (s32)m_aiConversion.size() ? m_aiConversion[(size_t)iOriginalIndex]
                                                                                   : -1;
    }
    s32 ConvertOriginalIndex(s32 iTextureIndex) override
    {
        // The log shows which indices were sent for conversion. A "no texture" of -1 would leave
        // an entry here and come back as 499.
        m_aiConverted.push_back(iTextureIndex);
        return 500 + iTextureIndex;
    }
    // Valid just for an original index that has had a material created since the list was last
    // sized, because the result of GetMaterial is dereferenced without a check.
    const Kelto_Material& Of(s32 iOriginalIndex) { return *GetMaterial(m_aiConversion.at((size_t)iOriginalIndex)); }

    std::vector<Kelto_Material> m_axSlots;
    std::vector<bool> m_abUsed;
    std::vector<s32> m_aiSizes;
    std::vector<s32> m_aiConversion;
    std::vector<s32> m_aiConverted;
};

class MaterialChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        Kelto_Chunk_MaterialSystem::Install(&m_xSystem);
    }
    void TearDown() override
    {
        // A test may have installed a local double that is destroyed by now, so the pointer is
        // cleared whichever double it led to.
        Kelto_Chunk_MaterialSystem::Install(nullptr);
        Kelto_FileAccess::Shutdown();
    }
    // With iStoredCount at -1 the chunk stores the real number of records; other values are stored
    // as given. A negative count therefore has to be tested with -2 or lower.
    bool Load(u32 uVersion, const std::vector<Kelto_Material>& axMaterials, s32 iStoredCount = -1)
    {
        return LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_WriteMaterialChunk(s, uVersion, axMaterials, iStoredCount);
        });
    }

    ScratchFolder m_xFolder;
    MaterialSystemDouble m_xSystem;
};

// Every word of the record set, texture words as original indices 1 to 6.
Kelto_Material FullRecord()
{
    Kelto_Material m;
    m.m_aiTextures[0] = 1;
    m.m_aiNormalMaps[0] = 2;
    m.m_aiSpecularMaps[0] = 3;
    m.m_aiTextures[1] = 4;
    m.m_aiNormalMaps[1] = 5;
    m.m_aiSpecularMaps[1] = 6;
    m.m_uFlags = 0x80000001u;
    m.m_uAuxiliary = 77;
    m.m_uTextureAnimationHash = 0xABCD1234u;
    m.m_iAuxiliaryIndex = 9;
    return m;
}

} // namespace

TEST_F(MaterialChunkTest, EachVersionFillsItsSlotsAndConvertsTheirTextures)
{
    struct Case
    {
        u32 uVersion;
        u32 uRecordBytes;
        // Slots the version carries: texture 1, normal maps, specular maps, auxiliary word,
        // texture animation, auxiliary index.
        bool bTexture1, bNormal, bSpecular, bAuxiliary, bAnimation, bAuxiliaryIndex;
    };
    // The sizes follow from the columns at 4 bytes a word. Version 0 has texture 0 and the flags,
    // 8 bytes; the auxiliary word makes 12, texture 1 makes 16, two normal maps 24, the animation
    // hash 28, two specular maps 36 and the auxiliary index 40.
    const Case axCases[] = {
        {0, 8, false, false, false, false, false, false},  {1, 12, false, false, false, true, false, false},
        {2, 16, true, false, false, true, false, false},   {3, 24, true, true, false, true, false, false},
        {4, 28, true, true, false, true, true, false},     {5, 36, true, true, true, true, true, false},
        {6, 40, true, true, true, true, true, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        // A fresh double per version starts with empty slots and logs, so nothing loaded by the
        // previous version can satisfy the checks.
        MaterialSystemDouble xSystem;
        Kelto_Chunk_MaterialSystem::Install(&xSystem);
        EXPECT_EQ(Kelto_Chunk_Material::GetRecordBytes(c.uVersion), c.uRecordBytes);
        Kelto_TestAssertCapture xReports;
        // A second record after the first shows the first took exactly its bytes.
        Kelto_Material xSecond;
        xSecond.m_aiTextures[0] = 8;
        xSecond.m_uFlags = 0x42;
        EXPECT_TRUE(Load(c.uVersion, {FullRecord(), xSecond}));
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        EXPECT_EQ(xSystem.m_aiSizes, std::vector<s32>{2});
        const Kelto_Material& m = xSystem.Of(0);
        // Original index 1 comes back as 501. A slot the version lacks is expected to hold -1, not
        // 499, so its default must not go through the conversion.
        EXPECT_EQ(m.m_aiTextures[0], 501);
        EXPECT_EQ(m.m_aiTextures[1], c.bTexture1 ? 504 : -1);
        EXPECT_EQ(m.m_aiNormalMaps[0], c.bNormal ? 502 : -1);
        EXPECT_EQ(m.m_aiNormalMaps[1], c.bNormal ? 505 : -1);
        EXPECT_EQ(m.m_aiSpecularMaps[0], c.bSpecular ? 503 : -1);
        EXPECT_EQ(m.m_aiSpecularMaps[1], c.bSpecular ? 506 : -1);
        EXPECT_EQ(m.m_uFlags, 0x80000001u);
        EXPECT_EQ(m.m_uAuxiliary, c.bAuxiliary ? 77u : 0u);
        EXPECT_EQ(m.m_uTextureAnimationHash, c.bAnimation ? 0xABCD1234u : 0u);
        EXPECT_EQ(m.m_iAuxiliaryIndex, c.bAuxiliaryIndex ? 9 : -1);
        EXPECT_EQ(xSystem.Of(1).m_aiTextures[0], 508);
        EXPECT_EQ(xSystem.Of(1).m_uFlags, 0x42u);
    }
}

TEST_F(MaterialChunkTest, NoTextureStaysUnconverted)
{
    Kelto_Material m;
    m.m_aiTextures[0] = -1;
    m.m_aiTextures[1] = 3;
    ASSERT_TRUE(Load(6, {m}));
    EXPECT_EQ(m_xSystem.Of(0).m_aiTextures[0], -1);
    EXPECT_EQ(m_xSystem.Of(0).m_aiTextures[1], 503);
    // A single entry means that the normal and specular maps, left at their defaults in this
    // record, were not sent for conversion either.
    EXPECT_EQ(m_xSystem.m_aiConverted, std::vector<s32>{3});
}

TEST_F(MaterialChunkTest, CountsNoneNegativeAndBeyondTheChunk)
{
    Kelto_TestAssertCapture xReports;
    // 0: an empty conversion list, nothing read.
    EXPECT_TRUE(Load(6, {}));
    EXPECT_EQ(m_xSystem.m_aiSizes, std::vector<s32>{0});
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    // Negative: handed to the system as it is, compared as unsigned with the free slots
    // (reported), nothing created, taken.
    EXPECT_TRUE(Load(6, {}, -2));
    // Compared as u32, -2 is 4294967294, far more than the 8 free slots, which is why the report
    // speaks of missing slots.
    EXPECT_EQ(m_xSystem.m_aiSizes, (std::vector<s32>{0, -2}));
    EXPECT_TRUE(xReports.Has("Not enough Material Slots. -2 needed. 8 free. 0 used")) << xReports.Text();
    EXPECT_EQ(m_xSystem.GetUsedMaterialCount(), 0u);
    // More records than the chunk holds: refused before the conversion list is sized.
    EXPECT_TRUE(Load(6, {FullRecord()}, 3));
    // Three records need 3 * 40 = 120 bytes, but the one record written supplies 40.
    EXPECT_TRUE(xReports.Has("Material chunk: 3 materials of 40 bytes do not fit the 40 bytes left of the chunk"))
        << xReports.Text();
    // Still the two entries of the loads above; a third would mean the list was sized before the
    // byte check.
    EXPECT_EQ(m_xSystem.m_aiSizes.size(), 2u);
    EXPECT_EQ(m_xSystem.GetUsedMaterialCount(), 0u);
    // A version above the newest is reported and read as the newest.
    EXPECT_TRUE(Load(7, {FullRecord()}));
    EXPECT_TRUE(xReports.Has("Unknown chunk version"));
    // The auxiliary index first appears in version 6, so the 9 shows that version 7 was read with
    // the 40-byte layout.
    EXPECT_EQ(m_xSystem.Of(0).m_iAuxiliaryIndex, 9);
}

TEST_F(MaterialChunkTest, EachChunkNumbersFromZeroAndStopsWhenSlotsRunOut)
{
    // Three slots for four records: the first chunk takes slots 0 and 1, the second puts its first
    // record in slot 2 and finds no room for its other one.
    MaterialSystemDouble xSystem(3);
    Kelto_Chunk_MaterialSystem::Install(&xSystem);
    Kelto_Material xA;
    xA.m_uFlags = 1;
    Kelto_Material xB;
    xB.m_uFlags = 2;
    Kelto_TestAssertCapture xReports;
    ASSERT_TRUE(Load(0, {xA, xA}));
    // The second chunk names its first material by original index 0 again; the first
    // chunk's materials stay.
    ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteMaterialChunk(s, 0, {xB, xB});
        // A marker after the chunk shows the loader skipped the unread record in step.
        Talmor_LevelData_WriteMaterialChunk(s, 0, {});
    }));
    EXPECT_TRUE(xReports.Has("Not enough Material Slots. 2 needed. 1 free. 2 used")) << xReports.Text();
    EXPECT_EQ(xSystem.GetUsedMaterialCount(), 3u);
    // The closing 0 comes from the marker chunk, which is reached only if the loader moved past
    // the record left unread.
    EXPECT_EQ(xSystem.m_aiSizes, (std::vector<s32>{2, 2, 0}));
    EXPECT_EQ(xSystem.m_axSlots[0].m_uFlags, 1u);
    EXPECT_EQ(xSystem.m_axSlots[1].m_uFlags, 1u);
    EXPECT_EQ(xSystem.m_axSlots[2].m_uFlags, 2u);
    // The second chunk's list replaced the first one's, so index 0 now leads to slot 2 with flags
    // 2, while slot 0 can still be reached by its ID.
    EXPECT_EQ(xSystem.Of(0).m_uFlags, 2u);
    // The stopped chunk returned false: its unread record went without a report.
    EXPECT_FALSE(xReports.Has("didn't read"));
}

TEST_F(MaterialChunkTest, NamesAreSkippedAndWithoutTheSystemNothingIsKept)
{
    Kelto_TestAssertCapture xReports;
    ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
        // This chunk must not touch the material system, hence the empty size log below. The
        // report count at the end of the test covers it too, so skipping it has to be silent.
        s.BeginChunk(KELTO_CHUNK_ID('M', 'T', 'N', 'M'), 0, 0);
        s << 2u;
        s.WriteChunkString("stone", 5);
        s.EndChunk();
    }));
    EXPECT_TRUE(m_xSystem.m_aiSizes.empty());
    Kelto_Chunk_MaterialSystem::Install(nullptr);
    for (u32 uVersion = 0; uVersion <= 6; ++uVersion)
        EXPECT_TRUE(Load(uVersion, {FullRecord(), FullRecord()}));
    // Zero reports over versions 0 to 6 means that a missing system is an accepted state for the
    // loader, not an error.
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    EXPECT_TRUE(m_xSystem.m_aiSizes.empty());
}
