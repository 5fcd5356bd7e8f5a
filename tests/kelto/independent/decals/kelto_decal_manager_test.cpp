/*
 * Exercises the decal manager from loading a chunk to looking up materials, sets and templates,
 * then the bit-packed form of decal infos and the compressed float behind it. The loading tests
 * write a decals chunk of a chosen version into a scratch folder, load it and read the manager's
 * static tables back. Slot 0 of the runtime materials and templates is a default that stands in
 * for unknown ids, so loaded entries count from 1. The packing tests check the number of bits as
 * well as the values, which come back within one quantisation step.
 */
#include "kelto/independent/decals/kelto_decal_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/decals/kelto_decal_system.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/specialfx/kelto_compressedfloat.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_renderchunks.h"

namespace
{
typedef Talmor_LevelData_DecalMaterial Material;
typedef Talmor_LevelData_DecalRect Rect;
typedef Talmor_LevelData_DecalSet Set;

class DecalManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        // Drops tables left by an earlier test, since the manager is static and some tests depend
        // on its state before any load.
        Kelto_Decal_Manager::Shutdown();
    }
    void TearDown() override
    {
        Kelto_Decal_Manager::Shutdown();
        Kelto_FileAccess::Shutdown();
    }
    // iSetCount replaces the number of sets written into the chunk, so a test can claim more sets
    // than follow. With -1 the number is that of axSets.
    bool LoadDecals(u32 v, const std::vector<Material>& axMaterials, const std::vector<Set>& axSets, s32 iSetCount = -1)
    {
        return LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_WriteDecalsChunkOf(s, v, axMaterials, axSets, iSetCount);
        });
    }
    static Material Mat(u32 uID)
    {
        Material m;
        m.uMaterialID = uID;
        return m;
    }
    static Set SetOf(u32 uSetID, u32 uMaterialID, std::vector<Rect> axRects)
    {
        Set x;
        x.uSetID = uSetID;
        x.uMaterialID = uMaterialID;
        x.axRects = std::move(axRects);
        return x;
    }

    ScratchFolder m_xFolder;
};

std::vector<u8> Bytes(const Kelto_BitPacker& xPacker)
{
    u32 uLength = 0;
    const u8* p = xPacker.GetPackedData(uLength);
    return std::vector<u8>(p, p + uLength);
}

} // namespace

TEST_F(DecalManagerTest, EachVersionReadsItsOwnFields)
{
    // These values differ from what a version without the field yields, so a field read too early
    // or not at all shows up.
    Material m = Mat(7);
    m.uTextureHash = 77;
    m.bRestrict = true;
    m.abRendererFlags[0] = m.abRendererFlags[1] = m.abRendererFlags[2] = false;
    m.afRendererValues[0] = 6.0f;
    m.afRendererValues[3] = 9.0f;
    m.iMaxDecals = 12;
    for (u32 v = 0; v <= 5; ++v)
    {
        SCOPED_TRACE(v);
        Kelto_TestAssertCapture xAsserts;
        // The set after the material is read right only when every discarded string was skipped.
        ASSERT_TRUE(LoadDecals(v, {m}, {SetOf(0x51A7B071u, 7, {Rect{}})}));
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        ASSERT_EQ(Kelto_Decal_Manager::GetMaterialData().size(), 1u);
        const Kelto_Decal_Material_Data& d = Kelto_Decal_Manager::GetMaterialData()[0];
        EXPECT_EQ(d.m_uMaterialID, 7u);
        EXPECT_EQ(d.m_iMaxDecals, 12);
        // Fields arrive by version: the renderer values with 3, the texture hash with 4 and the
        // restriction to the hit object with 5. Before that they read as 0 or false, although the
        // material written has them set.
        EXPECT_EQ(d.m_uTextureHash, v >= 4 ? 77u : 0u);
        EXPECT_EQ(d.m_bRestrictToHitObject, v >= 5);
        // The flags are written as false, so true for version 0 means they did not come from the
        // chunk but from their default.
        for (bool b : d.m_abRendererFlags)
            EXPECT_EQ(b, v == 0);
        EXPECT_EQ(d.m_afRendererValues[0], v >= 3 ? 6.0f : 0.0f);
        EXPECT_EQ(d.m_afRendererValues[3], v >= 3 ? 9.0f : 0.0f);
        ASSERT_NE(Kelto_Decal_Manager::FindSet(0x51A7B071u), nullptr);
        EXPECT_EQ(Kelto_Decal_Manager::FindSet(0x51A7B071u)->GetNumDecals(), 1);
        // The first loaded material is in runtime slot 1, although it is entry 0 of the loaded
        // data.
        const Kelto_Decal_Material* pxRuntime = Kelto_Decal_Manager::GetMaterial(1);
        ASSERT_NE(pxRuntime, nullptr);
        EXPECT_EQ(pxRuntime->m_uTextureHash, v >= 4 ? 77u : 0u);
        EXPECT_EQ(pxRuntime->m_iMaxDecals, 12);
        // The restriction adds 0x10 to the template's flags, hence 0x14 from version 5 on and 0x04
        // before.
        EXPECT_EQ(Kelto_Decal_Manager::GetTemplate(1)->m_uFlags, v >= 5 ? 0x14u : 0x04u);
    }
}

TEST_F(DecalManagerTest, TemplatesAreNumberedAcrossSetsWithTheirAtlasRectangles)
{
    // Flip bit 1 turns U, bit 2 turns V (unflipped, V runs from the rectangle's bottom).
    const std::vector<Rect> axRects = {{0.25f, 0.5f, 0.125f, 0.25f, 0, 1.0f, 0.5f},
                                       {0.25f, 0.5f, 0.125f, 0.25f, 1, 1.0f, 0.5f},
                                       {0.25f, 0.5f, 0.125f, 0.25f, 2, 1.0f, 0.5f},
                                       {0.25f, 0.5f, 0.125f, 0.25f, 3, 1.0f, 0.5f}};
    ASSERT_TRUE(LoadDecals(5, {Mat(1)}, {SetOf(10, 1, {axRects[0], axRects[1]}), SetOf(11, 1, {}),
                                         SetOf(12, 1, {axRects[2], axRects[3]})}));
    // Four rectangles and the default template 0.
    EXPECT_EQ(Kelto_Decal_Manager::GetNumTemplates(), 5);
    EXPECT_EQ(Kelto_Decal_Manager::FindSet(10)->m_iFirstTemplate, 1);
    // The empty set 11 takes up no index, so its first template is also that of set 12. A set's
    // count has to be looked at before its first index is used.
    EXPECT_EQ(Kelto_Decal_Manager::FindSet(11)->m_iFirstTemplate, 3);
    EXPECT_EQ(Kelto_Decal_Manager::FindSet(12)->m_iFirstTemplate, 3);
    struct Expected
    {
        float fUStart, fVStart, fUSize, fVSize;
    };
    // A flipped axis starts at the far edge and runs back with a negative size: U from 0.25 +
    // 0.125 = 0.375 by -0.125. For V it is the unflipped case that does so, from 0.5 + 0.25 = 0.75
    // by -0.25.
    const Expected axExpected[4] = {{0.25f, 0.75f, 0.125f, -0.25f},
                                    {0.375f, 0.75f, -0.125f, -0.25f},
                                    {0.25f, 0.5f, 0.125f, 0.25f},
                                    {0.375f, 0.5f, -0.125f, 0.25f}};
    for (u32 u = 0; u < 4; ++u)
    {
        SCOPED_TRACE(u);
        const Kelto_Decal_Template& t = *Kelto_Decal_Manager::GetTemplate(u + 1);
        EXPECT_EQ(t.m_fUStart, axExpected[u].fUStart);
        EXPECT_EQ(t.m_fVStart, axExpected[u].fVStart);
        EXPECT_EQ(t.m_fUSize, axExpected[u].fUSize);
        EXPECT_EQ(t.m_fVSize, axExpected[u].fVSize);
        EXPECT_EQ(t.m_fXHalfExtent, 1.0f);
        EXPECT_EQ(t.m_fYHalfExtent, 0.5f);
        EXPECT_EQ(t.m_fDepthHalfExtent, 0.75f);
        EXPECT_EQ(t.m_iMaterialSlot, 1);
    }
}

TEST_F(DecalManagerTest, MaterialsGetTheirLimitsAndUnknownMaterialsSlotZero)
{
    // Fade times of 0 and below are raised to 0.001 s, which the checks on material 1 expect for
    // both fades.
    Material xFadeless = Mat(1);
    xFadeless.fFadeIn = 0.0f;
    xFadeless.fFadeOut = -2.0f;
    xFadeless.fLifeTime = 12.0f;
    Material xUntimed = Mat(2);
    // An untimed material gets a lifetime of -1 in the runtime table, whatever the chunk gives.
    xUntimed.bTimed = false;
    xUntimed.fFadeIn = 0.5f;
    xUntimed.fFadeOut = 3.0f;
    ASSERT_TRUE(LoadDecals(5, {xFadeless, xUntimed}, {SetOf(20, 2, {Rect{}}), SetOf(21, 99, {Rect{}})}));
    // The two loaded materials and the default in slot 0.
    ASSERT_EQ(Kelto_Decal_Manager::GetNumMaterials(), 3);
    // The default material allows one decal, with the shortest fades and no lifetime.
    const Kelto_Decal_Material& d = *Kelto_Decal_Manager::GetMaterial(0);
    EXPECT_EQ(d.m_iMaxDecals, 1);
    EXPECT_EQ(d.m_fFadeInTime, 0.001f);
    EXPECT_EQ(d.m_fFadeOutTime, 0.001f);
    EXPECT_EQ(d.m_fLifeTime, 0.0f);
    const Kelto_Decal_Material& a = *Kelto_Decal_Manager::GetMaterial(1);
    EXPECT_EQ(a.m_fFadeInTime, 0.001f);
    EXPECT_EQ(a.m_fFadeOutTime, 0.001f);
    EXPECT_EQ(a.m_fLifeTime, 12.0f);
    const Kelto_Decal_Material& b = *Kelto_Decal_Manager::GetMaterial(2);
    EXPECT_EQ(b.m_fFadeInTime, 0.5f);
    EXPECT_EQ(b.m_fFadeOutTime, 3.0f);
    EXPECT_EQ(b.m_fLifeTime, -1.0f);

    EXPECT_EQ(Kelto_Decal_Manager::FindSet(20)->m_iMaterialSlot, 2);
    // Set 21 names material 99, which was not loaded, so the set and its template fall back to
    // slot 0.
    EXPECT_EQ(Kelto_Decal_Manager::FindSet(21)->m_iMaterialSlot, 0);
    EXPECT_EQ(Kelto_Decal_Manager::GetTemplate(2)->m_iMaterialSlot, 0);
    const Kelto_Decal_Template& t0 = *Kelto_Decal_Manager::GetTemplate(0);
    // Template 0 belongs to no material, which is marked by -1 and differs from the fallback slot
    // 0.
    EXPECT_EQ(t0.m_iMaterialSlot, -1);
    EXPECT_EQ(t0.m_uFlags, 0x04u);
    EXPECT_EQ(t0.m_fXHalfExtent, 0.0f);
    // This index counts the loaded data from 0, while runtime slots start at 1: the material with
    // id 2 has data index 1 and slot 2. Ids that are not found give -1.
    EXPECT_EQ(Kelto_Decal_Manager::GetMaterialDataIndex(2), 1);
    EXPECT_EQ(Kelto_Decal_Manager::GetMaterialDataIndex(3), -1);
    EXPECT_EQ(Kelto_Decal_Manager::FindMaterialData(3), nullptr);
    EXPECT_EQ(Kelto_Decal_Manager::GetSetIndex(21), 1);
    EXPECT_EQ(Kelto_Decal_Manager::GetSetIndex(22), -1);
}

TEST_F(DecalManagerTest, LookupsOutOfRangeReportAndGiveSlotZeroAndNothingBeforeAnyChunk)
{
    {
        // This capture has its own scope, so that its reports do not count towards the zero
        // expected after the load.
        Kelto_TestAssertCapture xAsserts;
        // Before any load not even the default slot exists, so the lookups report and give null,
        // and a random template comes back as index 0.
        EXPECT_EQ(Kelto_Decal_Manager::GetTemplate(0), nullptr);
        EXPECT_EQ(Kelto_Decal_Manager::GetMaterial(0), nullptr);
        EXPECT_EQ(Kelto_Decal_Manager::FindSet(0), nullptr);
        EXPECT_EQ(Kelto_Decal_Manager::GetRandomTemplateOfSet(0), 0);
        EXPECT_TRUE(xAsserts.Has("Invalid decal ID"));
        EXPECT_TRUE(xAsserts.Has("Invalid decal material ID"));
    }
    ASSERT_TRUE(LoadDecals(5, {Mat(1)}, {SetOf(10, 1, {Rect{}, Rect{}})}));
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(Kelto_Decal_Manager::GetTemplate(2), Kelto_Decal_Manager::GetTemplate(2));
    EXPECT_EQ(xAsserts.Count(), 0u);
    // Two loaded decals and the default make 2 the last valid id. 3 is the first beyond it, and is
    // reported and answered with slot 0.
    EXPECT_EQ(Kelto_Decal_Manager::GetTemplate(3), Kelto_Decal_Manager::GetTemplate(0));
    EXPECT_TRUE(xAsserts.Has("uDecalTemplateID < (uint32)s_iNumDecalTemplates"));
    EXPECT_EQ(Kelto_Decal_Manager::GetMaterial(2), Kelto_Decal_Manager::GetMaterial(0));
    EXPECT_TRUE(xAsserts.Has("uDecalMaterialID < (uint32)s_iNumDecalMaterials"));
}

TEST_F(DecalManagerTest, ASetChoosesItsDecalsAndRotationsAtRandomAndAnEmptySetGivesNone)
{
    Set xFixed = SetOf(31, 1, {Rect{}, Rect{}, Rect{}});
    xFixed.bRandomRotation = false;
    ASSERT_TRUE(LoadDecals(5, {Mat(1)}, {SetOf(30, 1, {}), xFixed, SetOf(32, 1, {Rect{}})}));
    const Kelto_Decal_Set& rxEmpty = *Kelto_Decal_Manager::FindSet(30);
    const Kelto_Decal_Set& rxFixed = *Kelto_Decal_Manager::FindSet(31);
    const Kelto_Decal_Set& rxRandom = *Kelto_Decal_Manager::FindSet(32);
    // The empty set shares its first index with the next set's first decal: it must not give it.
    EXPECT_EQ(rxEmpty.m_iFirstTemplate, rxFixed.m_iFirstTemplate);
    EXPECT_EQ(rxEmpty.GetTemplateIndex(-1), 0);
    EXPECT_EQ(rxEmpty.GetTemplateIndex(0), 0);
    EXPECT_EQ(Kelto_Decal_Manager::GetRandomTemplateOfSet(30), 0);
    EXPECT_EQ(rxFixed.GetTemplateIndex(2), rxFixed.m_iFirstTemplate + 2);
    std::vector<bool> abSeen(3, false);
    for (s32 iSeed = 1; iSeed <= 60; ++iSeed)
    {
        Kelto_Random::Seed(iSeed);
        // -1 asks for a random decal, and 3 and 127 lie beyond the set's three decals and are
        // treated the same way. An index in range, such as 2 above, is taken as it is.
        for (s32 iRequested : {-1, 3, 127})
        {
            const s32 i = rxFixed.GetTemplateIndex(iRequested) - rxFixed.m_iFirstTemplate;
            ASSERT_GE(i, 0);
            ASSERT_LT(i, 3);
            abSeen[(size_t)i] = true;
        }
        const s32 iOfSet = Kelto_Decal_Manager::GetRandomTemplateOfSet(31) - rxFixed.m_iFirstTemplate;
        ASSERT_TRUE(iOfSet >= 0 && iOfSet < 3);
        const float f = rxRandom.ChooseRotation(1.5f);
        ASSERT_GE(f, 0.0f);
        // Just above a full turn of 2 pi, about 6.2832.
        ASSERT_LT(f, 6.284f);
    }
    // Over all seeds each of the three decals must have come up at least once, so a choice that
    // sticks to one of them would fail.
    EXPECT_EQ(abSeen, std::vector<bool>(3, true));
    EXPECT_EQ(rxFixed.ChooseRotation(1.5f), 1.5f);
    // Seeding again with the same number repeats the draw, so the rotation chosen inside the
    // constructor below can be predicted.
    Kelto_Random::Seed(5);
    const float fExpected = rxRandom.ChooseRotation(0.0f);
    Kelto_Random::Seed(5);
    // Set 32 rotates at random and replaces the rotation passed in. Set 31 does not and set 99
    // does not exist, so both infos keep the 0.75 they were given.
    EXPECT_EQ(Kelto_Decal_Info(32, 0, 1.0f, 0.0f, 0).m_fRotation, fExpected);
    EXPECT_EQ(Kelto_Decal_Info(31, 0, 1.0f, 0.75f, 0).m_fRotation, 0.75f);
    EXPECT_EQ(Kelto_Decal_Info(99, 0, 1.0f, 0.75f, 0).m_fRotation, 0.75f);
}

TEST_F(DecalManagerTest, AChunkWhoseSetsOverrunItLeavesOnlyTheDefaultsAndANewChunkReplacesTheOld)
{
    ASSERT_TRUE(LoadDecals(5, {Mat(1)}, {SetOf(10, 1, {Rect{}})}));
    EXPECT_EQ(Kelto_Decal_Manager::GetNumTemplates(), 2);
    Kelto_TestAssertCapture xAsserts;
    // The chunk claims a million sets but holds one. LoadDecals still returns true; the failure
    // shows in the reports and in the tables.
    ASSERT_TRUE(LoadDecals(5, {Mat(1)}, {SetOf(10, 1, {Rect{}})}, 1000000));
    // The reader's report, and the loader's of the bytes it left.
    EXPECT_EQ(xAsserts.Count(), 2u) << xAsserts.Text();
    EXPECT_TRUE(xAsserts.Has("1000000 decal sets do not fit"));
    EXPECT_TRUE(xAsserts.Has("Unexpected end position for chunk DCAL"));
    // Only the defaults remain: the material that preceded the sets in this chunk is dropped too,
    // and nothing of the chunk loaded before survives.
    EXPECT_EQ(Kelto_Decal_Manager::GetNumTemplates(), 1);
    EXPECT_EQ(Kelto_Decal_Manager::GetNumMaterials(), 1);
    EXPECT_EQ(Kelto_Decal_Manager::FindSet(10), nullptr);
    EXPECT_EQ(Kelto_Decal_Manager::GetTemplate(0)->m_iMaterialSlot, -1);
}

TEST_F(DecalManagerTest, RefreshingTextureHashesCopiesTheLoadedOnes)
{
    Material m = Mat(1);
    m.uTextureHash = 0x51A7B07Au;
    ASSERT_TRUE(LoadDecals(5, {m}, {}));
    EXPECT_EQ(Kelto_Decal_Manager::GetMaterial(1)->m_uTextureHash, 0x51A7B07Au);
    // Blanks the runtime copy alone. The loaded material data keeps its hash, and the refresh has
    // to bring it back from there.
    const_cast<Kelto_Decal_Material*>(Kelto_Decal_Manager::GetMaterial(1))->m_uTextureHash = 0;
    Kelto_Decal_Manager::RefreshTextureHashes();
    EXPECT_EQ(Kelto_Decal_Manager::GetMaterial(1)->m_uTextureHash, 0x51A7B07Au);
}

// ---------------------------------------------------------------------------------------------
// Decal infos on the wire

TEST(DecalInfoPacking, ScaleAndRotationTakeOneBitAtTheirDefaults)
{
    struct Case
    {
        float fScale;
        float fRotation;
        u32 uBits;
    };
    // 32 bits of id, 7 of index and one flag each for scale and rotation make 41. A value other
    // than its default adds 8 bits after its flag, hence 49 for one and 57 for both. Scales within
    // 0.01 of 1 count as 1, and a rotation of a full turn counts as 0.
    const Case axCases[] = {{1.0f, 0.0f, 41}, {0.995f, 0.0f, 41}, {1.01f, 6.2831855f, 41},
                            {2.0f, 0.0f, 49}, {1.0f, -0.5f, 49}, {0.5f, 1.0f, 57}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.fScale);
        SCOPED_TRACE(c.fRotation);
        Kelto_BitPacker xPacker(16);
        Kelto_Decal_Info xInfo;
        xInfo.m_uID = 0x51A7B073u;
        xInfo.m_uIndex = 5;
        xInfo.m_fScale = c.fScale;
        xInfo.m_fRotation = c.fRotation;
        xInfo.Pack(xPacker);
        EXPECT_EQ(xPacker.GetNumBitsWritten(), c.uBits);
        const std::vector<u8> auc = Bytes(xPacker);
        Kelto_BitUnpacker xUnpacker(auc.data(), (u32)auc.size());
        Kelto_Decal_Info xBack;
        xBack.Unpack(xUnpacker);
        EXPECT_EQ(xBack.m_uID, 0x51A7B073u);
        EXPECT_EQ(xBack.m_uIndex, 5u);
        // A default scale sends no value and comes back as exactly 1. Other scales pass through 8
        // bits and are compared with a tolerance of 10 / 254, about 0.04.
        if (c.fScale >= 0.99f && c.fScale <= 1.01f)
            EXPECT_EQ(xBack.m_fScale, 1.0f);
        else
            EXPECT_NEAR(xBack.m_fScale, c.fScale, 10.0f / 254.0f);
        // fmod keeps the sign of its first argument, so -0.5 stays -0.5 and needs a full turn
        // added, giving about 5.783, the value that is expected back.
        float fWrapped = std::fmod(c.fRotation, 6.2831855f);
        if (fWrapped < 0.0f)
            fWrapped += 6.2831855f;
        if (fWrapped == 0.0f)
            EXPECT_EQ(xBack.m_fRotation, 0.0f);
        else
            EXPECT_NEAR(xBack.m_fRotation, fWrapped, 6.2831855f / 254.0f);
    }
}

TEST(DecalInfoPacking, TheSetFormIsItsIDAndIndexMostSignificantFirstAndRotationsWrap)
{
    Kelto_BitPacker xPacker(16);
    Kelto_Decal_Info xInfo;
    // The highest and lowest bits are set, so the first byte must be 0x80 and the fourth 0x01 if
    // the id goes out most significant bit first.
    xInfo.m_uID = 0x80000001u;
    xInfo.m_uIndex = 0x41;
    xInfo.m_fRotation = -0.5f;
    xInfo.Pack(xPacker);
    const std::vector<u8> auc = Bytes(xPacker);
    ASSERT_GE(auc.size(), 6u);
    EXPECT_EQ(auc[0], 0x80);
    EXPECT_EQ(auc[3], 0x01);
    // Index 1000001, then the scale's 0 bit.
    EXPECT_EQ(auc[4], 0x82);
    Kelto_CompressedFloat xRotation(0.0f, 6.2831855f, 8);
    // The expected bin for -0.5, wrapped by a full turn and compressed over the same range with 8
    // bits.
    xRotation.Compress(6.2831855f - 0.5f);
    Kelto_BitUnpacker xUnpacker(auc.data(), (u32)auc.size());
    EXPECT_EQ(xUnpacker.Unpack(32), 0x80000001u);
    EXPECT_EQ(xUnpacker.Unpack(7), 0x41u);
    // The scale is at its default, so its flag is 0 with no value behind it. The next bit is
    // already the rotation's flag, which is 1 and followed by 8 bits.
    EXPECT_FALSE(xUnpacker.UnpackBool());
    EXPECT_TRUE(xUnpacker.UnpackBool());
    EXPECT_EQ(xUnpacker.Unpack(8), xRotation.m_uData);

    // The template form has no index.
    Kelto_BitPacker xTemplate(16);
    Kelto_Decal_Info xByTemplate(0x51A7B074u, 3.0f, 2.0f, 0);
    xByTemplate.PackTemplate(xTemplate);
    // The id, then a flag and 8 bits each for scale and rotation, 50 bits in all.
    EXPECT_EQ(xTemplate.GetNumBitsWritten(), 32u + 9u + 9u);
    const std::vector<u8> aucTemplate = Bytes(xTemplate);
    Kelto_BitUnpacker xTemplateUnpacker(aucTemplate.data(), (u32)aucTemplate.size());
    Kelto_Decal_Info xBack;
    xBack.UnpackTemplate(xTemplateUnpacker);
    EXPECT_EQ(xBack.m_uID, 0x51A7B074u);
    EXPECT_NEAR(xBack.m_fScale, 3.0f, 10.0f / 254.0f);
    EXPECT_NEAR(xBack.m_fRotation, 2.0f, 6.2831855f / 254.0f);
}

TEST(CompressedFloat, BinsRunFromTheMinimumToTheMaximumWithCentresBetween)
{
    // 7 bits give 128 bins. Bin 0 is kept for the minimum and bin 127 for the maximum, so both
    // come back exactly; the 126 bins between share the range equally and come back as their
    // centres.
    Kelto_CompressedFloat x(0.0f, 1.0f, 7);
    struct Case
    {
        float fValue;
        u32 uBin;
        float fBack;
    };
    const Case axCases[] = {{0.0f, 0, 0.0f}, {1.0f, 127, 1.0f}, {1e-6f, 1, 0.5f / 126.0f}, {-3.0f, 0, 0.0f},
                            {0.5f, 64, 63.5f / 126.0f}};
    // 0.5 x 126 = 63 whole bins lie below 0.5, and counting starts at 1, so it falls into bin 64
    // and comes back as 63.5 / 126, about 0.504. Even 1e-6 is not the minimum and takes bin 1. -3
    // is reported and clamped to bin 0.
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.fValue);
        Kelto_TestAssertCapture xAsserts;
        x.Compress(c.fValue);
        EXPECT_EQ(x.m_uData, c.uBin);
        EXPECT_FLOAT_EQ(x.Decompress(), c.fBack);
        EXPECT_EQ(xAsserts.Has("Float out of range"), c.fValue < 0.0f);
    }
    Kelto_TestAssertCapture xAsserts;
    // A bin above 127 cannot come from Compress at 7 bits. Decompress reports it and gives the
    // maximum.
    x.m_uData = 200;
    EXPECT_EQ(x.Decompress(), 1.0f);
    EXPECT_TRUE(xAsserts.Has("Invalid bin number"));
}
