/*
 * Writes texture chunks (names, flags, animations, tiles, streaming entries, volume textures) and
 * an occlusion mesh chunk to a scratch file, loads it and checks what reaches the installed
 * doubles. The texture double numbers textures from 100 and the material double numbers materials
 * from 1000, so a mixed-up ID shows at once. In old versions a names chunk has to come before its
 * flags chunk, because the names create the materials that the flags go to. Doubles and the
 * fixture's capture keep their state over several loads in one test, and some expected values
 * count on that.
 */
#include "kelto/independent/chunksystem/kelto_chunk_texture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_material.h"
#include "kelto/independent/chunksystem/kelto_chunk_occlusionmesh.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"

namespace
{

// Texture names load as 100 upward; original index i converts to 100 + i.
class TextureTargetDouble : public Kelto_Chunk_TextureTarget, public Kelto_Chunk_TextureAnimationStore
{
public:
    // The initialiser runs before the body, so the earlier animation store is noted before this
    // one replaces it, and the destructor puts it back. The texture target is simply left null.
    TextureTargetDouble() : m_pxPreviousStore(Kelto_Chunk_TextureAnimationStore::GetInstance())
    {
        Kelto_Chunk_TextureTarget::Install(this);
        Kelto_Chunk_TextureAnimationStore::Install(this);
    }
    ~TextureTargetDouble() override
    {
        Kelto_Chunk_TextureTarget::Install(nullptr);
        Kelto_Chunk_TextureAnimationStore::Install(m_pxPreviousStore);
    }
    Kelto_Chunk_TextureAnimationStore* m_pxPreviousStore;
    // Starts the list afresh: every entry becomes -1 and those of an earlier chunk are lost. This
    // must precede LoadTextureWithConversion, whose at() throws for an index beyond the list.
    void MakeConversionList(u32 uEntries) override { m_aiConversion.assign(uEntries, -1); }
    s32 GetCurrentGroup() override { return 3; }
    s32 LoadTextureWithConversion(const char* szName, u32 uIndex, s32 iGroup) override
    {
        EXPECT_EQ(iGroup, 3);
        m_asLoaded.push_back(szName);
        // The ID follows the number of names in m_asLoaded, not the index within the chunk: after
        // three names, the first of the next chunk gets 103 at index 0.
        m_aiConversion.at(uIndex) = 100 + (s32)m_asLoaded.size() - 1;
        return m_aiConversion.at(uIndex);
    }
    // Numbers from 10 on name no texture.
    s32 ConvertOriginalIndex(s32 iTextureIndex) override { return iTextureIndex < 10 ? 100 + iTextureIndex : -1; }
    // Reading through operator[] adds a zero entry for an unknown ID. So a count() of 0 in the
    // tests shows that a texture's flags were neither set nor even asked for.
    u32 GetTextureFlags(s32 iTextureID) override { return m_xFlags[iTextureID]; }
    void SetTextureFlags(s32 iTextureID, u32 uFlags) override { m_xFlags[iTextureID] = uFlags; }
    // Knows a single texture, by the hash of its name without extension; any other hash gives -1.
    s32 GetTextureIndex(u32 uHash) override { return uHash == Kelto_GetHashID_NoExtension("atlas.tga") ? 33 : -1; }
    void SetStreamingFileName(const char* szName) override { m_sStreamingFile = szName; }
    // Has to come before SetStreamingEntry, whose at() throws beyond this count. The same count
    // again keeps the entries, and a second chunk then overwrites them one by one.
    void SetWorldTextureCount(u32 uCount) override { m_axStreaming.resize(uCount); }
    bool SetStreamingEntry(u32 uIndex, u32 uHash, u32 uPlatformWord, u32 uSize, u32 uPlatformWord2) override
    {
        m_axStreaming.at(uIndex) = {uHash, uPlatformWord, uSize, uPlatformWord2};
        return true;
    }
    const char* FindTextureAnimation(u32 uHash) override
    {
        // Giving back the stored name, not just a yes or no, lets a repeated animation be told
        // from a different one with the same hash.
        const auto it = m_xAnimations.find(uHash);
        return it == m_xAnimations.end() ? nullptr : it->second.c_str();
    }
    void AddTextureAnimation(u32 uHash, std::unique_ptr<Kelto_TextureAnimation>& rpxAnimation) override
    {
        // The name is copied before the move, since rpxAnimation is null afterwards.
        m_xAnimations[uHash] = rpxAnimation->m_xName.GetString();
        m_apxAnimations.push_back(std::move(rpxAnimation));
    }
    void AddTile(const Kelto_TiledTexture& rxTile) override { m_axTiles.push_back(rxTile); }

    std::vector<s32> m_aiConversion;
    std::vector<std::string> m_asLoaded;
    std::map<s32, u32> m_xFlags;
    std::string m_sStreamingFile;
    struct StreamingEntry
    {
        u32 uHash, uPlatformWord, uSize, uPlatformWord2;
    };
    std::vector<StreamingEntry> m_axStreaming;
    std::map<u32, std::string> m_xAnimations;
    std::vector<std::unique_ptr<Kelto_TextureAnimation>> m_apxAnimations;
    std::vector<Kelto_TiledTexture> m_axTiles;
};

// Materials 1000 upward, one for each original index.
class MaterialsDouble : public Kelto_Chunk_MaterialSystem
{
public:
    MaterialsDouble() { Install(this); }
    ~MaterialsDouble() override { Install(nullptr); }
    void SetConversionListSize(s32 iLength) override { m_aiConversion.assign((size_t)iLength, -1); }
    // A fixed number that does not fall as materials are created.
    u32 GetFreeMaterialCount() override { return 100; }
    u32 GetUsedMaterialCount() override { return (u32)m_axMaterials.size(); }
    s32 CreateMaterialForOriginalIndex(s32 iOriginalIndex) override
    {
        // Growing the vector can move its elements, so a pointer from GetMaterial is good only
        // until the next creation. The size is taken after the growth, so the first ID is 1000 + 1
        // - 1 = 1000.
        m_axMaterials.emplace_back();
        return m_aiConversion.at((size_t)iOriginalIndex) = 1000 + (s32)m_axMaterials.size() - 1;
    }
    Kelto_Material* GetMaterial(s32 iMaterialID) override
    {
        const s32 i = iMaterialID - 1000;
        return i >= 0 && i < (s32)m_axMaterials.size() ? &m_axMaterials[(size_t)i] : nullptr;
    }
    s32 GetMaterialIDForOriginalIndex(s32 iOriginalIndex) override
    {
        // Gives -1 both for an index outside the list and for one that has no material yet.
        return iOriginalIndex >= 0 && iOriginalIndex < (s32)m_aiConversion.size() ? m_aiConversion[(size_t)iOriginalIndex]
                                                                                   : -1;
    }
    s32 ConvertOriginalIndex(s32 iTextureIndex) override { return iTextureIndex; }

    std::vector<s32> m_aiConversion;
    std::vector<Kelto_Material> m_axMaterials;
};

// Reads four characters without looking at the length, so the text must have at least four.
u32 CodeChunkTexture(const char* sz)
{
    return KELTO_CHUNK_ID(sz[0], sz[1], sz[2], sz[3]);
}

void WriteNames(Kelto_Chunk_Stream& s, u32 v, const std::vector<const char*>& aszNames)
{
    s.BeginChunk(CodeChunkTexture("TEXT"), v, 0);
    s << (s32)aszNames.size();
    for (const char* sz : aszNames)
        s << Kelto_String(sz);
    s.EndChunk();
}

// The words carry no texture numbers: a word's position is the original index it applies to.
void WriteFlags(Kelto_Chunk_Stream& s, u32 v, const std::vector<u32>& auFlags)
{
    s.BeginChunk(CodeChunkTexture("TXFL"), v, 0);
    s << (s32)auFlags.size();
    for (u32 u : auFlags)
        s << u;
    s.EndChunk();
}

// Writes one sequence of uFrames frames. Version 1 adds two words to each frame and version 3 a
// second string after the name. Frame 1 gets a U offset of 0.25 and a start of 0.5, values the
// test can tell from frame 0's zeros.
void WriteAnimation(Kelto_Chunk_Stream& s, u32 v, const char* szName, u32 uFrames = 2)
{
    s.BeginChunk(CodeChunkTexture("TXAN"), v, 0);
    s << Kelto_String(szName);
    if (v >= 3)
        s << Kelto_String("dropped");
    s << 1u << 4.0f << Kelto_TextureAnimation_Sequence::FLAG_LOOP << uFrames;
    for (u32 u = 0; u < uFrames; ++u)
    {
        s << 0.25f * (float)u << 0.5f << 0.5f * (float)u;
        if (v >= 1)
            s << 7u << 8u;
    }
    s.EndChunk();
}

// Writes two tiles of one atlas. From version 2 the atlas hash and a key for each tile are stored
// too; before that both are expected to be worked out from the names.
void WriteTiles(Kelto_Chunk_Stream& s, u32 v, float fWidth, float fHeight)
{
    s.BeginChunk(CodeChunkTexture("TTXT"), v, 0);
    s << (s32)2 << Kelto_String("atlas.tga");
    if (v >= 2)
        s << Kelto_GetHashID_NoExtension("atlas.tga");
    for (u32 u = 0; u < 2; ++u)
    {
        s << 0.0f << 0.0f << 1.0f << 1.0f << fWidth << fHeight;
        s << Kelto_String(u == 0 ? "First" : "Second");
        // Keys 0x700 and 0x701 are unrelated to the tile names, so a key hashed from the name in
        // these versions would be noticed.
        if (v >= 2)
            s << 0x700u + u;
    }
    s.EndChunk();
}

// Both doubles install themselves as members, before SetUp runs, and are new for each test.
class TextureChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite) { return LoadWrittenChunkFile(m_xFolder, fnWrite); }

    ScratchFolder m_xFolder;
    TextureTargetDouble m_xTextures;
    MaterialsDouble m_xMaterials;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

TEST_F(TextureChunkTest, NamesAreRegisteredAndOldFilesGiveEachTextureAMaterial)
{
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) { WriteNames(s, 2, {"a.tga", "b.tga", "c.tga"}); }));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    EXPECT_EQ(m_xTextures.m_asLoaded, (std::vector<std::string>{"a.tga", "b.tga", "c.tga"}));
    EXPECT_EQ(m_xTextures.m_aiConversion, (std::vector<s32>{100, 101, 102}));
    ASSERT_EQ(m_xMaterials.m_axMaterials.size(), 3u);
    // Each material must refer to the converted ID, 100 + u, and not to the original index u. Only
    // the first texture slot is filled.
    for (u32 u = 0; u < 3; ++u)
    {
        EXPECT_EQ(m_xMaterials.m_axMaterials[u].m_aiTextures[0], (s32)(100 + u));
        EXPECT_EQ(m_xMaterials.m_axMaterials[u].m_aiTextures[1], -1);
    }
    // Version 3 makes no materials; a second chunk replaces the conversion list.
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) { WriteNames(s, 3, {"d.tga"}); }));
    // Still the three materials of the first load: the double is not reset in between, so a fourth
    // would have come from version 3.
    EXPECT_EQ(m_xMaterials.m_axMaterials.size(), 3u);
    EXPECT_EQ(m_xTextures.m_aiConversion, (std::vector<s32>{103}));
}

TEST_F(TextureChunkTest, OldFlagWordsGiveTheMaterialItsBits)
{
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) {
        WriteNames(s, 2, {"a.tga", "b.tga", "c.tga"});
        // Version 0 splits a word: of 0x10001, bit 0 goes to the material and 0x10000 to texture
        // 101. 0x5E87 holds material bits only, so texture 100 gets no entry at all.
        WriteFlags(s, 0, {0x5E87u, 0x10001u, 0});
    }));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    EXPECT_EQ(m_xMaterials.m_axMaterials[0].m_uFlags, 0x5E87u);
    EXPECT_EQ(m_xTextures.m_xFlags.count(100), 0u);
    EXPECT_EQ(m_xMaterials.m_axMaterials[1].m_uFlags, 0x1u);
    EXPECT_EQ(m_xTextures.m_xFlags[101], 0x10000u);
    // Version 1 gives every bit to the texture, ORed into its flags.
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) { WriteFlags(s, 1, {0x5E87u, 0x2u}); }));
    EXPECT_EQ(m_xTextures.m_xFlags[100], 0x5E87u);
    // 0x10000 from the version 0 load ORed with 0x2; a plain assignment would have left 0x2.
    EXPECT_EQ(m_xTextures.m_xFlags[101], 0x10002u);
    EXPECT_EQ(m_xMaterials.m_axMaterials[0].m_uFlags, 0x5E87u);
    // A number that names no texture gives its flags to none.
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) { WriteFlags(s, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4u}); }));
    // The eleventh word belongs to index 10, which the double converts to -1. Even a read would
    // add an entry for -1, so the word has to be dropped before the flags are asked for.
    EXPECT_EQ(m_xTextures.m_xFlags.count(-1), 0u);
}

TEST_F(TextureChunkTest, AnimationsAreKeptUnderTheirNamesHashAndFrameValuesByVersion)
{
    // Puts another name under the hash of "Lava", which gives a clash without needing two names
    // that really collide.
    m_xTextures.m_xAnimations[Kelto_GetHashID("Lava")] = "Magma";
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) {
        WriteAnimation(s, 1, "Water");
        WriteAnimation(s, 3, "Fire");
        WriteAnimation(s, 2, "Water");
        WriteAnimation(s, 2, "Lava");
    }));
    // The same name again is refused silently; another name of the same hash is reported.
    EXPECT_EQ(m_xAsserts.Count(), 1u) << m_xAsserts.Text();
    EXPECT_TRUE(m_xAsserts.Has("Texture animations 'Magma' and 'Lava' share the same hash ID.\nOne of these will "
                               "need to have their names changed."));
    // The first "Water" and "Fire" were kept, at 0 and 1; the second "Water" and "Lava" added
    // nothing.
    ASSERT_EQ(m_xTextures.m_apxAnimations.size(), 2u);
    const Kelto_TextureAnimation& xWater = *m_xTextures.m_apxAnimations[0];
    EXPECT_STREQ(xWater.m_xName.GetString(), "Water");
    ASSERT_EQ(xWater.m_axSequences.size(), 1u);
    const Kelto_TextureAnimation_Sequence& xSequence = xWater.m_axSequences[0];
    EXPECT_EQ(xSequence.m_fDuration, 4.0f);
    EXPECT_EQ(xSequence.m_uFlags, Kelto_TextureAnimation_Sequence::FLAG_LOOP);
    ASSERT_EQ(xSequence.m_axFrames.size(), 2u);
    EXPECT_EQ(xSequence.m_axFrames[1].m_fOffsetU, 0.25f);
    EXPECT_EQ(xSequence.m_axFrames[1].m_fStart, 0.5f);
    // Version 1 stores its two frame values as 0; version 3 keeps them.
    EXPECT_EQ(xSequence.m_axFrames[1].m_auValues[0], 0u);
    EXPECT_EQ(xSequence.m_axFrames[1].m_auValues[1], 0u);
    EXPECT_EQ(m_xTextures.m_apxAnimations[1]->m_axSequences[0].m_axFrames[1].m_auValues[1], 8u);
}

TEST_F(TextureChunkTest, TilesOfOldVersionsMoveByHalfATexel)
{
    struct Case
    {
        u32 uVersion;
        float fWidth;
        float fHeight;
        float afRectangle[4];
    };
    // Half a texel is 0.5 / 256 = 0.001953125 across and 0.5 / 128 = 0.00390625 down, taken from
    // both corners: 1 becomes 0.998046875 and 0.99609375. These values are exact in binary, so
    // EXPECT_EQ needs no tolerance. A size of 0 has no such quotient.
    const Case axCases[] = {
        {1, 256.0f, 128.0f, {-0.001953125f, -0.00390625f, 0.998046875f, 0.99609375f}},
        {2, 256.0f, 128.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {3, 256.0f, 128.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
        // A stored size of 0 leaves the rectangle.
        {1, 0.0f, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        // A capture for this case alone starts at zero, so its count says nothing about the cases
        // before.
        Kelto_TestAssertCapture xAsserts;
        m_xTextures.m_axTiles.clear();
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteTiles(s, c.uVersion, c.fWidth, c.fHeight); }));
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        ASSERT_EQ(m_xTextures.m_axTiles.size(), 2u);
        // Looking at the second tile also checks that the first was read to its full length for
        // the version.
        const Kelto_TiledTexture& t = m_xTextures.m_axTiles[1];
        for (u32 u = 0; u < 4; ++u)
            EXPECT_EQ(t.m_afRectangle[u], c.afRectangle[u]) << u;
        EXPECT_STREQ(t.m_xName.GetString(), "atlas.tga");
        EXPECT_EQ(t.m_uTextureHash, Kelto_GetHashID_NoExtension("atlas.tga"));
        EXPECT_EQ(t.m_uKey, c.uVersion >= 2 ? 0x701u : Kelto_GetHashID("Second"));
        // 33 is the double's answer for the atlas hash. Versions before 2 leave the index at -1,
        // although the tile carries the same hash.
        EXPECT_EQ(t.m_iTextureIndex, c.uVersion >= 2 ? 33 : -1);
    }
}

TEST_F(TextureChunkTest, StreamingEntriesVolumeTexturesAndTheOcclusionMesh)
{
    // Unlike the fixture's doubles this one does not install itself, so the first load runs
    // without it and the second with it.
    class OcclusionDouble : public Kelto_Chunk_OcclusionTarget
    {
    public:
        bool ReadOcclusionMesh(Kelto_Chunk_Stream& rxStream, u32 uVersion) override
        {
            m_auVersions.push_back(uVersion);
            u32 u = 0;
            // Takes the two words that make up the whole body of the chunk written below.
            rxStream >> u >> u;
            return true;
        }
        std::vector<u32> m_auVersions;
    } xOcclusion;
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) {
        s.BeginChunk(CodeChunkTexture("OCMH"), 5, 0);
        s << 1u << 2u;
        s.EndChunk();
        // Both versions fill the same two entries, so what is left at the end comes from version
        // 1. The size is the third word in either layout, and version 1 adds a fourth.
        for (const u32 v : {0u, 1u})
        {
            s.BeginChunk(CodeChunkTexture("TXST"), v, 0);
            s << 2u << Kelto_String("stream.tss");
            s << Kelto_GetHashID_NoExtension("atlas.tga") << 1u << 2u;
            if (v >= 1)
                s << 3u;
            s << 9u << 8u << 7u;
            if (v >= 1)
                s << 6u;
            s.EndChunk();
        }
        for (const u32 v : {0u, 1u})
        {
            s.BeginChunk(CodeChunkTexture("VTEX"), v, 0);
            // One texture of 4 x 4 x 4 = 64 texels, each a 4-byte word in the loop below.
            s << (s32)1 << 0u << 4u << 4u << 4u;
            for (u32 u = 0; u < 64; ++u)
                s << 0u;
            s.EndChunk();
        }
    }));
    // The volume texture's 256 texel bytes were skipped to the chunk's end; version 1 is refused.
    EXPECT_EQ(m_xAsserts.Count(), 1u) << m_xAsserts.Text();
    EXPECT_TRUE(m_xAsserts.Has("Chunk version is too new. You need a new executable."));
    // With xOcclusion not installed, the mesh chunk at the head of the file was passed over
    // without a report, and the chunks after it were still read.
    EXPECT_TRUE(xOcclusion.m_auVersions.empty());
    EXPECT_EQ(m_xTextures.m_sStreamingFile, "stream.tss");
    ASSERT_EQ(m_xTextures.m_axStreaming.size(), 2u);
    EXPECT_EQ(m_xTextures.m_axStreaming[0].uHash, Kelto_GetHashID_NoExtension("atlas.tga"));
    EXPECT_EQ(m_xTextures.m_axStreaming[0].uSize, 2u);
    EXPECT_EQ(m_xTextures.m_axStreaming[1].uHash, 9u);
    EXPECT_EQ(m_xTextures.m_axStreaming[1].uPlatformWord2, 6u);

    Kelto_Chunk_OcclusionTarget::Install(&xOcclusion);
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) {
        s.BeginChunk(CodeChunkTexture("OCMH"), 5, 0);
        s << 1u << 2u;
        s.EndChunk();
    }));
    Kelto_Chunk_OcclusionTarget::Install(nullptr);
    // Still the single report of the first load, so the mesh chunk added none.
    EXPECT_EQ(m_xAsserts.Count(), 1u) << m_xAsserts.Text();
    EXPECT_EQ(xOcclusion.m_auVersions, std::vector<u32>{5});
}

// Each case stores a count that its data cannot back. The loader must report it, take nothing from
// the chunk and go on with the next one.
TEST_F(TextureChunkTest, CountsBeyondTheChunkAreRefused)
{
    struct Case
    {
        const char* szReport;
        std::function<void(Kelto_Chunk_Stream&)> fnWrite;
    };
    const Case axCases[] = {
        {"Texture names chunk: 1000 names do not fit",
         [](Kelto_Chunk_Stream& s) {
             s.BeginChunk(CodeChunkTexture("TEXT"), 3, 0);
             // One name does follow the count, yet it must not be loaded: the count is refused
             // before the first name is taken.
             s << (s32)1000 << Kelto_String("a");
             s.EndChunk();
         }},
        {"Texture flags chunk: -1 flag words do not fit",
         [](Kelto_Chunk_Stream& s) {
             s.BeginChunk(CodeChunkTexture("TXFL"), 1, 0);
             // A signed count, reported as -1; compared only against an upper limit it would pass
             // as small.
             s << (s32)-1;
             s.EndChunk();
         }},
        {"Texture streaming chunk: 5 entries do not fit",
         [](Kelto_Chunk_Stream& s) {
             s.BeginChunk(CodeChunkTexture("TXST"), 0, 0);
             // One entry of 12 bytes follows, where five would need 60.
             s << 5u << Kelto_String("x") << 1u << 2u << 3u;
             s.EndChunk();
         }},
        {"Texture animation chunk: 4294967295 sequences do not fit",
         [](Kelto_Chunk_Stream& s) {
             s.BeginChunk(CodeChunkTexture("TXAN"), 0, 0);
             // The largest u32. Multiplied by an entry size in 32 bits it would wrap, so a limit
             // check must not depend on such a product.
             s << Kelto_String("A") << 0xFFFFFFFFu;
             s.EndChunk();
         }},
        {"Texture animation chunk: 100 frames do not fit",
         [](Kelto_Chunk_Stream& s) {
             s.BeginChunk(CodeChunkTexture("TXAN"), 1, 0);
             // One frame of 20 bytes follows, three floats and two words, where 100 would need
             // 2000.
             s << Kelto_String("B") << 1u << 4.0f << 0u << 100u << 0.0f << 0.0f << 0.0f << 0u << 0u;
             s.EndChunk();
         }},
        {"Tiled texture chunk: 3 tiles do not fit",
         [](Kelto_Chunk_Stream& s) {
             s.BeginChunk(CodeChunkTexture("TTXT"), 1, 0);
             // One complete tile follows the atlas name, so the count of 3 is too large by two
             // tiles.
             s << (s32)3 << Kelto_String("t") << 0.0f << 0.0f << 1.0f << 1.0f << 8.0f << 8.0f << Kelto_String("n");
             s.EndChunk();
         }},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szReport);
        Kelto_TestAssertCapture xAsserts;
        // The double lives through all cases, so the names loaded by the previous one are removed
        // before the exact comparison below.
        m_xTextures.m_asLoaded.clear();
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            c.fnWrite(s);
            // A good chunk behind the refused one: "after.tga" arrives only if reading goes on at
            // the right place.
            WriteNames(s, 3, {"after.tga"});
        }));
        EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
        EXPECT_EQ(m_xTextures.m_asLoaded, std::vector<std::string>{"after.tga"});
    }
}
