/*
 * Exercises the static affector system through its three kinds of affector: dynamic, global and
 * directional. The system is shared state, so the fixture starts it before a test and shuts it
 * down after, which makes handles, phase and bounds begin afresh. Tests change affectors through
 * the pointers the getters return, then read the totals back, after an update where the phase or
 * the counts are concerned. Record tests build a chunk in memory and read it through a second
 * stream. Expected errors are caught by an assert capture that must exist before the call that
 * reports.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_clock.h"

namespace
{
class AffectorSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_Affector_System::Initialise(); }
    void TearDown() override { Kelto_Affector_System::Shutdown(); }

    // One frame of game time, then the system's update; the phase's growth.
    float PhaseStep(Kelto_TestClock& rxClock)
    {
        // The clock moves before the update, so that the growth measured belongs to the frame just
        // stepped and can be compared with the current game frame time.
        rxClock.StepFrames(1, 0.05f);
        const float fBefore = Kelto_Affector_System::GetPhase();
        Kelto_Affector_System::Update();
        return Kelto_Affector_System::GetPhase() - fBefore;
    }
};

TEST_F(AffectorSystemTest, PhaseAdvancesByTheMeanRateOfTheActiveGlobals)
{
    Kelto_TestClock xClock;
    xClock.StepFrames(1, 0.05f);
    const float fFrame = Kelto_Timers::GetGameFrameTime();
    ASSERT_GT(fFrame, 0.0f);

    // No global affector: the frame time itself.
    EXPECT_FLOAT_EQ(PhaseStep(xClock), Kelto_Timers::GetGameFrameTime());
    EXPECT_EQ(Kelto_Affector_System::GetNumActive(), 0u);

    // Both globals start with a rate of 1, and only the second one's is changed. The strengths
    // differ on purpose, so that a mean weighted by strength would show.
    const int iOne = Kelto_Affector_System::CreateGlobalAffector();
    const int iThree = Kelto_Affector_System::CreateGlobalAffector();
    Kelto_Affector_System::GetGlobalAffector(iOne)->m_fStrength = 2.0f;
    Kelto_Affector_System::GetGlobalAffector(iThree)->m_fRate = 3.0f;
    Kelto_Affector_System::GetGlobalAffector(iThree)->m_fStrength = 0.5f;
    // The plain mean of the rates is (1 + 3) / 2 = 2, hence two frame times. Weighted by strength
    // it would be (2 * 1 + 0.5 * 3) / 2.5 = 1.4. Strengths are summed, not averaged: 2.0 + 0.5 =
    // 2.5.
    EXPECT_FLOAT_EQ(PhaseStep(xClock), 2.0f * Kelto_Timers::GetGameFrameTime());
    EXPECT_FLOAT_EQ(Kelto_Affector_System::GetTotalStrength(), 2.5f);
    EXPECT_EQ(Kelto_Affector_System::GetNumActiveGlobal(), 2u);

    // An inactive global neither counts nor adds strength; the rate is the active one's.
    Kelto_Affector_System::GetGlobalAffector(iThree)->m_uFlags = 0x10;
    // Flags of 0x10 are not zero but lack the low bit that a fresh affector has set, so non-zero
    // flags alone do not make an affector active. What remains is a rate of 1 and a strength of
    // 2.0.
    EXPECT_FLOAT_EQ(PhaseStep(xClock), Kelto_Timers::GetGameFrameTime());
    EXPECT_FLOAT_EQ(Kelto_Affector_System::GetTotalStrength(), 2.0f);
    EXPECT_EQ(Kelto_Affector_System::GetNumActiveGlobal(), 1u);
    EXPECT_EQ(Kelto_Affector_System::GetNumActive(), 1u);

    // Every kind counts in the total.
    Kelto_Affector_System::CreateAffector();
    Kelto_Affector_System::CreateDirectionalAffector();
    // Called for its update only; the growth is not looked at. The total of 3 is one active
    // global, one dynamic and one directional, with the inactive global left out.
    PhaseStep(xClock);
    EXPECT_EQ(Kelto_Affector_System::GetNumActive(), 3u);
    EXPECT_EQ(Kelto_Affector_System::GetNumActiveDynamic(), 1u);
    EXPECT_EQ(Kelto_Affector_System::GetNumActiveDirectional(), 1u);
}

TEST_F(AffectorSystemTest, DirectionalBoundsAreTheUnionWithZeroAndSurviveADestroy)
{
    const int iEmpty = Kelto_Affector_System::CreateDirectionalAffector();
    Kelto_Affector_System::GetDirectionalAffector(iEmpty)->SetBounds(Kelto_Bounding_Box());
    // The union starts from the zero box, and a default-built box adds nothing to it.
    EXPECT_EQ(Kelto_Affector_System::GetDirectionalBounds(), Kelto_Bounding_Box(0, 0, 0, 0, 0, 0));

    const int iWide = Kelto_Affector_System::CreateDirectionalAffector();
    // The box takes its limits in pairs, lowest then highest for each axis, so this one spans -1
    // to 2 in x and is flat in y and z.
    Kelto_Affector_System::GetDirectionalAffector(iWide)->SetBounds(Kelto_Bounding_Box(-1, 2, 0, 0, 0, 0));
    EXPECT_EQ(Kelto_Affector_System::GetDirectionalBounds(), Kelto_Bounding_Box(-1, 2, 0, 0, 0, 0));

    // A destroyed entry's range stays until the next SetBounds.
    Kelto_Affector_System::DestroyDirectionalAffector(iWide);
    EXPECT_EQ(Kelto_Affector_System::GetDirectionalBounds(), Kelto_Bounding_Box(-1, 2, 0, 0, 0, 0));
    Kelto_Affector_System::GetDirectionalAffector(iEmpty)->SetBounds(Kelto_Bounding_Box(0, 0, -3, 0, 0, 1));
    // Setting the bounds of one entry rebuilds the union from the entries still alive: the x range
    // of -1 to 2 is gone, and y from -3 to 0 and z from 0 to 1 remain.
    EXPECT_EQ(Kelto_Affector_System::GetDirectionalBounds(), Kelto_Bounding_Box(0, 0, -3, 0, 0, 1));
}

TEST_F(AffectorSystemTest, DirectionalWindSumsEveryEntryActiveOrNot)
{
    const int a = Kelto_Affector_System::CreateDirectionalAffector();
    const int b = Kelto_Affector_System::CreateDirectionalAffector();
    Kelto_Affector_System::GetDirectionalAffector(a)->m_xVector = Kelto_Vector_3(1, 2, 3);
    Kelto_Affector_System::GetDirectionalAffector(b)->m_xVector = Kelto_Vector_3(0.5f, 0, -1);
    Kelto_Affector_System::GetDirectionalAffector(b)->m_uFlags = 0;
    // Entry b has no flags set, yet it counts: x is 1 + 0.5, y is 2 + 0 and z is 3 - 1. Without b
    // the result would be (1, 2, 3).
    const Kelto_AVector3 xWind = Kelto_Affector_System::GetDirectionalWind();
    EXPECT_FLOAT_EQ(xWind.x, 1.5f);
    EXPECT_FLOAT_EQ(xWind.y, 2.0f);
    EXPECT_FLOAT_EQ(xWind.z, 2.0f);
    EXPECT_EQ(xWind.w, 0.0f);
}

TEST_F(AffectorSystemTest, BoxQueryUsesTheCubeAroundActiveAffectorsAndKeepsToCapacity)
{
    const int iNear = Kelto_Affector_System::CreateAffector();
    Kelto_Affector* pxNear = Kelto_Affector_System::GetAffector(iNear);
    pxNear->m_xPosition = Kelto_AVector3(0, 0, 0);
    pxNear->m_fRadius = 1.0f;
    // With the default radius of 1 this one's cube reaches 1.2 in x and would touch the box below
    // as well, so only its cleared flags keep it out. The far one is active, but its cube starts
    // at x = 9, beyond the box's end at 2.
    const int iOff = Kelto_Affector_System::CreateAffector();
    Kelto_Affector_System::GetAffector(iOff)->m_xPosition = Kelto_AVector3(0.2f, 0, 0);
    Kelto_Affector_System::GetAffector(iOff)->m_uFlags = 0;
    const int iFar = Kelto_Affector_System::CreateAffector();
    Kelto_Affector_System::GetAffector(iFar)->m_xPosition = Kelto_AVector3(10, 0, 0);

    // The corner (0.9, 0.9, 0.9) lies outside the unit sphere but inside its cube.
    const Kelto_Bounding_Box xCorner(0.9f, 2, 0.9f, 2, 0.9f, 2);
    Kelto_Affector* apx[4] = {};
    // A start value of 99 proves that the query sets the count itself and does not add to what the
    // caller passed.
    u32 uCount = 99;
    Kelto_Affector_System::FindAffectorsInBox(xCorner, 4, apx, uCount);
    ASSERT_EQ(uCount, 1u);
    EXPECT_EQ(apx[0], pxNear);

    Kelto_TestAssertCapture xAsserts;
    uCount = 99;
    // One affector matches but there is room for none: the count must be 0, not the number found,
    // because callers use it to walk the array.
    Kelto_Affector_System::FindAffectorsInBox(xCorner, 0, apx, uCount);
    EXPECT_EQ(uCount, 0u);
    EXPECT_EQ(xAsserts.Count(), 1u);
    EXPECT_TRUE(xAsserts.Has("Supplied Array (0) not large enough to store all of the found Affectors"));
}

TEST_F(AffectorSystemTest, RecordsReadAndWriteTheirVersions)
{
    // A dynamic record of an unknown version is reported and leaves the record as it was.
    Kelto_Affector xDynamic;
    // Differs from both the default radius of 1 and the 4.0 in the stream, so a reset of the
    // record would be noticed as well as an overwrite.
    xDynamic.m_fRadius = 7.0f;
    {
        Kelto_Chunk_Memory_Stream xStream(64, true);
        xStream << 2u << 1.0f << 2.0f << 3.0f << 4.0f << 5.0f << 6u;
        Kelto_Chunk_Memory_Stream xRead(xStream.GetPosition(), xStream.GetBuffer());
        Kelto_TestAssertCapture xAsserts;
        xDynamic.ReadFromChunkStream(xRead);
        EXPECT_TRUE(xAsserts.Has("Unexepcted version number for affector."));
        EXPECT_EQ(xDynamic.m_fRadius, 7.0f);
        EXPECT_EQ(xDynamic.m_xPosition.x, 0.0f);
    }
    // Versions 0 and 1 read alike, and a written record reads back.
    for (u32 uVersion : {0u, 1u})
    {
        Kelto_Chunk_Memory_Stream xStream(64, true);
        // The layout is version, position x, y and z, radius, parameter and flags. The w of the
        // position is not stored and must come out as 0.
        xStream << uVersion << 1.0f << 2.0f << 3.0f << 4.0f << 5.0f << 0x106u;
        Kelto_Chunk_Memory_Stream xRead(xStream.GetPosition(), xStream.GetBuffer());
        Kelto_Affector x;
        x.ReadFromChunkStream(xRead);
        EXPECT_EQ(x.m_xPosition.z, 3.0f);
        EXPECT_EQ(x.m_xPosition.w, 0.0f);
        EXPECT_EQ(x.m_fRadius, 4.0f);
        EXPECT_EQ(x.m_fParameter, 5.0f);
        EXPECT_EQ(x.m_uFlags, 0x106u);
        Kelto_Chunk_Memory_Stream xOut(64, true);
        x.WriteToChunkStream(xOut);
        // Seven values of four bytes make 28. The version written is 1 even for the record that
        // was read as version 0.
        ASSERT_EQ(xOut.GetPosition(), 28u);
        EXPECT_EQ(xOut.GetBuffer()[0], 1u);
    }
    // A global record before version 2 has no rate: 1.0 whatever it was.
    for (u32 uVersion : {0u, 1u, 2u})
    {
        Kelto_Chunk_Memory_Stream xStream(64, true);
        // The fourth value is in the stream for all three versions, so the read position shows who
        // consumed it: version 2 takes 16 bytes, the older ones stop after 12.
        xStream << uVersion << 3.0f << 0u << 4.0f;
        Kelto_Chunk_Memory_Stream xRead(xStream.GetPosition(), xStream.GetBuffer());
        Kelto_Affector_Global x;
        x.m_fRate = 9.0f;
        x.ReadFromChunkStream(xRead);
        EXPECT_EQ(x.m_fStrength, 3.0f);
        EXPECT_EQ(x.m_uFlags, 0u);
        EXPECT_EQ(x.m_fRate, uVersion == 2 ? 4.0f : 1.0f) << uVersion;
        EXPECT_EQ(xRead.GetPosition(), uVersion == 2 ? 16u : 12u);
    }
    // Directional: only version 0.
    {
        Kelto_Chunk_Memory_Stream xStream(64, true);
        xStream << 1u << 0u << 1.0f << 1.0f << 1.0f;
        Kelto_Chunk_Memory_Stream xRead(xStream.GetPosition(), xStream.GetBuffer());
        Kelto_Affector_Directional x;
        Kelto_TestAssertCapture xAsserts;
        // The stream holds flags of 0 and a vector of ones; the record keeps its defaults, flags
        // of 1 and a zero vector, so nothing after the version was taken over.
        x.ReadFromChunkStream(xRead);
        EXPECT_EQ(xAsserts.Count(), 1u);
        EXPECT_EQ(x.m_uFlags, 1u);
        EXPECT_EQ(x.m_xVector.x, 0.0f);
    }
}

TEST_F(AffectorSystemTest, ResetRestartsHandlesAndHandlesAreReused)
{
    EXPECT_EQ(Kelto_Affector_System::CreateAffector(), 0);
    EXPECT_EQ(Kelto_Affector_System::CreateAffector(), 1);
    // Handle 1 is still in use here, so the next creation gets 0 back from the freed slot and not
    // 2.
    Kelto_Affector_System::DestroyAffector(0);
    EXPECT_EQ(Kelto_Affector_System::CreateAffector(), 0);
    // A fresh dynamic affector has the defaults even in a reused slot.
    Kelto_Affector* px = Kelto_Affector_System::GetAffector(0);
    EXPECT_EQ(px->m_fRadius, 1.0f);
    EXPECT_EQ(px->m_uFlags, 1u);
    for (int i = 0; i < 20; ++i)
        Kelto_Affector_System::CreateGlobalAffector();
    for (int i = 0; i < 5; ++i)
        Kelto_Affector_System::CreateDirectionalAffector();
    // Five creations gave the handles 0 to 4, so this is the last one. Its bounds make the union
    // non-zero, which lets the check after the reset mean something.
    Kelto_Affector_System::GetDirectionalAffector(4)->SetBounds(Kelto_Bounding_Box(-5, 5, -5, 5, -5, 5));

    // Nothing is destroyed beforehand: the reset itself must drop the live affectors of all three
    // kinds, or the creations below would not start from 0 again.
    Kelto_Affector_System::Reset();
    EXPECT_EQ(Kelto_Affector_System::GetDirectionalBounds(), Kelto_Bounding_Box(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(Kelto_Affector_System::GetPhase(), 0.0f);
    EXPECT_EQ(Kelto_Affector_System::CreateAffector(), 0);
    EXPECT_EQ(Kelto_Affector_System::CreateGlobalAffector(), 0);
    EXPECT_EQ(Kelto_Affector_System::CreateDirectionalAffector(), 0);
}

// Uses no fixture, because the system must not be running. The first check also depends on earlier
// tests having shut it down.
TEST(AffectorSystem, ResetBeforeInitialiseReportsAndMakesNoPool)
{
    ASSERT_FALSE(Kelto_Affector_System::IsInitialised());
    Kelto_TestAssertCapture xAsserts;
    Kelto_Affector_System::Reset();
    EXPECT_TRUE(xAsserts.Has("Reset called when not Initialised - crash imminent."));
    EXPECT_FALSE(Kelto_Affector_System::IsInitialised());
    // Without pools a creation answers with the invalid handle, and an update leaves the active
    // count at 0.
    EXPECT_EQ(Kelto_Affector_System::CreateAffector(), KELTO_INVALID_HANDLE);
    EXPECT_EQ(Kelto_Affector_System::CreateGlobalAffector(), KELTO_INVALID_HANDLE);
    EXPECT_EQ(Kelto_Affector_System::CreateDirectionalAffector(), KELTO_INVALID_HANDLE);
    Kelto_Affector_System::Update();
    EXPECT_EQ(Kelto_Affector_System::GetNumActive(), 0u);
}

TEST_F(AffectorSystemTest, GetWithTheInvalidHandleReports)
{
    Kelto_TestAssertCapture xAsserts;
    // The caller gets null along with the report, so the pointer must not be used unchecked when a
    // handle may be invalid.
    EXPECT_EQ(Kelto_Affector_System::GetAffector(KELTO_INVALID_HANDLE), nullptr);
    EXPECT_EQ(Kelto_Affector_System::GetGlobalAffector(KELTO_INVALID_HANDLE), nullptr);
    EXPECT_TRUE(xAsserts.Has("Invalid handle!"));
    // Destroying none does nothing.
    Kelto_Affector_System::DestroyAffector(KELTO_INVALID_HANDLE);
}
} // namespace
