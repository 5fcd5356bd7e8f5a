/*
 * Checks the maths helpers with small cases whose answers can be worked out by hand: angles and
 * wrapping, segments and rays, screen edges, turned boxes and launch arcs. Many helpers return a
 * result through a reference or change their argument in place, so inputs are copied or given a
 * start value that a missing write would reveal. Edge cases such as zero vectors, very short
 * segments and null output pointers are part of what is pinned down.
 */
#include <gtest/gtest.h>

#include "kelto/independent/core/maths/kelto_maths.h"
#include "project/talmor/game/independent/core/talmor_maths.h"

namespace
{
using namespace Talmor_Maths;

// Compares each component by itself, so a failure names the axis that is off. The box tests pass a
// wider tolerance.
void ExpectNear(const Kelto_Vector_3& a, const Kelto_Vector_3& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

TEST(TalmorMaths, AnglesArcsAndWrapping)
{
    // Starts outside 0 to 1, so a fraction that was never written cannot pass.
    float fFraction = -1.0f;
    EXPECT_TRUE(IsAngleInArc(0.1f, 6.0f, 0.5f, &fFraction)) << "an arc across zero";
    // The arc runs from 6.0 through zero to 0.5, so both ends are unwound by a full turn: 0.383 /
    // 0.783 is about 0.49 of the way.
    EXPECT_NEAR(fFraction, (0.1f + TWO_PI - 6.0f) / (0.5f + TWO_PI - 6.0f), 1e-5f);
    // The fraction is optional, and null is accepted for it.
    EXPECT_FALSE(IsAngleInArc(3.0f, 6.0f, 0.5f, nullptr));
    EXPECT_TRUE(IsAngleInArc(1.0f, 0.5f, 2.0f, &fFraction));
    EXPECT_NEAR(fFraction, 1.0f / 3.0f, 1e-5f);

    // Angles run from 0 up to a full turn and grow from +x towards -y, so (0, 1) lies three
    // quarters of a turn from (1, 0). Vector length does not matter, and a zero vector gives 0.
    struct AngleCase
    {
        Kelto_Vector_2 xFrom;
        Kelto_Vector_2 xTo;
        float fAngle;
    } axAngles[] = {
        {Kelto_Vector_2(1, 0), Kelto_Vector_2(0, 1), TWO_PI - PI / 2},
        {Kelto_Vector_2(1, 0), Kelto_Vector_2(0, -1), PI / 2},
        {Kelto_Vector_2(0, 0), Kelto_Vector_2(0, 1), 0.0f},
        {Kelto_Vector_2(1, 0), Kelto_Vector_2(-2, 0), PI},
    };
    for (const AngleCase& c : axAngles)
        EXPECT_NEAR(GetAngle2D(c.xFrom, c.xTo), c.fAngle, 1e-5f) << c.xTo.x << "," << c.xTo.y;

    // 4.0 is already within one turn and stays as it is unsigned, but it is more than half a turn,
    // so the signed form is 4.0 - 6.283 = -2.283.
    struct WrapCase
    {
        float fValue;
        float fWrapped;
        float fSigned;
    } axWraps[] = {
        {7.0f, 7.0f - TWO_PI, 7.0f - TWO_PI},
        {-0.5f, TWO_PI - 0.5f, -0.5f},
        {4.0f, 4.0f, 4.0f - TWO_PI},
    };
    for (const WrapCase& c : axWraps)
    {
        EXPECT_NEAR(WrapAngle(c.fValue), c.fWrapped, 1e-5f) << c.fValue;
        EXPECT_NEAR(WrapAngleSigned(c.fValue), c.fSigned, 1e-5f) << c.fValue;
    }
    EXPECT_NEAR(Wrap(7.0f, 0.0f, TWO_PI), 7.0f - TWO_PI, 1e-6f);

    float fA = 1.0f, fB = 1.0f;
    // Addresses are compared because equal values could not show which of the two references came
    // back.
    EXPECT_EQ(&Max(fA, fB), &fB) << "the second when equal";
    EXPECT_EQ(&Min(fA, fB), &fB);
    EXPECT_EQ(Sign(-3.0f), -1.0f);
    EXPECT_EQ(Sign(0.0f), 0.0f);
}

TEST(TalmorMaths, DirectionsSegmentsAndDefaults)
{
    Kelto_Vector_3 xOut;
    // An angle of zero or less leaves the direction alone, but the result is still normalised:
    // length 4 goes in and length 1 comes out.
    for (float fAngle : {-0.3f, 0.0f})
    {
        PerturbDirection(xOut, Kelto_Vector_3(0, 0, 4), Kelto_Vector_2(0.7f, -0.2f), fAngle);
        ExpectNear(xOut, Kelto_Vector_3(0, 0, 1));
    }
    PerturbDirection(xOut, Kelto_Vector_3(0, 0, 4), Kelto_Vector_2(1.0f, 0.0f), 0.5f);
    EXPECT_NEAR(xOut.Magnitude(), 1.0f, 1e-5f);
    EXPECT_LT(xOut.z, 1.0f) << "a positive angle spreads";

    // A segment this short counts as a point and gives exactly 0. Dividing by its squared length
    // would give about 40000 instead.
    EXPECT_EQ(GetSegmentParameter(Kelto_Vector_3(1, 1, 1), Kelto_Vector_3(1, 1, 1.0001f), Kelto_Vector_3(5, 5, 5)), 0.0f);
    // The projection is (1 * 4) / (4 * 4) = 0.25, and the point's distance off the line plays no
    // part.
    EXPECT_NEAR(GetSegmentParameter(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(4, 0, 0), Kelto_Vector_3(1, 3, 0)), 0.25f,
                1e-6f);
    // The point projects beyond the end, at 36 / 16 = 2.25, and is held to the segment's end
    // point.
    ExpectNear(GetClosestPointOnSegment(Kelto_Vector_3(9, 1, 0), Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(4, 0, 0)),
               Kelto_Vector_3(4, 0, 0));

    Kelto_Vector_3 xZero(0, 0, 0);
    // A zero vector becomes +z and reports length 1, so a caller cannot detect it by testing the
    // result for zero.
    EXPECT_EQ(NormaliseOrDefault(xZero), 1.0f);
    ExpectNear(xZero, Kelto_Vector_3(0, 0, 1));
    Kelto_Vector_3 xLong(0, 3, 4);
    EXPECT_NEAR(NormaliseOrDefault(xLong), 5.0f, 1e-6f);
    ExpectNear(xLong, Kelto_Vector_3(0, 0.6f, 0.8f));

    Kelto_Vector_3 xOffset;
    // The nearest point on the ray is (3, 0, 0), and the offset runs from there to the point.
    GetRayToPointOffset(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(1, 0, 0), Kelto_Vector_3(3, 2, 0), xOffset);
    ExpectNear(xOffset, Kelto_Vector_3(0, 2, 0));

    Kelto_Vector_2 xPoint(2, 1);
    // Relative to the centre (1, 1) the point is (1, 0), which turns to (0, 1). This sense is
    // opposite to GetAngle2D, where that same turn measures three quarters.
    RotatePoint2D(Kelto_Vector_2(1, 1), xPoint, PI / 2);
    EXPECT_NEAR(xPoint.x, 1.0f, 1e-5f);
    EXPECT_NEAR(xPoint.y, 2.0f, 1e-5f);
}

TEST(TalmorMaths, ScreenEdges)
{
    // A 200 by 100 screen: offsets go onto the edge their angle points at.
    struct Case
    {
        Kelto_Vector_2 xOffset;
        Kelto_Vector_2 xOnEdge;
    } axCases[] = {
        {Kelto_Vector_2(0, -10), Kelto_Vector_2(0, -50)},
        {Kelto_Vector_2(0, 10), Kelto_Vector_2(0, 50)},
        {Kelto_Vector_2(20, 5), Kelto_Vector_2(100, 25)},
        {Kelto_Vector_2(-20, 5), Kelto_Vector_2(-100, 25)},
    };
    for (const Case& c : axCases)
    {
        Kelto_Vector_2 xOffset = c.xOffset;
        // The angle has to be measured from (0, -1), the direction of the screen's top edge. For
        // (20, 5) the side edge at x = 100 is reached first, so the offset grows five times to
        // (100, 25).
        ClampToScreenEdge(xOffset, GetAngle2D(Kelto_Vector_2(0, -1), xOffset), 200.0f, 100.0f);
        EXPECT_NEAR(xOffset.x, c.xOnEdge.x, 1e-4f) << c.xOffset.x << "," << c.xOffset.y;
        EXPECT_NEAR(xOffset.y, c.xOnEdge.y, 1e-4f) << c.xOffset.x << "," << c.xOffset.y;
    }
}

TEST(TalmorMaths, OrientedBoxes)
{
    // A box of half extents (1, 2, 3) at (10, 0, 0), turned a quarter about y.
    // Its axes in world space: local x along -z, local z along x.
    const Kelto_AMatrix3x3 xTurn(Kelto_AVector3(Kelto_Vector_3(0, 0, -1)), Kelto_AVector3(Kelto_Vector_3(0, 1, 0)),
                                 Kelto_AVector3(Kelto_Vector_3(1, 0, 0)));
    const Kelto_Oriented_Bounding_Box xBox(Kelto_AVector3(Kelto_Vector_3(1, 2, 3)),
                                           Kelto_AVector3(Kelto_Vector_3(10, 0, 0)), xTurn);
    // Along world x the box reaches 3 either side of its centre.
    EXPECT_TRUE(IsPointInOrientedBox(Kelto_Vector_3(12.5f, 0, 0), xBox));
    // World z runs along the box's local x, where the half extent is 1, so 1.5 is outside. An
    // unturned box would give the opposite answer for both points.
    EXPECT_FALSE(IsPointInOrientedBox(Kelto_Vector_3(10, 0, 1.5f), xBox));
    float fDistance = 0.0f;
    // Starts as true, so the false expected below must have been written by the call.
    bool bInside = true;
    Kelto_Vector_3 xHit, xNormal;
    ASSERT_TRUE(RayIntersectsOrientedBox(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(1, 0, 0), xBox, fDistance, &xHit,
                                         bInside, &xNormal));
    // The near face lies at 10 - 3 = 7, and its normal points back towards the ray's start.
    EXPECT_NEAR(fDistance, 7.0f, 1e-4f);
    EXPECT_FALSE(bInside);
    ExpectNear(xHit, Kelto_Vector_3(7, 0, 0), 1e-4f);
    ExpectNear(xNormal, Kelto_Vector_3(-1, 0, 0), 1e-4f);
    // The ray passes at height 5, above the box's half height of 2. Null is accepted for both the
    // hit point and the normal.
    EXPECT_FALSE(RayIntersectsOrientedBox(Kelto_Vector_3(0, 5, 0), Kelto_Vector_3(1, 0, 0), xBox, fDistance, nullptr,
                                          bInside, nullptr));
    // From the centre the hit is the face the ray leaves through, at 10 + 3 = 13.
    ASSERT_TRUE(RayIntersectsOrientedBox_AllowInside(Kelto_Vector_3(10, 0, 0), Kelto_Vector_3(1, 0, 0), xBox,
                                                     fDistance, &xHit, bInside, nullptr));
    EXPECT_TRUE(bInside);
    ExpectNear(xHit, Kelto_Vector_3(13, 0, 0), 1e-4f);
}

TEST(TalmorMaths, LaunchVelocities)
{
    Kelto_Vector_3 xFirst, xSecond;
    // Within reach under gravity (-9.8 upwards): two arcs of the given speed, the low one first.
    ASSERT_TRUE(GetLaunchVelocities(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(10, 0, 0), -9.8f, 15.0f, xFirst, xSecond));
    EXPECT_NEAR(xFirst.Magnitude(), 15.0f, 1e-3f);
    EXPECT_NEAR(xSecond.Magnitude(), 15.0f, 1e-3f);
    EXPECT_LT(xFirst.y, xSecond.y);
    EXPECT_GT(xFirst.y, 0.0f);
    // The low arc lands on the target: time of flight x / vx.
    const float t = 10.0f / xFirst.x;
    // Height at time t is vy * t - g * t * t / 2, which must be back at zero when the arc has
    // covered the 10 units to the target.
    EXPECT_NEAR(xFirst.y * t - 0.5f * 9.8f * t * t, 0.0f, 1e-2f);
    EXPECT_NEAR(xFirst.z, 0.0f, 1e-5f);

    // At speed 2 the level range is 4 / 9.8, about 0.4, far short of the target 100 away. With an
    // acceleration of 0.005 the range would be ample, so that row shows that a very small
    // acceleration is itself refused.
    struct Case
    {
        const char* szName;
        float fAcceleration;
        float fSpeed;
    } axRefused[] = {
        {"out of reach", -9.8f, 2.0f},
        {"no acceleration", 0.0f, 15.0f},
        {"almost no acceleration", 0.005f, 15.0f},
        {"no acceleration and no speed", 0.0f, 0.0f},
    };
    for (const Case& c : axRefused)
        EXPECT_FALSE(GetLaunchVelocities(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(100, 0, 0), c.fAcceleration, c.fSpeed,
                                         xFirst, xSecond))
            << c.szName;
}
} // namespace
