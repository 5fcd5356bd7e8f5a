#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_spline.h"
#include "maths/kelto_maths_test_support.h"

namespace
{
// Stands in for the navigation spline's record reader: sets the track directly.
class TestSpline : public Kelto_OrientedSpline
{
public:
    // Cumulative lengths of the real points; guide points at both ends.
    void SetTrack(const std::vector<float>& afLengths, const std::vector<Kelto_Quat>& axOrientations)
    {
        const u32 uReal = static_cast<u32>(afLengths.size());
        SetNumberOfPoints(uReal + 2);
        for (u32 u = 0; u < uReal + 2; ++u)
            m_pxPositions[u] = Kelto_Vector_3(static_cast<float>(u), 0, 0);
        for (u32 u = 0; u < uReal; ++u)
        {
            m_pfCumulativeLengths[u] = afLengths[u];
            m_pucSegmentFlags[u] = 0;
        }
        ClearOrientations();
        if (!axOrientations.empty())
        {
            m_pxOrientations = KELTO_NEW Kelto_Quat[axOrientations.size()];
            for (size_t u = 0; u < axOrientations.size(); ++u)
                m_pxOrientations[u] = axOrientations[u];
            m_uNumberOfOrientations = static_cast<u32>(axOrientations.size());
        }
    }
    // The count the track record would have set before the orientations.
    void SetPointCountOnly(u32 uPoints) { SetNumberOfPoints(uPoints); }
    u32 GetNumberOfOrientations() const { return m_uNumberOfOrientations; }
};

Kelto_Quat Turn(float fAngle)
{
    Kelto_Quat q;
    q.FromAxisAngle(fAngle, Kelto_Vector_3(0, 1, 0));
    return q;
}

TEST(KeltoSpline, EmptyTrackHasNoLength)
{
    Kelto_Spline x;
    EXPECT_EQ(x.GetTotalLength(), 0.0f);
    EXPECT_EQ(x.GetCumulativeLength(0), 0.0f);
}

TEST(KeltoSpline, SegmentAtDistanceAtTheEndsAndAcrossJoins)
{
    TestSpline x;
    // Segments of length 4, 0 (a repeated point) and 6.
    x.SetTrack({0.0f, 4.0f, 4.0f, 10.0f}, {});
    EXPECT_EQ(x.GetTotalLength(), 10.0f);
    struct Case
    {
        float fDistance;
        float fClamped;
        u32 uSegment;
        float fFraction;
    };
    const Case axCases[] = {
        {-1.0f, 0.0f, 0, 0.0f},   {0.0f, 0.0f, 0, 0.0f},   {2.0f, 2.0f, 0, 0.5f},
        {4.0f, 4.0f, 0, 1.0f},    {4.5f, 4.5f, 2, 0.5f / 6.0f}, {7.0f, 7.0f, 2, 0.5f},
        {10.0f, 10.0f, 2, 1.0f},  {25.0f, 10.0f, 2, 1.0f},
    };
    for (const Case& c : axCases)
    {
        float fFraction = -1.0f;
        u32 uSegment = 99;
        EXPECT_EQ(x.GetSegmentAtDistance(c.fDistance, fFraction, uSegment), c.fClamped) << c.fDistance;
        EXPECT_EQ(uSegment, c.uSegment) << c.fDistance;
        EXPECT_NEAR(fFraction, c.fFraction, 1e-6f) << c.fDistance;
    }
    // The zero-length segment itself gives fraction 0.
    TestSpline xZero;
    xZero.SetTrack({3.0f, 3.0f}, {});
    float fFraction = -1.0f;
    u32 uSegment = 99;
    xZero.GetSegmentAtDistance(3.0f, fFraction, uSegment);
    EXPECT_EQ(fFraction, 0.0f);
    EXPECT_EQ(uSegment, 0u);

    Kelto_MathsAssertWatch xWatch;
    EXPECT_EQ(x.GetCumulativeLength(4), 10.0f);
    EXPECT_TRUE(xWatch.Reported("Index out of range"));
}

TEST(KeltoSpline, ShortTracksAreReportedNotOverrun)
{
    TestSpline x;
    x.SetTrack({5.0f}, {Turn(0.3f)});
    Kelto_MathsAssertWatch xWatch;
    float fFraction = -1.0f;
    u32 uSegment = 99;
    EXPECT_EQ(x.GetSegmentAtDistance(7.0f, fFraction, uSegment), 5.0f);
    EXPECT_EQ(uSegment, 0u);
    EXPECT_EQ(fFraction, 0.0f);
    Kelto_Vector_3 xPosition;
    Kelto_Quat q;
    x.GetPositionAndOrientation(1.0f, xPosition, q);
    EXPECT_TRUE(q.ApproximatelyEquals(Turn(0.3f), 1e-6f));
    EXPECT_TRUE(xWatch.Reported("Shouldn't be using this function on single point tracks"));
}

TEST(KeltoOrientedSpline, OrientationSlerpsAlongEachSegment)
{
    TestSpline x;
    x.SetTrack({0.0f, 2.0f, 6.0f}, {Turn(0.0f), Turn(1.0f), Turn(2.0f)});
    Kelto_Vector_3 xPosition;
    Kelto_Quat q;
    EXPECT_EQ(x.GetPositionAndOrientation(1.0f, xPosition, q), 1.0f);
    EXPECT_TRUE(q.ApproximatelyEquals(Turn(0.5f), 1e-6f));
    x.GetPositionAndOrientation(4.0f, xPosition, q);
    EXPECT_TRUE(q.ApproximatelyEquals(Turn(1.5f), 1e-6f));
    EXPECT_EQ(x.GetPositionAndOrientation(100.0f, xPosition, q), 6.0f);
    EXPECT_TRUE(q.ApproximatelyEquals(Turn(2.0f), 1e-6f));
    EXPECT_TRUE(x.GetOrientation(1).ApproximatelyEquals(Turn(1.0f), 1e-6f));
    Kelto_MathsAssertWatch xWatch;
    EXPECT_EQ(x.GetOrientation(3), Kelto_Maths::IdentityQuat);
    EXPECT_TRUE(xWatch.Reported("Index out of range"));

    TestSpline xCopy;
    xCopy.CopyFrom(x);
    EXPECT_EQ(xCopy.GetTotalLength(), 6.0f);
    EXPECT_TRUE(xCopy.GetOrientation(2).ApproximatelyEquals(Turn(2.0f), 1e-6f));
}

TEST(KeltoOrientedSpline, OrientationBlockStreamForms)
{
    TestSpline x;
    x.SetTrack({0.0f, 1.0f, 2.0f}, {Turn(0.1f), Turn(0.2f), Turn(0.3f)});
    Kelto_Chunk_Memory_Stream xOut(64, true);
    x.WriteToChunkStream(xOut);
    // Version, collection version, count, three orientations.
    ASSERT_EQ(xOut.GetPosition(), 12u + 3u * 16u);

    TestSpline xRead;
    xRead.SetPointCountOnly(5);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    xRead.ReadFromChunkStream(xIn);
    ASSERT_EQ(xRead.GetNumberOfOrientations(), 3u);
    for (u32 u = 0; u < 3; ++u)
        EXPECT_EQ(xRead.GetOrientation(u), x.GetOrientation(u));

    // Version 0: the same orientations without the block header.
    Kelto_Chunk_Memory_Stream xOld(64, true);
    xOld << 0u;
    for (u32 u = 0; u < 3; ++u)
    {
        const Kelto_Quat q = x.GetOrientation(u);
        xOld << q.x << q.y << q.z << q.w;
    }
    TestSpline xReadOld;
    xReadOld.SetPointCountOnly(5);
    Kelto_Chunk_Memory_Stream xInOld(xOld.GetPosition(), static_cast<const void*>(xOld.GetBuffer()));
    xReadOld.ReadFromChunkStream(xInOld);
    for (u32 u = 0; u < 3; ++u)
        EXPECT_EQ(xReadOld.GetOrientation(u), x.GetOrientation(u));

    // A block holding more than the track has room for: what fits is read and
    // the rest stepped over.
    TestSpline xSmall;
    xSmall.SetPointCountOnly(4);
    Kelto_Chunk_Memory_Stream xInSmall(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    Kelto_MathsAssertWatch xWatch;
    xSmall.ReadFromChunkStream(xInSmall);
    EXPECT_TRUE(xWatch.Reported("Array size has reached capacity"));
    EXPECT_EQ(xInSmall.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(xSmall.GetOrientation(1), x.GetOrientation(1));

    // An unknown collection version stops the orientations.
    Kelto_Chunk_Memory_Stream xBad(64, true);
    xBad << 1u << 7u << 3u;
    Kelto_Chunk_Memory_Stream xInBad(xBad.GetPosition(), static_cast<const void*>(xBad.GetBuffer()));
    TestSpline xReadBad;
    xReadBad.SetPointCountOnly(5);
    Kelto_MathsAssertWatch xWatchBad;
    xReadBad.ReadFromChunkStream(xInBad);
    EXPECT_TRUE(xWatchBad.Reported("Unexpected chunk-version found when reading collection"));
    EXPECT_EQ(xReadBad.GetOrientation(0), Kelto_Maths::IdentityQuat);
}
} // namespace
