#ifndef KELTO_RAYINTERSECTION_H
#define KELTO_RAYINTERSECTION_H

// Exact ray tests shared by line of sight, collision objects, volumes, the
// bounding-volume trees and the cameras. A ray is an origin and a direction
// vector; distances are in units of that vector (hit = origin + direction·t)
// and no test limits t from above: callers compare it with their own range.
// Nothing here allocates or keeps state.

#include "kelto/independent/core/maths/kelto_bounding_box.h"

#ifndef KELTO_LOS_MAX_DISTANCE
#define KELTO_LOS_MAX_DISTANCE 1.0e30f
#endif

class Kelto_AVector3;

namespace Kelto_Maths
{
// Entry distance from outside; from inside (or on the surface) the exit
// distance when bReturnExitWhenInside, else 0. pfDistance may be null.
bool RayIntersectsSphere(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, const Kelto_Vector_3& xCentre,
                         float fRadius, float* pfDistance = nullptr, bool bReturnExitWhenInside = false);

// Slab test against the nearest face plane. From inside: distance 0, hit at the
// origin and the negated direction as normal. Every output may be null.
bool RayIntersectsBoundingBox(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                              const Kelto_Bounding_Box& xBox, float* pfDistance, Kelto_Vector_3* pxHit,
                              bool* pbStartedInside, Kelto_Vector_3* pxNormal);

// As above, but from inside it answers the exit point; the normal then points
// back into the box, towards the origin.
bool RayIntersectsBoundingBox_AllowInside(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                          const Kelto_Bounding_Box& xBox, float* pfDistance, Kelto_Vector_3* pxHit,
                                          bool* pbStartedInside, Kelto_Vector_3* pxNormal);

// Distance (negative behind the origin) or KELTO_LOS_MAX_DISTANCE on a miss.
// bFrontFacing: the ray meets the side towards which (p1 - p0) x (p2 - p0) points.
float RayIntersectsTri(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, const Kelto_Vector_3& xP0,
                       const Kelto_Vector_3& xP1, const Kelto_Vector_3& xP2, bool& bFrontFacing);
float RayIntersectsTri(const Kelto_AVector3& xOrigin, const Kelto_AVector3& xDirection, const Kelto_AVector3& xP0,
                       const Kelto_AVector3& xP1, const Kelto_AVector3& xP2, bool& bFrontFacing);

// Ray P + r·D (r >= 0, D unit) against segment Q + s·S (s in [0, 1]). xDifference
// runs from the point on the ray to the point on the segment.
void ClosestPointsRaySegment(const Kelto_Vector_3& xRayOrigin, const Kelto_Vector_3& xRayDirection,
                             const Kelto_Vector_3& xSegmentStart, const Kelto_Vector_3& xSegment,
                             Kelto_Vector_3& xDifference, Kelto_Vector_3* pxOnSegment, Kelto_Vector_3* pxOnRay);
float DistanceSquaredRaySegment(const Kelto_Vector_3& xRayOrigin, const Kelto_Vector_3& xRayDirection,
                                const Kelto_Vector_3& xSegmentStart, const Kelto_Vector_3& xSegment);
// The name the navigation and the built-in tests use for the same query.
inline float GetMinDistSqdBetweenLineSegmentAndRay(const Kelto_Vector_3& xRayOrigin, const Kelto_Vector_3& xRayDirection,
                                                   const Kelto_Vector_3& xSegmentStart, const Kelto_Vector_3& xSegment)
{
    return DistanceSquaredRaySegment(xRayOrigin, xRayDirection, xSegmentStart, xSegment);
}

// The point of segment [start, end] nearest the point; a zero-length segment gives its start.
void NearestPointOnLineSegment(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xEnd, const Kelto_Vector_3& xPoint,
                               Kelto_Vector_3& xNearest);
void NearestPointOnLineSegment(const Kelto_AVector3& xStart, const Kelto_AVector3& xEnd, const Kelto_AVector3& xPoint,
                               Kelto_AVector3& xNearest);

// Cylinder from the base cap at xBase to the top cap at xBase + xAxis. Face:
// -1 base cap, 1 top cap, 0 side or an origin inside (distance 0).
bool RayIntersectsCappedCylinder(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                 const Kelto_Vector_3& xBase, const Kelto_Vector_3& xAxis, float fRadius,
                                 float& fDistance, int& iHitFace);

} // namespace Kelto_Maths

#endif
