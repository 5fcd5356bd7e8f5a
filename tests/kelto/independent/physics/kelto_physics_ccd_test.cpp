#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_ccd.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_rigidbodydefinition.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"

namespace
{
const Kelto_AMatrix3x3 s_xIdentity = Kelto_Maths::IdentityAMatrix3x3;

Kelto_OBB BoxPhysicsCcd(const Kelto_AVector3& h, const Kelto_AVector3& c, const Kelto_AMatrix3x3& m = s_xIdentity)
{
    return Kelto_OBB(h, c, m);
}

// Rotation about z by an angle; columns are the box axes.
Kelto_AMatrix3x3 RotationZ(float fAngle)
{
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    return Kelto_AMatrix3x3(c, -s, 0, s, c, 0, 0, 0, 1);
}

void ExpectNear(const Kelto_AVector3& a, const Kelto_AVector3& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

bool Contains(const Kelto_AVector3* ax, u32 n, const Kelto_AVector3& p)
{
    for (u32 i = 0; i < n; ++i)
        if ((ax[i] - p).MagnitudeSquared() < 1e-8f)
            return true;
    return false;
}
} // namespace

// ---------------------------------------------------------------------------
// Separating axes

TEST(KeltoPhysicsCCD, BoxBoxPenetrationGivesTheShallowestAxisFromBToA)
{
    const Kelto_AVector3 h(0.5f, 0.5f, 0.5f);
    float fDepth = 0.0f;
    Kelto_AVector3 n;
    ASSERT_TRUE(Kelto_Physics_CCD_BoxBoxPenetration(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, 0)), BoxPhysicsCcd(h, Kelto_AVector3(0.9f, 0, 0)),
                                                    fDepth, n));
    EXPECT_NEAR(fDepth, 0.1f, 1e-6f);
    ExpectNear(n, Kelto_AVector3(-1, 0, 0));
    EXPECT_FALSE(Kelto_Physics_CCD_BoxBoxPenetration(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, 0)),
                                                     BoxPhysicsCcd(h, Kelto_AVector3(1.01f, 0, 0)), fDepth, n));
    // Parallel boxes give zero cross products: those axes are skipped, not separating.
    ASSERT_TRUE(Kelto_Physics_CCD_BoxBoxPenetration(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, 0), RotationZ(0.3f)),
                                                    BoxPhysicsCcd(h, Kelto_AVector3(0, 0, 0.8f), RotationZ(0.3f)), fDepth, n));
    EXPECT_NEAR(fDepth, 0.2f, 1e-5f);
    ExpectNear(n, Kelto_AVector3(0, 0, -1));
}

TEST(KeltoPhysicsCCD, SweptBoxBoxFindsTheFirstContactAndHonoursInitialOverlap)
{
    const Kelto_AVector3 h(0.5f, 0.5f, 0.5f);
    const Kelto_OBB xB = BoxPhysicsCcd(h, Kelto_AVector3(3, 0, 0));
    float fTime = 2.0f;
    Kelto_AVector3 n;
    ASSERT_TRUE(Kelto_Physics_CCD_SweptBoxBox(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, 0)), xB, Kelto_AVector3(4, 0, 0), fTime, n, false));
    EXPECT_NEAR(fTime, 0.5f, 1e-6f);
    ExpectNear(n, Kelto_AVector3(-1, 0, 0));
    // Moving away, or a contact not earlier than the given time: nothing.
    fTime = 2.0f;
    EXPECT_FALSE(Kelto_Physics_CCD_SweptBoxBox(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, 0)), xB, Kelto_AVector3(-4, 0, 0), fTime, n, false));
    fTime = 0.4f;
    EXPECT_FALSE(Kelto_Physics_CCD_SweptBoxBox(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, 0)), xB, Kelto_AVector3(4, 0, 0), fTime, n, false));

    // Touching at the start (gap 0): the time never goes below the -0.0001 start value.
    fTime = 2.0f;
    ASSERT_TRUE(Kelto_Physics_CCD_SweptBoxBox(BoxPhysicsCcd(h, Kelto_AVector3(2, 0, 0)), xB, Kelto_AVector3(1, 0, 0), fTime, n, false));
    EXPECT_GE(fTime, -0.0001f);
    EXPECT_LE(fTime, 0.0f);

    // Overlapping on every axis at the start.
    const Kelto_OBB xInside = BoxPhysicsCcd(h, Kelto_AVector3(2.8f, 0.1f, 0));
    fTime = 2.0f;
    ASSERT_TRUE(Kelto_Physics_CCD_SweptBoxBox(xInside, xB, Kelto_AVector3(0, 0, 2), fTime, n, false));
    EXPECT_EQ(fTime, 0.0f);
    ExpectNear(n, Kelto_AVector3(0, 0, -1));
    fTime = 2.0f;
    EXPECT_FALSE(Kelto_Physics_CCD_SweptBoxBox(xInside, xB, Kelto_AVector3(0, 0, 2), fTime, n, true));
}

TEST(KeltoPhysicsCCD, BoxAgainstTriangleFrontAndBack)
{
    // Floor triangle in z = 0 facing +z.
    const Kelto_Physics_Triangle xFloor(Kelto_AVector3(-5, -5, 0), Kelto_AVector3(5, -5, 0), Kelto_AVector3(0, 5, 0));
    const Kelto_AVector3 h(0.5f, 0.5f, 0.5f);
    float fDepth = 0.0f;
    Kelto_AVector3 n;
    EXPECT_TRUE(Kelto_Physics_CCD_BoxTrianglePenetration(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, 0.4f)), xFloor, fDepth, n));
    EXPECT_NEAR(fDepth, 0.1f, 1e-6f);
    ExpectNear(n, Kelto_AVector3(0, 0, 1));
    // From below: the depth and normal come back, the answer is false.
    EXPECT_FALSE(Kelto_Physics_CCD_BoxTrianglePenetration(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, -0.4f)), xFloor, fDepth, n));
    EXPECT_NEAR(fDepth, 0.1f, 1e-6f);
    ExpectNear(n, Kelto_AVector3(0, 0, -1));

    EXPECT_TRUE(Kelto_Physics_CCD_BoxTriangleOverlap(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, 0.4f)), xFloor));
    EXPECT_FALSE(Kelto_Physics_CCD_BoxTriangleOverlap(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, 0.6f)), xFloor));
    EXPECT_FALSE(Kelto_Physics_CCD_BoxTriangleOverlap(BoxPhysicsCcd(h, Kelto_AVector3(8, 0, 0.2f)), xFloor));
}

TEST(KeltoPhysicsCCD, SweptBoxTriangleTimesContactsAndCachesTheSeparatingAxis)
{
    const Kelto_Physics_Triangle xFloor(Kelto_AVector3(-5, -5, 0), Kelto_AVector3(5, -5, 0), Kelto_AVector3(0, 5, 0));
    const Kelto_AVector3 h(0.5f, 0.5f, 0.5f);
    u32 uAxis = 0;
    Kelto_AVector3 n;
    bool bEdge = true;
    const float t = Kelto_Physics_CCD_SweptBoxTriangle(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, 1.5f)), xFloor,
                                                       Kelto_AVector3(0, 0, -2), uAxis, true, n, bEdge);
    EXPECT_NEAR(t, 0.5f, 1e-6f);
    ExpectNear(n, Kelto_AVector3(0, 0, 1));
    EXPECT_FALSE(bEdge);

    // Back faces are culled on request.
    EXPECT_EQ(Kelto_Physics_CCD_SweptBoxTriangle(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, -1.5f)), xFloor, Kelto_AVector3(0, 0, 2),
                                                 uAxis, true, n, bEdge),
              2.0f);
    // Overlapping at the start.
    uAxis = 0;
    EXPECT_EQ(Kelto_Physics_CCD_SweptBoxTriangle(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, 0.2f)), xFloor, Kelto_AVector3(0, 0, -1),
                                                 uAxis, true, n, bEdge),
              -1.0f);

    // Moving parallel to the plane, above it: the first separating axis is remembered
    // (row 0 x edge 1 is the plane normal here), and a call starts from the cached axis.
    uAxis = 0;
    EXPECT_EQ(Kelto_Physics_CCD_SweptBoxTriangle(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, 2)), xFloor, Kelto_AVector3(1, 0, 0),
                                                 uAxis, false, n, bEdge),
              2.0f);
    EXPECT_EQ(uAxis, 1u);
    uAxis = 12;
    EXPECT_EQ(Kelto_Physics_CCD_SweptBoxTriangle(BoxPhysicsCcd(h, Kelto_AVector3(0, 0, 2)), xFloor, Kelto_AVector3(1, 0, 0),
                                                 uAxis, false, n, bEdge),
              2.0f);
    EXPECT_EQ(uAxis, 12u);
    // Beside the triangle, level with it: the plane normal does not separate, and the answer names another axis.
    EXPECT_EQ(Kelto_Physics_CCD_SweptBoxTriangle(BoxPhysicsCcd(h, Kelto_AVector3(9, 0, 0)), xFloor, Kelto_AVector3(0, 1, 0),
                                                 uAxis, false, n, bEdge),
              2.0f);
    EXPECT_NE(uAxis, 12u);
    EXPECT_NE(uAxis, 1u);
}

TEST(KeltoPhysicsCCD, SphereTests)
{
    const Kelto_OBB xBox = BoxPhysicsCcd(Kelto_AVector3(1, 2, 3), Kelto_AVector3(10, 0, 0));
    float fDepth = 0.0f;
    Kelto_AVector3 n;
    // Outside, near the +x face: the normal runs from the sphere to the box.
    ASSERT_TRUE(Kelto_Physics_CCD_SphereBoxPenetration(xBox, Kelto_AVector3(11.5f, 0, 0), 0.75f, fDepth, n));
    EXPECT_NEAR(fDepth, 0.25f, 1e-6f);
    ExpectNear(n, Kelto_AVector3(-1, 0, 0));
    EXPECT_FALSE(Kelto_Physics_CCD_SphereBoxPenetration(xBox, Kelto_AVector3(12, 0, 0), 0.75f, fDepth, n));
    // Centre inside, nearest the +x face (gap 0.2), y exactly central.
    ASSERT_TRUE(Kelto_Physics_CCD_SphereBoxPenetration(xBox, Kelto_AVector3(10.8f, 0, 0), 0.5f, fDepth, n));
    EXPECT_NEAR(fDepth, 0.7f, 1e-5f);
    ExpectNear(n, Kelto_AVector3(-1, 0, 0));
    // The exact centre: ties go to z, and a central coordinate gives a zero normal.
    ASSERT_TRUE(Kelto_Physics_CCD_SphereBoxPenetration(BoxPhysicsCcd(Kelto_AVector3(1, 1, 1), Kelto_AVector3(0, 0, 0)),
                                                       Kelto_AVector3(0, 0, 0), 0.5f, fDepth, n));
    EXPECT_NEAR(fDepth, 1.5f, 1e-6f);
    ExpectNear(n, Kelto_AVector3(0, 0, 0));

    const Kelto_Physics_Triangle xFloor(Kelto_AVector3(-5, -5, 0), Kelto_AVector3(5, -5, 0), Kelto_AVector3(0, 5, 0));
    Kelto_AVector3 xClosest;
    ASSERT_TRUE(Kelto_Physics_CCD_SphereTrianglePenetration(xFloor, Kelto_AVector3(1, 1, 0.3f), 0.5f, fDepth, n, xClosest));
    EXPECT_NEAR(fDepth, 0.2f, 1e-6f);
    ExpectNear(n, Kelto_AVector3(0, 0, 1));
    ExpectNear(xClosest, Kelto_AVector3(1, 1, 0));
    // Touching from behind is not reported.
    EXPECT_FALSE(Kelto_Physics_CCD_SphereTrianglePenetration(xFloor, Kelto_AVector3(1, 1, -0.3f), 0.5f, fDepth, n, xClosest));
}

// ---------------------------------------------------------------------------
// Support points and MPR

TEST(KeltoPhysicsCCD, SupportPointsOfEachShapeKind)
{
    const Kelto_OBB xShape = BoxPhysicsCcd(Kelto_AVector3(0.3f, 0.3f, 1.0f), Kelto_AVector3(99, 99, 99));
    const Kelto_AVector3 c(1, 2, 3);
    const Kelto_AVector3 d(0, 0, 1);
    const struct
    {
        s32 iKind;
        Kelto_AVector3 xExpected;
    } axCases[] = {
        {Kelto_Physics_CCDShape::QUERY_SPHERE, Kelto_AVector3(1, 2, 2)},   // radius 1
        {Kelto_Physics_CCDShape::QUERY_CAPSULE, Kelto_AVector3(1, 2, 2)},  // 0.3 + (1 - 0.3)
        {Kelto_Physics_CCDShape::QUERY_BOX, Kelto_AVector3(1, 2, 2)},      // face middle
    };
    for (const auto& x : axCases)
    {
        const Kelto_Physics_CCDShape xCCD(&xShape, x.iKind, c, c);
        ExpectNear(xCCD.GetSupportPoint(d, false), x.xExpected);
    }
    const Kelto_Physics_CCDShape xBox(&xShape, Kelto_Physics_CCDShape::QUERY_BOX, c, c);
    ExpectNear(xBox.GetSupportPoint(Kelto_AVector3(1, 1, 1), false), Kelto_AVector3(0.7f, 1.7f, 2));
    const Kelto_Physics_CCDShape xCapsule(&xShape, Kelto_Physics_CCDShape::QUERY_CAPSULE, c, c);
    // Perpendicular to the axis (dot(s, d) = 0): the lower cap.
    ExpectNear(xCapsule.GetSupportPoint(Kelto_AVector3(-1, 0, 0), false), Kelto_AVector3(1.3f, 2, 2.3f));

    // Triangle: ties go to the later corner.
    const Kelto_Physics_Triangle t(Kelto_AVector3(0, 0, 0), Kelto_AVector3(1, 0, 0), Kelto_AVector3(1, 1, 0));
    const Kelto_Physics_CCDShape xTriangle(&t);
    ExpectNear(xTriangle.GetStart(), Kelto_AVector3(0.6666667f, 0.33333334f, 0));
    ExpectNear(xTriangle.GetSupportPoint(Kelto_AVector3(-1, 0, 0), false), Kelto_AVector3(1, 1, 0));
    ExpectNear(xTriangle.GetSupportPoint(Kelto_AVector3(1, 0, 0), true), Kelto_AVector3(0, 0, 0));

    const Kelto_Physics_CCDShape xNone;
    ExpectNear(xNone.GetSupportPoint(d, false), Kelto_AVector3(0, 0, 0));
}

TEST(KeltoPhysicsCCD, InteriorPointMovesAlongALongBoxAndNeverVanishes)
{
    const Kelto_AVector3 z(0, 0, 0);
    // Coincident centres.
    ExpectNear(Kelto_Physics_CCD_GetInteriorPoint(z, z, z, z), Kelto_AVector3(0.01f, 0, 0));
    // B is a box of half extent 5 along x; a small shape beside its far end.
    const Kelto_AVector3 xLong(5, 0, 0);
    ExpectNear(Kelto_Physics_CCD_GetInteriorPoint(Kelto_AVector3(7, 1, 0), z, z, xLong), Kelto_AVector3(-2.25f, -1, 0));
    ExpectNear(Kelto_Physics_CCD_GetInteriorPoint(Kelto_AVector3(3, 1, 0), z, z, xLong), Kelto_AVector3(0, -1, 0));
    // A's long axis serves when B's is short; an axis of 2 m or less is not used.
    ExpectNear(Kelto_Physics_CCD_GetInteriorPoint(z, Kelto_AVector3(-7, 1, 0), xLong, z), Kelto_AVector3(-2.25f, 1, 0));
    ExpectNear(Kelto_Physics_CCD_GetInteriorPoint(z, Kelto_AVector3(-7, 1, 0), Kelto_AVector3(2, 0, 0), z),
               Kelto_AVector3(-7, 1, 0));
}

TEST(KeltoPhysicsCCD, MPRSpheresOverlapByHalfAMetreOrNotAtAll)
{
    const Kelto_OBB xUnit = BoxPhysicsCcd(Kelto_AVector3(1, 1, 1), Kelto_AVector3(0, 0, 0));
    const Kelto_Physics_CCDShape xA(&xUnit, Kelto_Physics_CCDShape::QUERY_SPHERE, Kelto_AVector3(0, 0, 0),
                                    Kelto_AVector3(0, 0, 0));
    for (const Kelto_AVector3& xDirection : {Kelto_AVector3(1, 0, 0), Kelto_AVector3(0.6f, 0.8f, 0)})
    {
        const Kelto_Physics_CCDShape xNear(&xUnit, Kelto_Physics_CCDShape::QUERY_SPHERE, xDirection * 1.5f,
                                           xDirection * 1.5f);
        Kelto_AVector3 n;
        float fSeparation = 0.0f;
        ASSERT_TRUE(Kelto_Physics_CCD_MPR_Test(xA, xNear, n, fSeparation, false));
        EXPECT_NEAR(fSeparation, -0.5f, 1e-3f);
        // Portal refinement on a round shape stops within its own tolerance.
        ExpectNear(n, -xDirection, 1e-2f);

        const Kelto_Physics_CCDShape xFar(&xUnit, Kelto_Physics_CCDShape::QUERY_SPHERE, xDirection * 2.5f,
                                          xDirection * 2.5f);
        EXPECT_FALSE(Kelto_Physics_CCD_MPR_Test(xA, xFar, n, fSeparation, false));
    }
    // Boxes through the full portal refinement: a rotated cube resting 0.1 into another.
    const Kelto_OBB xCube = BoxPhysicsCcd(Kelto_AVector3(0.5f, 0.5f, 0.5f), Kelto_AVector3(0, 0, 0), RotationZ(0.2f));
    const Kelto_Physics_CCDShape xTop(&xCube, Kelto_Physics_CCDShape::QUERY_BOX, Kelto_AVector3(0.1f, 0.05f, 0.9f),
                                      Kelto_AVector3(0.1f, 0.05f, 0.9f));
    const Kelto_Physics_CCDShape xBottom(&xCube, Kelto_Physics_CCDShape::QUERY_BOX, Kelto_AVector3(0, 0, 0),
                                         Kelto_AVector3(0, 0, 0));
    Kelto_AVector3 n;
    float fSeparation = 0.0f;
    ASSERT_TRUE(Kelto_Physics_CCD_MPR_Test(xTop, xBottom, n, fSeparation, false));
    EXPECT_NEAR(fSeparation, -0.1f, 1e-3f);
    ExpectNear(n, Kelto_AVector3(0, 0, 1), 1e-3f);
}

TEST(KeltoPhysicsCCD, SweptMPRAndBisectionAgreeOnTheTimeOfImpact)
{
    // A sphere of radius 0.5 moving 10 m in one step through a 10 cm wall.
    const Kelto_OBB xBall = BoxPhysicsCcd(Kelto_AVector3(0.5f, 0.5f, 0.5f), Kelto_AVector3(0, 0, 0));
    const Kelto_OBB xWall = BoxPhysicsCcd(Kelto_AVector3(0.05f, 2, 2), Kelto_AVector3(0, 0, 0));
    const Kelto_Physics_CCDShape xB(&xWall, Kelto_Physics_CCDShape::QUERY_BOX, Kelto_AVector3(0, 0, 0),
                                    Kelto_AVector3(0, 0, 0));
    for (float fY : {0.0f, 0.7f})
    {
        SCOPED_TRACE(fY);
        Kelto_Physics_CCDShape xA(&xBall, Kelto_Physics_CCDShape::QUERY_SPHERE, Kelto_AVector3(-5, fY, 0.3f),
                                  Kelto_AVector3(5, fY, 0.3f));
        Kelto_AVector3 n;
        float fBackOut = -1.0f;
        float fDepth = -1.0f;
        ASSERT_TRUE(Swept_MPR_Test(xA, xB, n, fBackOut, fDepth));
        const float fImpact = 1.0f - fBackOut;
        EXPECT_NEAR(fImpact, 0.445f, 1e-3f);
        ExpectNear(n, Kelto_AVector3(-1, 0, 0), 1e-3f);

        float fBisected = -1.0f;
        Kelto_AVector3 xBisectNormal;
        ASSERT_TRUE(Kelto_Physics_CCD_BisectTimeOfImpact(xA, xB, xBisectNormal, fBisected));
        const float fSteps = fBisected * 128.0f;
        EXPECT_EQ(fSteps, std::floor(fSteps));
        // The bisection keeps the latest free fraction: at most 1/128 before the contact.
        EXPECT_LE(1.0f - fBisected, fImpact + 1e-4f);
        EXPECT_GT(1.0f - fBisected, fImpact - 1.0f / 128.0f);
        ExpectNear(xA.GetEnd(), Kelto_AVector3(5, fY, 0.3f));
    }
    // Passing beside the wall: no contact, and no bisection.
    Kelto_Physics_CCDShape xMiss(&xBall, Kelto_Physics_CCDShape::QUERY_SPHERE, Kelto_AVector3(-5, 3, 0),
                                 Kelto_AVector3(5, 3, 0));
    Kelto_AVector3 n;
    float fBackOut = 0.0f, fDepth = 0.0f;
    EXPECT_FALSE(Swept_MPR_Test(xMiss, xB, n, fBackOut, fDepth));
    EXPECT_FALSE(Kelto_Physics_CCD_BisectTimeOfImpact(xMiss, xB, n, fBackOut));
    // Stopping short of the wall is rejected before MPR along the motion.
    Kelto_Physics_CCDShape xShort(&xBall, Kelto_Physics_CCDShape::QUERY_SPHERE, Kelto_AVector3(-5, 0, 0),
                                  Kelto_AVector3(-2, 0, 0));
    EXPECT_FALSE(Swept_MPR_Test(xShort, xB, n, fBackOut, fDepth));
    ExpectNear(n, Kelto_AVector3(1, 0, 0));
}

// ---------------------------------------------------------------------------
// Contact points

TEST(KeltoPhysicsCCD, FaceOnFaceContactsAreClippedToTheSmallerFace)
{
    Kelto_AVector3 axOnA[KELTO_PHYSICS_MAX_CONTACT_POINTS];
    Kelto_AVector3 axOnB[KELTO_PHYSICS_MAX_CONTACT_POINTS];
    const Kelto_AVector3 xSmall(0.5f, 0.5f, 0.5f);
    const Kelto_AVector3 xLarge(2, 2, 0.5f);
    // A small box resting on a larger one keeps its four lower corners; a large
    // box resting on a small one is clipped to the small upper face. Both give
    // the small face's corners at z = 1 on both bodies.
    const struct
    {
        Kelto_OBB xTop;
        Kelto_OBB xBottom;
    } axCases[] = {
        {BoxPhysicsCcd(xSmall, Kelto_AVector3(0.2f, 0.1f, 1.5f)), BoxPhysicsCcd(xLarge, Kelto_AVector3(0, 0, 0.5f))},
        {BoxPhysicsCcd(xLarge, Kelto_AVector3(0, 0, 1.5f)), BoxPhysicsCcd(xSmall, Kelto_AVector3(0.2f, 0.1f, 0.5f))},
    };
    for (const auto& c : axCases)
    {
        ASSERT_EQ(Kelto_Physics_CCD_GetBoxContactPoints(axOnA, axOnB, c.xTop, c.xBottom, Kelto_AVector3(0, 0, 1)), 4u);
        for (float x : {-0.3f, 0.7f})
            for (float y : {-0.4f, 0.6f})
            {
                EXPECT_TRUE(Contains(axOnA, 4, Kelto_AVector3(x, y, 1)));
                EXPECT_TRUE(Contains(axOnB, 4, Kelto_AVector3(x, y, 1)));
            }
    }
}

TEST(KeltoPhysicsCCD, EdgeAndVertexContacts)
{
    Kelto_AVector3 axOnA[KELTO_PHYSICS_MAX_CONTACT_POINTS];
    Kelto_AVector3 axOnB[KELTO_PHYSICS_MAX_CONTACT_POINTS];
    // A cube turned 45 degrees about x lies on its edge across the face of a wide box below.
    const float c = std::cos(0.78539816f), s = std::sin(0.78539816f);
    const Kelto_AMatrix3x3 xTurned(1, 0, 0, 0, c, -s, 0, s, c);
    const Kelto_OBB xEdgeDown = BoxPhysicsCcd(Kelto_AVector3(0.5f, 0.5f, 0.5f), Kelto_AVector3(0, 0, 0.70710678f), xTurned);
    const Kelto_OBB xFloor = BoxPhysicsCcd(Kelto_AVector3(0.3f, 3, 1), Kelto_AVector3(0, 0, -1));
    ASSERT_EQ(Kelto_Physics_CCD_GetBoxContactPoints(axOnA, axOnB, xEdgeDown, xFloor, Kelto_AVector3(0, 0, 1)), 2u);
    // The edge runs along x and is clipped by the narrower floor to x = -0.3 .. 0.3.
    for (u32 i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(Kelto_Maths::Abs(axOnA[i].x), 0.3f, 1e-5f);
        EXPECT_NEAR(axOnA[i].z, 0.0f, 1e-5f);
        ExpectNear(axOnB[i], Kelto_AVector3(axOnA[i].x, axOnA[i].y, 0));
    }
    EXPECT_NE(axOnA[0].x, axOnA[1].x);

    // Two parallel edges: A's point is its edge start, B's the closest point of B's edge.
    const Kelto_AVector3 axEdgeA[2] = {Kelto_AVector3(0, 0, 1), Kelto_AVector3(2, 0, 1)};
    const Kelto_AVector3 axEdgeB[2] = {Kelto_AVector3(-1, 0, 0), Kelto_AVector3(3, 0, 0)};
    ASSERT_EQ(Kelto_Physics_CCD_GetFeatureContactPoints(axOnA, axOnB, axEdgeA, 2, axEdgeB, 2), 1u);
    ExpectNear(axOnA[0], Kelto_AVector3(0, 0, 1));
    ExpectNear(axOnB[0], Kelto_AVector3(0, 0, 0));

    // Vertex against a face: the projection onto the face plane.
    const Kelto_AVector3 axFace[3] = {Kelto_AVector3(0, 0, 0), Kelto_AVector3(1, 0, 0), Kelto_AVector3(0, 1, 0)};
    const Kelto_AVector3 xVertex(0.2f, 0.2f, 0.3f);
    ASSERT_EQ(Kelto_Physics_CCD_GetFeatureContactPoints(axOnA, axOnB, &xVertex, 1, axFace, 3), 1u);
    ExpectNear(axOnB[0], Kelto_AVector3(0.2f, 0.2f, 0));
    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(Kelto_Physics_CCD_GetFeatureContactPoints(axOnA, axOnB, axFace, 5, axFace, 3), 0u);
    EXPECT_TRUE(xCapture.Has("Unhandled number of support points"));
}

TEST(KeltoPhysicsCCD, BoxFaceOnAnInnerTriangleAndEdgeAcrossATriangle)
{
    Kelto_AVector3 axOnBox[KELTO_PHYSICS_MAX_CONTACT_POINTS];
    Kelto_AVector3 axOnTriangle[KELTO_PHYSICS_MAX_CONTACT_POINTS];
    const Kelto_Physics_Triangle xSmall(Kelto_AVector3(-0.2f, -0.2f, 0), Kelto_AVector3(0.3f, -0.2f, 0),
                                        Kelto_AVector3(0, 0.3f, 0));
    const Kelto_OBB xBox = BoxPhysicsCcd(Kelto_AVector3(1, 1, 0.5f), Kelto_AVector3(0, 0, 0.49f));
    ASSERT_EQ(Kelto_Physics_CCD_GetBoxTriangleContactPoints(axOnBox, axOnTriangle, xBox, xSmall, Kelto_AVector3(0, 0, 1)),
              3u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE(Contains(axOnTriangle, 3, xSmall[k]));
        EXPECT_TRUE(Contains(axOnBox, 3, xSmall[k] + Kelto_AVector3(0, 0, -0.01f)));
    }

    // A box edge crossing a large triangle is clipped by the triangle's three sides.
    const float c = std::cos(0.78539816f), s = std::sin(0.78539816f);
    const Kelto_OBB xEdgeDown = BoxPhysicsCcd(Kelto_AVector3(5, 0.5f, 0.5f), Kelto_AVector3(0, 0, 0.70710678f),
                                    Kelto_AMatrix3x3(1, 0, 0, 0, c, -s, 0, s, c));
    const Kelto_Physics_Triangle xLarge(Kelto_AVector3(-2, -2, 0), Kelto_AVector3(2, -2, 0), Kelto_AVector3(0, 2, 0));
    ASSERT_EQ(Kelto_Physics_CCD_GetBoxTriangleContactPoints(axOnBox, axOnTriangle, xEdgeDown, xLarge,
                                                            Kelto_AVector3(0, 0, 1)),
              2u);
    // At y = 0 the triangle spans x = -1 .. 1.
    EXPECT_NEAR(std::min(axOnBox[0].x, axOnBox[1].x), -1.0f, 1e-5f);
    EXPECT_NEAR(std::max(axOnBox[0].x, axOnBox[1].x), 1.0f, 1e-5f);
}

TEST(KeltoPhysicsCCD, ClippingThatWouldLeaveMoreThanEightPointsGivesNone)
{
    const Kelto_AVector3 axSquare[4] = {Kelto_AVector3(-1, -1, 0), Kelto_AVector3(1, -1, 0), Kelto_AVector3(1, 1, 0),
                                        Kelto_AVector3(-1, 1, 0)};
    Kelto_AVector3 axOut[24];
    // Eight points inside the square survive; nine do not.
    for (u32 uPoints : {8u, 9u})
    {
        std::vector<Kelto_AVector3> axPolygon;
        for (u32 i = 0; i < uPoints; ++i)
        {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(uPoints);
            axPolygon.push_back(Kelto_AVector3(0.5f * std::cos(a), 0.5f * std::sin(a), 0));
        }
        EXPECT_EQ(Kelto_Physics_CCD_ClipPolygonByPolygon(axSquare, 4, axPolygon.data(), uPoints, axOut),
                  uPoints <= 8 ? uPoints : 0u);
    }
    // A square turned 45 degrees over the square: eight corners after clipping.
    const Kelto_AVector3 axDiamond[4] = {Kelto_AVector3(0, -1.3f, 0), Kelto_AVector3(1.3f, 0, 0),
                                         Kelto_AVector3(0, 1.3f, 0), Kelto_AVector3(-1.3f, 0, 0)};
    EXPECT_EQ(Kelto_Physics_CCD_ClipPolygonByPolygon(axSquare, 4, axDiamond, 4, axOut), 8u);
    // Entirely outside one side plane.
    const Kelto_AVector3 axAway[3] = {Kelto_AVector3(5, 5, 0), Kelto_AVector3(6, 5, 0), Kelto_AVector3(5, 6, 0)};
    EXPECT_EQ(Kelto_Physics_CCD_ClipPolygonByPolygon(axSquare, 4, axAway, 3, axOut), 0u);
    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(Kelto_Physics_CCD_ClipPolygonByPolygon(axSquare, 2, axAway, 3, axOut), 0u);
    EXPECT_TRUE(xCapture.Has("Too few verts in clipper poly"));
    EXPECT_EQ(Kelto_Physics_CCD_ClipPolygonByPolygon(axSquare, 4, axAway, 2, axOut), 0u);
    EXPECT_TRUE(xCapture.Has("Too few verts in clippee poly"));
}

namespace
{
// Bodies placed as the boxes above: their own support features give the same contacts.
class KeltoPhysicsBodyContacts : public KeltoPhysicsTest
{
protected:
    Kelto_Physics_RigidBodyInstance* Body(const Kelto_AVector3& h, const Kelto_AVector3& c,
                                          const Kelto_AMatrix3x3& m = s_xIdentity, int iProxy = COLLISION_PROXY_BOX)
    {
        m_apxShapes.push_back(new Kelto_CollisionObject_Box(-h.x, h.x, -h.y, h.y, -h.z, h.z));
        Kelto_Physics_RigidBodyInstance* pxBody =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(m_apxShapes.back());
        pxBody->SetDefinition();
        pxBody->SetCollisionProxyKind(iProxy);
        pxBody->SetOrientation(m, false);
        pxBody->SetPosition(c);
        return pxBody;
    }
    void TearDown() override
    {
        KeltoPhysicsTest::TearDown();
        for (Kelto_CollisionObject_Box* pxShape : m_apxShapes)
            delete pxShape;
    }
    std::vector<Kelto_CollisionObject_Box*> m_apxShapes;
    Kelto_AVector3 m_axOnA[KELTO_PHYSICS_MAX_CONTACT_POINTS];
    Kelto_AVector3 m_axOnB[KELTO_PHYSICS_MAX_CONTACT_POINTS];
};
} // namespace

TEST_F(KeltoPhysicsBodyContacts, BodyPairsTakeTheirProxysFeatures)
{
    const Kelto_AVector3 n(0, 0, 1);
    // A small box resting on a larger one: four corners on each.
    Kelto_Physics_RigidBodyInstance* pxSmall = Body(Kelto_AVector3(0.5f, 0.5f, 0.5f), Kelto_AVector3(0.2f, 0.1f, 1.5f));
    Kelto_Physics_RigidBodyInstance* pxLarge = Body(Kelto_AVector3(2, 2, 0.5f), Kelto_AVector3(0, 0, 0.5f));
    ASSERT_EQ(Kelto_Physics_CCD_GetBodyContactPoints(m_axOnA, m_axOnB, *pxSmall, *pxLarge, n), 4u);
    for (float x : {-0.3f, 0.7f})
        for (float y : {-0.4f, 0.6f})
        {
            EXPECT_TRUE(Contains(m_axOnA, 4, Kelto_AVector3(x, y, 1)));
            EXPECT_TRUE(Contains(m_axOnB, 4, Kelto_AVector3(x, y, 1)));
        }
    // A sphere proxy above the large box: its lowest point, and that point on the box's upper face.
    Kelto_Physics_RigidBodyInstance* pxSphere =
        Body(Kelto_AVector3(0.5f, 0.5f, 0.5f), Kelto_AVector3(0.3f, -0.2f, 1.6f), s_xIdentity, COLLISION_PROXY_SPHERE);
    ASSERT_EQ(Kelto_Physics_CCD_GetBodyContactPoints(m_axOnA, m_axOnB, *pxSphere, *pxLarge, n), 1u);
    ExpectNear(m_axOnA[0], Kelto_AVector3(0.3f, -0.2f, 1.1f));
    ExpectNear(m_axOnB[0], Kelto_AVector3(0.3f, -0.2f, 1.0f));
    // A cube on its edge across the narrow upper face of a plank: 2 points each.
    const float c = std::cos(0.78539816f), s = std::sin(0.78539816f);
    Kelto_Physics_RigidBodyInstance* pxEdgeDown = Body(Kelto_AVector3(0.5f, 0.5f, 0.5f),
                                                       Kelto_AVector3(0, 0, 0.70710678f),
                                                       Kelto_AMatrix3x3(1, 0, 0, 0, c, -s, 0, s, c));
    Kelto_Physics_RigidBodyInstance* pxPlank = Body(Kelto_AVector3(0.3f, 3, 1), Kelto_AVector3(0, 0, -1));
    ASSERT_EQ(Kelto_Physics_CCD_GetBodyContactPoints(m_axOnA, m_axOnB, *pxEdgeDown, *pxPlank, n), 2u);
    for (u32 i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(Kelto_Maths::Abs(m_axOnA[i].x), 0.3f, 1e-4f);
        ExpectNear(m_axOnB[i], Kelto_AVector3(m_axOnA[i].x, m_axOnA[i].y, 0), 1e-4f);
    }
}

TEST_F(KeltoPhysicsBodyContacts, BodyAgainstATriangle)
{
    const Kelto_AVector3 n(0, 0, 1);
    const Kelto_Physics_Triangle xSmall(Kelto_AVector3(-0.2f, -0.2f, 0), Kelto_AVector3(0.3f, -0.2f, 0),
                                        Kelto_AVector3(0, 0.3f, 0));
    Kelto_Physics_RigidBodyInstance* pxBox = Body(Kelto_AVector3(1, 1, 0.5f), Kelto_AVector3(0, 0, 0.49f));
    ASSERT_EQ(Kelto_Physics_CCD_GetBodyTriangleContactPoints(m_axOnA, m_axOnB, *pxBox, xSmall, n), 3u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE(Contains(m_axOnB, 3, xSmall[k]));
        EXPECT_TRUE(Contains(m_axOnA, 3, xSmall[k] + Kelto_AVector3(0, 0, -0.01f)));
    }
    // Only the body's side, on the body's own face.
    Kelto_TestAssertCapture xCapture;
    Kelto_AVector3 axOnBody[KELTO_PHYSICS_MAX_CONTACT_POINTS];
    ASSERT_EQ(Kelto_Physics_CCD_GetBodyTriangleContactPointsOnBody(axOnBody, *pxBox, xSmall, n), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(Contains(axOnBody, 3, xSmall[k] + Kelto_AVector3(0, 0, -0.01f)));
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    // A triangle nowhere near the body's face gives no contact.
    const Kelto_Physics_Triangle xAway(Kelto_AVector3(5, 5, 0), Kelto_AVector3(6, 5, 0), Kelto_AVector3(5, 6, 0));
    EXPECT_EQ(Kelto_Physics_CCD_GetBodyTriangleContactPointsOnBody(axOnBody, *pxBox, xAway, n), 0u);
}
