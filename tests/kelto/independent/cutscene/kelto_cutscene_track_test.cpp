#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/cutscene/kelto_cutscene_track.h"
#include "support/kelto_test_asserts.h"

namespace
{
typedef Kelto_Cutscene_Track Track;

void MakeTrack(Track& rxTrack, const std::vector<Kelto_Vector_3>& axPoints, const std::vector<f32>& afTimes, u32 uFlags,
               const std::vector<f32>& afHolds = {})
{
    rxTrack.Flags = uFlags;
    rxTrack.SetPoints((s32)axPoints.size(), axPoints.data());
    for (size_t u = 0; u < afTimes.size(); ++u)
        rxTrack.PointTimes[u] = afTimes[u];
    rxTrack.PointDurations = afHolds;
    rxTrack.Prepare();
}

Kelto_Vector_3 At(const Track& rxTrack, f32 t)
{
    Kelto_Vector_3 x;
    rxTrack.GetPositionAtTime(t, x, nullptr);
    return x;
}

void ExpectNear(const Kelto_Vector_3& a, const Kelto_Vector_3& b, f32 fTolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

// Four points round a bend, so that each segment is curved.
const std::vector<Kelto_Vector_3> BEND = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
} // namespace

TEST(CutsceneTrack, TwoPointsMeetHalfWayAndHoldsWaitBeforeMoving)
{
    Track xTrack;
    MakeTrack(xTrack, {{0, 0, 0}, {4, 2, 0}}, {0.0f, 2.0f}, 0);
    ExpectNear(At(xTrack, 1.0f), Kelto_Vector_3(2, 1, 0));
    ExpectNear(At(xTrack, -5.0f), Kelto_Vector_3(0, 0, 0));
    ExpectNear(At(xTrack, 9.0f), Kelto_Vector_3(4, 2, 0));

    Track xHeld;
    MakeTrack(xHeld, {{0, 0, 0}, {6, 0, 0}}, {0.0f, 3.0f}, 0, {1.0f, 0.0f});
    ExpectNear(At(xHeld, 0.5f), Kelto_Vector_3(0, 0, 0));
    ExpectNear(At(xHeld, 1.0f), Kelto_Vector_3(0, 0, 0));
    EXPECT_GT(At(xHeld, 1.5f).x, 0.0f);
    EXPECT_EQ(0.0f, xHeld.GetSpeedAtTime(0.5f));
    EXPECT_NEAR(3.0f, xHeld.GetSpeedAtTime(2.0f), 1e-4f);
    ExpectNear(At(xHeld, 2.0f), Kelto_Vector_3(3, 0, 0));
}

TEST(CutsceneTrack, LoopingTrackWrapsAndClosedPathWrapsItsControlPoints)
{
    Track xLoop;
    MakeTrack(xLoop, BEND, {1.0f, 2.0f, 4.0f, 5.0f}, Track::FLAG_LOOPING);
    EXPECT_NEAR(3.0f, xLoop.ClampTime(11.0f), 1e-5f);
    ExpectNear(At(xLoop, 11.0f), At(xLoop, 3.0f));

    Track xClosed;
    MakeTrack(xClosed, BEND, {0, 1, 2, 3}, Track::FLAG_CLOSED);
    ASSERT_EQ(6, xClosed.NumberOfPivots);
    ExpectNear(xClosed.Pivots[0], BEND[2]);
    ExpectNear(xClosed.Pivots[5], BEND[1]);
    Track xOpen;
    MakeTrack(xOpen, BEND, {0, 1, 2, 3}, 0);
    ExpectNear(xOpen.Pivots[0], Kelto_Vector_3(-10, 0, 0));
    ExpectNear(xOpen.Pivots[5], Kelto_Vector_3(-10, 0, 10));
}

TEST(CutsceneTrack, ArcLengthSamplingCrossesACurveAtConstantSpeed)
{
    // Uneven spacing makes the plain parameter run faster on the long side.
    const std::vector<Kelto_Vector_3> axPoints = {{0, 0, 0}, {1, 0, 0}, {10, 0, 8}, {12, 0, 8}};
    Track xPlain;
    Track xSampled;
    MakeTrack(xPlain, axPoints, {0, 1, 2, 3}, 0);
    MakeTrack(xSampled, axPoints, {0, 1, 2, 3}, Track::FLAG_ARC_LENGTH);
    ASSERT_EQ((size_t)3 * 20 + 1, xSampled.SampleDistances.size());
    EXPECT_NEAR(xSampled.Length, xSampled.SampleDistances.back(), 1e-5f);
    auto Spread = [](const Track& rxTrack) {
        f32 fMin = 1e9f, fMax = 0.0f;
        for (int k = 0; k < 10; ++k)
        {
            const f32 fStep = (At(rxTrack, 1.0f + (k + 1) * 0.1f) - At(rxTrack, 1.0f + k * 0.1f)).Magnitude();
            fMin = std::min(fMin, fStep);
            fMax = std::max(fMax, fStep);
        }
        return fMax / fMin;
    };
    EXPECT_LT(Spread(xSampled), 1.05f);
    EXPECT_GT(Spread(xPlain), 1.2f);
}

TEST(CutsceneTrack, SpeedProfileStartsFromRestAndEndsOnTime)
{
    Track xTrack;
    MakeTrack(xTrack, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {0, 1, 2}, Track::FLAG_SPEED_PROFILE);
    xTrack.PointFlags[0] = Track::POINT_NO_SPEED;
    xTrack.Prepare();
    ASSERT_EQ((size_t)3, xTrack.m_pfPointSpeeds.size());
    EXPECT_EQ(0.0f, xTrack.m_pfPointSpeeds[0]);
    EXPECT_NEAR(0.0f, xTrack.GetSpeedAtTime(0.0f), 1e-4f);
    // From rest the first half of the segment covers less than half its length.
    EXPECT_LT(xTrack.GetDistanceAtTime(0.5f), 2.5f);
    EXPECT_NEAR(5.0f, xTrack.GetDistanceAtTime(1.0f), 1e-3f);
    EXPECT_NEAR(10.0f, xTrack.GetDistanceAtTime(2.0f), 1e-3f);
}

TEST(CutsceneTrack, OnePointAndEmptyTracksAnswerWithoutReadingMissingPivots)
{
    Track xOne;
    const Kelto_Vector_3 xPoint(3, 4, 5);
    xOne.SetPoints(1, &xPoint);
    Kelto_Matrix_3x3 xKey;
    Kelto_Quat(0.0f, 0.70710678f, 0.0f, 0.70710678f).ToMatrix(xKey);
    xOne.SetPointRotation(0, xKey);
    xOne.Prepare();
    ExpectNear(At(xOne, 7.0f), xPoint);
    Kelto_Vector_3 xDirection;
    xOne.GetDirectionAtTime(7.0f, xDirection, nullptr);
    ExpectNear(xDirection, xKey.GetColumn2());
    EXPECT_EQ(0.0f, xOne.GetSpeedAtTime(7.0f));

    Track xEmpty;
    {
        Kelto_TestAssertCapture xAsserts;
        xEmpty.SetPoints(0, nullptr);
    }
    xEmpty.Prepare();
    ExpectNear(At(xEmpty, 1.0f), Kelto_Vector_3(0, 0, 0));
    Kelto_Matrix_3x3 m;
    xEmpty.GetOrientationAtTime(1.0f, m, nullptr);
    ExpectNear(m.GetColumn2(), Kelto_Vector_3(0, 0, 1));
    xEmpty.GetDirectionAtTime(1.0f, xDirection, nullptr);
    ExpectNear(xDirection, Kelto_Vector_3(0, 0, 0));
    EXPECT_EQ(0.0f, xEmpty.GetDistanceAtTime(1.0f));
    EXPECT_EQ(0.0f, xEmpty.GetSpeedAtTime(1.0f));
    EXPECT_EQ(0.0f, xEmpty.GetEndTime());
}

TEST(CutsceneTrack, BlendsIntoTheNextTrackBetweenTheirTimes)
{
    Track xFirst;
    Track xNext;
    MakeTrack(xFirst, {{0, 0, 0}, {2, 0, 0}}, {0, 1}, Track::FLAG_BLEND_INTO_NEXT);
    MakeTrack(xNext, {{6, 0, 0}, {9, 0, 0}}, {3, 4}, 0);
    Kelto_Vector_3 x;
    xFirst.GetPositionAtTime(2.0f, x, &xNext);
    ExpectNear(x, Kelto_Vector_3(4, 0, 0));
    xFirst.GetPositionAtTime(5.0f, x, &xNext);
    ExpectNear(x, Kelto_Vector_3(6, 0, 0));
    xFirst.GetPositionAtTime(1.0f, x, &xNext);
    ExpectNear(x, Kelto_Vector_3(2, 0, 0));
    xNext.Flags = Track::FLAG_BLEND_INTO_NEXT;
    // No blend without the flag on the track that ends.
    Track xNoFlag;
    MakeTrack(xNoFlag, {{0, 0, 0}, {2, 0, 0}}, {0, 1}, 0);
    xNoFlag.GetPositionAtTime(2.0f, x, &xNext);
    ExpectNear(x, Kelto_Vector_3(2, 0, 0));
}
