/*
 * Fires one ray at a triangle lying in the plane y = 0 and expects a hit on the side that faces
 * it, at a known distance.
 */
#include "kelto/independent/unittest/kelto_unittest.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_PHYSICS_RAGDOLL

#include "kelto/independent/physics/kelto_physics.h"

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Physics_RayIntersectsTri, "Kelto_Physics: RayIntersectsTri");

inline void Kelto_UnitTest_Physics_RayIntersectsTri::Run()
{
    const Kelto_AVector3 xOrigin(-6.99686f, -0.116979f, -2.97924f);
    const Kelto_AVector3 xDirection(-0.0265562f, 0.962396f, 0.270348f);
    const Kelto_AVector3 xA(-2.76f, 0.0f, -2.76f);
    const Kelto_AVector3 xB(-8.28f, 0.0f, -2.76f);
    const Kelto_AVector3 xC(-8.28f, 0.0f, -8.28f);
    bool bFacingTowards = false;
    float fDistance = 0.0f;
    const bool bIntersect =
        Kelto_Physics::RayIntersectsTri(xOrigin, xDirection, xA, xB, xC, bFacingTowards, fDistance);
    KELTO_CHECK(bIntersect);
    if (bIntersect)
    {
        KELTO_CHECK(bFacingTowards);
        // The ray climbs from y = -0.116979 to y = 0 at 0.962396 per unit of distance, and
        // 0.116979 / 0.962396 is about 0.12155.
        KELTO_CHECK_CLOSE(0.121549f, fDistance, 0.00001f);
    }
}

KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Physics_RayIntersectsTri);
