#include "kelto/independent/rendering/kelto_frustum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(FrustumTest, TheSphereTangentFrustumIsSymmetricAtItsTouchingPlane)
{
    const float fC = 10.0f, fR = 6.0f;
    const Kelto_Frustum xFrustum = Kelto_Frustum::FromSphere(1.0f, 20.0f, fC, fR);
    EXPECT_FLOAT_EQ(xFrustum.m_fTanH, xFrustum.m_fTanV);
    // The view plane lies at c - r*r/c = 6.4, half as wide as r cos(asin(r/c)) = 4.8.
    const float fDistance = fC - fR * fR / fC;
    EXPECT_NEAR(xFrustum.m_fTanH, 4.8f / fDistance, 1e-5f);
    // Tangent: the side plane's distance from the sphere's centre is the radius.
    const float fSin = xFrustum.m_fTanH / std::sqrt(1.0f + xFrustum.m_fTanH * xFrustum.m_fTanH);
    EXPECT_NEAR(fC * fSin, fR, 1e-4f);
    EXPECT_FLOAT_EQ(xFrustum.GetAspectRatio(), 1.0f);
    const Kelto_Frustum xFromPlane(1.0f, 20.0f, 2.0f, 4.0f, 2.0f);
    EXPECT_FLOAT_EQ(xFromPlane.m_fTanH, 1.0f);
    EXPECT_FLOAT_EQ(xFromPlane.m_fTanV, 0.5f);
    EXPECT_NEAR(xFromPlane.GetHorizontalAngleDegrees(), 90.0f, 1e-3f);
}

TEST(FrustumTest, CornersAndTheNearestCornerWithTiesToTheLowerIndex)
{
    const Kelto_Frustum xFrustum(1.0f, 10.0f, 1.0f, 0.5f);
    Kelto_Vector_3 axCorners[8];
    xFrustum.GetCorners(axCorners);
    EXPECT_EQ(axCorners[0].x, 1.0f);
    EXPECT_EQ(axCorners[1].x, -1.0f);
    EXPECT_EQ(axCorners[2].y, -0.5f);
    EXPECT_EQ(axCorners[7].x, -10.0f);
    EXPECT_EQ(axCorners[7].y, -5.0f);
    EXPECT_EQ(axCorners[7].z, 10.0f);
    struct Case
    {
        Kelto_Vector_3 xPoint;
        u32 uNearest;
    };
    // (0, 0.5, 1) is as near corner 0 as corner 1; (0, 0, 1) as near 0 to 3.
    const Case axCases[] = {{Kelto_Vector_3(0, 0.5f, 1), 0},  {Kelto_Vector_3(0, 0, 1), 0},
                            {Kelto_Vector_3(-1, 0, 1), 1},    {Kelto_Vector_3(0, -0.5f, 1), 2},
                            {Kelto_Vector_3(-9, -5, 10), 7}, {Kelto_Vector_3(0, -5, 10), 6}};
    for (const Case& c : axCases)
        EXPECT_EQ(xFrustum.GetNearestCorner(c.xPoint), c.uNearest) << c.xPoint.x << " " << c.xPoint.y << " " << c.xPoint.z;
    // Moved corners and their box.
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    const Kelto_Bounding_Box xBox = xFrustum.GetBoundingBox(xIdentity, Kelto_Vector_3(0, 0, 5));
    EXPECT_EQ(xBox.MinX, -10.0f);
    EXPECT_EQ(xBox.MaxY, 5.0f);
    EXPECT_EQ(xBox.MinZ, 6.0f);
    EXPECT_EQ(xBox.MaxZ, 15.0f);
}

TEST(FrustumTest, TheBoundingSphereCentreLiesBeforeOrAtTheFarPlane)
{
    struct Case
    {
        const char* szName;
        Kelto_Frustum xFrustum;
        float fCentreZ;
    };
    // A long narrow frustum: the point equidistant from near and far corners lies inside.
    // z = 1 + (81 + 2 - 0.02) / 18.
    // A wide one: that point would lie beyond the far plane, so the centre is on it.
    const Case axCases[] = {{"narrow", Kelto_Frustum(1.0f, 10.0f, 0.1f, 0.1f), 1.0f + (81.0f + 2.0f - 0.02f) / 18.0f},
                            {"wide", Kelto_Frustum(1.0f, 10.0f, 2.0f, 2.0f), 10.0f}};
    for (const Case& c : axCases)
    {
        Kelto_Vector_3 xCentre;
        float fRadius = 0.0f;
        c.xFrustum.GetBoundingSphere(xCentre, fRadius);
        EXPECT_NEAR(xCentre.z, c.fCentreZ, 1e-4f) << c.szName;
        EXPECT_EQ(xCentre.x, 0.0f);
        // Every corner lies within the sphere, the far ones on it.
        for (u32 u = 0; u < 8; ++u)
        {
            const Kelto_Vector_3 xD = c.xFrustum.GetCorner(u) - xCentre;
            const float fDistance = std::sqrt(xD.x * xD.x + xD.y * xD.y + xD.z * xD.z);
            EXPECT_LE(fDistance, fRadius + 1e-4f) << c.szName << " corner " << u;
            if (u >= 4)
            {
                EXPECT_NEAR(fDistance, fRadius, 1e-4f) << c.szName << " corner " << u;
            }
        }
        Kelto_Quat xTurn(0.0f, 0.0f, 0.0f, 1.0f);
        Kelto_Vector_3 xMoved;
        c.xFrustum.GetBoundingSphere(xMoved, fRadius, xTurn, Kelto_Vector_3(1, 2, 3));
        EXPECT_NEAR(xMoved.z, c.fCentreZ + 3.0f, 1e-4f) << c.szName;
    }
}
} // namespace
