#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_placement.h"
#include "kelto/independent/physics/kelto_physics_spherechain.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "support/kelto_test_collisionmesh.h"

namespace
{
typedef Kelto_Physics_Placement P;

void ExpectNearPhysicsPlacement(const Kelto_AVector3& a, const Kelto_AVector3& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

Kelto_Matrix_3x3 Identity()
{
    Kelto_Matrix_3x3 m;
    m.SetIdentity();
    return m;
}

// A floor square of two faces in z = 0 facing +z, with the given flags.
void AddFloor(Kelto_TestEnvironmentCache& xCache, float fHalf, float z, u16 uFlags)
{
    xCache.AddFace(Kelto_AVector3(-fHalf, -fHalf, z), Kelto_AVector3(fHalf, -fHalf, z), Kelto_AVector3(fHalf, fHalf, z),
                   uFlags);
    xCache.AddFace(Kelto_AVector3(fHalf, fHalf, z), Kelto_AVector3(-fHalf, fHalf, z), Kelto_AVector3(-fHalf, -fHalf, z),
                   uFlags);
}
} // namespace

TEST(KeltoPhysicsPlacement, RayTriangleParallelBackFaceAndUnlimitedRange)
{
    const Kelto_AVector3 T0(0, 0, 0), T1(1, 0, 0), T2(0, 1, 0);
    bool bFront = false;
    float t = 0.0f;
    ASSERT_TRUE(P::RayIntersectsTriangle(Kelto_AVector3(0.2f, 0.2f, 5), Kelto_AVector3(0, 0, -1), T0, T1, T2, bFront, t));
    EXPECT_TRUE(bFront);
    EXPECT_FLOAT_EQ(t, 5.0f);
    ASSERT_TRUE(P::RayIntersectsTriangle(Kelto_AVector3(0.2f, 0.2f, -5), Kelto_AVector3(0, 0, 1), T0, T1, T2, bFront, t));
    EXPECT_FALSE(bFront);
    // Behind the origin is still an answer (no range limit).
    ASSERT_TRUE(P::RayIntersectsTriangle(Kelto_AVector3(0.2f, 0.2f, 5), Kelto_AVector3(0, 0, 1), T0, T1, T2, bFront, t));
    EXPECT_FLOAT_EQ(t, -5.0f);
    EXPECT_FALSE(P::RayIntersectsTriangle(Kelto_AVector3(0.2f, 0.2f, 0), Kelto_AVector3(1, 0, 0), T0, T1, T2, bFront, t));
    EXPECT_FALSE(P::RayIntersectsTriangle(Kelto_AVector3(0.8f, 0.8f, 5), Kelto_AVector3(0, 0, -1), T0, T1, T2, bFront, t));
}

TEST(KeltoPhysicsPlacement, SegmentHelpers)
{
    float s = -1.0f, t = -1.0f;
    EXPECT_TRUE(P::ClosestPointsOnSegments(Kelto_AVector3(-1, 0, 0), Kelto_AVector3(1, 0, 0), Kelto_AVector3(0, -1, 1),
                                           Kelto_AVector3(0, 1, 1), s, t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    // Closest points exactly at an end are refused; parallel segments too.
    EXPECT_FALSE(P::ClosestPointsOnSegments(Kelto_AVector3(0, 0, 0), Kelto_AVector3(1, 0, 0), Kelto_AVector3(0, -1, 1),
                                            Kelto_AVector3(0, 1, 1), s, t));
    EXPECT_EQ(s, 0.0f);
    EXPECT_FALSE(P::ClosestPointsOnSegments(Kelto_AVector3(0, 0, 0), Kelto_AVector3(1, 0, 0), Kelto_AVector3(0, 1, 0),
                                            Kelto_AVector3(1, 1, 0), s, t));

    ExpectNearPhysicsPlacement(P::ClosestPointOnSegment(Kelto_AVector3(5, 1, 0), Kelto_AVector3(0, 0, 0), Kelto_AVector3(2, 0, 0)),
               Kelto_AVector3(2, 0, 0));
    ExpectNearPhysicsPlacement(P::ClosestPointOnSegment(Kelto_AVector3(5, 1, 0), Kelto_AVector3(1, 1, 1), Kelto_AVector3(1, 1, 1)),
               Kelto_AVector3(1, 1, 1));
    Kelto_AVector3 xOut;
    P::ProjectPointOnSegment(Kelto_AVector3(0, 0, 0), Kelto_AVector3(2, 0, 0), Kelto_AVector3(0.5f, 3, 0), xOut);
    ExpectNearPhysicsPlacement(xOut, Kelto_AVector3(0.5f, 0, 0));

    EXPECT_FLOAT_EQ(P::SegmentDistanceSquared(Kelto_AVector3(0, 0, 0), Kelto_AVector3(2, 0, 0), Kelto_AVector3(1, 3, 0),
                                              Kelto_AVector3(1, 3, 4)),
                    9.0f);
    EXPECT_FLOAT_EQ(P::SegmentDistanceSquared(Kelto_AVector3(0, 0, 0), Kelto_AVector3(2, 0, 0), Kelto_AVector3(5, 1, 0),
                                              Kelto_AVector3(7, 1, 0)),
                    10.0f);
    // Overlapping along one line, and a point against a segment.
    EXPECT_FLOAT_EQ(P::SegmentDistanceSquared(Kelto_AVector3(0, 0, 0), Kelto_AVector3(2, 0, 0), Kelto_AVector3(1, 2, 0),
                                              Kelto_AVector3(3, 2, 0)),
                    4.0f);
    EXPECT_FLOAT_EQ(P::SegmentDistanceSquared(Kelto_AVector3(1, 1, 0), Kelto_AVector3(1, 1, 0), Kelto_AVector3(0, 0, 0),
                                              Kelto_AVector3(2, 0, 0)),
                    1.0f);
}

TEST(KeltoPhysicsPlacement, SweptSphereAgainstSegmentsAndPoints)
{
    Kelto_AVector3 xContact;
    float t = 0.0f;
    // Radius 1 from (0, 3, 0) moving (0, -4, 0) onto the x axis: touches after 2 of 4.
    ASSERT_TRUE(P::SweptSphereIntersectsSegment(1.0f, Kelto_AVector3(0, 3, 0), Kelto_AVector3(0, -4, 0),
                                                Kelto_AVector3(-1, 0, 0), Kelto_AVector3(1, 0, 0), xContact, t));
    EXPECT_NEAR(t, 0.5f, 1e-6f);
    ExpectNearPhysicsPlacement(xContact, Kelto_AVector3(0, 0, 0));
    // Touching at the start while moving away is no hit.
    EXPECT_FALSE(P::SweptSphereIntersectsSegment(1.0f, Kelto_AVector3(0, 1, 0), Kelto_AVector3(0, 4, 0),
                                                 Kelto_AVector3(-1, 0, 0), Kelto_AVector3(1, 0, 0), xContact, t));
    // The point test keeps only an earlier time.
    t = 0.4f;
    EXPECT_FALSE(P::SweptSphereIntersectsPoint(1.0f, Kelto_AVector3(0, 3, 0), Kelto_AVector3(0, -4, 0),
                                               Kelto_AVector3(0, 0, 0), xContact, t));
    EXPECT_EQ(t, 0.4f);
    // Beyond the segment's end only the end point is met.
    ASSERT_TRUE(P::SweptSphereIntersectsEdge(1.0f, Kelto_AVector3(2, 3, 0), Kelto_AVector3(0, -4, 0),
                                             Kelto_AVector3(-1, 0, 0), Kelto_AVector3(1.5f, 0, 0), xContact, t));
    ExpectNearPhysicsPlacement(xContact, Kelto_AVector3(1.5f, 0, 0));
    EXPECT_NEAR(t, (3.0f - std::sqrt(0.75f)) / 4.0f, 1e-5f);
}

TEST(KeltoPhysicsPlacement, SweptSphereAgainstATriangleFaceEdgeAndCorner)
{
    const Kelto_AVector3 T0(0, 0, 0), T1(4, 0, 0), T2(0, 4, 0), N(0, 0, 1);
    const Kelto_AVector3 D(0, 0, -1);
    bool bPlane = false, bFeature = true;
    float t = 0.0f;
    Kelto_AVector3 n;
    // Over the face.
    ASSERT_TRUE(P::SweptSphereIntersectsTriangle(Kelto_AVector3(1, 1, 3), D, 0.5f, T0, T1, T2, N, nullptr, 10.0f,
                                                 bPlane, t, bFeature, n));
    EXPECT_TRUE(bPlane);
    EXPECT_FALSE(bFeature);
    EXPECT_NEAR(t, 2.5f, 1e-5f);
    ExpectNearPhysicsPlacement(n, N);
    // Moving away from the plane never hits.
    EXPECT_FALSE(P::SweptSphereIntersectsTriangle(Kelto_AVector3(1, 1, 3), -D, 0.5f, T0, T1, T2, N, nullptr, 10.0f,
                                                  bPlane, t, bFeature, n));
    EXPECT_FALSE(bPlane);

    // Beside edge 0 (y < 0): the sphere meets the edge line after falling 3 - sqrt(0.25 - 0.09).
    const Kelto_AVector3 C(2, -0.3f, 3);
    ASSERT_TRUE(P::SweptSphereIntersectsTriangle(C, D, 0.5f, T0, T1, T2, N, nullptr, 10.0f, bPlane, t, bFeature, n));
    EXPECT_TRUE(bFeature);
    EXPECT_NEAR(t, 3.0f - std::sqrt(0.25f + 0.00001f - 0.09f), 1e-3f);
    ExpectNearPhysicsPlacement(n, N);
    // With the edge convex in the cache the normal turns towards the sphere.
    Kelto_TestEnvironmentCache xCache;
    xCache.AddEdge(T1, T0);
    ASSERT_TRUE(P::SweptSphereIntersectsTriangle(C, D, 0.5f, T0, T1, T2, N, &xCache, 10.0f, bPlane, t, bFeature, n));
    ExpectNearPhysicsPlacement(n, Kelto_AVector3(0, -0.6f, 0.8f), 1e-3f);

    // Beyond corner T0: only the corner is met; a convex corner turns the normal.
    const Kelto_AVector3 xCorner(-0.3f, -0.3f, 3);
    xCache.AddVertex(T0);
    ASSERT_TRUE(P::SweptSphereIntersectsTriangle(xCorner, D, 0.5f, T0, T1, T2, N, &xCache, 10.0f, bPlane, t, bFeature,
                                                 n));
    EXPECT_TRUE(bFeature);
    const Kelto_AVector3 xExpected = Kelto_AVector3(-0.3f, -0.3f, 3.0f - t);
    ExpectNearPhysicsPlacement(n, xExpected * (1.0f / xExpected.Magnitude()), 1e-4f);
    // Far beside the triangle: no hit.
    EXPECT_FALSE(P::SweptSphereIntersectsTriangle(Kelto_AVector3(-3, -3, 3), D, 0.5f, T0, T1, T2, N, &xCache, 10.0f,
                                                  bPlane, t, bFeature, n));
}

TEST(KeltoPhysicsPlacement, CanPlaceAtTestsOnlyTheFilteredPolygons)
{
    const Kelto_CollisionObject_Box xObject(-0.5f, 0.5f, -0.5f, 0.5f, 0.0f, 2.0f);
    const struct
    {
        u16 uFaceFlags;
        u16 uFilter;
        bool bFits;
    } axCases[] = {
        {0x0, 0xFFFF, false}, // the full filter tests polygons without flags too
        {0x0, 0x0001, true},  // any other filter never tests them
        {0x2, 0x0003, false},
        {0x2, 0x0001, true},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.uFaceFlags << " " << c.uFilter);
        Kelto_TestEnvironmentCache xCache;
        AddFloor(xCache, 5, 0.5f, c.uFaceFlags);
        EXPECT_EQ(P::CanPlaceAt(Kelto_Vector_3(0, 0, 0), Identity(), xObject, 0x4, 0xFFFFFFFFu, c.uFilter, false, false,
                                xCache),
                  c.bFits);
        EXPECT_EQ(xCache.m_uLastFlagsToIgnore, 0x4);
        EXPECT_EQ(xCache.m_fLastMargin, 0.0f);
        EXPECT_EQ(P::CanPlaceBoxAt(Kelto_Vector_3(0, 0, 0), xObject, 0x4, 0xFFFFFFFFu, c.uFilter, false, false, xCache),
                  c.bFits);
    }
    // Above the floor it fits; turned on its side it reaches down into it.
    Kelto_TestEnvironmentCache xCache;
    AddFloor(xCache, 5, 0, 0);
    EXPECT_TRUE(P::CanPlaceAt(Kelto_Vector_3(0, 0, 0.1f), Identity(), xObject, 0, 0, 0xFFFF, true, true, xCache));
    const Kelto_Matrix_3x3 xOnSide(1, 0, 0, 0, 0, -1, 0, 1, 0);
    EXPECT_TRUE(P::CanPlaceAt(Kelto_Vector_3(0, 0, 0.4f), Identity(), xObject, 0, 0, 0xFFFF, true, true, xCache));
    EXPECT_FALSE(P::CanPlaceAt(Kelto_Vector_3(0, 0, 0.4f), xOnSide, xObject, 0, 0, 0xFFFF, true, true, xCache));
    EXPECT_NEAR(xCache.m_xLastBox.MinZ, 0.4f - 0.5f, 1e-5f);

    Kelto_TestAssertCapture xCapture;
    P::SetRenderCanPlaceAtTests(true);
    P::CanPlaceAt(Kelto_Vector_3(0, 0, 1), Identity(), xObject, 0, 0, 0xFFFF, false, false, xCache);
    P::SetRenderCanPlaceAtTests(false);
    EXPECT_TRUE(xCapture.Has("Primitive rendering is not enabled."));
}

TEST(KeltoPhysicsPlacement, CanPlaceShapeAtAllowsPenetrationUpToTheTolerance)
{
    // A capsule-like box 0.6 wide and 2 tall, centred off its origin so that it becomes a chain.
    const Kelto_Bounding_Box xLocal(-0.3f, 0.3f, -0.3f, 0.3f, 0.0f, 2.0f);
    Kelto_TestEnvironmentCache xCache;
    AddFloor(xCache, 5, 0, 0);
    // The lowest of the four spheres (radius 0.3) sits 0.3 above the box's base: at -0.1 it is 0.1 into the floor.
    EXPECT_FALSE(P::CanPlaceShapeAt(xLocal, Kelto_Vector_3(0, 0, -0.1f), 0, 0.05f, xCache));
    EXPECT_TRUE(P::CanPlaceShapeAt(xLocal, Kelto_Vector_3(0, 0, -0.1f), 0, 0.15f, xCache));
    EXPECT_TRUE(P::CanPlaceShapeAt(xLocal, Kelto_Vector_3(0, 0, 0.4f), 0, 0.0f, xCache));
    EXPECT_FLOAT_EQ(xCache.m_fLastMargin, 0.1f);

    // A convex edge within a sphere's radius fails the same way.
    Kelto_TestEnvironmentCache xEdge;
    // The top sphere's centre is at z = 1.7; an edge 0.1 beside it reaches 0.2 into it.
    xEdge.AddEdge(Kelto_AVector3(0.1f, -5, 1.7f), Kelto_AVector3(0.1f, 5, 1.7f));
    EXPECT_FALSE(P::CanPlaceShapeAt(xLocal, Kelto_Vector_3(0, 0, 0), 0, 0.15f, xEdge));
    EXPECT_TRUE(P::CanPlaceShapeAt(xLocal, Kelto_Vector_3(0, 0, 0), 0, 0.25f, xEdge));
}

TEST(KeltoPhysicsPlacement, MovePointWithBounceReflectsOffFrontFaces)
{
    // One 50 ms frame of game time.
    Kelto_TestStepClock xClock;
    Kelto_Timers::SetClock(&xClock);
    Kelto_Timers::SetMaxFrameRate(0.0f);
    Kelto_Timers::Reset();
    xClock.m_iNow += 50000000;
    Platform_Update();
    Kelto_TestEnvironmentCache xCache;
    AddFloor(xCache, 50, 0, 0);
    const float fFrame = Kelto_Timers::GetGameFrameTime();
    ASSERT_GT(fFrame, 0.0f);
    // Falling towards the floor, reaching it half way through the frame.
    Kelto_Vector_3 xPosition(0, 0, 1);
    Kelto_Vector_3 xVelocity(0, 0, -2.0f / fFrame);
    EXPECT_TRUE(P::MovePointWithBounce(xPosition, xVelocity, 0.5f, 0, xCache));
    EXPECT_NEAR(xVelocity.z, 1.0f / fFrame, 1e-2f);
    EXPECT_GE(xPosition.z, 0.0f);
    // Rising away from the floor: nothing is hit and the point moves the whole way.
    xPosition = Kelto_Vector_3(0, 0, 1);
    xVelocity = Kelto_Vector_3(0, 0, 1.0f / fFrame);
    EXPECT_FALSE(P::MovePointWithBounce(xPosition, xVelocity, 0.5f, 0, xCache));
    EXPECT_NEAR(xPosition.z, 2.0f, 1e-4f);
    Kelto_Timers::SetClock(nullptr);
    Kelto_Timers::Reset();
}

// ---------------------------------------------------------------------------
// Sphere chains

TEST(KeltoPhysicsSphereChain, ChainsFromBoxes)
{
    const struct
    {
        Kelto_AVector3 h;
        bool bCapsule;
        u32 uNumber;
        float fRadius;
        std::vector<float> afZ;
    } axCases[] = {
        {Kelto_AVector3(0.3f, 0.3f, 1.0f), true, 4, 0.3f, {0.7f, 0.2333333f, -0.2333333f, -0.7f}},
        {Kelto_AVector3(0.3f, 0.3f, 0.3f), true, 2, 0.3f, {0.0f, 0.0f}},
        {Kelto_AVector3(1.0f, 2.0f, 3.0f), false, 1, 3.0f, {0.0f}},
        {Kelto_AVector3(0.5f, 0.5f, 10.0f), true, 4, 0.5f, {9.5f, 3.1666667f, -3.1666667f, -9.5f}},
    };
    for (const auto& c : axCases)
    {
        Kelto_Physics_SphereChain xChain;
        xChain.BuildFromBox(Kelto_OBB(c.h, Kelto_AVector3(1, 2, 3), Kelto_Maths::IdentityAMatrix3x3), c.bCapsule);
        ASSERT_EQ(xChain.GetNumber(), c.uNumber);
        EXPECT_FLOAT_EQ(xChain.GetRadius(), c.fRadius);
        for (u32 i = 0; i < c.uNumber; ++i)
            ExpectNearPhysicsPlacement(xChain.GetCentre(i), Kelto_AVector3(1, 2, 3 + c.afZ[i]));
    }
    // The capsule axis follows the box's rotation; ties of half extents pick z, then y.
    const Kelto_AMatrix3x3 xTurned(0, 0, 1, 0, 1, 0, -1, 0, 0);
    Kelto_AVector3 xAxis;
    float fRadius;
    Kelto_Physics_SphereChain::GetCapsuleAxisAndRadius(
        Kelto_OBB(Kelto_AVector3(0.2f, 0.3f, 1.0f), Kelto_AVector3(0, 0, 0), xTurned), xAxis, fRadius);
    ExpectNearPhysicsPlacement(xAxis, Kelto_AVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(fRadius, 0.3f);
    Kelto_Physics_SphereChain::GetCapsuleAxisAndRadius(
        Kelto_OBB(Kelto_AVector3(0.5f, 0.5f, 0.5f), Kelto_AVector3(0, 0, 0), Kelto_Maths::IdentityAMatrix3x3), xAxis,
        fRadius);
    ExpectNearPhysicsPlacement(xAxis, Kelto_AVector3(0, 0, 0.5f));
    EXPECT_FLOAT_EQ(Kelto_Physics_SphereChain::GetSmallestHalfExtent(
                        Kelto_OBB(Kelto_AVector3(1, 2, 3), Kelto_AVector3(0, 0, 0), Kelto_Maths::IdentityAMatrix3x3)),
                    1.0f);
}

TEST(KeltoPhysicsSphereChain, SweepsFindTheEarliestFaceOrStopAtAnOverlap)
{
    Kelto_Physics_SphereChain xChain;
    xChain.BuildFromBox(Kelto_OBB(Kelto_AVector3(0.3f, 0.3f, 1.0f), Kelto_AVector3(0, 0, 2), Kelto_Maths::IdentityAMatrix3x3),
                        true);
    Kelto_TestEnvironmentCache xCache;
    // A far floor face, then a nearer one (cache order does not decide).
    xCache.AddFace(Kelto_AVector3(-5, -5, -3), Kelto_AVector3(5, -5, -3), Kelto_AVector3(0, 5, -3), 0x11);
    xCache.AddFace(Kelto_AVector3(-5, -5, 0), Kelto_AVector3(5, -5, 0), Kelto_AVector3(0, 5, 0), 0x22);
    const Kelto_AVector3 xDown(0, 0, -1);
    Kelto_AVector3 xPoint;
    u32 uFace = 99;
    bool bEdge = true;
    // The lowest sphere (centre 1.3, radius 0.3) reaches z = 0 after 1.0, less the 5 mm margin.
    EXPECT_NEAR(xChain.SweepAgainstEnvironment(xDown, 10.0f, xCache, xPoint, uFace, bEdge), 0.995f, 1e-5f);
    EXPECT_EQ(uFace, 1u);
    EXPECT_FALSE(bEdge);
    ExpectNearPhysicsPlacement(xPoint, Kelto_AVector3(0, 0, 0));

    Kelto_Physics_CCDCollision xCollision;
    u32 uCollisions = 0;
    EXPECT_NEAR(xChain.SweepAgainstEnvironmentForBody(xDown, 10.0f, xCache, xCollision, uCollisions), 0.995f, 1e-5f);
    EXPECT_EQ(uCollisions, 1u);
    EXPECT_EQ(xCollision.m_uFaceFlags, 0x22);
    EXPECT_EQ(xCollision.m_uFaceID, 1u);

    // Out of reach: the maximum comes back untouched, without the margin.
    EXPECT_EQ(xChain.SweepAgainstEnvironment(xDown, 0.5f, xCache, xPoint, uFace, bEdge), 0.5f);
    // Moving away from the faces' front sides: none is considered.
    EXPECT_EQ(xChain.SweepAgainstEnvironment(-xDown, 10.0f, xCache, xPoint, uFace, bEdge), 10.0f);

    // Already overlapping a face at the start: 0, with the face normal as the point.
    xChain.Translate(Kelto_AVector3(0, 0, -1.2f));
    uFace = 99;
    EXPECT_EQ(xChain.SweepAgainstEnvironment(xDown, 10.0f, xCache, xPoint, uFace, bEdge), 0.0f);
    ExpectNearPhysicsPlacement(xPoint, Kelto_AVector3(0, 0, 1));
    EXPECT_EQ(uFace, 1u);

    Kelto_TestAssertCapture xCapture;
    uCollisions = 3;
    xChain.SweepAgainstEnvironmentForBody(xDown, 10.0f, xCache, xCollision, uCollisions);
    EXPECT_TRUE(xCapture.Has("Expected collision number to be zero initially"));
}
