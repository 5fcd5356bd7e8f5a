/*
 * Builds small chunk files, loads them through Kelto_Chunk_LoadFile and checks both what the
 * readers deliver and what they report. Compound animations, IK templates and faces are loaded
 * first with no receiver installed and then with a recording double, so both paths of those
 * readers are covered. The receivers are static pointers to locals of a test, which is why the
 * fixture's TearDown resets them. A report capture has to exist before the load whose reports it
 * is to hold.
 */
#include "kelto/independent/chunksystem/kelto_chunk_compoundanimation.h"

#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kelto/independent/animation/ik/kelto_animation_ik_template.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_description.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"
#include "tests/kelto/independent/chunksystem/chunk_test_reports.h"
#include "tests/kelto/independent/physics/kelto_physics_ragdoll_test_support.h"

namespace
{

// Each word becomes 4 bytes of chunk body, so Words({0x1234, 2, 0xC0FFEE, 8, 1, 2}) is a 24-byte
// body: four words before the data, then 8 bytes of data.
std::vector<u8> Words(std::initializer_list<u32> au)
{
    Kelto_TestBytes x;
    for (u32 u : au)
        x.U32(u);
    return x.Get();
}

// A compound animation whose data is a fixed number of bytes.
class TestCompound : public Kelto_CompoundAnimation
{
public:
    explicit TestCompound(u32 uBytes) : m_uBytes(uBytes) {}
    u32 GetClassHashID() const override { return 0xC0FFEE; }
    u32 GetAnimationHashID() const override { return 0; }
    bool ReservedOperation(void*) override { return false; }
    // Succeeds only when the full size could be stepped over, so a size beyond the stream's end
    // gives false.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override { return xStream.SkipBytes(m_uBytes) == m_uBytes; }
    // Byte u holds the low 8 bits of its own index, which lets the writer test recognise the last
    // byte by its value.
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override
    {
        for (u32 u = 0; u < m_uBytes; ++u)
            xStream << (u8)u;
        return true;
    }
    u32 m_uBytes;
};

// Stands in for the animation system behind the CPAN and QCCA chunks. The map owns the objects;
// the pointers handed out stay valid only while their entry is neither replaced nor destroyed with
// the system.
class TestCompoundSystem : public Kelto_Chunk_CompoundAnimation_Receiver
{
public:
    Kelto_CompoundAnimation* CreateFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uResourceHash) override
    {
        u32 uVersion = 0, uClass = 0, uSize = 0;
        // The resource hash was read by the caller and comes in as an argument, so the stream
        // stands at the second body word: version, class, size, then the data.
        xStream >> uVersion >> uClass >> uSize;
        TestCompound* pxNew = new TestCompound(uSize);
        pxNew->ReadFromChunkStream(xStream);
        // A second object under the same hash destroys the first one here.
        m_xObjects[uResourceHash].reset(pxNew);
        return pxNew;
    }
    Kelto_CompoundAnimation* FindCompoundAnimation(u32 uResourceHash) override
    {
        auto it = m_xObjects.find(uResourceHash);
        return it == m_xObjects.end() ? nullptr : it->second.get();
    }
    std::map<u32, std::unique_ptr<Kelto_CompoundAnimation>> m_xObjects;
};

// Records one value per template name. It does not refuse a name it already has, so a reader that
// failed to ask HasTemplate first would show up as an overwritten value.
class TestIKSystem : public Kelto_Chunk_IK_Receiver
{
public:
    bool HasTemplate(u32 uNameHash) override { return m_xTemplates.count(uNameHash) != 0; }
    bool CreateAndReadTemplate(const char* szName, Kelto_Chunk_Stream& xStream) override
    {
        u32 uValue = 0;
        xStream >> uValue;
        // Stored under the hash of the name, because HasTemplate is asked by hash and not by
        // string.
        m_xTemplates[Kelto_GetHashID(szName)] = uValue;
        return true;
    }
    std::map<u32, u32> m_xTemplates;
};

// Takes the data of both FACE and FAAN chunks, one word each. A later chunk with the same hash
// replaces the value, so the maps show the last one read.
class TestFaces : public Kelto_Chunk_FacialAnimation_Receiver
{
public:
    void ReadFace(u32 uHash, Kelto_Chunk_Stream& xStream) override
    {
        u32 u = 0;
        xStream >> u;
        m_xFaces[uHash] = u;
    }
    void ReadFaceAnimation(u32 uHash, Kelto_Chunk_Stream& xStream) override
    {
        u32 u = 0;
        xStream >> u;
        m_xAnimations[uHash] = u;
    }
    std::map<u32, u32> m_xFaces;
    std::map<u32, u32> m_xAnimations;
};

class AnimationObjectChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    // Runs after the test body, when its local receivers are already gone; the static pointers to
    // them must be cleared before another test loads a file.
    void TearDown() override
    {
        Kelto_Chunk_CompoundAnimation::SetReceiver(nullptr);
        Kelto_Chunk_IK_Template::SetReceiver(nullptr);
        Kelto_Chunk_FacialAnimation_Face::SetReceiver(nullptr);
        // The cached lists hold pointers to animations that the test's own system owned, so they
        // must not outlive the test.
        Kelto_MetaTaggedResource_QueryCache::GetCompoundAnimationCache().Clear();
        Kelto_Physics_Ragdoll_Description::DestroyAll();
        Kelto_Animation_IK_TemplateSystem::Shutdown();
        Kelto_FileAccess::Shutdown();
    }
    // Ends the builder's file before taking its bytes, so a builder is filled completely first and
    // loaded once. The path is the same for each load of a test.
    bool Load(ChunkFileBuilder& rxFile)
    {
        rxFile.End();
        m_sPath = m_xFolder.Write("objects.klt", rxFile.Bytes());
        return Kelto_Chunk_LoadFile(m_sPath.c_str());
    }
    ScratchFolder m_xFolder;
    std::string m_sPath;
};

} // namespace

TEST_F(AnimationObjectChunkTest, CompoundAnimationsWithoutTheirSystem)
{
    ChunkFileBuilder f;
    // The high half of the version word is not looked at; the object is stepped over by its size.
    f.Chunk("CPAN", {}, Words({0x1234, 2, 0xC0FFEE, 8, 1, 2}), 0x00020001);
    // This body stops after the class word, 12 bytes in, and has no size word.
    f.Chunk("CPAN", {}, Words({0x1235, 2, 0}), 1);
    // The object's own version word is 1 here, where the other objects have 2; the chunk's version
    // is still the accepted 1.
    f.Chunk("CPAN", {}, Words({0x1236, 1, 0xC0FFEE, 5}), 1);
    f.Chunk("CPAN", {}, Words({0x1237, 2, 0xC0FFEE, 8, 1, 2}), 2);
    // The size word claims 99 bytes, but the two words behind it give only 8.
    f.Chunk("CPAN", {}, Words({0x1238, 2, 0xC0FFEE, 99, 1, 2}), 1);
    // Unlike the CPAN reader, this one compares the whole version word: 0x00010001 is the 65537 of
    // the expected report, although its low half is 1.
    f.Chunk("QCCA", {}, Words({2, 0}), 0x00010001);
    f.Chunk("QCCA", {}, Words({2, 1, 1, 1, 7, 4, 0, 1, 0x1234}), 1);
    ChunkTestReports xReports;
    EXPECT_TRUE(Load(f));
    const std::string sReports = xReports.Stop();
    EXPECT_TRUE(xReports.Has("Failed to create a compound-animation from the specified chunk-stream.")) << sReports;
    EXPECT_TRUE(xReports.Has("Unknown chunk version 2 for Kelto_Chunk_CompoundAnimation"));
    EXPECT_TRUE(xReports.Has("claims 99 bytes but only 8 are left"));
    EXPECT_TRUE(xReports.Has(
        "Unexpected chunk-version 65537 when reading \"Kelto_Chunk_MetaTaggedResource_QueryCache_CompoundAnimation\""));
    // The loader uses these words when a reader leaves part of a body unread, so neither the
    // objects stepped over nor the refused ones may cause them.
    EXPECT_FALSE(xReports.Has("didn't read")) << sReports;
    // Nothing to resolve the hashes yet: nothing cached, nothing reported missing.
    EXPECT_FALSE(xReports.Has("Failed to find resource"));
    EXPECT_EQ(Kelto_MetaTaggedResource_QueryCache::GetCompoundAnimationCache().GetSize(), 0u);
}

TEST_F(AnimationObjectChunkTest, CompoundAnimationsReachTheirSystem)
{
    TestCompoundSystem xSystem;
    Kelto_Chunk_CompoundAnimation::SetReceiver(&xSystem);
    ChunkFileBuilder f;
    f.Chunk("CPAN", {}, Words({0x1234, 2, 0xC0FFEE, 8, 1, 2}), 0x00020001);
    // The tail of this body is what the lookup below depends on: the element (7, 4), the key's
    // second value 0, a count of 2 and then the two resource hashes.
    f.Chunk("QCCA", {}, Words({2, 1, 1, 1, 7, 4, 0, 2, 0x1234, 0x999}), 1);
    ChunkTestReports xReports;
    EXPECT_TRUE(Load(f));
    // 0x999 names no animation in the system. It is reported and left out, so the list ends up
    // with one entry instead of two.
    EXPECT_TRUE(xReports.Has("Failed to find resource 00000999"));
    ASSERT_NE(xSystem.FindCompoundAnimation(0x1234), nullptr);
    Kelto_MetaTag_Query q;
    q.uNumElements = 1;
    // The key has to match the stored query exactly: one element (7, 4), with 0 as the key's
    // second value.
    q.axElements[0] = Kelto_MetaTag_QueryElement(7, 4);
    const Kelto_MetaTaggedResource_QueryCache::ResourceList* pxList =
        Kelto_MetaTaggedResource_QueryCache::GetCompoundAnimationCache().Find(Kelto_MetaTaggedResource_QueryCacheKey(q, 0));
    ASSERT_TRUE(pxList && pxList->GetSize() == 1);
    EXPECT_EQ((*pxList)[0], xSystem.FindCompoundAnimation(0x1234));
}

TEST_F(AnimationObjectChunkTest, CompoundAnimationWriter)
{
    TestCompoundSystem xSystem;
    xSystem.m_xObjects[0x77].reset(new TestCompound(40));
    Kelto_Chunk_CompoundAnimation::SetReceiver(&xSystem);
    Kelto_Chunk_Memory_Stream xStream(16, true);
    Kelto_Chunk_CompoundAnimation::Write(0x77, xStream);
    // The 16-byte chunk header, then hash, version, class and size at 4 bytes each, then 40 data
    // bytes: 72 in all, which is also the size word in the header.
    ASSERT_EQ(xStream.GetPosition(), 16u + 4 + 4 + 4 + 4 + 40);
    const u8* puc = xStream.GetBuffer();
    u32 au[8];
    std::memcpy(au, puc, sizeof(au));
    EXPECT_EQ(au[0], KELTO_CHUNK_ID('C', 'P', 'A', 'N'));
    EXPECT_EQ(au[1], 72u);
    EXPECT_EQ(au[2], 1u);
    EXPECT_EQ(au[4], 0x77u);
    EXPECT_EQ(au[5], 2u);
    EXPECT_EQ(au[6], 0xC0FFEEu);
    EXPECT_EQ(au[7], 40u);
    // The data starts at byte 32, after the 16 header bytes and four words, so its last byte is at
    // 32 + 39 and holds 39.
    EXPECT_EQ(puc[32 + 39], 39);

    // A missing animation still makes its chunk, with nothing in it.
    ChunkTestReports xReports;
    Kelto_Chunk_Memory_Stream xEmpty(16, true);
    Kelto_Chunk_CompoundAnimation::Write(0x78, xEmpty);
    EXPECT_TRUE(xReports.Has("Failed to find compound-animation 00000078 to write."));
    EXPECT_EQ(xEmpty.GetPosition(), 16u);
}

TEST_F(AnimationObjectChunkTest, MetaTagLibraryVersionWord)
{
    Kelto_MetaTag_Library& xLibrary = Kelto_MetaTag_Library::GetGlobal();
    xLibrary.Clear();
    // One tag is put in beforehand so that a refused chunk (size stays 1) can be told from one
    // that was read (size becomes 0).
    xLibrary.AddTag(1, Kelto_MetaTag("kept", 0, 0));
    ChunkFileBuilder f;
    f.Chunk("META", {}, Words({1, 1, 0}), 2);
    ChunkTestReports xReports;
    EXPECT_TRUE(Load(f));
    EXPECT_TRUE(xReports.Has("unhandled chunk version (2)"));
    EXPECT_EQ(xLibrary.GetSize(), 1u);

    ChunkFileBuilder g;
    // Only the low half of the version word counts: 0x00010001 passes as version 1, and the
    // library it holds replaces the tag kept so far with nothing.
    g.Chunk("META", {}, Words({1, 1, 0}), 0x00010001);
    ChunkTestReports xMore;
    EXPECT_TRUE(Load(g));
    EXPECT_EQ(xMore.Stop(), "");
    EXPECT_EQ(xLibrary.GetSize(), 0u);
    // The library is global and outlives this test, so its ancestor table is rebuilt to go with
    // the contents the load left.
    xLibrary.RebuildAncestorsTable();
}

TEST_F(AnimationObjectChunkTest, IKTemplates)
{
    ChunkFileBuilder f;
    // Two different versions are checked: the chunk header's, wrong here, and the signed word
    // after the name, wrong for "leg" below. Each has its own report text.
    f.Chunk("IKTM", {}, Kelto_TestBytes().String("arm").S32(0).U32(3).U32(0).Get(), 1);
    f.Chunk("IKTM", {}, Kelto_TestBytes().String("arm").S32(0).U32(3).U32(0).Get(), 0);
    f.Chunk("IKTM", {}, Kelto_TestBytes().String("leg").S32(1).U32(3).U32(0).Get(), 0);
    f.Chunk("IKTM", {}, Kelto_TestBytes().String("tail").S32(0).U32(3).U32(1).S32(2).Get(), 0);
    ChunkTestReports xReports;
    EXPECT_TRUE(Load(f));
    const std::string sReports = xReports.Stop();
    EXPECT_TRUE(xReports.Has("Unknown chunk version 1 for IK Template"));
    EXPECT_TRUE(xReports.Has("Unrecognised chunk version 1 for IK template"));
    EXPECT_FALSE(xReports.Has("didn't read")) << sReports;

    TestIKSystem xSystem;
    Kelto_Chunk_IK_Template::SetReceiver(&xSystem);
    ChunkFileBuilder g;
    // With a receiver installed the chunk reader takes the name and leaves the rest of the body to
    // the receiver, here a single word.
    g.Chunk("IKTM", {}, Kelto_TestBytes().String("arm").U32(3).Get(), 0);
    g.Chunk("IKTM", {}, Kelto_TestBytes().String("arm").U32(4).Get(), 0);
    EXPECT_TRUE(Load(g));
    ASSERT_EQ(xSystem.m_xTemplates.size(), 1u);
    // The first "arm" wins. Had the second been created too, the double would hold 4.
    EXPECT_EQ(xSystem.m_xTemplates[Kelto_GetHashID("arm")], 3u);
}

TEST_F(AnimationObjectChunkTest, RagdollDescriptions)
{
    // Starts from an empty registry, because the count at the end covers all registered
    // descriptions.
    Kelto_Physics_Ragdoll_Description::DestroyAll();
    const Kelto_TestBytes xBody = Kelto_TestRagdollBody(Kelto_TestRagdollSpec());
    auto Ragdoll = [&](const char* szName) { return Kelto_TestBytes().String(szName).Bytes(xBody.Get()).Get(); };
    ChunkFileBuilder f;
    f.Chunk("RAGD", {}, Ragdoll("soldier"), 19);
    f.Chunk("RAGD", {}, Ragdoll("newer"), 20);
    // Same name as the first chunk: the creation fails with a report, and the description already
    // registered keeps its bones and joints.
    f.Chunk("RAGD", {}, Ragdoll("soldier"), 19);
    // A body its description refuses still counts as read: the description stays, empty.
    f.Chunk("RAGD", {}, Kelto_TestBytes().String("broken").U32(1000).Get(), 19);
    ChunkTestReports xReports;
    EXPECT_TRUE(Load(f));
    EXPECT_TRUE(xReports.Has("Unknown chunk version 20 for Kelto_Chunk_RagdollDescription"));
    EXPECT_TRUE(xReports.Has("Failed to create new ragdoll description. Name 'soldier' already in use?"));
    const Kelto_Physics_Ragdoll_Description* pxSoldier =
        Kelto_Physics_Ragdoll_Description::FindByHashID(Kelto_GetHashID("soldier"));
    ASSERT_NE(pxSoldier, nullptr);
    EXPECT_EQ(pxSoldier->GetNumBones(), 3u);
    EXPECT_EQ(pxSoldier->GetNumJoints(), 2u);
    EXPECT_EQ(Kelto_Physics_Ragdoll_Description::FindByHashID(Kelto_GetHashID("newer")), nullptr);
    const Kelto_Physics_Ragdoll_Description* pxBroken =
        Kelto_Physics_Ragdoll_Description::FindByHashID(Kelto_GetHashID("broken"));
    ASSERT_NE(pxBroken, nullptr);
    EXPECT_EQ(pxBroken->GetNumBones(), 0u);
    // "soldier" and the empty "broken" remain; the version 20 chunk and the repeated name added
    // nothing.
    EXPECT_EQ(Kelto_Physics_Ragdoll_Description::GetNumRegistered(), 2u);
}

TEST_F(AnimationObjectChunkTest, FacesAndTheAnimationTable)
{
    ChunkFileBuilder f;
    // Version 1 is the one accepted for faces and face animations, so this chunk is one too high
    // and the next one too low.
    f.Chunk("FACE", {}, Words({0xF1, 5}), 2);
    f.Chunk("FAAN", {}, Words({0xF2, 6}), 0);
    f.Chunk("FACE", {}, Words({0xF1, 5}), 1);
    f.Chunk("ATBL", Words({1, 2}), Words({3, 4, 5}));
    f.Chunk("META", {}, Words({1, 1, 0}), 1);
    ChunkTestReports xReports;
    EXPECT_TRUE(Load(f));
    const std::string sReports = xReports.Stop();
    EXPECT_TRUE(xReports.Has("Unexpected chunk-version found for this Tools facial-animation face."));
    EXPECT_TRUE(xReports.Has("Unexpected chunk-version found for this Tools facial-animation face-animation."));
    EXPECT_TRUE(xReports.Has("Anim table not supported"));
    // The two wrong versions and the animation table make three. The valid FACE chunk finds no
    // receiver and the META chunk loads, both without a report.
    EXPECT_EQ(xReports.Count(""), 3u) << sReports;

    TestFaces xFaces;
    // One receiver, set through the face chunk's class, serves the FAAN chunks as well.
    Kelto_Chunk_FacialAnimation_Face::SetReceiver(&xFaces);
    ChunkFileBuilder g;
    g.Chunk("FACE", {}, Words({0xF1, 5}), 1);
    g.Chunk("FAAN", {}, Words({0xF2, 6}), 1);
    g.Chunk("FACE", {}, Words({0xF1, 7}), 1);
    EXPECT_TRUE(Load(g));
    // Both FACE chunks have hash 0xF1, and both reach the receiver in file order, so 7 replaces 5.
    EXPECT_EQ(xFaces.m_xFaces[0xF1], 7u);
    EXPECT_EQ(xFaces.m_xAnimations[0xF2], 6u);
    // The META chunk of the first file changed the global tag library, so its derived table is
    // rebuilt before the test ends.
    Kelto_MetaTag_Library::GetGlobal().RebuildAncestorsTable();
}
