/*
 * Checks the ray and triangle test against a table of cases that share one triangle in the plane y
 * = 0. Each case gives a ray, a corner order and the expected hit, facing and signed distance, and
 * one loop puts them all through the same call. The first two cases differ only in corner order,
 * which is what flips the facing.
 */
#include "kelto/independent/physics/kelto_physics.h"

#include <gtest/gtest.h>

namespace
{
const Kelto_AVector3 A(-2.76f, 0.0f, -2.76f);
const Kelto_AVector3 B(-8.28f, 0.0f, -2.76f);
const Kelto_AVector3 C(-8.28f, 0.0f, -8.28f);
const Kelto_AVector3 UP(0.0f, 1.0f, 0.0f);
} // namespace

TEST(KeltoPhysics, RayIntersectsTriTable)
{
    struct Case
    {
        const char* szName;
        Kelto_AVector3 xOrigin, xDirection, xA, xB, xC;
        bool bHit;
        bool bFacing;
        float fDistance;
    };
    // The first distance is the height to climb over the climb rate: 0.116979 / 0.962396 =
    // 0.121549. A triangle behind the origin still counts as hit, at a negative distance, while a
    // ray lying in the plane misses even though it starts inside the triangle.
    const Case axCases[] = {
        {"the built-in test's ray, from below", Kelto_AVector3(-6.99686f, -0.116979f, -2.97924f),
         Kelto_AVector3(-0.0265562f, 0.962396f, 0.270348f), A, B, C, true, true, 0.121549f},
        {"B and C swapped: the back side", Kelto_AVector3(-6.99686f, -0.116979f, -2.97924f),
         Kelto_AVector3(-0.0265562f, 0.962396f, 0.270348f), A, C, B, true, false, 0.121549f},
        {"through corner A", Kelto_AVector3(-2.76f, -1.0f, -2.76f), UP, A, B, C, true, true, 1.0f},
        {"triangle behind the origin", Kelto_AVector3(-7.0f, 1.0f, -3.0f), UP, A, B, C, true, true, -1.0f},
        {"beside the triangle", Kelto_AVector3(0.0f, -1.0f, 0.0f), UP, A, B, C, false, false, 0.0f},
        {"parallel to the plane", Kelto_AVector3(-7.0f, 0.0f, -3.0f), Kelto_AVector3(1.0f, 0.0f, 0.0f), A, B, C,
         false, false, 0.0f},
    };
    for (const Case& x : axCases)
    {
        // Outputs are written only on a hit.
        bool bFacing = !x.bFacing;
        // A value no case expects, so a miss that wrote the distance would show.
        float fDistance = 12345.0f;
        const bool bHit = Kelto_Physics::RayIntersectsTri(x.xOrigin, x.xDirection, x.xA, x.xB, x.xC, bFacing, fDistance);
        EXPECT_EQ(bHit, x.bHit) << x.szName;
        if (x.bHit)
        {
            EXPECT_EQ(bFacing, x.bFacing) << x.szName;
            EXPECT_NEAR(fDistance, x.fDistance, 1e-5f) << x.szName;
        }
        else
        {
            EXPECT_EQ(bFacing, !x.bFacing) << x.szName;
            EXPECT_EQ(fDistance, 12345.0f) << x.szName;
        }
    }
}
