/*
 * Tests the readers of skins, animations and the chunks that add to them: section boxes, marker
 * points, LOD skins, sounds and the query cache. Small structs describe a chunk, builder functions
 * turn them into bytes, and the fixture writes the file, loads it and leaves the results in a
 * TestReceiver that the readers call. Companion chunks find their skin or animation by name, so it
 * must stand earlier in the file. A refused chunk does not fail the load; the tests look at the
 * captured reports, at what the receiver holds and often at a later chunk that must still arrive.
 * The caches and the receiver pointer are static and are reset around the tests.
 */
#include "kelto/independent/chunksystem/kelto_chunk_hierarchy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_screenshot_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/animation/kelto_hierarchy_bodypart.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_description.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"
#include "tests/kelto/independent/chunksystem/chunk_test_reports.h"
#include "tools/leveldata/talmor_leveldata_animationchunks.h"

namespace
{

// The animation system's skin and animation sets, as the readers see them.
class TestReceiver : public Kelto_Chunk_Hierarchy_Receiver
{
public:
    // Returns a pointer the map goes on owning, or null for an unknown hash, which is how a
    // companion chunk learns that its skin is missing.
    Kelto_Hierarchy* FindSkin(u32 uHash) override
    {
        auto it = m_xSkins.find(uHash);
        return it == m_xSkins.end() ? nullptr : it->second.get();
    }
    // Takes ownership. The key comes from the skin itself, so its name must be set by now, and a
    // skin already held under the same hash is deleted.
    void AddSkin(Kelto_Hierarchy* pxSkin) override { m_xSkins[pxSkin->GetHashID()].reset(pxSkin); }
    // The receiver does not remember what it hands out here; a skin becomes its own through
    // AddSkin. A LOD skin does not come back that way, it hangs from its root.
    Kelto_Hierarchy* CreateHierarchy() override { return new Kelto_Hierarchy(); }
    Kelto_HierarchyAnim* FindHierarchyAnim(u32 uHash) override
    {
        auto it = m_xAnims.find(uHash);
        return it == m_xAnims.end() ? nullptr : it->second.get();
    }
    // Same ownership as for skins. Replacing or clearing an entry deletes the animation, and
    // pointers to it held elsewhere, as in the query cache, go stale.
    void AddHierarchyAnim(Kelto_HierarchyAnim* pxAnim) override { m_xAnims[pxAnim->GetHashID()].reset(pxAnim); }

    Kelto_Hierarchy* Skin(const char* sz) { return FindSkin(Kelto_GetHashID(sz)); }
    Kelto_HierarchyAnim* Anim(const char* sz) { return FindHierarchyAnim(Kelto_GetHashID(sz)); }

    std::map<u32, std::unique_ptr<Kelto_Hierarchy>> m_xSkins;
    std::map<u32, std::unique_ptr<Kelto_HierarchyAnim>> m_xAnims;
};

std::vector<u8> WordsChunkHierarchy(std::initializer_list<u32> au)
{
    Kelto_TestBytes x;
    for (u32 u : au)
        x.U32(u);
    return x.Get();
}

// Describes one HSKN chunk. The defaults make a valid two-bone skin of the newest version used
// here, so a test sets just the fields it is about.
struct Skin
{
    const char* szName = "hero";
    u32 uVersion = 14;
    // 0x40 leaves the vertex records out of the body, 0x10 adds 28 bytes a bone from version 8 on
    // and 0x20 adds 4 bytes a bone from version 9 on.
    u32 uFlags = 0;
    u32 uVertices = 0;
    s32 iBones = 2;
    u32 uWord = 5;
    // Pairs of a distance and the highest bone used from there.
    std::vector<std::pair<f32, s32>> axLODs = {{10.0f, 1}};
    s32 iBadParent = -2; // written as bone 1's parent when not -2
};

// Writes the body in the order the reader expects. The vertex and bone counts are not in it, they
// go into the chunk header, so a test can pass a header that contradicts the body. The blocks are
// not in order of version: the version 10 byte comes before the version 7 index table.
std::vector<u8> SkinBody(const Skin& s)
{
    Kelto_TestBytes x;
    x.String(s.szName);
    // 72 bytes a vertex. The 0xEE filler would turn up as absurd parents if the reader skipped too
    // little.
    if (s.uVertices && !(s.uFlags & 0x40))
        x.Bytes(std::vector<u8>(s.uVertices * 72, 0xEE));
    // A plain chain: bone 0 gets parent -1, the root, and bone 1 gets parent 0 unless the test
    // asks for a bad one.
    for (s32 i = 0; i < s.iBones; ++i)
        x.S32(i == 1 && s.iBadParent != -2 ? s.iBadParent : i - 1);
    // Position (0, i, 0) followed by the rotation (0, 0, 0, 1), which turns nothing, so bone 1
    // sits one unit up.
    for (s32 i = 0; i < s.iBones; ++i)
        x.F32(0.0f).F32((f32)i).F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
    if (s.uVersion >= 10)
        x.U8(1);
    if (s.uVersion >= 7)
        for (s32 i = 0; i < s.iBones; ++i)
            x.S32(100 + i);
    if (s.uVersion >= 8 && (s.uFlags & 0x10))
        x.Bytes(std::vector<u8>((size_t)s.iBones * 28, 0xAB));
    if (s.uVersion >= 9 && (s.uFlags & 0x20))
        x.Bytes(std::vector<u8>((size_t)s.iBones * 4, 0xCD));
    if (s.uVersion >= 11)
        x.U32(s.uWord);
    // The cull distance: at 51 the skin is no longer drawn in any LOD.
    if (s.uVersion >= 13)
        x.F32(50.0f);
    if (s.uVersion >= 14)
    {
        // With a single entry the body ends in 12 bytes: this count, a distance and a bone. A test
        // below overwrites the count by that position, so nothing may be added after the entries
        // without changing it.
        x.U32((u32)s.axLODs.size());
        for (const auto& l : s.axLODs)
            x.F32(l.first).S32(l.second);
    }
    return x.Get();
}

ChunkFileBuilder& AddSkin(ChunkFileBuilder& f, const Skin& s)
{
    Kelto_TestBytes xHeader;
    xHeader.U32(s.uVertices).S32(s.iBones);
    return f.Chunk("HSKN", xHeader.Get(), SkinBody(s), s.uVersion, s.uFlags);
}

// The four values of a track: number of rotation keys, first rotation key, number of positions,
// first position.
struct Track
{
    u32 au[4];
};

// Describes one HCAN chunk. By default one bone uses rotation keys 0 and 1 and position 0, which
// is exactly what the body stores, so moving any start or raising a count by one goes past the
// end.
struct Anim
{
    const char* szName = "walk";
    u32 uVersion = 11;
    // 0x20 stores a track as four 16-bit values instead of four 32-bit ones; 0x10 says that there
    // is one track more than there are bones.
    u32 uFlags = 0x20;
    s32 iBones = 1;
    u32 uRotationKeys = 2;
    u32 uPositionKeys = 1;
    std::vector<Track> axTracks = {{{2, 0, 1, 0}}};
    std::vector<u32> auRotationKeys = {0x11111111, 0x22222222};
    std::vector<u32> auMarkerDirections = {0};
};

// Writes an animation body; unlike a skin, it carries its counts itself and has an empty chunk
// header. The bone count and three floats come first, which puts the rotation key count at byte
// 16, where a test below patches it.
std::vector<u8> AnimBody(const Anim& a)
{
    Kelto_TestBytes x;
    x.S32(a.iBones).F32(2.0f).F32(1.5f).F32(0.25f).U32(a.uRotationKeys).U32(a.uPositionKeys).S32(1);
    x.String(a.szName);
    for (const Track& t : a.axTracks)
    {
        if (a.uFlags & 0x20)
            x.U16((u16)t.au[0]).U16((u16)t.au[1]).U16((u16)t.au[2]).U16((u16)t.au[3]);
        else
            x.U32(t.au[0]).U32(t.au[1]).U32(t.au[2]).U32(t.au[3]);
    }
    // The key count rules, not the list: keys the list does not give are written as 0.
    for (u32 u = 0; u < a.uRotationKeys; ++u)
        x.U32(u < a.auRotationKeys.size() ? a.auRotationKeys[u] : 0);
    // Key times are 16-bit: key 1 gets 1000. They follow all the rotation keys rather than
    // alternating with them.
    for (u32 u = 0; u < a.uRotationKeys; ++u)
        x.U16((u16)(u * 1000));
    for (u32 u = 0; u < a.uPositionKeys; ++u)
        x.F32(1.0f).F32(2.0f).F32(3.0f);
    x.S32(4).F32(0.1f).F32(0.2f);
    // Direction flags of the range just written. Before version 8 they are not stored, and the
    // reader has to supply 6.
    if (a.uVersion >= 8)
        x.U32(2);
    if (a.uVersion >= 2)
        x.F32(7.0f);
    if (a.uVersion >= 3)
    {
        x.S32((s32)a.auMarkerDirections.size());
        for (u32 uDirection : a.auMarkerDirections)
        {
            x.F32(0.5f).S32(3);
            if (a.uVersion >= 6)
                x.F32(0.75f);
            // Written from version 7 on, but the reader takes the value as it stands only from
            // version 8 on; a version 7 marker ends up with 6 whatever is here.
            if (a.uVersion >= 7)
                x.U32(uDirection);
            if (a.uVersion >= 11)
                x.U32(0x1234);
        }
    }
    if (a.uVersion >= 10)
        x.U32(1).U32(2).U32(0xAAAA).U32(0xBBBB);
    return x.Get();
}

ChunkFileBuilder& AddAnim(ChunkFileBuilder& f, const Anim& a)
{
    return f.Chunk("HCAN", {}, AnimBody(a), a.uVersion, a.uFlags);
}

class HierarchyChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        // The readers keep a bare pointer to the fixture's member, so TearDown has to withdraw it
        // before the fixture is destroyed.
        Kelto_Chunk_Hierarchy::SetReceiver(&m_xReceiver);
        Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().Clear();
    }
    void TearDown() override
    {
        Kelto_Chunk_Hierarchy::SetReceiver(nullptr);
        // The cache lists point at animations owned by m_xReceiver, which dies after TearDown, so
        // they must be dropped here.
        Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().Clear();
        Kelto_Hierarchy_BodyPart_System::Clear();
        Kelto_FileAccess::Shutdown();
    }
    // Ends the builder's file, writes it and loads it, so a builder can be used for one call. The
    // file name is fixed and a later call in the same test replaces the file. True means that the
    // file was walked through, not that its chunks were accepted.
    bool Load(ChunkFileBuilder& rxFile)
    {
        rxFile.End();
        m_sPath = m_xFolder.Write("anims.klt", rxFile.Bytes());
        return Kelto_Chunk_LoadFile(m_sPath.c_str());
    }

    TestReceiver m_xReceiver;
    ScratchFolder m_xFolder;
    std::string m_sPath;
};

} // namespace

// Each body has a block that is skipped or missing in front of data that is checked, so a wrong
// skip size shows as wrong parents, LODs or flag word.
TEST_F(HierarchyChunkTest, SkinBodiesStepOverWhatThePlatformDoesNotKeep)
{
    struct Case
    {
        const char* szWhat;
        Skin xSkin;
        u32 uWord;
        s32 iSecondLOD; // the default clamped to the last bone, or the stored entry
    };
    std::vector<Case> axCases;
    {
        Skin s;
        s.szName = "vertices";
        s.uVertices = 10; // 720 bytes before the parents
        axCases.push_back({"10 vertices skipped", s, 5, 1});
    }
    {
        Skin s;
        s.szName = "novertices";
        s.uVertices = 10;
        s.uFlags = 0x40; // nothing in the body
        axCases.push_back({"vertices left out", s, 5, 1});
    }
    {
        Skin s;
        s.szName = "obsolete";
        s.uVersion = 9;
        s.uFlags = 0x30; // bones x (28 + 4) bytes after the index table
        axCases.push_back({"version 9 obsolete blocks", s, 1, 1});
    }
    {
        Skin s;
        s.szName = "lods";
        // One value set for five entries, so that distances 1.0 and 3.0 at places 0 and 2 tell the
        // entries apart.
        s.axLODs = {{1.0f, 0}, {2.0f, 1}, {3.0f, 0}, {4.0f, 1}, {5.0f, 0}};
        axCases.push_back({"five LOD entries", s, 5, 1});
    }
    {
        Skin s;
        s.szName = "v10";
        s.uVersion = 10;
        axCases.push_back({"version 10 word default", s, 1, 1});
    }
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        ChunkFileBuilder f;
        AddSkin(f, c.xSkin);
        ChunkTestReports xReports;
        EXPECT_TRUE(Load(f));
        // An empty text means that nothing was reported, not even the skipped blocks.
        EXPECT_EQ(xReports.Stop(), "");
        Kelto_Hierarchy* pxSkin = m_xReceiver.Skin(c.xSkin.szName);
        ASSERT_NE(pxSkin, nullptr);
        ASSERT_EQ(pxSkin->GetNumberOfBones(), 2);
        EXPECT_EQ(pxSkin->GetSkeleton().m_aiParentBones, (std::vector<s32>{-1, 0}));
        EXPECT_EQ(pxSkin->GetSkeleton().m_axRestPose[1].m_afPosition[1], 1.0f);
        // Bone 1 sits one unit above bone 0: its rest-pose transform carries it there.
        EXPECT_EQ(pxSkin->GetSkeleton().m_axRestPoseTransforms[1].m[1][3], 1.0f);
        EXPECT_EQ(pxSkin->GetSkeleton().m_axRestPoseInverseTransforms[1].m[1][3], -1.0f);
        // Stored from version 11 on, here 5; versions 9 and 10 do not have it and get 1.
        EXPECT_EQ(pxSkin->m_uFlagWord, c.uWord);
        EXPECT_EQ(pxSkin->m_axBoneLODs[1].m_iHighestBone, c.iSecondLOD);
    }
    // The cases use different names, so the skins of the whole loop are still in the receiver.
    const Kelto_Hierarchy* pxLODs = m_xReceiver.Skin("lods");
    EXPECT_EQ(pxLODs->m_axBoneLODs[0].m_fDistance, 1.0f);
    EXPECT_EQ(pxLODs->m_axBoneLODs[2].m_fDistance, 3.0f);
    EXPECT_EQ(pxLODs->m_fCullDistance, 50.0f);
    EXPECT_EQ(pxLODs->GetSkeleton().m_aiBoneIndexTable, (std::vector<s32>{100, 101}));
}

TEST_F(HierarchyChunkTest, SkinsRefusedKeepNothing)
{
    struct Case
    {
        const char* szWhat;
        Skin xSkin;
        const char* szReport;
    };
    std::vector<Case> axCases;
    {
        Skin s;
        s.iBones = 129;
        axCases.push_back({"129 bones", s, "Skin hero has 129 bones."});
    }
    {
        Skin s;
        s.iBones = -1;
        axCases.push_back({"negative bones", s, "Skin hero has -1 bones."});
    }
    {
        Skin s;
        s.uVertices = 100000000;
        // The body is built with the vertices flagged as left out, since 100000000 records of 72
        // bytes would take 7.2 GB. The loop clears the flag later for the chunk header.
        s.uFlags = 0x40;
        Skin xLying = s;
        axCases.push_back({"vertices beyond the chunk", xLying, nullptr});
    }
    {
        Skin s;
        s.iBadParent = 2;
        axCases.push_back({"parent outside the skeleton", s, "names parent 2 outside its 2 bones"});
    }
    {
        Skin s;
        // Exactly one entry, so that the count lies 12 bytes before the end of the body.
        s.axLODs.assign(1, {1.0f, 0});
        axCases.push_back({"LOD count beyond the chunk", s, "bone LOD entries"});
    }
    for (Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        // Must be built before the flags are changed below, or the huge vertex block would be
        // written after all.
        std::vector<u8> aucBody = SkinBody(c.xSkin);
        Kelto_TestBytes xHeader;
        u32 uVertices = c.xSkin.uVertices;
        if (std::string(c.szWhat) == "vertices beyond the chunk")
        {
            // The flag says the records are there after all.
            c.xSkin.uFlags = 0;
            c.szReport = "Skin hero has 100000000 vertices";
        }
        // Turns the count into 0x7F7F7F7F, far more entries than the 8 bytes behind it can hold.
        if (std::string(c.szWhat) == "LOD count beyond the chunk")
            std::memset(aucBody.data() + aucBody.size() - 12, 0x7F, 4);
        xHeader.U32(uVertices).S32(c.xSkin.iBones);
        ChunkFileBuilder f;
        f.Chunk("HSKN", xHeader.Get(), aucBody, c.xSkin.uVersion, c.xSkin.uFlags);
        // A good skin behind the refused one: it is found only if the refused chunk was left at
        // its end.
        Skin xAfter;
        xAfter.szName = "after";
        AddSkin(f, xAfter);
        ChunkTestReports xReports;
        EXPECT_TRUE(Load(f));
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Stop();
        EXPECT_EQ(m_xReceiver.Skin("hero"), nullptr);
        EXPECT_NE(m_xReceiver.Skin("after"), nullptr);
        // Otherwise the "after" skin of this case would satisfy the next one.
        m_xReceiver.m_xSkins.clear();
    }
}

TEST_F(HierarchyChunkTest, SkinCompanionsNeedTheirSkin)
{
    ChunkFileBuilder f;
    AddSkin(f, Skin());
    // Section boxes: one short of the skin's two bones.
    f.Chunk("HSBB", {}, Kelto_TestBytes().String("hero").U32(1).Bytes(std::vector<u8>(28, 0)).Get(), 1);
    // Marker points: the second set is refused without a word.
    auto Markers = [](f32 fX, const char* szName) {
        // The body names the skin, then gives a position, a 3 by 3 matrix, the bone and the
        // marker's own name. Elements 0, 4 and 8 are 1, which is the unit matrix.
        Kelto_TestBytes x;
        x.String("hero").F32(fX).F32(0).F32(0);
        for (int i = 0; i < 9; ++i)
            x.F32(i % 4 == 0 ? 1.0f : 0.0f);
        x.S32(1).String(szName);
        return x.Get();
    };
    f.Chunk("HMPT", WordsChunkHierarchy({1}), Markers(1.0f, "gun"));
    f.Chunk("HMPT", WordsChunkHierarchy({1}), Markers(2.0f, "hat"));
    // LOD skins: version 1 reads on; one whose root is missing is refused.
    const std::vector<u8> aucLOD =
        Kelto_TestBytes().String("hero").String("hero_lod1").S32(2).Bytes(std::vector<u8>(144, 0)).F32(20.0f).Get();
    // The version is reported but the chunk is still used. Its two vertices take 144 bytes, 72
    // each as in a skin.
    f.Chunk("HSKL", {}, aucLOD, 1);
    f.Chunk("HSKL", {}, Kelto_TestBytes().String("ghost").String("ghost_lod1").S32(0).F32(20.0f).Get());
    ChunkTestReports xReports;
    EXPECT_TRUE(Load(f));
    const std::string sReports = xReports.Stop();
    EXPECT_TRUE(xReports.Has("Bone count in section BB chunk doesn't match bone count in skin \"hero\".")) << sReports;
    EXPECT_TRUE(xReports.Has("Version<=0"));
    EXPECT_TRUE(xReports.Has("pxRootSkin"));
    EXPECT_FALSE(xReports.Has("didn't read")) << sReports;
    // An empty search text counts all reports: the section boxes, the LOD version and the missing
    // root. The refused second marker set adds none.
    EXPECT_EQ(xReports.Count(""), 3u) << sReports;

    Kelto_Hierarchy* pxSkin = m_xReceiver.Skin("hero");
    ASSERT_NE(pxSkin, nullptr);
    EXPECT_FALSE(pxSkin->m_bHasSectionBoundingBoxes);
    ASSERT_EQ(pxSkin->GetSkeleton().m_axMarkerPoints.size(), 1u);
    EXPECT_EQ(pxSkin->GetSkeleton().m_axMarkerPoints[0].m_uNameHash, Kelto_GetHashID("gun"));
    EXPECT_EQ(pxSkin->GetSkeleton().m_axMarkerPoints[0].m_afPosition[0], 1.0f);
    const Kelto_Hierarchy* pxLOD = pxSkin->GetNextLOD();
    ASSERT_NE(pxLOD, nullptr);
    EXPECT_EQ(pxLOD->GetName(), "hero_lod1");
    EXPECT_EQ(pxLOD->GetPreviousLOD(), pxSkin);
    // The LOD shares the root's skeleton and markers and is chosen from its switch distance on.
    EXPECT_EQ(&pxLOD->GetSkeleton(), &pxSkin->GetSkeleton());
    // Three zones: below the switch distance of 20 the root, from 20 on the LOD, and past the
    // root's cull distance of 50 nothing at all.
    EXPECT_EQ(pxSkin->GetLODSkin(19.0f), pxSkin);
    EXPECT_EQ(pxSkin->GetLODSkin(20.0f), pxLOD);
    EXPECT_EQ(pxSkin->GetLODSkin(51.0f), nullptr);
    // Under the full-detail override the root is taken at any distance.
    Kelto_Screenshot_System::ForceFullDetail(true);
    EXPECT_EQ(pxSkin->GetLODSkin(20.0f), pxSkin);
    EXPECT_EQ(pxSkin->GetLODSkin(51.0f), pxSkin);
    // The override is static and would otherwise reach the tests that follow.
    Kelto_Screenshot_System::ForceFullDetail(false);
    EXPECT_EQ(pxSkin->GetLODSkin(20.0f), pxLOD);
    // The LOD skin is reached through its root and is not registered with the receiver by its own
    // name.
    EXPECT_EQ(m_xReceiver.m_xSkins.size(), 1u);
}

TEST_F(HierarchyChunkTest, SectionBoxesMakeTheSkinsBox)
{
    ChunkFileBuilder f;
    AddSkin(f, Skin());
    Kelto_TestBytes x;
    x.String("hero").U32(2);
    // A box is stored as lowest and highest x, then y, then z, and one word, 28 bytes in all.
    x.F32(-1).F32(1).F32(0).F32(2).F32(-3).F32(3).U32(1);
    // The lowest values lie above the highest, so this box holds nothing. It is reported but keeps
    // its place among the two, and the skin's box still ends at y = 2 from the first one.
    x.F32(1e30f).F32(-1e30f).F32(1e30f).F32(-1e30f).F32(1e30f).F32(-1e30f).U32(1);
    f.Chunk("HSBB", {}, x.Get(), 0);
    ChunkTestReports xReports;
    EXPECT_TRUE(Load(f));
    EXPECT_TRUE(xReports.Has("Section BB data is invalid."));
    const Kelto_Hierarchy* pxSkin = m_xReceiver.Skin("hero");
    ASSERT_TRUE(pxSkin && pxSkin->m_bHasSectionBoundingBoxes);
    EXPECT_EQ(pxSkin->m_axSectionBoundingBoxes.size(), 2u);
    EXPECT_EQ(pxSkin->GetSkinBox().MaxY, 2.0f);
}

TEST_F(HierarchyChunkTest, WithoutTheAnimationSystemBodiesAreReadQuietly)
{
    // Without a receiver there is nowhere to put a skin or animation. The bodies must still be
    // consumed, and companions must not complain that their skin is missing.
    Kelto_Chunk_Hierarchy::SetReceiver(nullptr);
    ChunkFileBuilder f;
    AddSkin(f, Skin());
    f.Chunk("HSKL", {}, Kelto_TestBytes().String("hero").String("hero_lod1").S32(0).F32(20.0f).Get());
    f.Chunk("HSBB", {}, Kelto_TestBytes().String("hero").U32(0).Get(), 1);
    AddAnim(f, Anim());
    f.Chunk("HSND", WordsChunkHierarchy({1}), Kelto_TestBytes().String("walk").S32(3).String("").Get(), 0, 1);
    ChunkTestReports xReports;
    EXPECT_TRUE(Load(f));
    EXPECT_EQ(xReports.Stop(), "");
}

TEST_F(HierarchyChunkTest, OldRotationKeys)
{
    struct Case
    {
        u32 uPacked;
        f32 x, y, z, w;
    };
    // The low 11 bits give w: 0 stands for 0, and both 1024 and 2047 come out as 1, which leaves
    // no length for x, y and z whatever the other bits say. Bits 29 and 30 turn the sign of z and
    // y. With 256 in the 9 bits from bit 11 the direction lies along y.
    const Case axCases[] = {
        {1024u | (5u << 11) | (7u << 20) | (1u << 31), 0, 0, 0, 1},
        {0x7FFu, 0, 0, 0, 1},
        {0u, 0, 0, 1, 0},
        {1u << 29, 0, 0, -1, 0},
        {(1u << 30) | (256u << 11), 0, -1, 0, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uPacked);
        f32 x, y, z, w;
        Kelto_Chunk_Hierarchy_CompressedAnim::UnpackOldRotation(c.uPacked, x, y, z, w);
        EXPECT_NEAR(x, c.x, 1e-3f);
        EXPECT_NEAR(y, c.y, 1e-3f);
        EXPECT_NEAR(z, c.z, 1e-3f);
        EXPECT_NEAR(w, c.w, 1e-3f);
    }
    // Angles beyond a quarter turn stop at 1.5708.
    f32 x, y, z, w;
    Kelto_Chunk_Hierarchy_CompressedAnim::UnpackOldRotation(511u << 20, x, y, z, w);
    EXPECT_FLOAT_EQ(x, std::sin(1.5708f));
    // The limit 1.5708 is a little more than a quarter turn, so z is a tiny negative number and
    // not 0; hence the expected value is computed the same way.
    EXPECT_FLOAT_EQ(z, std::cos(1.5708f));
}

TEST_F(HierarchyChunkTest, AnimationVersionsAndOldForms)
{
    ChunkFileBuilder f;
    Anim xV7;
    xV7.szName = "v7";
    xV7.uVersion = 7;
    xV7.auMarkerDirections = {0, 0};
    AddAnim(f, xV7);
    Anim xV8 = xV7;
    xV8.szName = "v8";
    xV8.uVersion = 8;
    AddAnim(f, xV8);
    // Old tracks of a version-4 animation: a track without keys is all zeros, values above
    // 0xFFFF are reported and truncated, and the keys are repacked.
    Anim xOld;
    xOld.szName = "old";
    xOld.uVersion = 4;
    xOld.uFlags = 0x10; // an extra track, old 16-byte records
    // Track 0 has no keys, so its three 9s must not be taken for an index beyond the end. Track 1
    // is cut to 16 bits: 0x10002 becomes 2 and 0x10001 becomes 1, so it uses keys 1 and 2 of the
    // 3.
    xOld.uRotationKeys = 3;
    xOld.axTracks = {{{0, 9, 9, 9}}, {{0x10002, 1, 0x10001, 0}}};
    xOld.auRotationKeys = {0u, 1u << 29, 1024u};
    AddAnim(f, xOld);
    // A version this reader does not know yet, then a duplicate name: both skipped to their end.
    Anim xNew;
    xNew.szName = "new";
    xNew.uVersion = 12;
    AddAnim(f, xNew);
    Anim xDuplicate;
    xDuplicate.szName = "v8";
    // Differs from the first "v8" by having no positions, which shows below which of the two was
    // kept.
    xDuplicate.uPositionKeys = 0;
    xDuplicate.axTracks = {{{2, 0, 0, 0}}};
    AddAnim(f, xDuplicate);
    f.Chunk("HANM", {}, WordsChunkHierarchy({1, 2, 3}));
    // A plain animation after all the skipped chunks, proof that the file is still in step.
    AddAnim(f, Anim());

    ChunkTestReports xReports;
    EXPECT_TRUE(Load(f));
    const std::string sReports = xReports.Stop();
    EXPECT_TRUE(xReports.Has("too many keyframes")) << sReports;
    EXPECT_EQ(xReports.Count("animation value out of range"), 1u) << sReports;
    EXPECT_TRUE(xReports.Has("Unknown chunk version (12), max version recognised is 11"));
    EXPECT_TRUE(xReports.Has("loading uncompressed anim - no longer supported.\n"));
    EXPECT_FALSE(xReports.Has("didn't read")) << sReports;

    ASSERT_NE(m_xReceiver.Anim("v7"), nullptr);
    // Both markers were stored with direction 0; version 7 replaces that by 6.
    for (const Kelto_HierarchyAnim_SoundMarker& m : m_xReceiver.Anim("v7")->m_axSoundMarkers)
        EXPECT_EQ(m.m_uDirectionFlags, 6u);
    const Kelto_HierarchyAnim* pxV8 = m_xReceiver.Anim("v8");
    ASSERT_NE(pxV8, nullptr);
    EXPECT_EQ(pxV8->m_axSoundMarkers[1].m_uDirectionFlags, 0u);
    EXPECT_EQ(pxV8->m_axSoundMarkers[1].m_fEnd, 0.75f);
    EXPECT_EQ(pxV8->m_uTotalNumberOfCompressedBoneOffsets, 1u); // the first stays
    EXPECT_EQ(pxV8->m_fNormalisedValue, 1.0f);
    EXPECT_EQ(pxV8->m_axFlagRanges[0].m_uDirectionFlags, 2u);
    EXPECT_EQ(m_xReceiver.Anim("v7")->m_axFlagRanges[0].m_uDirectionFlags, 6u);

    const Kelto_HierarchyAnim* pxOld = m_xReceiver.Anim("old");
    ASSERT_NE(pxOld, nullptr);
    ASSERT_EQ(pxOld->m_axTracks.size(), 2u);
    const Kelto_HierarchyAnim_TrackKeys& t0 = pxOld->m_axTracks[0];
    // The values are unsigned, so the sum is zero only when all four are.
    EXPECT_EQ(t0.m_uNumberOfKeyFrames + t0.m_uFirstKeyFrameIndex + t0.m_uNumberOfBoneOffsets + t0.m_uFirstBoneOffsetIndex, 0);
    EXPECT_EQ(pxOld->m_axTracks[1].m_uNumberOfKeyFrames, 2);
    EXPECT_EQ(pxOld->m_axTracks[1].m_uNumberOfBoneOffsets, 1);
    // The old words 0, 1 << 29 and 1024 unpack to the rotations shown in OldRotationKeys and are
    // stored again in the newer packed form.
    EXPECT_EQ(pxOld->m_auRotationKeys[0], Kelto_CompressedQuatF(Kelto_Quat(0, 0, 1, 0)).GetBits());
    EXPECT_EQ(pxOld->m_auRotationKeys[1], Kelto_CompressedQuatF(Kelto_Quat(0, 0, -1, 0)).GetBits());
    EXPECT_EQ(pxOld->m_auRotationKeys[2], Kelto_CompressedQuatF(Kelto_Quat(0, 0, 0, 1)).GetBits());
    EXPECT_TRUE(pxOld->m_bExtraTrack);
    EXPECT_EQ(pxOld->m_fNormalisedValue, 1.0f);

    EXPECT_EQ(m_xReceiver.Anim("new"), nullptr);
    const Kelto_HierarchyAnim* pxWalk = m_xReceiver.Anim("walk");
    ASSERT_NE(pxWalk, nullptr);
    EXPECT_EQ(pxWalk->m_xMetaTags.GetSize(), 2u);
    EXPECT_EQ(pxWalk->m_axSoundMarkers[0].m_uNodeHash, 0x1234u);
    EXPECT_EQ(pxWalk->m_auKeyTimes[1], 1000);
    // v7, v8, old and walk; the version 12 chunk, the duplicate and the uncompressed one add
    // nothing.
    EXPECT_EQ(m_xReceiver.m_xAnims.size(), 4u);
}

TEST_F(HierarchyChunkTest, AnimationTracksBeyondTheirKeysAreRefused)
{
    struct Case
    {
        const char* szWhat;
        Track xTrack;
    };
    // Measured against 2 rotation keys and 1 position. The first track wants keys 1 and 2, the
    // second wants position 1, the third wants two positions, and 0xFFFF is -1 as a signed 16-bit
    // count.
    const Case axCases[] = {
        {"rotation keys past the end", {{2, 1, 1, 0}}},
        {"position keys past the end", {{2, 0, 1, 1}}},
        {"one position per key past the end", {{2, 0, 2, 0}}},
        {"negative position count", {{2, 0, 0xFFFF, 0}}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        // The cases share the name "walk", so one left over would spoil the null check.
        m_xReceiver.m_xAnims.clear();
        Anim a;
        a.axTracks = {c.xTrack};
        ChunkFileBuilder f;
        AddAnim(f, a);
        ChunkTestReports xReports;
        EXPECT_TRUE(Load(f));
        EXPECT_TRUE(xReports.Has("names keys beyond")) << xReports.Stop();
        EXPECT_FALSE(xReports.Has("didn't read"));
        EXPECT_EQ(m_xReceiver.Anim("walk"), nullptr);
    }
    // Counts the chunk cannot hold are refused before anything is sized by them.
    Anim a;
    // At 4 bytes a key this count makes exactly 2^32 bytes, which is 0 in 32-bit arithmetic and
    // would seem to fit. Only this field of the struct is used; building a body from it would
    // write all those keys.
    a.uRotationKeys = 0x40000000;
    ChunkFileBuilder f;
    f.Chunk("HCAN", {}, AnimBody(Anim()), 11, 0x20);
    Anim xLying;
    xLying.szName = "lying";
    std::vector<u8> aucLying = AnimBody(xLying);
    // Byte 16 is the rotation key count, behind the bone count and three floats.
    std::memcpy(aucLying.data() + 16, &a.uRotationKeys, 4);
    f.Chunk("HCAN", {}, aucLying, 11, 0x20);
    m_xReceiver.m_xAnims.clear();
    ChunkTestReports xReports;
    EXPECT_TRUE(Load(f));
    EXPECT_TRUE(xReports.Has("1073741824 rotation")) << xReports.Stop();
    EXPECT_EQ(m_xReceiver.m_xAnims.size(), 1u);
}

TEST(MetaTaggedResourceQueryCache, KeysAndHash)
{
    // Builds a key from pairs of tag hash and kind, in the order given; the order is part of the
    // key.
    auto Key = [](std::initializer_list<std::pair<u32, u32>> axTags, u32 uExtra) {
        Kelto_MetaTag_Query q;
        for (const auto& t : axTags)
            q.axElements[q.uNumElements++] = Kelto_MetaTag_QueryElement(t.first, t.second);
        return Kelto_MetaTaggedResource_QueryCacheKey(q, uExtra);
    };
    const auto a = Key({{1, 4}, {2, 4}}, 7);
    struct Case
    {
        const char* szWhat;
        Kelto_MetaTaggedResource_QueryCacheKey xOther;
        bool bEqual;
    };
    const Case axCases[] = {
        {"same", Key({{1, 4}, {2, 4}}, 7), true},
        {"other extra key", Key({{1, 4}, {2, 4}}, 8), false},
        {"fewer tags", Key({{1, 4}}, 7), false},
        {"tags swapped", Key({{2, 4}, {1, 4}}, 7), false},
        {"other kind", Key({{1, 4}, {2, 1}}, 7), false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        EXPECT_EQ(a == c.xOther, c.bEqual);
        // Equal keys must hash alike. Nothing is asked of different keys, whose hashes may
        // coincide.
        if (c.bEqual)
        {
            EXPECT_EQ(a.GetHash(), c.xOther.GetHash());
        }
    }
    EXPECT_EQ(Kelto_MetaTaggedResource_QueryCacheKey::GetQueryHash(Kelto_MetaTag_Query()), 0u);
    EXPECT_EQ(Key({}, 0).GetHash(), 0u);
    // One tag: the byte hash of its value, the kind's low byte hashed on from the tag hash.
    const u8 ucKind = 4;
    const u32 uValue = Kelto_GetHashID_BytesFromSeed(1, &ucKind, 1);
    // Kind 0x104 has the low byte 4 and so hashes like ucKind. An extra key of 0 adds nothing to
    // the hash, while the 9 below is hashed on as four more bytes.
    EXPECT_EQ(Key({{1, 0x104}}, 0).GetHash(), Kelto_GetHashID_Bytes(&uValue, 4));
    const u32 uExtra = 9;
    EXPECT_EQ(Key({{1, 4}}, 9).GetHash(), Kelto_GetHashID_BytesFromSeed(Kelto_GetHashID_Bytes(&uValue, 4), &uExtra, 4));
}

TEST_F(HierarchyChunkTest, QueryCacheChunks)
{
    // Writes one cache entry: its tags, here a single one of kind 4, the extra key and the hashes
    // of the resources. Cache version 1 has one more word before the extra key, which version 2
    // dropped.
    auto Entry = [](Kelto_TestBytes& x, u32 uCacheVersion, u32 uTag, u32 uExtra, std::vector<u32> auResources) {
        x.U32(1).U32(1).U32(uTag).U32(4);
        if (uCacheVersion == 1)
            x.U32(0xDEAD);
        x.U32(uExtra).U32((u32)auResources.size());
        for (u32 u : auResources)
            x.U32(u);
    };
    ChunkFileBuilder f;
    AddAnim(f, Anim());
    Anim xRun;
    xRun.szName = "run";
    AddAnim(f, xRun);
    const u32 uWalk = Kelto_GetHashID("walk"), uRun = Kelto_GetHashID("run");
    Kelto_TestBytes xV1;
    xV1.U32(1).U32(3);
    // The unknown hash 0xBAD is reported and left out, so the list closes up to run and walk in
    // that order.
    Entry(xV1, 1, 10, 0, {uRun, 0xBAD, uWalk});
    Entry(xV1, 1, 10, 0, {uWalk});      // the same key again: consumed, the first list stays
    // The same tag with another extra key is an entry of its own.
    Entry(xV1, 1, 10, 5, {uWalk});
    f.Chunk("QCHA", {}, xV1.Get(), 1);
    Kelto_TestBytes xV2;
    xV2.U32(2).U32(1);
    Entry(xV2, 2, 11, 0, {uWalk});
    f.Chunk("QCHA", {}, xV2.Get(), 1);
    // The same body again under chunk version 2, which is refused. The chunk header's version and
    // the cache version in the body's first word are checked separately.
    f.Chunk("QCHA", {}, xV2.Get(), 2);
    // Two entries by the count, but the first one's tags leave too little for the second.
    f.Chunk("QCHA", {}, WordsChunkHierarchy({2, 2, 1, 3, 1, 4, 2, 4, 3, 4, 0, 0, 0xFFFF}), 1);
    f.Chunk("QCHA", {}, WordsChunkHierarchy({0, 0}), 1);
    f.Chunk("QCHA", {}, WordsChunkHierarchy({3, 0}), 1);

    ChunkTestReports xReports;
    EXPECT_TRUE(Load(f));
    const std::string sReports = xReports.Stop();
    EXPECT_TRUE(xReports.Has("Failed to find resource 00000BAD when reading data for the mete-tag query-cache."));
    EXPECT_TRUE(xReports.Has("Unexpected chunk-version 2 when reading"));
    EXPECT_TRUE(xReports.Has("This chunk version (0) is no longer supported outside tools"));
    EXPECT_TRUE(xReports.Has("Unknown chunk version (3), max version recognised is 2"));
    EXPECT_TRUE(xReports.Has("Query cache entry 1 of 2 ends before its chunk's data does"));
    EXPECT_FALSE(xReports.Has("didn't read")) << sReports;

    Kelto_MetaTaggedResource_QueryCache& xCache = Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache();
    // Tag 10 with extra key 0, tag 10 with extra key 5, tag 11, and the three-tag entry.
    EXPECT_EQ(xCache.GetSize(), 4u); // the cut-short chunk keeps its first entry
    Kelto_MetaTag_Query q;
    q.uNumElements = 1;
    q.axElements[0] = Kelto_MetaTag_QueryElement(10, 4);
    const Kelto_MetaTaggedResource_QueryCache::ResourceList* pxList =
        xCache.Find(Kelto_MetaTaggedResource_QueryCacheKey(q, 0));
    ASSERT_NE(pxList, nullptr);
    ASSERT_EQ(pxList->GetSize(), 2u);
    // The list holds the receiver's own objects, not copies, and keeps the stored order.
    EXPECT_EQ((*pxList)[0], m_xReceiver.Anim("run"));
    EXPECT_EQ((*pxList)[1], m_xReceiver.Anim("walk"));
}

TEST_F(HierarchyChunkTest, SoundDefinitions)
{
    ChunkFileBuilder f;
    AddSkin(f, Skin());
    Skin xVillain;
    // A second skin without sounds, to receive the chunk with the impossible count.
    xVillain.szName = "villain";
    AddSkin(f, xVillain);
    AddAnim(f, Anim());
    // Version 0: ID and wave name only.
    f.Chunk("HSND", WordsChunkHierarchy({2}), Kelto_TestBytes().String("hero").S32(7).String("").S32(8).String("").Get(), 0, 0);
    // The skin already has its sounds; ID 9 is neither added to them nor put in their place.
    f.Chunk("HSND", WordsChunkHierarchy({1}), Kelto_TestBytes().String("hero").S32(9).String("").Get(), 0, 0);
    // Version 6: the alternative hash comes before the held value.
    Kelto_TestBytes x6;
    x6.String("walk").S32(3).F32(0.5f).F32(2.0f).F32(30.0f).F32(1.25f).U32(0xE1).U32(0xA1).U32(0x44).String("step.wav");
    // The last argument, the chunk flags, is 1 here: the name is then looked up among the
    // animations, with 0 among the skins.
    f.Chunk("HSND", WordsChunkHierarchy({1}), x6.Get(), 6, 1);
    f.Chunk("HSND", WordsChunkHierarchy({1}), Kelto_TestBytes().String("walk").S32(3).String("").Get(), 7, 1);
    f.Chunk("HSND", WordsChunkHierarchy({1}), Kelto_TestBytes().String("nobody").S32(3).String("").Get(), 0, 0);
    f.Chunk("HSND", WordsChunkHierarchy({0x10000000}), Kelto_TestBytes().String("villain").S32(3).String("").Get(), 0, 0);

    ChunkTestReports xReports;
    EXPECT_TRUE(Load(f));
    const std::string sReports = xReports.Stop();
    EXPECT_TRUE(xReports.Has("Anim 'walk' is still using individual wavs for sounds instead of sound events"));
    EXPECT_TRUE(xReports.Has("Unknown chunk version for hierarchy sounds"));
    EXPECT_TRUE(xReports.Has("Failed to find skin for sounds."));
    EXPECT_TRUE(xReports.Has("has 268435456 sound definitions"));
    EXPECT_FALSE(xReports.Has("didn't read")) << sReports;

    const Kelto_Hierarchy* pxSkin = m_xReceiver.Skin("hero");
    ASSERT_EQ(pxSkin->m_axSoundDefinitions.size(), 2u);
    const Kelto_Hierarchy_SoundDefinition& d0 = pxSkin->m_axSoundDefinitions[0];
    EXPECT_EQ(d0.m_iSoundID, 7);
    EXPECT_EQ(pxSkin->m_axSoundDefinitions[1].m_iSoundID, 8);
    // Values that version 0 does not store: level 1, near distance 1, far distance 10 and playback
    // rate 1.
    EXPECT_EQ(d0.m_fWaveLevel, 1.0f);
    EXPECT_EQ(d0.m_fNearDistance, 1.0f);
    EXPECT_EQ(d0.m_fFarDistance, 10.0f);
    EXPECT_EQ(d0.m_fPlaybackRate, 1.0f);
    EXPECT_EQ(d0.m_uSoundHash + d0.m_uSoundEventHash + d0.m_uAlternativeSoundEventHash + d0.m_uHeldEventValue, 0u);

    const Kelto_HierarchyAnim* pxAnim = m_xReceiver.Anim("walk");
    ASSERT_EQ(pxAnim->m_axSoundDefinitions.size(), 1u);
    const Kelto_Hierarchy_SoundDefinition& d6 = pxAnim->m_axSoundDefinitions[0];
    EXPECT_EQ(d6.m_fFarDistance, 30.0f);
    EXPECT_EQ(d6.m_fPlaybackRate, 1.25f);
    EXPECT_EQ(d6.m_uSoundEventHash, 0xE1u);
    EXPECT_EQ(d6.m_uAlternativeSoundEventHash, 0xA1u);
    EXPECT_EQ(d6.m_uHeldEventValue, 0x44u);
    // The wave's name is kept as its hash, not as text.
    EXPECT_EQ(d6.m_uSoundHash, Kelto_GetHashID("step.wav"));
}

TEST(HierarchyBodyParts, StoredFormRoundTrips)
{
    Kelto_Hierarchy_BodyPart_System::Clear();
    Kelto_Hierarchy_BodyPart_Set xSet;
    xSet.m_auSkinHashes = {Kelto_GetHashID("hero"), Kelto_GetHashID("villain")};
    Kelto_Hierarchy_BodyPart_Section xSection;
    xSection.m_iSectionID = 3;
    xSection.m_auNameHashes = {Kelto_GetHashID("head"), Kelto_GetHashID("neck"), Kelto_GetHashID("face")};
    xSection.m_axGroups.resize(2);
    xSection.m_axGroups[0].m_iKeyValue = 1;
    xSection.m_axGroups[0].m_auIndices = {5};
    xSection.m_axGroups[1].m_iKeyValue = 2;
    xSection.m_axGroups[1].m_auIndices = {10, 11, 12, 13};
    xSet.m_axSections.push_back(xSection);
    Kelto_Hierarchy_BodyPart_System::AddSet(xSet);
    // The size is repeated as 80 in the buffer and the loops below, so a change to xSet has to
    // change them too.
    ASSERT_EQ(Kelto_Hierarchy_BodyPart_System::GetDataSize(), 80u);

    std::vector<u8> aucData(80);
    u8* pucCursor = aucData.data();
    // The writer gets no end pointer: the buffer must have room for GetDataSize bytes, and the
    // cursor ends just behind the last one.
    Kelto_Hierarchy_BodyPart_System::WriteData(&pucCursor);
    EXPECT_EQ(pucCursor, aucData.data() + 80);

    {
        ChunkTestReports xReports;
        const u8* pucRead = aucData.data();
        // The set is already there, so the data is reported and not added, but it is still read to
        // its end and counts as a success.
        EXPECT_TRUE(Kelto_Hierarchy_BodyPart_System::ReadData(&pucRead, aucData.data() + 80));
        EXPECT_TRUE(xReports.Has("Hierarchy body part data already exists"));
        EXPECT_EQ(pucRead, aucData.data() + 80);
    }
    EXPECT_EQ(Kelto_Hierarchy_BodyPart_System::GetNumberOfSets(), 1u);
    // Any of a section's names leads to its ID for any skin of the set; an unknown name gives -1.
    EXPECT_EQ(Kelto_Hierarchy_BodyPart_System::GetBodyPartID(Kelto_GetHashID("villain"), "neck"), 3);
    EXPECT_EQ(Kelto_Hierarchy_BodyPart_System::GetBodyPartID(Kelto_GetHashID("villain"), "leg"), -1);
    // A second generator with the same seed foretells the single draw. The four indices run from
    // 10 to 13, so 10 plus the remainder of 4 is the entry picked.
    Kelto_RandomGenerator xExpected(41);
    Kelto_Random::Seed(41);
    EXPECT_EQ(Kelto_Hierarchy_BodyPart_System::GetRandomValue(Kelto_GetHashID("hero"), "face", 2),
              10 + (s32)(xExpected.GetIntU() % 4));
    EXPECT_EQ(Kelto_Hierarchy_BodyPart_System::GetRandomValue(Kelto_GetHashID("hero"), "face", 9), 0);

    // Every cut-short form is refused without reading past the end.
    for (u32 uSize = 0; uSize < 80; ++uSize)
    {
        ChunkTestReports xReports;
        // A copy of exactly uSize bytes, so that a read past the end leaves the allocation instead
        // of landing in the rest of aucData.
        std::vector<u8> aucShort(aucData.begin(), aucData.begin() + uSize);
        const u8* pucRead = aucShort.data();
        EXPECT_FALSE(Kelto_Hierarchy_BodyPart_System::ReadData(&pucRead, aucShort.data() + uSize)) << uSize;
        EXPECT_LE(pucRead, aucShort.data() + uSize);
    }
    Kelto_Hierarchy_BodyPart_System::Clear();
}

TEST_F(HierarchyChunkTest, EveryStoredVersionOfTheGeneratedChunksLoads)
{
    // Loads what the level data writers produce. They write to a stream and not to a
    // ChunkFileBuilder, so the frame is made here: 8 characters of file mark, the chunk or chunks,
    // and four zero words that end the file. The writer is a plain function pointer, so the
    // lambdas passed in cannot capture anything.
    auto LoadWritten = [&](void (*pfnWrite)(Kelto_Chunk_Stream&, u32), u32 uVersion) {
        Kelto_Chunk_Memory_Stream xFile(256, true);
        xFile.Write(8, "Kelto   ");
        pfnWrite(xFile, uVersion);
        xFile << 0u << 0u << 0u << 0u;
        const std::vector<u8> auc(xFile.GetBuffer(), xFile.GetBuffer() + xFile.GetPosition());
        m_sPath = m_xFolder.Write("written.klt", auc);
        return Kelto_Chunk_LoadFile(m_sPath.c_str());
    };
    for (u32 uVersion = 4; uVersion <= 14; ++uVersion)
    {
        SCOPED_TRACE(uVersion);
        // Emptied so that the skin found below comes from this version and not from the one
        // before.
        m_xReceiver.m_xSkins.clear();
        ChunkTestReports xReports;
        EXPECT_TRUE(LoadWritten([](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteSkinChunk(s, "Soldier", v); },
                                uVersion));
        EXPECT_EQ(xReports.Count(""), 0u) << xReports.Stop();
        ASSERT_NE(m_xReceiver.Skin("Soldier"), nullptr);
        EXPECT_EQ(m_xReceiver.Skin("Soldier")->GetNumberOfBones(), 2);
    }
    for (u32 uVersion = 0; uVersion <= 11; ++uVersion)
    {
        SCOPED_TRACE(uVersion);
        m_xReceiver.m_xAnims.clear();
        ChunkTestReports xReports;
        EXPECT_TRUE(LoadWritten(
            [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteCompressedAnimChunk(s, "Walk", v); }, uVersion));
        EXPECT_EQ(xReports.Count(""), 0u) << xReports.Stop();
        ASSERT_NE(m_xReceiver.Anim("Walk"), nullptr);
        // The last key's time is the top of the 16-bit range.
        EXPECT_EQ(m_xReceiver.Anim("Walk")->m_auKeyTimes[1], 65535);
    }
    // The level's set, with the receiver: everything is kept and nothing is reported.
    m_xReceiver.m_xSkins.clear();
    m_xReceiver.m_xAnims.clear();
    // A level loaded by an earlier test leaves its ragdoll descriptions, which would make this set's a duplicate.
    Kelto_Physics_Ragdoll_Description::DestroyAll();
    ChunkTestReports xReports;
    // This writer puts out the whole set and has no version to choose, so the 0 is ignored.
    EXPECT_TRUE(LoadWritten([](Kelto_Chunk_Stream& s, u32) { Talmor_LevelData_WriteAnimationChunks(s); }, 0));
    EXPECT_EQ(xReports.Count(""), 0u) << xReports.Stop();
    const Kelto_Hierarchy* pxSkin = m_xReceiver.Skin(TALMOR_LEVELDATA_SKIN);
    ASSERT_NE(pxSkin, nullptr);
    EXPECT_NE(pxSkin->GetNextLOD(), nullptr);
    EXPECT_EQ(pxSkin->GetSkeleton().m_axMarkerPoints.size(), 1u);
    EXPECT_TRUE(pxSkin->m_bHasSectionBoundingBoxes);
    ASSERT_NE(m_xReceiver.Anim(TALMOR_LEVELDATA_ANIMATION), nullptr);
    EXPECT_EQ(m_xReceiver.Anim(TALMOR_LEVELDATA_ANIMATION)->m_axSoundDefinitions.size(), 1u);
    EXPECT_EQ(Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().GetSize(), 1u);
    // The descriptions are static and would be duplicates for a later test that loads the same
    // set.
    Kelto_Physics_Ragdoll_Description::DestroyAll();
}
