#ifndef KELTO_LOS_RECORDS_H
#define KELTO_LOS_RECORDS_H

// The one query record and the one answer record of every line-of-sight test.
// Distances are in units of m_xDirection (hit = start + direction·t); a miss
// leaves the distance at KELTO_LOS_MAX_DISTANCE. The records only carry data:
// the line-of-sight module sets them up and runs the queries.

#include "kelto/independent/core/maths/kelto_rayintersection.h"

class Kelto_LOS_InputData
{
public:
    Kelto_Vector_3 m_xStart;
    Kelto_Vector_3 m_xDirection;
    // Per-axis scale of animated entities' bone boxes when m_bScaleBoneBoxes is set.
    Kelto_Vector_3 m_xBoxScale;
    u32 m_uEntityToIgnore;
    float m_fInitialMaximumRange;
    u32 m_bBoundingBoxOnly : 1;
    u32 m_bBoundingSphereOnly : 1;
    u32 m_bScaleBoneBoxes : 1;
    u32 m_bDoubleSidedPolys : 1;
    u32 m_bRootContainerPartsOnly : 1;
    u32 m_bRefreshAnimationBounds : 1;
    // Surfaces whose flags share a bit with this are passed through.
    u32 m_uPolyFlagsToIgnore;
    u32 m_uPolyFlagsToTestFor;
};

class Kelto_LOS_Result
{
public:
    // The nearest hit so far: tests only accept hits strictly nearer.
    float m_fDistanceToIntersection;
    u32 m_uEntityHit;
    s32 m_iSectionIndex;
    s32 m_iPartID;
    u16 m_uSurfaceFlags;
    // Material of the surface hit, or a collision object's owner value (not owned).
    const void* m_pxMaterial;
    // Material hash ID of the static-environment polygon hit.
    u32 m_uMaterialHash;
    Kelto_Vector_3 m_xNormal;
    bool m_bHitWorld;
    bool m_bStartedInside;
};

#endif
