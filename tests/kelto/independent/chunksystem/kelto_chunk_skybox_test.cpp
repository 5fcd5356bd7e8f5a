/*
 * Writes sky box chunks of chosen versions to a scratch file, loads it through the chunk system
 * and compares the resulting state with what that version should give. A shared writer lays out
 * the bytes, and the loader reaches the state through a target that stays installed as long as the
 * fixture lives. File access must be initialised before a load, so the fixture brackets each test
 * with it. Captured reports let a test demand silence for good data and a certain message for bad
 * data.
 */
#include "kelto/independent/chunksystem/kelto_chunk_skybox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"

namespace
{

class SkyboxTargetDouble : public Kelto_Chunk_SkyboxTarget
{
public:
    SkyboxTargetDouble() { Install(this); }
    ~SkyboxTargetDouble() override { Install(nullptr); }
    Kelto_Skybox_State& GetState() override { return m_xState; }
    Kelto_Skybox_State m_xState;
};

const char* const NAMES[] = {"A", "B", "C", "D", "E", "F", "G", "H"};

// A chunk of version v with names A upward (as many as the version carries), the flag word,
// nOld old sky objects, the tint and the dropped string, laid out as the version has them.
void WriteSky(Kelto_Chunk_Stream& s, const char* szCode, u32 v, u32 uFlags, u32 uOld = 0)
{
    s.BeginChunk(KELTO_CHUNK_ID(szCode[0], szCode[1], szCode[2], szCode[3]), v, 0);
    s << 1.0f << 2.0f << 3.0f;
    if (v != 1)
    {
        s << 0.5f;
        // Version 2 has 6 names, 3 and 4 have 7, later ones 8. Version 0 also gets 7 here, though
        // the loader is expected to refuse it.
        const u32 uNames = v == 2 ? 6 : (v <= 4 ? 7 : 8);
        for (u32 u = 0; u < uNames; ++u)
            s << Kelto_String(NAMES[u]);
        if (v >= 4)
            s << uFlags;
        if (v >= 7 && v <= 11)
        {
            // A version 7 or 8 record is 13 + 2 = 15 words, 60 bytes; 9 and 10 add a word for 64,
            // and 11 another for 68. From version 8 the filler would turn up in the tint if a
            // record were skipped by the wrong size.
            s << uOld;
            for (u32 u = 0; u < uOld; ++u)
            {
                for (u32 w = 0; w < 13; ++w)
                    s << 0xEEEEEEEEu;
                s << 1u << 0xEEEEEEEEu;
                if (v >= 9)
                    s << 0xEEEEEEEEu;
                if (v >= 11)
                    s << 0xEEEEEEEEu;
            }
        }
        if (v >= 8)
            s << 10.0f << 20.0f << 30.0f;
        if (v >= 10)
            s << Kelto_String("dropped");
        if (szCode[3] == 'S' && v == 13)
        {
            s << 1.0f << 2.0f << 3.0f;
            // The numbers run upwards in file order, so a misplaced read shows. Two three-float
            // vectors come before four bytes, two more before two bytes, and the fourth components
            // of all four follow together as 0.25 to 1.25.
            s << 4.0f << 5.0f << 6.0f << 7.0f << 8.0f << 9.0f << (u8)1 << (u8)2 << (u8)3 << (u8)4;
            s << 10.0f << 11.0f << 12.0f << 13.0f << 14.0f << 15.0f << (u8)5 << (u8)6;
            s << 0.25f << 0.5f << 0.75f << 1.25f;
            s << 16.0f << 17.0f << 18.0f << 19.0f << 20.0f << 21.0f << true;
        }
    }
    s.EndChunk();
}

std::vector<std::string> Names(const Kelto_Skybox_State& rx)
{
    std::vector<std::string> as;
    // A null string counts as empty here; building a std::string from null would be undefined.
    for (const Kelto_String& x : rx.m_axTextureNames)
        as.push_back(x.GetString() ? x.GetString() : "");
    return as;
}

class SkyboxChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite) { return LoadWrittenChunkFile(m_xFolder, fnWrite); }

    ScratchFolder m_xFolder;
    SkyboxTargetDouble m_xSky;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

TEST_F(SkyboxChunkTest, EachVersionsNamesFlagsAndTintAreReadToTheEnd)
{
    struct Case
    {
        u32 uVersion;
        // Written only from version 4, so the zero in the rows for 2 and 3 does not reach the file
        // and sky objects stay on there.
        u32 uFlags;
        std::vector<std::string> asNames;
        bool bSkyObjects;
        // 255 is what remains where the version has no tint; 10 is the first tint float, written
        // from version 8 on.
        float fTint;
    };
    const Case axCases[] = {
        // Versions below 6 swap the third and fourth names; sky objects off empty 6 and 7.
        {5, 1, {"A", "B", "D", "C", "E", "F", "G", "H"}, true, 255.0f},
        {5, 0, {"A", "B", "D", "C", "E", "F", "", ""}, false, 255.0f},
        {2, 0, {"A", "B", "D", "C", "E", "F", "", ""}, true, 255.0f},
        {3, 0, {"A", "B", "D", "C", "E", "F", "G", ""}, true, 255.0f},
        {7, 0xFu, {"A", "B", "C", "D", "E", "F", "G", "H"}, true, 255.0f},
        {9, 0xEu, {"A", "B", "C", "D", "E", "F", "", ""}, false, 10.0f},
        {11, 0x1u, {"A", "B", "C", "D", "E", "F", "G", "H"}, true, 10.0f},
        {13, 0x3u, {"A", "B", "C", "D", "E", "F", "G", "H"}, true, 10.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        Kelto_TestAssertCapture xAsserts;
        m_xSky.m_xState = Kelto_Skybox_State();
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteSky(s, "SKYB", c.uVersion, c.uFlags, 2); }));
        // The loader reports a body read short or long.
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        const Kelto_Skybox_State& x = m_xSky.m_xState;
        EXPECT_EQ(Names(x), c.asNames);
        EXPECT_EQ(x.m_fSkyValue, 0.5f);
        EXPECT_EQ(x.m_afBackgroundColour[2], 3.0f);
        EXPECT_EQ(x.m_bExtraTextures, c.bSkyObjects);
        if (c.uVersion >= 6)
        {
            // Bit 0 is the sky objects switch and the options start at bit 1: 0xE in the version 9
            // row gives options 0 and 2 on with sky objects off.
            EXPECT_EQ(x.m_abOptions[0], (c.uFlags & 2u) != 0);
            EXPECT_EQ(x.m_abOptions[2], (c.uFlags & 8u) != 0);
        }
        EXPECT_EQ(x.m_afObjectTint[0], c.fTint);
        EXPECT_TRUE(x.m_bDirty);
    }
}

TEST_F(SkyboxChunkTest, VersionOneEmptiesTheNamesAndTheShaderChunkReadsItsShadingBlock)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteSky(s, "SKYB", 13, 1); }));
    // Version 13 went first to fill the names and set the value to 0.5, so the empty names and the
    // 0 below must come from the version 1 chunk, which holds just three floats.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteSky(s, "SKYB", 1, 1); }));
    EXPECT_EQ(Names(m_xSky.m_xState), std::vector<std::string>(8, ""));
    EXPECT_EQ(m_xSky.m_xState.m_fSkyValue, 0.0f);

    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteSky(s, "SKYS", 13, 1); }));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    const Kelto_Skybox_Shading& x = m_xSky.m_xState.m_xShading;
    EXPECT_EQ(x.m_afVector1[2], 3.0f);
    EXPECT_EQ(x.m_aafVectors2To5[1][2], 9.0f);
    EXPECT_EQ(x.m_aafVectors2To5[2][0], 10.0f);
    EXPECT_EQ(x.m_aafVectors2To5[3][3], 1.25f);
    EXPECT_EQ(x.m_aafVectors2To5[0][3], 0.25f);
    for (u32 u = 0; u < 6; ++u)
        EXPECT_EQ(x.m_aucValues[u], u + 1);
    EXPECT_EQ(x.m_aafVectors6To7[1][2], 21.0f);
    EXPECT_TRUE(m_xSky.m_xState.m_bShaderFlag);

    // Version 12 carries no shading block, and the flag set by the version 13 load just before
    // must be cleared.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteSky(s, "SKYS", 12, 1); }));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    EXPECT_FALSE(m_xSky.m_xState.m_bShaderFlag);
}

TEST_F(SkyboxChunkTest, UnknownVersionsAndOldObjectCountsBeyondTheChunkAreReported)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        s.BeginChunk(KELTO_CHUNK_ID('S', 'K', 'Y', 'B'), 8, 0);
        s << 1.0f << 2.0f << 3.0f << 0.5f;
        for (u32 u = 0; u < 8; ++u)
            s << Kelto_String(NAMES[u]);
        // The chunk ends right after the count of 0x10000000, which is 268435456, so 0 bytes are
        // left for the records. The version 0 chunk behind it shows that loading goes on after the
        // report.
        s << 1u << 0x10000000u;
        s.EndChunk();
        WriteSky(s, "SKYB", 0, 0);
    }));
    EXPECT_TRUE(m_xAsserts.Has("Sky box chunk: 268435456 old sky objects do not fit the 0 bytes left"));
    EXPECT_TRUE(m_xAsserts.Has("Unexpected skybox version"));
    // Version 0 read no name.
    EXPECT_EQ(Names(m_xSky.m_xState), std::vector<std::string>(8, ""));
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { WriteSky(s, "SKYB", 14, 0); }));
    EXPECT_TRUE(xAsserts.Has("Unrecognised pxChunk version"));
}
