/*
 * Holds the bounding-volume tree code that does not depend on the object type, called from the
 * template's builds and walks.
 */
#include "kelto/independent/core/kelto_dynamicbvh.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/pc/core/kelto_platformmaths.h"

bool Kelto_DynamicBVH_TestFrustumPlanes(const Kelto_Bounding_Box& xBox, const Kelto_FrustumPlanes& xPlanes, u32& ruMask)
{
    const Kelto_Vector_3 c = xBox.GetCentre();
    const Kelto_Vector_3 h = xBox.GetMax() - c;
    u32 uMask = ruMask;
    for (u32 i = 0; i < 5; ++i)
    {
        const u32 uBit = 1u << i;
        if (!(uMask & uBit))
            continue;
        // s is positive inside the plane; r is the box's reach along the normal. With r = 2, an s
        // of -3 rejects the box, 1 straddles, and 5 clears the bit so the children skip this
        // plane.
        const float s = xPlanes.m_afDistance[i] - xPlanes.m_axNormal[i].Dot(c);
        const float r = h.Dot(xPlanes.m_axAbsNormal[i]);
        if (s + r < 0.0f)
            return false;
        if (!(s - r < 0.0f))
            uMask &= ~uBit;
    }
    ruMask = uMask;
    return true;
}

void Kelto_DynamicBVH_Shared::ReportStackFull(u32 uStackSize)
{
    // One flag serves every tree and stack size, so only the first overflow is reported.
    static bool s_bReported = false;
    if (s_bReported)
        return;
    s_bReported = true;
    KELTO_ASSERTF(false, "BVH walk needs more than %u pending nodes: skipping the subtree", uStackSize);
}

// The random spread keeps nodes tested together from all coming due again together.
u32 Kelto_DynamicBVH_Shared::GetNextVisibilityDelay() { return static_cast<u32>(Kelto_Random::GetIntInRange(10, 20)); }

u32 Kelto_DynamicBVH_Shared::GetCurrentFrame() { return Kelto_Timers::GetFrameNumber(); }

void Kelto_DynamicBVH_Shared::ReportBuildOverflow()
{
    KELTO_ASSERT(false, "Code bug: stack overflow - tree must be very unbalanced");
}

u32 Kelto_DynamicBVH_Shared::GetSplitAxis(const Kelto_Bounding_Box& xBox)
{
    const Kelto_Vector_3 xExtent = xBox.GetSize();
    // A size of (4, 4, 1) fails this test and gives Y.
    if (xExtent.x > xExtent.y && xExtent.x > xExtent.z)
        return 0;
    if (xExtent.y > xExtent.z)
        return 1;
    return 2;
}
