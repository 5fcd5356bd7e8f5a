/*
 * Decides whether a box fits at a position and answers the geometric questions behind that and
 * behind moving points and spheres. The oriented and the axis-aligned box tests ask the physics
 * system about bodies first, then gather nearby environment faces into the caller's cache and stop
 * at the first one that overlaps. The sphere-chain test looks at the environment alone and
 * tolerates a given depth of penetration. The ray, segment and swept-sphere functions keep no
 * state and hand results back through reference parameters, some of which are also read as input.
 * The cache is refilled by the placement tests and by the bouncing move, so entries a caller took
 * from it earlier must not be relied on afterwards.
 */
#include "kelto/independent/physics/kelto_physics_placement.h"

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_ccd.h"
#include "kelto/independent/physics/kelto_physics_spherechain.h"
#include "kelto/independent/physics/kelto_physics_system.h"

bool Kelto_Physics_Placement::s_bRenderCanPlaceAtTests = false;

namespace
{
// An absolute tolerance, not scaled to its operands: it is compared with determinants, squared
// lengths and plane distances alike, so its effect depends on the size of the geometry.
const float s_fEpsilon = 0.00001f;

// Takes its argument by value, so the caller's vector stays as it was and the result can be used
// inside an expression.
Kelto_AVector3 Normalised(Kelto_AVector3 v)
{
    v.NormaliseReturningMagnitude();
    return v;
}

Kelto_AMatrix3x3 ToAligned(const Kelto_Matrix_3x3& m)
{
    return Kelto_AMatrix3x3(m);
}
} // namespace

// ---------------------------------------------------------------------------
// Placement tests

bool Kelto_Physics_Placement::CanPlaceAgainstEnvironment(const Kelto_Vector_3& xPosition,
                                                         const Kelto_Matrix_3x3& xOrientation,
                                                         const Kelto_CollisionObject& xObject,
                                                         const Kelto_Bounding_Box& xWorldBox, u16 uFlagsToIgnore,
                                                         u16 uPolygonFlagFilter,
                                                         Kelto_Physics_EnvironmentFeatures& xCache)
{
    // The walk below reads what this call gathers, so it has to come first. Faces alone are enough
    // here because the box is tested against whole triangles; CanPlaceShapeAt also needs edges and
    // passes no such option.
    xCache.Update(xWorldBox, 0.0f, uFlagsToIgnore, Kelto_Physics_EnvironmentFeatures::OPTION_FACES_ONLY);
    const Kelto_OBB xBox(xObject.GetBoundingBox(), Kelto_AVector3(xPosition), ToAligned(xOrientation));
    for (const void* pEntry = xCache.GetFirst(); pEntry; pEntry = xCache.GetNextFace(pEntry))
    {
        // A face is tested when it shares at least one flag bit with the filter: with a filter of
        // 0x0004, flags 0x0006 are tested and 0x0003 skipped. A filter of 0 matches no face, so
        // the environment then never blocks the placement.
        const u32 uFace = xCache.GetFaceID(pEntry);
        // The full filter skips the flag lookup and tests polygons without flags too.
        if (uPolygonFlagFilter != 0xFFFF && !(xCache.GetFaceFlags(uFace) & uPolygonFlagFilter))
            continue;
        Kelto_AVector3 axCorners[3];
        xCache.GetFaceVertices(uFace, axCorners);
        if (Kelto_Physics_CCD_BoxTriangleOverlap(xBox, Kelto_Physics_Triangle(axCorners[0], axCorners[1], axCorners[2])))
        {
            DebugRenderCanPlaceAtTest(xPosition, xOrientation, xObject, false, pEntry);
            return false;
        }
    }
    DebugRenderCanPlaceAtTest(xPosition, xOrientation, xObject, true, nullptr);
    return true;
}

// The category mask narrows the dynamic query only; static bodies are tested whatever the mask
// says. With both switches off the answer is false, meaning nothing is in the way.
bool Kelto_Physics_Placement::IntersectsBodies(const Kelto_OBB& xBox, u32 uCategoryMask, bool bTestStaticObjects,
                                               bool bTestDynamicObjects)
{
    return (bTestDynamicObjects && Kelto_Physics_System::DoesOBBIntersectDynamicObjects(xBox, uCategoryMask)) ||
           (bTestStaticObjects && Kelto_Physics_System::DoesOBBIntersectStaticObjects(xBox));
}

// True only when neither the requested kinds of bodies nor the environment block the box. Bodies
// are asked first, and a hit there returns before the cache is touched, so the cache holds faces
// for this position only if the body test passed or was switched off.
bool Kelto_Physics_Placement::CanPlaceAt(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                         const Kelto_CollisionObject& xObject, u16 uFlagsToIgnore,
                                         u32 uCategoryMask, u16 uPolygonFlagFilter, bool bTestStaticObjects,
                                         bool bTestDynamicObjects, Kelto_Physics_EnvironmentFeatures& xCache)
{
    if ((bTestDynamicObjects || bTestStaticObjects) &&
        IntersectsBodies(Kelto_OBB(xObject.GetBoundingBox(), Kelto_AVector3(xPosition), ToAligned(xOrientation)),
                         uCategoryMask, bTestStaticObjects, bTestDynamicObjects))
    {
        DebugRenderCanPlaceAtTest(xPosition, xOrientation, xObject, false, nullptr);
        return false;
    }
    // This world box only selects which faces are gathered; the overlap test itself uses the
    // oriented box, so a face inside these bounds but clear of the turned box does not block it.
    Kelto_Bounding_Box xWorldBox;
    xWorldBox.Transform(xObject.GetBoundingBox(), xOrientation, false);
    xWorldBox += xPosition;
    return CanPlaceAgainstEnvironment(xPosition, xOrientation, xObject, xWorldBox, uFlagsToIgnore, uPolygonFlagFilter,
                                      xCache);
}

// The variant for boxes aligned with the world axes. With no rotation the world bounds are simply
// the local box shifted by the position, which saves the transform that CanPlaceAt needs.
bool Kelto_Physics_Placement::CanPlaceBoxAt(const Kelto_Vector_3& xPosition, const Kelto_CollisionObject& xObject,
                                            u16 uFlagsToIgnore, u32 uCategoryMask, u16 uPolygonFlagFilter,
                                            bool bTestStaticObjects, bool bTestDynamicObjects,
                                            Kelto_Physics_EnvironmentFeatures& xCache)
{
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    if ((bTestDynamicObjects || bTestStaticObjects) &&
        IntersectsBodies(Kelto_OBB(xObject.GetBoundingBox(), Kelto_AVector3(xPosition), Kelto_Maths::IdentityAMatrix3x3),
                         uCategoryMask, bTestStaticObjects, bTestDynamicObjects))
    {
        DebugRenderCanPlaceAtTest(xPosition, xIdentity, xObject, false, nullptr);
        return false;
    }
    Kelto_Bounding_Box xWorldBox = xObject.GetBoundingBox();
    xWorldBox += xPosition;
    return CanPlaceAgainstEnvironment(xPosition, xIdentity, xObject, xWorldBox, uFlagsToIgnore, uPolygonFlagFilter,
                                      xCache);
}

bool Kelto_Physics_Placement::CanPlaceShapeAt(const Kelto_Bounding_Box& xLocalBox, const Kelto_Vector_3& xPosition,
                                              u16 uFlagsToIgnore, float x, Kelto_Physics_EnvironmentFeatures& xCache)
{
    const Kelto_OBB xBox(xLocalBox, Kelto_AVector3(xPosition), Kelto_Maths::IdentityAMatrix3x3);
    // Minimum plus maximum is twice the box's centre, so the sum is zero just when the box is
    // centred on its own origin. The comparison is exact, without tolerance.
    const Kelto_Vector_3 xMinPlusMax = xLocalBox.GetMin() + xLocalBox.GetMax();
    Kelto_Physics_SphereChain xChain;
    xChain.BuildFromBox(xBox, !(xMinPlusMax == Kelto_Maths::ZeroVector3));
    const float r = xChain.GetRadius();
    const Kelto_AVector3& h = xBox.GetHalfExtents();
    Kelto_AVector3 xLongAxis = Kelto_Maths::ZeroAVector3;
    float fLongHalfExtent = 0.0f;
    bool bLongAxis = false;
    // A single sphere has no long axis to check. Otherwise the largest half extent picks the axis;
    // z wins a tie with either of the others and y wins a tie with x. Half extents of (0.5, 0.5,
    // 0.2) therefore give y, and (0.5, 0.2, 0.5) give z.
    if (xChain.GetNumber() > 1)
    {
        bLongAxis = true;
        if (h.x > h.y && h.x > h.z)
            xLongAxis = Kelto_AVector3(1, 0, 0), fLongHalfExtent = h.x;
        else if (h.x > h.y)
            xLongAxis = Kelto_AVector3(0, 0, 1), fLongHalfExtent = h.z;
        else if (h.y > h.z)
            xLongAxis = Kelto_AVector3(0, 1, 0), fLongHalfExtent = h.y;
        else
            xLongAxis = Kelto_AVector3(0, 0, 1), fLongHalfExtent = h.z;
    }
    Kelto_Bounding_Box xBounds;
    xBox.GetBounds(xBounds);
    // No option is set because the second loop below walks the edges as well as the faces.
    xCache.Update(xBounds, 0.1f, uFlagsToIgnore, 0);

    const Kelto_CollisionObject_Box xObject(xLocalBox);
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    for (const void* pEntry = xCache.GetFirst(); pEntry; pEntry = xCache.GetNextFace(pEntry))
    {
        Kelto_AVector3 T[3];
        xCache.GetFaceVertices(xCache.GetFaceID(pEntry), T);
        // The normal has unit length so that t in the loop below is a distance that can be
        // compared with the radius.
        const Kelto_AVector3 n = Normalised((T[1] - T[0]) ^ (T[2] - T[0]));
        bool bFront;
        float t;
        bool bFail = false;
        // The ray runs along the normal, so it hits only when the foot of the perpendicular from
        // the sphere's centre lies within the triangle; a sphere that touches just the border is
        // left to the edge loop. Taking the absolute value of t makes the test two-sided, which is
        // why bFront is not looked at.
        for (u32 i = 0; i < xChain.GetNumber() && !bFail; ++i)
            bFail = RayIntersectsTriangle(xChain.GetCentre(i), -n, T[0], T[1], T[2], bFront, t) &&
                    x < r - Kelto_Maths::Abs(t);
        // Catches a face that cuts the long axis, even one too steep for the perpendicular rays to
        // meet. With a half extent of 1.0 and x of 0.1, a crossing 0.8 from the centre fails and
        // one at 0.95 passes.
        if (!bFail && bLongAxis)
            bFail = RayIntersectsTriangle(xBox.GetCentre(), xLongAxis, T[0], T[1], T[2], bFront, t) &&
                    x < fLongHalfExtent - Kelto_Maths::Abs(t);
        if (bFail)
        {
            DebugRenderCanPlaceAtTest(xPosition, xIdentity, xObject, false, pEntry);
            return false;
        }
    }
    for (const void* pEntry = xCache.GetFirstEdge(); pEntry; pEntry = xCache.GetNextEdge(pEntry))
    {
        Kelto_AVector3 a, b;
        xCache.GetEdge(pEntry, a, b);
        for (u32 i = 0; i < xChain.GetNumber(); ++i)
        {
            Kelto_AVector3 p;
            ProjectPointOnSegment(a, b, xChain.GetCentre(i), p);
            // The squared comparison rejects edges beyond the radius before a square root is spent
            // on them.
            const float d2 = (p - xChain.GetCentre(i)).MagnitudeSquared();
            if (d2 > 0.0f && d2 < r * r && x < r - Kelto_Maths::Sqrt(d2))
            {
                DebugRenderCanPlaceAtTest(xPosition, xIdentity, xObject, false, nullptr);
                return false;
            }
        }
    }
    DebugRenderCanPlaceAtTest(xPosition, xIdentity, xObject, true, nullptr);
    return true;
}

// Each placement test that runs to its verdict calls this once, so switching the flag on logs one
// line per test. The arguments are ignored.
void Kelto_Physics_Placement::DebugRenderCanPlaceAtTest(const Kelto_Vector_3& /*xPosition*/,
                                                        const Kelto_Matrix_3x3& /*xOrientation*/,
                                                        const Kelto_CollisionObject& /*xObject*/, bool /*bFits*/,
                                                        const void* /*pFailingFace*/)
{
    if (!s_bRenderCanPlaceAtTests)
        return;
    // The dedicated server never enables primitive rendering, so nothing is drawn.
    Kelto_DebugPrintf("Kelto_Physics_System::DebugRenderCanPlaceAtTest: Primitive rendering is not enabled.\n");
}

// ---------------------------------------------------------------------------
// Rays and segments

bool Kelto_Physics_Placement::RayIntersectsTriangle(const Kelto_AVector3& xOrigin, const Kelto_AVector3& xDirection,
                                                    const Kelto_AVector3& T0, const Kelto_AVector3& T1,
                                                    const Kelto_AVector3& T2, bool& bFrontFacing, float& t)
{
    // Solves origin + direction * t = T0 + e1 * u + e2 * v, the Möller-Trumbore method. For the
    // triangle (0,0,0), (1,0,0), (0,1,0) and a ray from (0.25, 0.25, 2) along (0,0,-1), fDet is 1,
    // u and v are 0.25 and t is 2.
    const Kelto_AVector3 e1 = T1 - T0;
    const Kelto_AVector3 e2 = T2 - T0;
    const Kelto_AVector3 q = xDirection ^ e2;
    const float fDet = e1.Dot(q);
    // A determinant near zero means a ray parallel to the plane or a triangle with almost no area;
    // dividing by it would give meaningless weights.
    if (Kelto_Maths::Abs(fDet) < s_fEpsilon)
        return false;
    const Kelto_AVector3 s = xOrigin - T0;
    const float u = s.Dot(q) / fDet;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Kelto_AVector3 r = s ^ e1;
    const float v = xDirection.Dot(r) / fDet;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    // t counts in lengths of the direction and is not limited: it may be negative or above 1, and
    // callers have to check the range they need. Both outputs are written only on a hit. A
    // positive determinant means the ray runs against the normal e1 ^ e2.
    t = e2.Dot(r) / fDet;
    bFrontFacing = fDet > 0.0f;
    return true;
}

// True only when the closest points of the two lines lie strictly inside both segments; touching
// at an end point gives false. Segments (0,0,0)-(2,0,0) and (1,-1,1)-(1,1,1) give s and t of 0.5.
// After false, s and t may hold values outside 0 to 1, or be unwritten if the segments are
// parallel.
bool Kelto_Physics_Placement::ClosestPointsOnSegments(const Kelto_AVector3& A0, const Kelto_AVector3& A1,
                                                      const Kelto_AVector3& B0, const Kelto_AVector3& B1, float& s,
                                                      float& t)
{
    const Kelto_AVector3 d1 = A1 - A0;
    const Kelto_AVector3 d2 = B1 - B0;
    const Kelto_AVector3 w = A0 - B0;
    const float a = d1.Dot(d1);
    const float b = -d1.Dot(d2);
    const float c = d2.Dot(d2);
    const float d = d1.Dot(w);
    const float e = -d2.Dot(w);
    // This equals the squared length of d1 ^ d2, so it vanishes for parallel segments and for a
    // segment of zero length.
    const float fDenominator = a * c - b * b;
    if (fDenominator <= s_fEpsilon)
        return false;
    s = (b * e - c * d) / fDenominator;
    t = (b * d - a * e) / fDenominator;
    return s > 0.0f && s < 1.0f && t > 0.0f && t < 1.0f;
}

Kelto_AVector3 Kelto_Physics_Placement::ClosestPointOnSegment(const Kelto_AVector3& xPoint, const Kelto_AVector3& S0,
                                                              const Kelto_AVector3& S1)
{
    const Kelto_AVector3 d = S1 - S0;
    const float fLengthSquared = d.MagnitudeSquared();
    // A segment shorter than 0.001 counts as a point, which keeps the division below well away
    // from zero.
    if (fLengthSquared < 0.000001f)
        return S0;
    const float u = Kelto_Maths::ClampToRange((xPoint - S0).Dot(d) / fLengthSquared, 0.0f, 1.0f);
    return S0 * (1.0f - u) + S1 * u;
}

void Kelto_Physics_Placement::ProjectPointOnSegment(const Kelto_AVector3& S0, const Kelto_AVector3& S1,
                                                    const Kelto_AVector3& xPoint, Kelto_AVector3& xOut)
{
    const Kelto_AVector3 d = S1 - S0;
    const float fLengthSquared = d.MagnitudeSquared();
    // Only an exactly zero length is special here, unlike in ClosestPointOnSegment, so very short
    // segments are still projected onto.
    const float u =
        fLengthSquared == 0.0f ? 0.0f : Kelto_Maths::ClampToRange((xPoint - S0).Dot(d) / fLengthSquared, 0.0f, 1.0f);
    xOut = S0 + d * u;
}

float Kelto_Physics_Placement::SegmentDistanceSquared(const Kelto_AVector3& P0, const Kelto_AVector3& P1,
                                                      const Kelto_AVector3& Q0, const Kelto_AVector3& Q1)
{
    // Clamping both line parameters on their own misses the true closest
    // points of parallel or end-to-end segments, so the parameter on the
    // second segment follows the clamped first one, and the first is refined
    // once more when the second had to be clamped.
    const Kelto_AVector3 d1 = P1 - P0;
    const Kelto_AVector3 d2 = Q1 - Q0;
    const Kelto_AVector3 w = P0 - Q0;
    const float a = d1.Dot(d1);
    const float b = d1.Dot(d2);
    const float c = d2.Dot(d2);
    const float d = d1.Dot(w);
    const float e = d2.Dot(w);
    const float fDenominator = a * c - b * b;
    float s = 0.0f;
    // For nearly parallel segments s stays 0 as a starting guess, and the steps below correct it.
    // Take (0,0,0)-(1,0,0) and (3,0,0)-(2,0,0): the free t is 3 and is clamped to 1, then s
    // becomes 2 and is clamped to 1, which gives the true squared distance of 1.
    if (fDenominator >= s_fEpsilon)
        s = Kelto_Maths::ClampToRange((b * e - c * d) / fDenominator, 0.0f, 1.0f);
    float t = 0.0f;
    if (c > 0.0f)
    {
        const float fFree = (b * s + e) / c;
        t = Kelto_Maths::ClampToRange(fFree, 0.0f, 1.0f);
        if (t != fFree && a > 0.0f)
            s = Kelto_Maths::ClampToRange((b * t - d) / a, 0.0f, 1.0f);
    }
    else if (a > 0.0f)
    {
        // The second segment is a point, so the first is simply projected onto. If both are
        // points, s and t stay 0 and the distance is that between P0 and Q0.
        s = Kelto_Maths::ClampToRange(-d / a, 0.0f, 1.0f);
    }
    return ((P0 + d1 * s) - (Q0 + d2 * t)).MagnitudeSquared();
}

// ---------------------------------------------------------------------------
// Swept spheres

bool Kelto_Physics_Placement::SweptSphereIntersectsSegment(float R, const Kelto_AVector3& C, const Kelto_AVector3& D,
                                                           const Kelto_AVector3& S0, const Kelto_AVector3& S1,
                                                           Kelto_AVector3& xContactPoint, float& t)
{
    const Kelto_AVector3 e = S1 - S0;
    const Kelto_AVector3 m = C - S0;
    const float ee = e.Dot(e);
    const float De = D.Dot(e);
    const float me = m.Dot(e);
    // A, B and K form the quadratic in t for the moment the centre is R away from the segment's
    // infinite line, multiplied through by ee to avoid a division. With R 1, C (0,3,0), D (0,-4,0)
    // and the segment (-1,0,0)-(1,0,0), they are 64, -96 and 32, and the first root is 0.5, where
    // the centre has come down to height 1.
    const float A = D.Dot(D) * ee - De * De;
    const float B = 2.0f * (m.Dot(D) * ee - me * De);
    const float K = (m.Dot(m) - R * R) * ee - me * me;
    const float fDisc = B * B - 4.0f * A * K;
    // A is the squared length of D ^ e, so it is near zero when the sphere moves along the
    // segment, does not move, or the segment is a point. Leaving here also keeps ee from being
    // zero in the division below.
    if (Kelto_Maths::Abs(A) < 0.000001f || fDisc < 0.0f)
        return false;
    const float fRoot = Kelto_Maths::Sqrt(fDisc);
    // Earlier root first, so the first accepted candidate is the earliest. The later root, where
    // the sphere leaves the line, counts only if the earlier one lies outside the sweep or its
    // foot lies off the segment.
    const float afCandidates[2] = {(-B - fRoot) / (2.0f * A), (fRoot - B) / (2.0f * A)};
    for (float fT : afCandidates)
    {
        if (fT < 0.0f || fT > 1.0f)
            continue;
        const float s = (m + D * fT).Dot(e) / ee;
        if (s < 0.0f || s > 1.0f)
            continue;
        const Kelto_AVector3 xPoint = S0 + e * s;
        // Touching at the start while already moving away is no hit.
        if (fT == 0.0f && (C - xPoint).Dot(D) > 0.0f)
            continue;
        xContactPoint = xPoint;
        t = fT;
        return true;
    }
    return false;
}

// t is input as well as output: it must hold the latest acceptable fraction on entry, and it is
// lowered only by a hit at or before it. On a miss t and the contact point are untouched. Only the
// entry root is used, so a sphere that already contains the point reports no hit.
bool Kelto_Physics_Placement::SweptSphereIntersectsPoint(float R, const Kelto_AVector3& C, const Kelto_AVector3& D,
                                                         const Kelto_AVector3& xPoint, Kelto_AVector3& xContactPoint,
                                                         float& t)
{
    const Kelto_AVector3 m = C - xPoint;
    const float A = D.Dot(D);
    const float B = 2.0f * m.Dot(D);
    const float K = m.Dot(m) - R * R;
    const float fDisc = B * B - 4.0f * A * K;
    if (Kelto_Maths::Abs(A) < 0.000001f || fDisc < 0.0f)
        return false;
    const float fT = (-B - Kelto_Maths::Sqrt(fDisc)) / (2.0f * A);
    if (fT < 0.0f || fT > t)
        return false;
    t = fT;
    xContactPoint = xPoint;
    return true;
}

bool Kelto_Physics_Placement::SweptSphereIntersectsEdge(float R, const Kelto_AVector3& C, const Kelto_AVector3& D,
                                                        const Kelto_AVector3& S0, const Kelto_AVector3& S1,
                                                        Kelto_AVector3& xContactPoint, float& t)
{
    // The limit has to be set before the end points are tested, since they read t. A segment hit
    // at 0.6 is replaced by an end point hit at 0.4, but not by one at 0.8.
    t = 1.0f;
    bool bHit = SweptSphereIntersectsSegment(R, C, D, S0, S1, xContactPoint, t);
    // The call stands left of the || so that it runs even after an earlier hit; the other way
    // round, a nearer end point would be skipped.
    bHit = SweptSphereIntersectsPoint(R, C, D, S0, xContactPoint, t) || bHit;
    bHit = SweptSphereIntersectsPoint(R, C, D, S1, xContactPoint, t) || bHit;
    return bHit;
}

// Expects N to be a unit normal matching the winding of the corners and D to be a unit direction,
// so that t is a distance. A true result with bFeatureHit false means the face itself was met;
// with bFeatureHit true it was an edge or corner. A false result with bPlaneApproach set means the
// sphere heads for the plane but misses the triangle, and t may have been changed all the same. In
// the face case t is not limited to fSweepLength and is negative if the sphere already reaches
// through the plane.
bool Kelto_Physics_Placement::SweptSphereIntersectsTriangle(
    const Kelto_AVector3& C, const Kelto_AVector3& D, float R, const Kelto_AVector3& T0, const Kelto_AVector3& T1,
    const Kelto_AVector3& T2, const Kelto_AVector3& N, const Kelto_Physics_EnvironmentFeatures* pxCache,
    float fSweepLength, bool& bPlaneApproach, float& t, bool& bFeatureHit, Kelto_AVector3& xContactNormal)
{
    xContactNormal = N;
    bPlaneApproach = false;
    bFeatureHit = false;
    const float fApproach = N.Dot(D);
    if (fApproach >= -s_fEpsilon)
        return false;
    bPlaneApproach = true;

    // The point of the sphere that meets the plane first. It travels along D until the gap is used
    // up: with R 0.5, a centre 2 above the plane and D straight down, the gap is 1.5 and so is t.
    const Kelto_AVector3 xLeading = C - N * R;
    Kelto_AVector3 P = xLeading - D * ((N.Dot(C - T0) - R) / fApproach);
    t = (P - xLeading).Dot(D);

    const Kelto_AVector3 axCorners[3] = {T0, T1, T2};
    // Each vector lies in the plane and points out of the triangle across its edge, so a positive
    // dot product means outside. The tolerance lets a point on a border count as inside.
    const Kelto_AVector3 m[3] = {(T1 - T0) ^ N, (T2 - T1) ^ N, (T0 - T2) ^ N};
    bool abInside[3];
    u32 uInside = 0;
    for (int i = 0; i < 3; ++i)
    {
        abInside[i] = m[i].Dot(P - axCorners[i]) < s_fEpsilon;
        uInside += abInside[i] ? 1 : 0;
    }
    if (uInside == 3)
        return true;

    bool bHit = false;
    bool bVertex = false;
    Kelto_AVector3 xContactPoint;
    Kelto_AVector3 xEdgeStart, xEdgeEnd;
    // Outside two edges means nearest to a corner region, and the corner shared by those two edges
    // is chosen: inside only the edge T0-T1, the point is outside both edges that meet at T2.
    if (uInside < 2)
    {
        bVertex = true;
        if (uInside == 1 && abInside[0])
            xContactPoint = T2;
        else if (uInside == 1 && abInside[1])
            xContactPoint = T0;
        else
            xContactPoint = T1;
        // The sphere's motion is turned round: a ray from the corner along -D meets a sphere at C
        // after the same distance that the moving sphere needs to reach the corner. The slightly
        // larger radius keeps grazing contacts.
        bHit = Kelto_Maths::RayIntersectsSphere(Kelto_Vector_3(xContactPoint), Kelto_Vector_3(-D), Kelto_Vector_3(C),
                                                R + s_fEpsilon, &t, false);
    }
    else
    {
        const int iEdge = !abInside[0] ? 0 : (!abInside[2] ? 2 : 1);
        xEdgeStart = axCorners[iEdge];
        xEdgeEnd = axCorners[(iEdge + 1) % 3];
        const Kelto_AVector3& mi = m[iEdge];
        // Removes the part of P that sticks out across the edge, leaving it on the edge's line;
        // the next step clamps it to the edge's ends.
        P = P - mi * (mi.Dot(P - xEdgeStart) / mi.MagnitudeSquared());
        xContactPoint = ClosestPointOnSegment(P, xEdgeStart, xEdgeEnd);
        bHit = Kelto_Maths::RayIntersectsSphere(Kelto_Vector_3(xContactPoint), Kelto_Vector_3(-D), Kelto_Vector_3(C),
                                                R + s_fEpsilon, &t, false);
        // On a slanted approach the sphere can pass the edge point nearest P and still touch the
        // edge elsewhere, so a miss is retried against the whole edge. That sweep works in
        // fractions of fSweepLength, hence the conversion back to a distance.
        if (!bHit)
        {
            float fFraction = 0.0f;
            bHit = SweptSphereIntersectsSegment(R, C, D * fSweepLength, xEdgeStart, xEdgeEnd, xContactPoint,
                                                fFraction);
            if (bHit)
                t = fFraction * fSweepLength;
        }
    }
    bFeatureHit = bHit;
    // Without a cache there is no way to look the feature up, and the contact normal stays the
    // face's N.
    if (!bHit || !pxCache)
        return bHit;

    bool bConvex = false;
    if (bVertex)
    {
        for (const void* pEntry = pxCache->GetFirstVertex(); pEntry && !bConvex; pEntry = pxCache->GetNextVertex(pEntry))
            bConvex = (pxCache->GetVertex(pEntry) - xContactPoint).MagnitudeSquared() < 0.000001f;
    }
    else
    {
        // An edge may be stored in either direction, so both pairings of the ends are compared,
        // each to within 0.001.
        for (const void* pEntry = pxCache->GetFirstEdge(); pEntry && !bConvex; pEntry = pxCache->GetNextEdge(pEntry))
        {
            Kelto_AVector3 a, b;
            pxCache->GetEdge(pEntry, a, b);
            bConvex = ((a - xEdgeStart).MagnitudeSquared() < 0.000001f &&
                       (b - xEdgeEnd).MagnitudeSquared() < 0.000001f) ||
                      ((b - xEdgeStart).MagnitudeSquared() < 0.000001f &&
                       (a - xEdgeEnd).MagnitudeSquared() < 0.000001f);
        }
    }
    // Only a corner or edge listed in the cache bends the normal away from N: it then points from
    // the contact to the sphere's centre at the moment of contact. An offset of (0.3, 0.4, 0)
    // gives (0.6, 0.8, 0).
    if (bConvex)
        xContactNormal = Normalised((C + D * t) - xContactPoint);
    return true;
}

// ---------------------------------------------------------------------------

bool Kelto_Physics_Placement::MovePointWithBounce(Kelto_Vector_3& xPosition, Kelto_Vector_3& xVelocity,
                                                  float fRestitution, u16 uFlagsToIgnore,
                                                  Kelto_Physics_EnvironmentFeatures& xCache)
{
    Kelto_AVector3 xPos(xPosition);
    Kelto_AVector3 xVel(xVelocity);
    Kelto_AVector3 xDisplacement = xVel * Kelto_Timers::GetGameFrameTime();
    bool bResult = false;
    for (int iPass = 0; iPass < 2; ++iPass)
    {
        // Encloses the path of this pass. It is rebuilt in the second pass because a bounce has
        // changed both the start and the displacement.
        Kelto_Bounding_Box xBox{Kelto_Vector_3(xPos)};
        xBox.Enclose(Kelto_Vector_3(xPos + xDisplacement));
        xCache.Update(xBox, 0.0f, uFlagsToIgnore, Kelto_Physics_EnvironmentFeatures::OPTION_FACES_ONLY);
        float fBest = 1.0f;
        bool bHit = false;
        Kelto_AVector3 n(0.0f, 0.0f, 1.0f);
        for (const void* pEntry = xCache.GetFirst(); pEntry; pEntry = xCache.GetNextFace(pEntry))
        {
            Kelto_AVector3 T[3];
            xCache.GetFaceVertices(xCache.GetFaceID(pEntry), T);
            bool bFront = false;
            float t = 0.0f;
            // The displacement serves as the ray direction, so t is a fraction of the frame's
            // move. Faces met from behind are ignored, and a hit at exactly 1 is not counted.
            if (RayIntersectsTriangle(xPos, xDisplacement, T[0], T[1], T[2], bFront, t) && bFront && t >= 0.0f &&
                t < fBest)
            {
                fBest = t;
                bHit = true;
                // Left unnormalised until the nearest face is known, which saves a square root for
                // each face that is later beaten.
                n = (T[1] - T[0]) ^ (T[2] - T[0]);
            }
        }
        float t = fBest;
        if (bHit)
        {
            n.NormaliseReturningMagnitude();
            // Restitution 0 removes the part of the velocity that goes into the face, and 1
            // mirrors it. With (3, 0, -4), a normal of (0, 0, 1) and 0.5, the result is (3, 0, 2).
            xVel = xVel - n * (n.Dot(xVel) * (1.0f + fRestitution));
            xDisplacement = xDisplacement - n * (n.Dot(xDisplacement) * (1.0f + fRestitution));
            t -= 0.01f;
            bResult = true;
        }
        if (t > 0.0f)
            xPos += xDisplacement * t;
        // Without a hit t is still 1, so the loop ends after that pass.
        if (t > 0.9f)
            break;
    }
    xPosition = Kelto_Vector_3(xPos);
    xVelocity = Kelto_Vector_3(xVel);
    // True if either pass bounced, even when the second one met nothing.
    return bResult;
}
