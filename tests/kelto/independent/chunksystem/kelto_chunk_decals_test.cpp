/*
 * Checks how decal chunks of versions 0 to 5, and of version numbers outside that range, become
 * material and set definitions. The helpers write chunk bodies field by field, Load puts them in a
 * scratch file and reads it back, and the loader hands its result to the installed
 * DecalTargetDouble. The fields carry no names or tags, so the helpers must write them in exactly
 * the order the loader reads them. Assert captures then show whether a body was read to its end or
 * a count was refused.
 */
#include "kelto/independent/chunksystem/kelto_chunk_decals.h"

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"

namespace
{

// Stands in for the decal manager while it lives. The previous target is read in the initialiser
// list, before Install replaces it, and the destructor puts it back.
class DecalTargetDouble : public Kelto_Chunk_DecalTarget
{
public:
    DecalTargetDouble() : m_pxPrevious(GetInstance()) { Install(this); }
    ~DecalTargetDouble() override { Install(m_pxPrevious); }
    // Swapping takes over the loaded definitions without copying and discards none of them: the
    // caller's vector is left with what the double held before. Each call therefore replaces the
    // whole list instead of adding to it.
    void SetMaterialDefs(std::vector<Kelto_DecalMaterialDef>& raxDefs) override { m_axMaterials.swap(raxDefs); }
    void SetSets(std::vector<Kelto_DecalSetDef>& raxSets) override { m_axSets.swap(raxSets); }
    void Rebuild(bool bRefresh) override { m_abRebuilds.push_back(bRefresh); }

    std::vector<Kelto_DecalMaterialDef> m_axMaterials;
    std::vector<Kelto_DecalSetDef> m_axSets;
    std::vector<bool> m_abRebuilds;
    Kelto_Chunk_DecalTarget* m_pxPrevious;
};

const u32 DCAL = KELTO_CHUNK_ID('D', 'C', 'A', 'L');

// One material definition of version v, laid out as the version has it; every value the
// version carries differs from its default.
void WriteMaterial(Kelto_Chunk_Stream& s, s32 v, const char* szName, u32 uKey)
{
    s << Kelto_String(szName) << Kelto_String("dropped 1");
    // The number of dropped strings depends on the version: three in versions 0 and 1, four in 2
    // and 3, one from 4 on. One string too many or too few would shift every later field.
    if (v <= 3)
        s << Kelto_String("dropped 2") << Kelto_String("dropped 3");
    if (v == 2 || v == 3)
        s << Kelto_String("dropped 4");
    s << uKey;
    if (v >= 4)
        s << (u32)77;
    s << (s32)32 << (s32)-5;
    if (v >= 5)
        s << true;
    s << false << 1.25f << 2.25f << 3.25f;
    if (v >= 1)
        s << false << false << false;
    if (v >= 3)
        s << 6.0f << 7.0f << 8.0f << 9.0f;
}

struct Rect
{
    float fU;
    s32 iFlags;
};

void WriteSet(Kelto_Chunk_Stream& s, const char* szName, u32 uMaterialKey, const std::vector<Rect>& axRects)
{
    // The rectangle count is written as a signed value, which is why a negative count can reach
    // the loader at all.
    s << Kelto_String(szName) << uMaterialKey << (u32)0x5E7u << false << (s32)axRects.size();
    for (const Rect& r : axRects)
        s << r.fU << 0.5f << 0.125f << 0.25f << r.iFlags << 1.5f << 2.5f;
}

// The set count belongs to fnSets, which must write it before its sets. Versions above 5 get the
// version 5 layout while the chunk header keeps the number given.
void WriteDecals(Kelto_Chunk_Stream& s, u32 uVersion, const std::vector<std::pair<const char*, u32>>& axMaterials,
                 const std::function<void(Kelto_Chunk_Stream&)>& fnSets)
{
    s.BeginChunk(DCAL, uVersion, 0);
    s << (s32)axMaterials.size();
    for (const auto& xMaterial : axMaterials)
        WriteMaterial(s, (s32)uVersion > 5 ? 5 : (s32)uVersion, xMaterial.first, xMaterial.second);
    fnSets(s);
    s.EndChunk();
}

class DecalChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite) { return LoadWrittenChunkFile(m_xFolder, fnWrite); }

    ScratchFolder m_xFolder;
    DecalTargetDouble m_xManager;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

TEST_F(DecalChunkTest, EachVersionsMaterialDefinitionIsReadToItsEnd)
{
    // Version 0: no value 1, flag 1 false, flags 3 to 5 true, values 6 to 9 0 and three
    // dropped strings; version 2 four; 6 and -1 read as 5 and 0.
    for (const u32 v : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 0xFFFFFFFFu})
    {
        // The cast to signed turns 0xFFFFFFFF into -1, so it takes layout 0, while 6 takes layout
        // 5.
        const s32 iLayout = (s32)v > 5 ? 5 : ((s32)v < 0 ? 0 : (s32)v);
        SCOPED_TRACE(iLayout);
        // A capture made inside the loop counts the reports of one version, so a failure is tied
        // to the traced layout.
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            s.BeginChunk(DCAL, v, 0);
            s << (s32)2;
            WriteMaterial(s, iLayout, "Blood", 0xB1u);
            WriteMaterial(s, iLayout, "Scorch", 0x5Cu);
            s << (s32)1;
            WriteSet(s, "Splats", 0x5Cu, {{0.75f, 2}});
            s.EndChunk();
        }));
        // The loader reports a body read short or long.
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        ASSERT_EQ(m_xManager.m_axMaterials.size(), 2u);
        // The second definition is the one examined, because it comes out right just when the
        // first was read to its exact length.
        const Kelto_DecalMaterialDef& m = m_xManager.m_axMaterials[1];
        EXPECT_STREQ(m.m_xName.GetString(), "Scorch");
        EXPECT_EQ(m.m_uMaterialID, 0x5Cu);
        EXPECT_EQ(m.m_uTextureHash, iLayout >= 4 ? 77u : 0u);
        EXPECT_EQ(m.m_iMaxDecals, 32);
        EXPECT_EQ(m.m_bRestrictToHitObject, iLayout >= 5);
        EXPECT_FALSE(m.m_bTimed);
        EXPECT_EQ(m.m_fFadeInTime, 1.25f);
        EXPECT_EQ(m.m_fLifeTime, 3.25f);
        for (u32 u = 0; u < 3; ++u)
            EXPECT_EQ(m.m_abRendererFlags[u], iLayout < 1);
        EXPECT_EQ(m.m_afRendererValues[0], iLayout >= 3 ? 6.0f : 0.0f);
        EXPECT_EQ(m.m_afRendererValues[3], iLayout >= 3 ? 9.0f : 0.0f);
        ASSERT_EQ(m_xManager.m_axSets.size(), 1u);
        ASSERT_EQ(m_xManager.m_axSets[0].m_axDecals.size(), 1u);
        // This is the last field of the body, so a wrong length anywhere before it would show here
        // too.
        EXPECT_EQ(m_xManager.m_axSets[0].m_axDecals[0].m_fYHalfSize, 2.5f);
    }
    // Eight versions were loaded into the same double, and each load asked for one rebuild with
    // refresh.
    EXPECT_EQ(m_xManager.m_abRebuilds, std::vector<bool>(8, true));
}

TEST_F(DecalChunkTest, SetsAndTheirRectanglesAreReadAndASecondChunkReplacesTheFirst)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        WriteDecals(s, 5, {{"Old", 1}}, [](Kelto_Chunk_Stream& t) {
            t << (s32)1;
            WriteSet(t, "OldSet", 1, {{0.0f, 0}});
        });
        WriteDecals(s, 5, {{"Blood", 0xB1u}}, [](Kelto_Chunk_Stream& t) {
            t << (s32)2;
            // A set without rectangles comes first, so a reader that took even one rectangle for
            // it would spoil "Splats".
            WriteSet(t, "Empty", 0xB1u, {});
            WriteSet(t, "Splats", 0xB1u, {{0.75f, 2}, {0.25f, 1}});
        });
    }));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    EXPECT_EQ(m_xManager.m_abRebuilds, (std::vector<bool>{true, true}));
    ASSERT_EQ(m_xManager.m_axMaterials.size(), 1u);
    EXPECT_STREQ(m_xManager.m_axMaterials[0].m_xName.GetString(), "Blood");
    ASSERT_EQ(m_xManager.m_axSets.size(), 2u);
    const Kelto_DecalSetDef& xEmpty = m_xManager.m_axSets[0];
    EXPECT_STREQ(xEmpty.m_xName.GetString(), "Empty");
    EXPECT_TRUE(xEmpty.m_axDecals.empty());
    const Kelto_DecalSetDef& xSplats = m_xManager.m_axSets[1];
    EXPECT_EQ(xSplats.m_uMaterialID, 0xB1u);
    EXPECT_EQ(xSplats.m_uSetID, 0x5E7u);
    EXPECT_FALSE(xSplats.m_bRandomRotation);
    ASSERT_EQ(xSplats.m_axDecals.size(), 2u);
    // The second rectangle differs from the first in fU and flags, which shows that the reader
    // moved on by one whole record.
    const Kelto_DecalRect& r = xSplats.m_axDecals[1];
    EXPECT_EQ(r.m_fU, 0.25f);
    EXPECT_EQ(r.m_fV, 0.5f);
    EXPECT_EQ(r.m_fWidth, 0.125f);
    EXPECT_EQ(r.m_fHeight, 0.25f);
    EXPECT_EQ(r.m_iFlags, 1);
    EXPECT_EQ(r.m_fXHalfSize, 1.5f);
    EXPECT_EQ(r.m_fYHalfSize, 2.5f);
}

TEST_F(DecalChunkTest, CountsBeyondTheChunkOrNegativeAreRefusedAndLeaveNoDefinitions)
{
    struct Case
    {
        const char* szReport;
        std::function<void(Kelto_Chunk_Stream&)> fnBody;
    };
    const Case axCases[] = {
        {"Decal chunk: 1000000 material definitions do not fit", [](Kelto_Chunk_Stream& s) { s << (s32)1000000; }},
        {"Decal chunk: -1 material definitions do not fit", [](Kelto_Chunk_Stream& s) { s << (s32)-1; }},
        {"Decal chunk: 268435456 decal sets do not fit",
         [](Kelto_Chunk_Stream& s) {
             s << (s32)1;
             WriteMaterial(s, 5, "Blood", 1);
             s << (s32)0x10000000;
         }},
        {"Decal chunk: 3 rectangles do not fit",
         [](Kelto_Chunk_Stream& s) {
             // No materials and one set that claims three rectangles, followed by the seven fields
             // of a single one.
             s << (s32)0 << (s32)1 << Kelto_String("Set") << 1u << 2u << true << (s32)3;
             s << 0.0f << 0.0f << 1.0f << 1.0f << (s32)0 << 0.25f << 0.25f;
         }},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szReport);
        Kelto_TestAssertCapture xAsserts;
        // The double outlives each case, so its rebuild list must be emptied for the count of two
        // below to hold.
        m_xManager.m_abRebuilds.clear();
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            // This valid chunk leaves one material behind. Without it, the empty lists checked
            // below could simply mean that nothing was ever loaded.
            WriteDecals(s, 5, {{"Before", 1}}, [](Kelto_Chunk_Stream& t) { t << (s32)0; });
            s.BeginChunk(DCAL, 5, 0);
            c.fnBody(s);
            s.EndChunk();
        }));
        EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
        // Holds for the bad set count as well, where "Blood" was already read: a refusal drops the
        // whole chunk, not just the part after the error.
        EXPECT_TRUE(m_xManager.m_axMaterials.empty());
        EXPECT_TRUE(m_xManager.m_axSets.empty());
        // The refused chunk also triggers a rebuild, so the target does not go on showing the
        // earlier definitions.
        EXPECT_EQ(m_xManager.m_abRebuilds, (std::vector<bool>{true, true}));
    }
}
