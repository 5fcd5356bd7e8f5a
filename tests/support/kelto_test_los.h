#ifndef KELTO_TEST_LOS_H
#define KELTO_TEST_LOS_H

// Line-of-sight query and answer records for ray tests: everything zero but
// the ray, an unlimited range and the flags asked for.

#include <cstring>

#include "kelto/independent/core/maths/kelto_los_records.h"

inline Kelto_LOS_InputData Kelto_TestRay(const Kelto_Vector_3& o, const Kelto_Vector_3& d, u32 uIgnore = 0)
{
    Kelto_LOS_InputData x;
    std::memset(static_cast<void*>(&x), 0, sizeof x);
    x.m_xStart = o;
    x.m_xDirection = d;
    x.m_fInitialMaximumRange = KELTO_LOS_MAX_DISTANCE;
    x.m_uPolyFlagsToIgnore = uIgnore;
    x.m_uPolyFlagsToTestFor = 0xFFFFFFFFu;
    return x;
}

inline Kelto_LOS_Result Kelto_TestRayResult(float fDistance = KELTO_LOS_MAX_DISTANCE)
{
    Kelto_LOS_Result x;
    std::memset(static_cast<void*>(&x), 0, sizeof x);
    x.m_fDistanceToIntersection = fDistance;
    return x;
}

#endif
