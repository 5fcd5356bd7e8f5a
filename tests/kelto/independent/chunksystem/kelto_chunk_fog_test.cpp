/*
 * Checks that a fog chunk's flags and values reach the fog parameters, first through a recording
 * target and then through the real fog module. WriteFog writes the chunk, the loader reads it back
 * and the reader passes the values to whichever Kelto_Chunk_FogTarget is installed. That target is
 * shared by the whole process, so each user installs one before loading and takes it out
 * afterwards.
 */
#include "kelto/independent/chunksystem/kelto_chunk_fog.h"

#include <gtest/gtest.h>

#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/rendering/kelto_fog.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"

namespace
{

// Hands the reader two parameter sets of its own, so a test can tell whether both were filled. It
// installs itself for its lifetime, and the destructor clears the pointer so that no later load
// reaches a dead object.
class FogTargetDouble : public Kelto_Chunk_FogTarget
{
public:
    FogTargetDouble() { Install(this); }
    ~FogTargetDouble() override { Install(nullptr); }
    void SetFogEnabled(bool bEnabled) override { m_bEnabled = bEnabled; }
    Kelto_Fog_Parameters& GetDefaultParameters() override { return m_xDefault; }
    Kelto_Fog_Parameters& GetCurrentParameters() override { return m_xCurrent; }

    bool m_bEnabled = false;
    Kelto_Fog_Parameters m_xDefault;
    Kelto_Fog_Parameters m_xCurrent;
};

// Only version 1 gets a body: colour as four floats, start, end, maximum density, blend factor and
// the curve point's x and y. For another version the chunk is just its header, so the flags are
// all there is to read.
void WriteFog(Kelto_Chunk_Stream& s, u32 v, u32 uFlags)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'O', 'G', ' '), v, uFlags);
    if (v == 1)
        s << 0.25f << 0.5f << 0.75f << 0.9f << 10.0f << 110.0f << 0.8f << 0.6f << 0.3f << 0.4f;
    s.EndChunk();
}

class FogChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite) { return LoadWrittenChunkFile(m_xFolder, fnWrite); }

    ScratchFolder m_xFolder;
    FogTargetDouble m_xFog;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

TEST_F(FogChunkTest, VersionOneSetsBothParameterSetsAndTheFlags)
{
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) { WriteFog(s, 1, 0x3u); }));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    EXPECT_TRUE(m_xFog.m_bEnabled);
    for (const Kelto_Fog_Parameters* px : {&m_xFog.m_xDefault, &m_xFog.m_xCurrent})
    {
        EXPECT_EQ(px->GetColour().r, 0.25f);
        EXPECT_EQ(px->GetColour().b, 0.75f);
        // The stored alpha is not used.
        EXPECT_EQ(px->GetColour().a, 0.0f);
        EXPECT_EQ(px->GetStart(), 10.0f);
        EXPECT_EQ(px->GetEnd(), 110.0f);
        // One over end minus start: 1 / (110 - 10) = 0.01.
        EXPECT_FLOAT_EQ(px->GetInverseRange(), 0.01f);
        EXPECT_EQ(px->GetMaxDensity(), 0.8f);
        EXPECT_EQ(px->GetBlendFactor(), 0.6f);
        EXPECT_EQ(px->GetCurvePoint().x, 0.3f);
        EXPECT_EQ(px->GetCurvePoint().y, 0.4f);
        EXPECT_TRUE(px->GetUseCurve());
        ASSERT_NE(px->GetCurve(), nullptr);
    }
}

TEST_F(FogChunkTest, OtherVersionsChangeOnlyTheTwoHeaderFlags)
{
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) { WriteFog(s, 1, 0x3u); }));
    // A fresh capture, so the count below covers the second load alone.
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(Load([](Kelto_Chunk_Stream& s) { WriteFog(s, 2, 0x0u); }));
    EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
    EXPECT_TRUE(xAsserts.Has("Unsupported version number"));
    EXPECT_FALSE(m_xFog.m_bEnabled);
    EXPECT_FALSE(m_xFog.m_xCurrent.GetUseCurve());
    EXPECT_EQ(m_xFog.m_xCurrent.GetCurve(), nullptr);
    EXPECT_EQ(m_xFog.m_xDefault.GetCurve(), nullptr);
    // These still hold what the version 1 chunk set, since the second load has no values to put
    // there.
    EXPECT_EQ(m_xFog.m_xCurrent.GetStart(), 10.0f);
    EXPECT_EQ(m_xFog.m_xDefault.GetMaxDensity(), 0.8f);
}

// Works without the fixture because FogTargetDouble would take the place of the real target. Setup
// and shutdown are therefore done by hand, and the scratch folder has its own scope so that it
// goes while file access is still up.
TEST(FogChunkToTheFog, SetsTheLevelAndCurrentFogAndBothFlags)
{
    Kelto_FileAccess::Initialise();
    Kelto_Fog::ResetModule();
    Kelto_Fog::InstallChunkTarget();
    {
        ScratchFolder xFolder;
        ASSERT_TRUE(LoadWrittenChunkFile(xFolder, [](Kelto_Chunk_Stream& s) { WriteFog(s, 1, 0x3u); }));
    }
    EXPECT_TRUE(Kelto_Fog::IsEnabled());
    for (const Kelto_Fog_Parameters* px : {&Kelto_Fog::GetLevelFog(), &Kelto_Fog::GetCurrent()})
    {
        EXPECT_EQ(px->GetStart(), 10.0f);
        EXPECT_EQ(px->GetEnd(), 110.0f);
        EXPECT_EQ(px->GetMaxDensity(), 0.8f);
        EXPECT_TRUE(px->GetUseCurve());
        ASSERT_NE(px->GetCurve(), nullptr);
        // The curve runs through the stored point, up to the stored maximum.
        EXPECT_NEAR(px->GetCurve()->Evaluate(0.3f), 0.4f, 0.001f);
        EXPECT_NEAR(px->GetDensity(110.0f), 0.8f, 0.001f);
    }
    // Distance 40 lies (40 - 10) / 100 = 0.3 of the way along the range, which is the stored curve
    // point's x, so the density is its y, 0.4.
    EXPECT_NEAR(Kelto_Fog::GetDensity(40.0f), 0.4f, 0.001f);
    Kelto_Chunk_FogTarget::Install(nullptr);
    Kelto_Fog::ResetModule();
    Kelto_FileAccess::Shutdown();
}
