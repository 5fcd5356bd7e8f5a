/*
 * Checks the box and panel collision objects directly, with no world around them: the bounds and
 * radius derived from their extents, the triangles written into a caller's buffer, and what a ray
 * reports on a hit. The ray result works both ways: it goes in holding the distance a hit must
 * beat and comes out holding the hit. Most casts therefore start from a fresh result, since one
 * left over from an earlier hit would hide anything farther away.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "../core/maths/kelto_maths_test_support.h"
#include "support/kelto_test_los.h"

namespace
{
Kelto_LOS_InputData Ray(const Kelto_Vector_3& o, const Kelto_Vector_3& d, u32 uIgnore = 0)
{
    return Kelto_TestRay(o, d, uIgnore);
}

// The distance is the limit a hit has to beat. With the default, any hit within the maximum range
// counts; the tests pass a smaller one to probe that limit.
Kelto_LOS_Result Result(float fDistance = KELTO_LOS_MAX_DISTANCE)
{
    return Kelto_TestRayResult(fDistance);
}

TEST(KeltoCollisionObject, FlatAxesAreWidenedAndTheRadiusFollows)
{
    // The box has no thickness in x, so its maximum is expected at 0.001. The radius is half the
    // diagonal of the widened box, from (0.0005, 0.5, 0.5), not of the extents passed in.
    Kelto_CollisionObject_Box x(0, 0, 0, 1, 0, 1);
    EXPECT_EQ(x.GetBoundingBox().MaxX, 0.001f);
    EXPECT_FLOAT_EQ(x.GetBoundingRadius(), (Kelto_Vector_3(0.001f, 1, 1) - Kelto_Vector_3(0.0005f, 0.5f, 0.5f)).Magnitude());
    EXPECT_EQ(x.GetMaterialIndex(), -1);
    EXPECT_EQ(x.GetCollisionFlags(), 0);
    EXPECT_EQ(x.GetOwnerValue(), nullptr);
    EXPECT_EQ(x.GetCollisionMesh(), nullptr);

    // Replacing the box must also refresh the radius: half extents 1, 2 and 3 give sqrt(1 + 4 +
    // 9).
    x.SetBox(Kelto_Bounding_Box(-1, 1, -2, 2, -3, 3));
    EXPECT_FLOAT_EQ(x.GetBoundingRadius(), std::sqrt(14.0f));

    Kelto_CollisionObject_Panel xPanel(2.0f, 3.0f);
    EXPECT_EQ(xPanel.GetBoundingBox().MinZ, -0.025f);
    xPanel.SetSize(4.0f, 3.0f);
    EXPECT_EQ(xPanel.GetBoundingBox().MaxX, 4.0f);
    // The panel reaches from 0 to 4 in x and 0 to 3 in y, and 0.025 to each side in z, hence these
    // half extents.
    EXPECT_FLOAT_EQ(xPanel.GetBoundingRadius(), Kelto_Vector_3(2.0f, 1.5f, 0.025f).Magnitude());
    // The watch has to exist before the call to catch its report. A negative height is reported
    // but still applied, so MaxY becomes -1.
    Kelto_MathsAssertWatch xWatch;
    xPanel.SetHeight(-1.0f);
    EXPECT_TRUE(xWatch.Reported("Negative height"));
    EXPECT_EQ(xPanel.GetBoundingBox().MaxY, -1.0f);
}

TEST(KeltoCollisionObject, TrianglesOfTheBox)
{
    const Kelto_CollisionObject_Box x(0, 1, 0, 2, 0, 3);
    // Room for 20 triangles of 12 floats: three corners and a normal, 48 bytes each. The -99
    // filler shows where writing stopped: five triangles move the cursor 240 bytes and leave float
    // 60 untouched.
    std::vector<float> afOut(12 * 20, -99.0f);
    u8* pucCursor = reinterpret_cast<u8*>(afOut.data());
    EXPECT_EQ(x.GetTriangles(5, &pucCursor, nullptr, nullptr), 5);
    EXPECT_EQ(pucCursor, reinterpret_cast<u8*>(afOut.data()) + 5 * 48);
    EXPECT_EQ(afOut[5 * 12], -99.0f);
    // Triangle 0 is corners 0, 4, 5: (0,0,0), (1,0,0), (1,0,3); its normal faces -y.
    const float afFirst[12] = {0, 0, 0, 1, 0, 0, 1, 0, 3, 0, -1, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(afOut[i], afFirst[i]) << i;

    // The first call advanced the cursor, so it is rewound. Asking for 20 yields 12, two for each
    // of the six faces, and the position moves the second corner's x from 1 to 11.
    pucCursor = reinterpret_cast<u8*>(afOut.data());
    const Kelto_Vector_3 xPosition(10, 0, 0);
    EXPECT_EQ(x.GetTriangles(20, &pucCursor, &xPosition, &Kelto_Maths::IdentityMatrix3x3), 12);
    EXPECT_EQ(afOut[3], 11.0f);
    // Every normal is a unit vector pointing away from the box centre.
    for (int t = 0; t < 12; ++t)
    {
        const float* p = &afOut[t * 12];
        const Kelto_Vector_3 n(p[9], p[10], p[11]);
        EXPECT_NEAR(n.Magnitude(), 1.0f, 1e-6f);
        const Kelto_Vector_3 c = (Kelto_Vector_3(p[0], p[1], p[2]) + Kelto_Vector_3(p[3], p[4], p[5]) +
                                  Kelto_Vector_3(p[6], p[7], p[8])) *
                                 (1.0f / 3.0f);
        EXPECT_GT((c - Kelto_Vector_3(10.5f, 1, 1.5f)).Dot(n), 0.0f) << t;
    }
    // A cursor that points at null, or a count of zero, yields no triangles.
    u8* pucNull = nullptr;
    EXPECT_EQ(x.GetTriangles(5, &pucNull, nullptr, nullptr), 0);
    EXPECT_EQ(x.GetTriangles(0, &pucCursor, nullptr, nullptr), 0);
}

TEST(KeltoCollisionObject, RayTests)
{
    Kelto_CollisionObject_Box x(-1, 1, -1, 1, -1, 1);
    int iOwner = 0;
    x.SetOwnerValue(&iOwner);
    x.SetCollisionFlags(0x0004);

    // Turned a quarter about y and placed at (0, 0, 10).
    Kelto_Matrix_3x3 m = Kelto_Maths::IdentityMatrix3x3;
    Kelto_Quat q;
    q.FromAxisAngle(Kelto_Maths::Pi / 2, Kelto_Vector_3(0, 1, 0));
    q.ToMatrix(m);
    const Kelto_Vector_3 xPosition(0, 0, 10);
    Kelto_LOS_Result xResult = Result();
    // Flags 0x0004 and ignore mask 0x0008 share no bit, so the box is hit at 10 - 1 = 9. After the
    // quarter turn the struck face is an x face of the box, so the normal must be turned back into
    // world space to read -z.
    EXPECT_TRUE(x.RayTest(xPosition, m, Ray(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 1), 0x0008), xResult));
    EXPECT_NEAR(xResult.m_fDistanceToIntersection, 9.0f, 1e-5f);
    EXPECT_EQ(xResult.m_iSectionIndex, -1);
    EXPECT_EQ(xResult.m_iPartID, -1);
    EXPECT_EQ(xResult.m_uSurfaceFlags, 0x0004);
    EXPECT_EQ(xResult.m_pxMaterial, &iOwner);
    EXPECT_FALSE(xResult.m_bStartedInside);
    EXPECT_NEAR(xResult.m_xNormal.z, -1.0f, 1e-6f);

    // Ignore masks sharing a bit pass through.
    Kelto_CollisionObject_Box xIgnored(-1, 1, -1, 1, -1, 1);
    xIgnored.SetCollisionFlags(0x0008);
    xResult = Result();
    EXPECT_FALSE(xIgnored.RayTest(xPosition, m, Ray(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 1), 0x0008), xResult));
    EXPECT_EQ(xResult.m_fDistanceToIntersection, KELTO_LOS_MAX_DISTANCE);

    // Only strictly nearer hits count.
    xResult = Result(9.0f);
    EXPECT_FALSE(x.RayTest(xPosition, Kelto_Maths::IdentityMatrix3x3, Ray(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 1)), xResult));
    xResult = Result(9.0001f);
    EXPECT_TRUE(x.RayTest(xPosition, Kelto_Maths::IdentityMatrix3x3, Ray(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 1)), xResult));

    // Starting inside.
    xResult = Result();
    EXPECT_TRUE(x.RayTest(xPosition, m, Ray(Kelto_Vector_3(0.5f, 0, 10), Kelto_Vector_3(1, 0, 0)), xResult));
    EXPECT_TRUE(xResult.m_bStartedInside);
    EXPECT_EQ(xResult.m_fDistanceToIntersection, 0.0f);

    // Missing the box but not the sphere, and a zero-length ray from outside.
    xResult = Result();
    // The ray passes sqrt(1.2² + 1.2²) = 1.70 from the centre, inside the bounding radius of 1.73
    // but outside the half extent of 1, so the sphere alone must not decide.
    EXPECT_FALSE(x.RayTest(xPosition, Kelto_Maths::IdentityMatrix3x3,
                           Ray(Kelto_Vector_3(1.2f, 1.2f, 0), Kelto_Vector_3(0, 0, 1)), xResult));
    EXPECT_FALSE(x.RayTest(xPosition, Kelto_Maths::IdentityMatrix3x3, Ray(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 0)),
                           xResult));

    // The sphere form: normal from the centre to the hit point.
    xResult = Result();
    // No orientation is passed, as a sphere has none; its surface is met one radius, sqrt(3),
    // before the centre.
    EXPECT_TRUE(x.SphereRayTest(xPosition, Ray(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 1)), xResult));
    EXPECT_NEAR(xResult.m_fDistanceToIntersection, 10.0f - std::sqrt(3.0f), 1e-5f);
    EXPECT_NEAR(xResult.m_xNormal.z, -1.0f, 1e-6f);
    EXPECT_EQ(xResult.m_iSectionIndex, -1);
}
} // namespace
