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
    Kelto_LOS_InputData() = default;
    // An entity to ignore of 999 is reported and kept; 0 ignores nothing.
    Kelto_LOS_InputData(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, u32 uEntityToIgnore)
        : m_xBoxScale(0.0f, 0.0f, 0.0f)
    {
        Initialise(xStart, xDirection, uEntityToIgnore);
    }
    Kelto_LOS_InputData(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, u32 uEntityToIgnore,
                        float fRange, bool bBoundingBoxOnly = false, u32 uPolyFlagsToIgnore = 8)
        : m_xBoxScale(0.0f, 0.0f, 0.0f)
    {
        Initialise(xStart, xDirection, uEntityToIgnore, fRange, bBoundingBoxOnly, uPolyFlagsToIgnore);
    }

    void Initialise(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, u32 uEntityToIgnore)
    {
        Initialise(xStart, xDirection, uEntityToIgnore, KELTO_LOS_MAX_DISTANCE, false, 8);
    }
    void Initialise(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, u32 uEntityToIgnore, float fRange)
    {
        Initialise(xStart, xDirection, uEntityToIgnore, fRange, false, 8);
    }
    void Initialise(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, u32 uEntityToIgnore,
                    bool bBoundingBoxOnly)
    {
        Initialise(xStart, xDirection, uEntityToIgnore, KELTO_LOS_MAX_DISTANCE, bBoundingBoxOnly, 8);
    }
    void Initialise(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, u32 uEntityToIgnore, float fRange,
                    bool bBoundingBoxOnly, u32 uPolyFlagsToIgnore = 8, u32 uPolyFlagsToTestFor = 0xFFFFFFFFu)
    {
        KELTO_ASSERT(uPolyFlagsToTestFor, "");
        KELTO_ASSERT(uEntityToIgnore != 999u,
                     "KELTO_GUID_UNREGISTERED passed into Kelto_LOS_InputData::Initialise as the entity to ignore. "
                     "To ignore nothing pass Kelto_LOS::uNO_ENTITY.");
        m_xStart = xStart;
        m_xDirection = xDirection;
        m_uEntityToIgnore = uEntityToIgnore;
        m_fInitialMaximumRange = fRange;
        m_bBoundingBoxOnly = bBoundingBoxOnly ? 1u : 0u;
        m_bBoundingSphereOnly = 0;
        m_bScaleBoneBoxes = 0;
        m_bDoubleSidedPolys = 0;
        m_bRootContainerPartsOnly = 0;
        m_bRefreshAnimationBounds = 0;
        m_uPolyFlagsToIgnore = uPolyFlagsToIgnore;
        m_uPolyFlagsToTestFor = uPolyFlagsToTestFor;
    }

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
    // Nothing hit yet: the distance is the range.
    void Initialise(float fRange)
    {
        m_fDistanceToIntersection = fRange;
        m_uEntityHit = 0;
        m_iSectionIndex = -1;
        m_iPartID = -1;
        m_uSurfaceFlags = 0;
        m_pxMaterial = nullptr;
        m_uMaterialHash = 0;
        m_xNormal = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_bHitWorld = false;
        m_bStartedInside = false;
    }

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
